/*
 * Follows the view point and heading through the orbit, from single steps to the full run. The
 * stepping functions work on state alone, so each test sets the laps, position or heading it
 * starts from, steps, and reads state back.
 */
#include <gtest/gtest.h>

#include "core/state.h"
#include "effects/terrain/terrain.h"
#include "setups/fresh_state.h"

// A lap is a whole turn of the heading; the view point drifts by the same
// amount every step from where the initialised state puts it. After one lap
// (180 steps) that is (488, 668), at the end (540 steps) (1,208, 1,748).
TEST(Orbit, StateAfterOneLapAndAtTheEnd) {
    static_assert(kHeadingsPerTurn % kHeadingStep == 0, "the heading comes back to 0 at every lap");
    constexpr int kStepsPerLap = kHeadingsPerTurn / kHeadingStep;
    constexpr int kSteps = kStepsPerLap * kOrbitLapsToEnd;
    const InitialisedState start{};
    // The cast wraps at 65536, as the view coordinates themselves do.
    auto viewAfter = [](uint16_t from, uint16_t drift, int steps) { return static_cast<uint16_t>(from + drift * steps); };

    resetStateForTest();
    resetTerrain();
    state.orbitLaps = 0;
    for (int i = 1; i <= kSteps; ++i) {
        const bool ended = stepOrbit();
        ASSERT_EQ(ended, i == kSteps) << "step " << i;
        if (i == kStepsPerLap) {
            EXPECT_EQ(state.viewHeading, 0);
            EXPECT_EQ(state.orbitLaps, 1);
            EXPECT_EQ(state.viewX, viewAfter(start.viewX, kOrbitDriftX, i));
            EXPECT_EQ(state.viewY, viewAfter(start.viewY, kOrbitDriftY, i));
        }
        // One step before the lap closes the heading is 358 and the lap is not counted yet; it
        // counts at the wrap to 0.
        if (i == kStepsPerLap - 1) {
            EXPECT_EQ(state.viewHeading, kHeadingsPerTurn - kHeadingStep);
            EXPECT_EQ(state.orbitLaps, 0);
        }
    }
    EXPECT_EQ(state.viewHeading, 0);
    EXPECT_EQ(state.orbitLaps, kOrbitLapsToEnd);
    EXPECT_EQ(state.viewX, viewAfter(start.viewX, kOrbitDriftX, kSteps));
    EXPECT_EQ(state.viewY, viewAfter(start.viewY, kOrbitDriftY, kSteps));
}

TEST(Orbit, ViewPointWrapsAt65536) {
    resetStateForTest();
    state.orbitLaps = 0;
    // 65535 + 2 and 65534 + 3 both make 65537, which is 1 in 16 bits.
    state.viewX = 65535;
    state.viewY = 65534;
    stepOrbit();
    EXPECT_EQ(state.viewX, 1);
    EXPECT_EQ(state.viewY, 1);
}

TEST(Heading, TurnsTwoDegreesAndWrapsFrom358To0) {
    resetStateForTest();
    state.viewHeading = 356;
    // The result reports the wrap: false for 356 to 358, true for 358 to 0.
    EXPECT_FALSE(turnViewHeading());
    EXPECT_EQ(state.viewHeading, 358);
    EXPECT_TRUE(turnViewHeading());
    EXPECT_EQ(state.viewHeading, 0);
}
