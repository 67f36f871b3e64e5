#include <gtest/gtest.h>

#include <cstring>

#include "sequence/sequence.h"
#include "core/state.h"
#include "host/host.h"
#include "tests/support/headless_host.h"

namespace {

// A scene of our own that records what the loop does with it.
struct Trace {
    int setups, draws, steps, presents;
    int stepsAtPresent[64];
    uint16_t ticksAtPresent[64];
    uint8_t paletteAtPresent[64][4];  // its first four components
    int endAfterSteps;         // the step that reports the end; 0: never
    UserInput queueOnSetup;
    bool queueSomething;
};
Trace trace;

void traceSetup() {
    ++trace.setups;
    if (trace.queueSomething) {
        EXPECT_TRUE(headlessQueueEvent(trace.queueOnSetup));
    }
}
void traceDraw() { ++trace.draws; }
bool traceStep() {
    ++trace.steps;
    return trace.endAfterSteps != 0 && trace.steps >= trace.endAfterSteps;
}
void tracePresent(uint16_t ticks) {
    if (trace.presents < 64) {
        trace.stepsAtPresent[trace.presents] = trace.steps;
        trace.ticksAtPresent[trace.presents] = ticks;
        std::memcpy(trace.paletteAtPresent[trace.presents], state.Palette, 4);
    }
    ++trace.presents;
}

Scene makeScene(uint8_t divisor, bool measuring, uint8_t minimumTicks = 1) {
    return Scene{.setup = traceSetup,
                 .draw = traceDraw,
                 .step = traceStep,
                 .number = 2,
                 .minimumTicks = minimumTicks,
                 .stepDivisor = divisor,
                 .measuringFrame = measuring};
}

void start(uint32_t frameCostMs) {
    HeadlessConfig config;
    config.frameCostMs = frameCostMs;
    startHeadlessHost(config);
    trace = Trace{};
    presentObserver = tracePresent;
}

}  // namespace

struct StepsCase {
    uint8_t divisor;
    bool measuring;
    uint8_t firstFrameTicks;
    uint16_t ticks;
    uint16_t steps;
};

class StepsPerFrame : public testing::TestWithParam<StepsCase> {};

TEST_P(StepsPerFrame, FollowsTheTicksOfTheFrame) {
    const StepsCase c = GetParam();
    state.firstFrameTicks = c.firstFrameTicks;
    const Scene scene = makeScene(c.divisor, c.measuring);
    EXPECT_EQ(stepsForFrame(scene, c.ticks), c.steps);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StepsPerFrame,
    testing::Values(
        // Scene 1: every tick is a step, the whole 16-bit count.
        StepsCase{0, false, 0, 5, 5}, StepsCase{0, false, 0, 300, 300}, StepsCase{0, false, 0, 1, 1},
        // Scene 2 (k = 4): 1..3 → 1, 4..7 → 2, 8..11 → 3; 300 ticks read as 44.
        StepsCase{4, false, 0, 1, 1}, StepsCase{4, false, 0, 3, 1}, StepsCase{4, false, 0, 4, 2},
        StepsCase{4, false, 0, 7, 2}, StepsCase{4, false, 0, 8, 3}, StepsCase{4, false, 0, 11, 3},
        StepsCase{4, false, 0, 300, 12},
        // Scene 3 (k = 3).
        StepsCase{3, false, 0, 2, 1}, StepsCase{3, false, 0, 3, 2}, StepsCase{3, false, 0, 5, 2},
        // Scene 4 (k = 5) measures once: 12 ticks → 3 steps whatever the frame took.
        StepsCase{5, true, 12, 1, 3}, StepsCase{5, true, 12, 200, 3}, StepsCase{5, true, 4, 90, 1},
        // Scene 5 (k = 4).
        StepsCase{4, true, 2, 40, 1}, StepsCase{4, true, 7, 2, 2}));

