/*
 * Checks how stepRipples() feeds a wave table into a history buffer, 32 entries a step. A step
 * scrolls the history outward, fills entries 0..31 in reverse table order, and advances wavePhase,
 * which wraps to 0 after 8992 and counts a lap. The tests work on the global state, so each begins
 * with start() to drop what an earlier one left.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "core/state.h"
#include "effects/ripple/ripple.h"
#include "setups/fresh_state.h"

namespace {

void start() {
    resetStateForTest();
    prepareRippleScene();
}

void steps(int n) {
    for (int i = 0; i < n; ++i) stepRipples();
}

const int16_t* history() { return state.WaveHistory; }
const int16_t* wave() { return state.DampedWaveTable; }

}  // namespace

TEST(RippleWaves, ScrollMovesEveryEntryOutwardFromTheFarEnd) {
    start();
    for (uint32_t i = 0; i < kWaveHistoryEntries; ++i) state.WaveHistory[i] = static_cast<int16_t>(i);
    // The scroll works in place with overlapping ranges, so copying from the near end would repeat
    // the first 32 values all the way out.
    scrollWaveHistory();
    for (int i = 0; i < kWaveFeed; ++i) ASSERT_EQ(history()[i], i) << "entries 0..31 keep their values";
    for (uint32_t i = kWaveFeed; i < kWaveHistoryEntries; ++i)
        ASSERT_EQ(history()[i], static_cast<int16_t>(i - kWaveFeed)) << "entry " << i;
    EXPECT_EQ(history()[kWaveHistoryEntries - 1], 8189);  // 8,190..8,221 dropped
}

TEST(RippleWaves, FirstStep) {
    start();
    EXPECT_FALSE(stepRipples());
    EXPECT_EQ(history()[31], 0);
    EXPECT_EQ(history()[30], -19);
    EXPECT_EQ(history()[29], -38);
    EXPECT_EQ(history()[28], -56);
    EXPECT_EQ(history()[0], -577);
    // Entry 31 - k holds table entry k, so the newest value of a feed lies at entry 0.
    EXPECT_EQ(history()[0], wave()[31]);
    for (uint32_t r = kWaveFeed; r < kWaveHistoryEntries; ++r) ASSERT_EQ(history()[r], 0) << "entry " << r;
    EXPECT_EQ(state.wavePhase, 32);
}

TEST(RippleWaves, AfterTheWholeTrainAndOneStepMore) {
    start();
    steps(64);
    // 64 steps of 32 feed table entries 0..2047, leaving one entry of the train for the next step.
    for (int r = 0; r < 2048; ++r) ASSERT_EQ(history()[r], wave()[2047 - r]) << "entry " << r;
    for (uint32_t r = 2048; r < kWaveHistoryEntries; ++r) ASSERT_EQ(history()[r], 0) << "entry " << r;
    EXPECT_EQ(state.wavePhase, 2048);

    // The 65th step feeds the train's last entry, then zeros.
    stepRipples();
    EXPECT_EQ(history()[31], 3);
    EXPECT_EQ(history()[31], wave()[2048]);
    for (int r = 0; r < 31; ++r) ASSERT_EQ(history()[r], 0) << "entry " << r;
    EXPECT_EQ(history()[32], 14);
    EXPECT_EQ(history()[32], wave()[2047]);
    EXPECT_EQ(state.wavePhase, 2080);

    stepRipples();
    for (int r = 0; r < 63; ++r) ASSERT_EQ(history()[r], 0) << "entry " << r;
    EXPECT_EQ(history()[63], 3);
}

TEST(RippleWaves, ThePhaseWrapsAfter8992AndStartsTheNextTrain) {
    start();
    // 8960 is 280 steps into a lap, two steps before the wrap.
    state.wavePhase = 8960;
    EXPECT_FALSE(stepRipples());
    EXPECT_EQ(state.wavePhase, 8992);
    EXPECT_EQ(state.rippleLaps, 0);
    EXPECT_FALSE(stepRipples());
    EXPECT_EQ(state.wavePhase, 0);
    EXPECT_EQ(state.rippleLaps, 1);
    for (int r = 0; r < 64; ++r) ASSERT_EQ(history()[r], 0) << "past the train: zeros only";
    stepRipples();
    for (int k = 0; k < kWaveFeed; ++k) ASSERT_EQ(history()[31 - k], wave()[k]) << "k " << k;
    EXPECT_EQ(state.wavePhase, 32);
}

TEST(RippleWaves, TheSceneEndsWithTheThirdLap) {
    start();
    int count = 0;
    while (!stepRipples()) {
        ++count;
        ASSERT_LT(count, 2000);
        if (count == 281) {
            EXPECT_EQ(state.rippleLaps, 0);
        }
        if (count == 282) {
            EXPECT_EQ(state.rippleLaps, 1);
        }
    }
    // The step that returns true skips the loop body, so it is counted here.
    ++count;
    // A lap is 9024 / 32 = 282 steps, and three laps make 846.
    EXPECT_EQ(count, 846);
    EXPECT_EQ(state.rippleLaps, 3);
    EXPECT_EQ(state.wavePhase, 0);
}
