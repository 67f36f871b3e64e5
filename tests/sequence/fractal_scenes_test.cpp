#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "sequence/scenes/julia_scene.h"
#include "sequence/scenes/zoom_scene.h"
#include "sequence/sequence.h"
#include "core/state.h"
#include "effects/fractal/escape_fractal.h"
#include "host/host.h"
#include "tests/support/headless_host.h"

namespace {

// What every present of a fractal scene showed and left behind.
struct FractalWatch {
    int presents;
    uint16_t ticks[160];
    uint16_t zoomStepsLeft[160];   // before the frame's steps
    uint32_t pixelSize[160];       // the pixel size the frame was drawn with
    std::array<int, 256> firstFrame;  // histogram of the first frame
    int enterAtPresent;            // queue Enter when this present returns; 0: never
};
FractalWatch watch;

void watchPresent(uint16_t ticks) {
    if (watch.presents == 0)
        for (int i = 0; i < kFrameBytes; ++i) ++watch.firstFrame[state.FrameBuffer[i]];
    if (watch.presents < 160) {
        watch.ticks[watch.presents] = ticks;
        watch.zoomStepsLeft[watch.presents] = state.zoomStepsLeft;
        watch.pixelSize[watch.presents] = state.fractalPixelSize;
    }
    ++watch.presents;
    if (watch.presents == watch.enterAtPresent) {
        EXPECT_TRUE(headlessQueueEvent(UserInput::enter));
    }
}

// Each frame's present returns `ticks` ticks: frame cost 16 * ticks - 1 ms
// plus the clock read that ends the wait.
void startWatching(uint16_t ticks, int enterAtPresent = 0) {
    HeadlessConfig config;
    config.frameCostMs = ticks == 0 ? 0 : 16u * ticks - 1u;
    startHeadlessHost(config);
    watch = FractalWatch{};
    watch.enterAtPresent = enterAtPresent;
    presentObserver = watchPresent;
}

void restartWatching() {
    watch = FractalWatch{};
    presentObserver = watchPresent;
}

class FractalScenes : public testing::Test {
  protected:
    void TearDown() override { presentObserver = nullptr; }
};

}  // namespace

TEST_F(FractalScenes, ZoomRunsItsSteps132OneFramePerStepFromTheInteriorToTheWholeSet) {
    startWatching(1);
    runScene(zoomScene);
    ASSERT_EQ(watch.presents, 132);
    EXPECT_EQ(watch.firstFrame[0], 58000);
    EXPECT_EQ(watch.firstFrame[248], 6000);
    EXPECT_EQ(watch.pixelSize[0], 190u);
    EXPECT_EQ(watch.pixelSize[131], 9797u);  // the last state that is drawn
    for (int i = 0; i < 132; ++i) ASSERT_EQ(watch.zoomStepsLeft[i], 132 - i) << "present " << i + 1;
    EXPECT_EQ(state.zoomStepsLeft, 0);
    EXPECT_EQ(state.fractalPixelSize, 10103u);
    EXPECT_EQ(state.fractalMode, mandelbrot);
}

TEST_F(FractalScenes, ZoomRunsOneStepForOneToThreeTicksAndTwoForFourToSeven) {
    for (uint16_t ticks = 1; ticks <= 7; ++ticks) {
        SCOPED_TRACE(ticks);
        startWatching(ticks);
        runScene(zoomScene);
        const int perFrame = ticks < 4 ? 1 : 2;
        ASSERT_EQ(watch.presents, 132 / perFrame);
        for (int i = 0; i < watch.presents; ++i) {
            ASSERT_EQ(watch.ticks[i], ticks) << "present " << i + 1;
            const int next = i + 1 < watch.presents ? watch.zoomStepsLeft[i + 1] : 0;
            ASSERT_EQ(watch.zoomStepsLeft[i] - next, perFrame) << "present " << i + 1;
        }
    }
}

TEST_F(FractalScenes, ZoomEndingMidFrameGoesOnWithoutAPump) {
    // 36 ticks: 10 steps a frame, so the 14th frame ends the scene after 2.
    // An Enter queued at that present is still waiting when the scene ends.
    startWatching(36, 14);
    runScene(zoomScene);
    ASSERT_EQ(watch.presents, 14);
    EXPECT_EQ(watch.ticks[13], 36);
    EXPECT_EQ(watch.zoomStepsLeft[13], 2);
    EXPECT_EQ(state.zoomStepsLeft, 0);  // not wrapped past 0 by the frame's other steps
    EXPECT_EQ(state.fractalPixelSize, 10103u);
    EXPECT_EQ(state.SkipFlag, 0);
    pumpMessages();
    EXPECT_EQ(state.SkipFlag, 1);
}

TEST_F(FractalScenes, EnterEndsTheZoomAfterTheFramesStepsAndTheJuliaSceneStillPlays) {
    startWatching(4, 5);  // two steps a frame
    runScene(zoomScene);
    EXPECT_EQ(watch.presents, 5);
    EXPECT_EQ(state.zoomStepsLeft, 122);
    EXPECT_EQ(state.SkipFlag, 1);

    // The Julia scene clears the flag after its setup and runs to its end:
    // 25 steps at two a frame.
    restartWatching();
    runScene(juliaScene);
    EXPECT_EQ(watch.presents, 13);
    EXPECT_EQ(watch.firstFrame[24], 63968);
    EXPECT_EQ(state.fractalPixelSize, 678u);
    EXPECT_EQ(state.SkipFlag, 0);
}

TEST_F(FractalScenes, JuliaSetupLeavesTheLandscapeStateAndWidensFrom178To658) {
    startWatching(1);
    buildSquareTable();  // the zoom scene's setup built it
    std::memset(state.HeightMap, 9, 65536);
    state.viewHeading = 77;
    state.voxelMode = wrapping;
    state.fractalPixelSize = 10103;  // as the zoom leaves it
    state.fractalMode = mandelbrot;
    runScene(juliaScene);

    ASSERT_EQ(watch.presents, 25);
    EXPECT_EQ(watch.firstFrame[24], 63968);
    EXPECT_EQ(watch.firstFrame[32], 32);
    for (int i = 0; i < 25; ++i) ASSERT_EQ(watch.pixelSize[i], 178u + 20u * i) << "present " << i + 1;
    EXPECT_EQ(state.fractalPixelSize, 678u);
    EXPECT_EQ(state.fractalMode, julia);
    EXPECT_EQ(state.voxelMode, bounded);
    EXPECT_EQ(state.viewHeading, 0);
    int nonZero = 0;
    for (int i = 0; i < 65536; ++i) nonZero += state.HeightMap[i] != 0;
    EXPECT_EQ(nonZero, 0);
    EXPECT_EQ(state.Palette[3 * 1 + 2], 63);  // terrain blue in entry 1
}

TEST_F(FractalScenes, JuliaRunsOneStepForOneToTwoTicksAndTwoForThreeToFive) {
    for (uint16_t ticks = 1; ticks <= 5; ++ticks) {
        SCOPED_TRACE(ticks);
        startWatching(ticks);
        buildSquareTable();
        runScene(juliaScene);
        const uint32_t perFrame = ticks < 3 ? 1 : 2;
        ASSERT_EQ(watch.presents, ticks < 3 ? 25 : 13);
        for (int i = 0; i < watch.presents; ++i) {
            ASSERT_EQ(watch.ticks[i], ticks) << "present " << i + 1;
            ASSERT_EQ(watch.pixelSize[i], 178u + 20u * perFrame * static_cast<uint32_t>(i)) << "present " << i + 1;
        }
    }
}