TEST(FrameLoop, MeasuringFrameSetsTheStepCountWithoutStepsOrPump) {
    start(180);  // every present: 180 ms → 11 ticks
    trace.endAfterSteps = 9;
    const Scene scene = makeScene(5, true);
    EXPECT_TRUE(headlessQueueEvent(UserInput::enter));  // must survive the measuring frame
    runScene(scene);
    EXPECT_EQ(state.firstFrameTicks, 11);
    EXPECT_EQ(trace.stepsAtPresent[0], 0) << "no step after the measuring frame";
    EXPECT_EQ(trace.stepsAtPresent[1], 0) << "nor before the first loop frame";
    // 11 ticks / 5 → 3 steps per frame; the Enter waited in the queue and
    // the first loop pump met it after SkipFlag had been cleared.
    EXPECT_EQ(trace.presents, 2);
    EXPECT_EQ(trace.steps, 3);
    EXPECT_EQ(state.SkipFlag, 1);
}

TEST(FrameLoop, AKeyQueuedBeforeTheSceneEndsItAfterItsFirstFrame) {
    start(0);
    trace.queueSomething = true;
    trace.queueOnSetup = UserInput::enter;
    state.SkipFlag = 1;  // left over from an earlier scene: cleared after setup
    runScene(makeScene(4, false));
    EXPECT_EQ(trace.setups, 1);
    EXPECT_EQ(trace.presents, 1);
    EXPECT_EQ(trace.steps, 1);
}

TEST(FrameLoop, TheEndInTheMiddleOfAFramesStepsSkipsTheRestAndThePump) {
    start(100);  // 6 ticks a frame: scene 1's rule gives 6 steps
    trace.endAfterSteps = 8;  // the second step of the second frame
    presentObserver = [](uint16_t ticks) {
        tracePresent(ticks);
        if (trace.presents == 2) {
            EXPECT_TRUE(headlessQueueEvent(UserInput::enter));
        }
    };
    runScene(makeScene(0, false));
    EXPECT_EQ(trace.presents, 2);
    EXPECT_EQ(trace.steps, 8);
    // The Enter queued during the last frame is still waiting for the next
    // scene's first pump.
    EXPECT_EQ(state.SkipFlag, 0);
    PlatformMessage message;
    ASSERT_TRUE(platformPeekMessage(message));
    EXPECT_EQ(message.wParam, keyEnter);
}

TEST(FrameLoop, SkipFlagEndsTheSceneAfterTheFramesStepsAndPump) {
    start(0);
    trace.endAfterSteps = 1000;
    presentObserver = [](uint16_t ticks) {
        tracePresent(ticks);
        if (trace.presents == 3) {
            EXPECT_TRUE(headlessQueueEvent(UserInput::enter));
        }
    };
    runScene(makeScene(4, false));
    EXPECT_EQ(trace.presents, 3);
    EXPECT_EQ(trace.steps, 3) << "the third frame's step still ran";
}

TEST(FrameLoop, OtherKeysDoNotEndTheScene) {
    start(0);
    trace.endAfterSteps = 5;
    trace.queueSomething = true;
    trace.queueOnSetup = UserInput::other;
    runScene(makeScene(4, false));
    EXPECT_EQ(trace.steps, 5);
    EXPECT_EQ(trace.presents, 5);
}

TEST(FadeOutPalette, SixtyThreePassesEndOnBlack) {
    start(0);
    for (int i = 0; i < kPaletteBytes; ++i) state.Palette[i] = static_cast<uint8_t>(i % 64);
    fadeOutPalette();
    EXPECT_EQ(trace.presents, 63);
    for (uint8_t component : state.Palette) ASSERT_EQ(component, 0);
}

TEST(FadeOutPalette, BlackPaletteStillPresents63Frames) {
    start(0);
    fadeOutPalette();
    EXPECT_EQ(trace.presents, 63);
}

TEST(FadeOutPalette, SkipFlagMeansNoFadeAndNothingPresented) {
    start(0);
    state.Palette[0] = 63;
    state.SkipFlag = 1;
    fadeOutPalette();
    EXPECT_EQ(trace.presents, 0);
    EXPECT_EQ(state.Palette[0], 63);
}

TEST(FadeOutPalette, EachPassLowersEveryNonZeroComponentByOne) {
    start(0);
    const uint8_t before[4] = {63, 1, 0, 30};
    std::memcpy(state.Palette, before, 4);
    fadeOutPalette();
    ASSERT_EQ(trace.presents, 63);
    // Each pass presents the palette it has just lowered.
    for (int pass = 1; pass <= 63; ++pass)
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(trace.paletteAtPresent[pass - 1][k], before[k] > pass ? before[k] - pass : 0)
                << "pass " << pass << " component " << k;
}
