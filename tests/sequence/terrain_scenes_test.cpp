#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "sequence/scenes/embossed_scene.h"
#include "sequence/scenes/orbit_scene.h"
#include "sequence/sequence.h"
#include "core/state.h"
#include "effects/fractal/embossed_terrain.h"
#include "effects/fractal/escape_fractal.h"
#include "effects/terrain/terrain.h"
#include "host/host.h"
#include "core/fnv1a.h"
#include "tests/support/headless_host.h"

namespace {

uint64_t frameHash() { return fnv1a64(state.FrameBuffer, kFrameBytes); }

// What each present of a terrain scene showed, and the state it was drawn with.
struct TerrainWatch {
    std::vector<uint16_t> ticks;
    std::vector<uint16_t> heading;
    std::vector<uint64_t> hash;
    std::vector<uint32_t> pixelSize;
    // Milliseconds to sleep after present i returns, so frame i + 1 takes longer.
    uint32_t (*extraTime)(int present);
};
TerrainWatch watch;

void watchPresent(uint16_t ticks) {
    watch.ticks.push_back(ticks);
    watch.heading.push_back(state.viewHeading);
    watch.hash.push_back(frameHash());
    watch.pixelSize.push_back(state.fractalPixelSize);
    if (watch.extraTime != nullptr) platformSleep(watch.extraTime(static_cast<int>(watch.ticks.size()) - 1));
}

void startWatching(uint32_t frameCostMs) {
    HeadlessConfig config;
    config.frameCostMs = frameCostMs;
    startHeadlessHost(config);
    watch = TerrainWatch{};
    presentObserver = watchPresent;
}

// What scenes 2 and 3 leave for scene 4; scene 3 cut short at pixel size 398.
void setUpAsAfterAShortJuliaScene() {
    buildSquareTable();
    resetTerrain();
    state.voxelMode = bounded;
    selectJuliaMode();
    state.fractalPixelSize = 398;
}

class TerrainScenes : public testing::Test {
  protected:
    void TearDown() override { presentObserver = nullptr; }
};

}  // namespace

TEST_F(TerrainScenes, EmbossedSceneRunsThreeStepsPerFrameAfterATwelveTickMeasuringFrame) {
    startWatching(0);
    setUpAsAfterAShortJuliaScene();
    // 196 ms pass before the measuring frame's present: 12 ticks. Later
    // frames alternate between 1 tick and 25.
    platformSleep(195);
    watch.extraTime = [](int present) -> uint32_t { return present % 2 == 1 ? 400 : 0; };
    runScene(embossedScene);

    ASSERT_EQ(watch.ticks.size(), 230u);  // measuring frame + ceil(686 / 3)
    EXPECT_EQ(watch.ticks[0], 12);
    EXPECT_EQ(watch.ticks[1], 1);
    EXPECT_EQ(watch.ticks[2], 25);
    EXPECT_EQ(state.firstFrameTicks, 12);
    EXPECT_EQ(watch.pixelSize[0], kEmbossedPixelSize);
    // The measuring frame and the first loop frame show the same state.
    EXPECT_EQ(watch.hash[0], watch.hash[1]);
    EXPECT_EQ(watch.heading[0], 0);
    EXPECT_EQ(watch.heading[1], 0);
    for (size_t i = 2; i < watch.heading.size(); ++i)
        ASSERT_EQ((watch.heading[i] + 360 - watch.heading[i - 1]) % 360, 6) << "present " << i;
    // The last frame ran two steps; the second ended the path without a turn.
    EXPECT_EQ(state.viewHeading, 290);
    EXPECT_EQ(state.juliaRe, 28000);
    EXPECT_EQ(state.juliaIm, -455000);
    EXPECT_EQ(state.juliaPathIndex, 7);
}

struct OrbitCase {
    uint32_t frameCostMs;
    uint16_t measuringTicks;
    size_t presents;  // measuring frame + 540 steps / steps per frame
};

void PrintTo(const OrbitCase& k, std::ostream* out) {
    *out << "frame cost " << k.frameCostMs << " ms, measuring frame " << k.measuringTicks << " ticks";
}

class OrbitScene : public TerrainScenes, public testing::WithParamInterface<OrbitCase> {};

TEST_P(OrbitScene, MakesThreeTurnsAtTheMeasuredPace) {
    const OrbitCase k = GetParam();
    startWatching(k.frameCostMs);
    state.voxelMode = bounded;
    state.viewHeading = 77;
    runScene(orbitScene);

    ASSERT_EQ(watch.ticks.size(), k.presents);
    EXPECT_EQ(watch.ticks[0], k.measuringTicks);
    for (uint16_t t : watch.ticks) ASSERT_GE(t, 2);
    EXPECT_EQ(state.voxelMode, wrapping);
    EXPECT_EQ(watch.heading[0], 0);
    EXPECT_EQ(watch.hash[0], watch.hash[1]);
    EXPECT_NE(watch.hash[1], watch.hash[2]);
    EXPECT_EQ(state.viewHeading, 0);
    EXPECT_EQ(state.orbitLaps, 3);
    EXPECT_EQ(state.viewX, 1208);
    EXPECT_EQ(state.viewY, 1748);
}

INSTANTIATE_TEST_SUITE_P(Paces, OrbitScene,
                         testing::Values(OrbitCase{0, 2, 541},     // 1 step per frame
                                         OrbitCase{100, 6, 271},   // 2 steps per frame
                                         OrbitCase{180, 11, 181})); // 3 steps per frame
