#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "sequence/scenes/fire_scene.h"
#include "sequence/sequence.h"
#include "core/state.h"
#include "host/host.h"
#include "tests/fire/logo_paths.h"
#include "tests/support/headless_host.h"

namespace {

std::vector<uint16_t> presentTicks;
int sceneSteps = 0;
int enterAtPresent = 0;  // queue Enter when this present returns; 0: never
bool paletteReadyAtFirstPresent = false;

void watchPresent(uint16_t ticks) {
    if (presentTicks.empty())
        paletteReadyAtFirstPresent = state.Palette[3 * 79] == 63 && state.Palette[3 * 7 + 2] == 14;
    presentTicks.push_back(ticks);
    if (static_cast<int>(presentTicks.size()) == enterAtPresent) {
        EXPECT_TRUE(headlessQueueEvent(UserInput::enter));
    }
}

bool countedStep() {
    // A scene that never ends fails the counts instead of hanging.
    if (++sceneSteps > 100000) return true;
    return fireScene.step();
}

// The fire scene with its steps counted.
Scene countedFireScene() {
    Scene scene = fireScene;
    scene.step = countedStep;
    return scene;
}

void start(uint32_t frameCostMs) {
    HeadlessConfig config;
    config.frameCostMs = frameCostMs;
    startHeadlessHost(config);
    presentTicks.clear();
    sceneSteps = 0;
    enterAtPresent = 0;
    paletteReadyAtFirstPresent = false;
    presentObserver = watchPresent;
}

int expectedSceneSteps() { return 791 + tracingSteps(0) + tracingSteps(1) + tracingSteps(2); }

}  // namespace

TEST(FireScene, RecordIsSceneOneWithOneStepPerTick) {
    EXPECT_EQ(fireScene.number, 1);
    EXPECT_EQ(fireScene.minimumTicks, 1);
    EXPECT_EQ(fireScene.stepDivisor, 0);
    EXPECT_FALSE(fireScene.measuringFrame);
    EXPECT_EQ(stepsForFrame(fireScene, 300), 300);
}

TEST(FireScene, LastsItsLengthInStepsWithOneStepPerFrame) {
    start(0);
    runScene(countedFireScene());
    EXPECT_TRUE(paletteReadyAtFirstPresent);
    EXPECT_EQ(sceneSteps, expectedSceneSteps());
    EXPECT_EQ(static_cast<int>(presentTicks.size()), expectedSceneSteps());
    for (uint16_t ticks : presentTicks) ASSERT_EQ(ticks, 1);
    EXPECT_EQ(state.bounceCount, 18);
    EXPECT_EQ(state.segmentCount, 20);
    EXPECT_EQ(state.SkipFlag, 0);
}

TEST(FireScene, SlowFramesRunTheSameStepsInFewerFrames) {
    start(0);
    runScene(fireScene);
    const uint16_t cursorAtOneTick = state.noiseCursor;

    start(100);  // 6 ticks a frame
    runScene(countedFireScene());
    EXPECT_EQ(sceneSteps, expectedSceneSteps());
    EXPECT_EQ(static_cast<int>(presentTicks.size()), (expectedSceneSteps() + 5) / 6);
    for (uint16_t ticks : presentTicks) ASSERT_EQ(ticks, 6);
    // The spark and the logo advance per step, not per frame.
    EXPECT_EQ(state.noiseCursor, cursorAtOneTick);
}

TEST(FireScene, LaunchEighteenInAFramesSecondStepEndsItWithoutAPump) {
    start(80);  // 5 ticks a frame
    // In the air just above the floor after the 17th launch: one move, then launch 18.
    state.bounceCount = 17;
    state.sparkY = 25590;
    state.sparkVY = 100;
    state.tracerIdle = 1;
    EXPECT_TRUE(headlessQueueEvent(UserInput::enter));  // would set SkipFlag if the loop pumped
    runScene(countedFireScene());
    ASSERT_EQ(presentTicks.size(), 1u);
    EXPECT_EQ(presentTicks[0], 5);
    EXPECT_EQ(sceneSteps, 2);
    EXPECT_EQ(state.bounceCount, 18);
    EXPECT_EQ(state.SkipFlag, 0);
}

TEST(FireScene, EnterEndsItAfterTheFramesStepsAndPump) {
    start(80);
    enterAtPresent = 3;
    runScene(countedFireScene());
    EXPECT_EQ(presentTicks.size(), 3u);
    EXPECT_EQ(sceneSteps, 15);  // all five steps of the third frame ran
    EXPECT_EQ(state.SkipFlag, 1);
    EXPECT_EQ(state.bounceCount, 1);
}
