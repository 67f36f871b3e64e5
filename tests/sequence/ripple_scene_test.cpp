#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "sequence/scenes/ripple_scene.h"
#include "sequence/sequence.h"
#include "core/state.h"
#include "host/host.h"
#include "tests/support/headless_host.h"

namespace {

struct PresentRecord {
    uint16_t ticks;
    int stepsBefore;
    bool textureReady;
    std::vector<uint8_t> palette;
    std::vector<uint8_t> frame;
};

std::vector<PresentRecord> presents;
int rippleSteps = 0;
int enterAtPresent = 0;  // queue Enter when this present returns; 0: never

void watchPresent(uint16_t ticks) {
    PresentRecord record{ticks, rippleSteps, false, {}, {}};
    record.textureReady = state.FractalTexture[0] == 48 && state.FractalTexture[65535] == 18;
    record.palette.assign(state.Palette, state.Palette + kPaletteBytes);
    if (presents.size() < 80) record.frame.assign(state.FrameBuffer, state.FrameBuffer + kFrameBytes);
    presents.push_back(std::move(record));
    if (static_cast<int>(presents.size()) == enterAtPresent) {
        EXPECT_TRUE(headlessQueueEvent(UserInput::enter));
    }
}

bool countedStep() {
    ++rippleSteps;
    return rippleScene.step();
}

Scene countedRippleScene() {
    Scene scene = rippleScene;
    scene.step = countedStep;
    return scene;
}

// What scene 5 leaves: its palette (here all components 40) and SkipFlag.
void start(uint32_t frameCostMs, uint8_t skipFlag) {
    HeadlessConfig config;
    config.frameCostMs = frameCostMs;
    startHeadlessHost(config);
    presents.clear();
    rippleSteps = 0;
    enterAtPresent = 0;
    std::fill(state.Palette, state.Palette + kPaletteBytes, uint8_t{40});
    state.SkipFlag = skipFlag;
    presentObserver = watchPresent;
}

const uint8_t* paletteEntry(const PresentRecord& r, int index) { return r.palette.data() + 3 * index; }

// The flat surface under the fractal texture: sky on rows 0..49, texture
// row 45 on rows 198 and 199, mirrored halves.
void expectFlatFrame(const std::vector<uint8_t>& frame) {
    ASSERT_EQ(frame.size(), static_cast<size_t>(kFrameBytes));
    for (int i = 0; i < 50 * kFrameWidth; ++i) ASSERT_EQ(frame[i], 15) << "byte " << i;
    const uint8_t* const row45 = state.FractalTexture + 45 * 256;
    for (int y = 198; y < 200; ++y)
        for (int c = 0; c < 160; ++c) {
            ASSERT_EQ(frame[y * kFrameWidth + c], row45[c / 2]) << c << "," << y;
            ASSERT_EQ(frame[y * kFrameWidth + 319 - c], row45[160 - c / 2]) << c << "," << y;
        }
}

}  // namespace

TEST(RippleScene, FadeThenFlatFrameThen846Steps) {
    start(0, 0);
    runScene(countedRippleScene());

    // 63 fade presents, the setup's present, one present per step.
    ASSERT_EQ(presents.size(), 63u + 1u + 846u);
    EXPECT_EQ(rippleSteps, 846);
    EXPECT_EQ(state.rippleLaps, 3);
    EXPECT_EQ(state.wavePhase, 0);

    // The texture is ready before anything is presented; the fade dims
    // scene 5's palette to black.
    EXPECT_TRUE(presents[0].textureReady);
    EXPECT_EQ(paletteEntry(presents[0], 7)[1], 39);
    EXPECT_EQ(std::count(presents[62].palette.begin(), presents[62].palette.end(), 0), kPaletteBytes);

    // The setup's own present: the ripple palette and the flat surface.
    const PresentRecord& setupPresent = presents[63];
    EXPECT_EQ(setupPresent.stepsBefore, 0);
    EXPECT_EQ(paletteEntry(setupPresent, 1)[2], 63);
    EXPECT_EQ(paletteEntry(setupPresent, 15)[2], 21);
    EXPECT_EQ(paletteEntry(setupPresent, 22)[1], 63);
    EXPECT_EQ(paletteEntry(setupPresent, 63)[0], 3);
    expectFlatFrame(setupPresent.frame);

    // The loop's first frame is still flat; the first ring shows after one step.
    EXPECT_EQ(presents[64].frame, setupPresent.frame);
    EXPECT_NE(presents[65].frame, setupPresent.frame);
    for (size_t i = 64; i < presents.size(); ++i) {
        ASSERT_EQ(presents[i].ticks, 1) << "present " << i;
        ASSERT_EQ(presents[i].stepsBefore, static_cast<int>(i - 64)) << "present " << i;
    }
}

TEST(RippleScene, NoFadeAfterASkippedScene) {
    start(0, 1);
    runScene(countedRippleScene());
    ASSERT_EQ(presents.size(), 1u + 846u);
    EXPECT_TRUE(presents[0].textureReady);
    EXPECT_EQ(paletteEntry(presents[0], 1)[2], 63);
    EXPECT_EQ(paletteEntry(presents[0], 64)[0], 0);
    expectFlatFrame(presents[0].frame);
    EXPECT_EQ(rippleSteps, 846);
}

TEST(RippleScene, SlowFramesRunTwoStepsEach) {
    start(100, 0);  // 6 ticks a present
    runScene(countedRippleScene());
    ASSERT_EQ(presents.size(), 63u + 1u + 423u);
    for (size_t i = 64; i < presents.size(); ++i) {
        ASSERT_GE(presents[i].ticks, 4) << "present " << i;
        ASSERT_LE(presents[i].ticks, 7) << "present " << i;
        ASSERT_EQ(presents[i].stepsBefore, 2 * static_cast<int>(i - 64)) << "present " << i;
    }
    EXPECT_EQ(rippleSteps, 846);
    EXPECT_EQ(state.rippleLaps, 3);
}

TEST(RippleScene, EnterCutsTheSceneShort) {
    start(0, 0);
    enterAtPresent = 64 + 10;  // the tenth frame of the loop
    runScene(countedRippleScene());
    EXPECT_EQ(presents.size(), 74u);
    EXPECT_EQ(rippleSteps, 10);
    EXPECT_EQ(state.SkipFlag, 1);
    EXPECT_EQ(state.rippleLaps, 0);
    EXPECT_EQ(state.wavePhase, 320);
}
