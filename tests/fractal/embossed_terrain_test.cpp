/*
 * Checks the height map that the embossed terrain samples from the fractal image, and the path
 * along which the Julia constant moves. The terrain tests set up, render and then read
 * state.HeightMap and state.FrameBuffer; the path tests call stepJuliaPath a counted number of
 * times and compare the constant, heading and row index. Both groups work on the one global state,
 * so each test sets it up or resets it first.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "core/state.h"
#include "effects/fractal/embossed_terrain.h"
#include "effects/fractal/escape_fractal.h"
#include "effects/terrain/terrain.h"
#include "setups/fresh_state.h"
#include "setups/scene_states.h"

namespace {

// Both bounds are inclusive: 100 rows by 128 columns, 12,800 cells.
bool inPatch(int row, int column) { return row >= 78 && row <= 177 && column >= 64 && column <= 191; }

}  // namespace

TEST(EmbossedTerrain, FirstFramePatchHeights) {
    setupEmbossedTerrain();
    renderEmbossedTerrain();
    std::map<int, int> patch;
    for (int r = 0; r < 256; ++r)
        for (int c = 0; c < 256; ++c) {
            const uint8_t h = state.HeightMap[r * 256 + c];
            if (inPatch(r, c)) {
                ++patch[h];
            } else {
                ASSERT_EQ(h, 0) << r << "," << c;
            }
        }
    // The counts add up to 12,800, the whole patch, so no other height can occur in it.
    const std::map<int, int> expected = {{16, 6828}, {24, 4332}, {32, 1096}, {40, 416}, {48, 128}};
    EXPECT_EQ(patch, expected);
}

TEST(EmbossedTerrain, PatchSamplesTheImageAndTheLandscapeLiesOverIt) {
    setupEmbossedTerrain();
    state.juliaRe = -60000;  // a constant whose image has more than a few colours
    state.juliaIm = 20000;
    state.viewHeading = 40;
    renderEscapeFractal();
    const std::vector<uint8_t> image(state.FrameBuffer, state.FrameBuffer + kFrameBytes);
    // 0xEE lies above the landscape's 31 and is no multiple of 8 like the image colours, so a
    // pixel the renderer fails to redraw is caught below.
    std::memset(state.FrameBuffer, 0xEE, kFrameBytes);
    renderEmbossedTerrain();

    // Each cell takes every second pixel of every second row, from pixel 32 on: cell (78, 64)
    // reads row 0, pixel 32, and cell (177, 191) reads row 198, pixel 286.
    for (int j = 0; j < 100; ++j)
        for (int i = 0; i < 128; ++i)
            ASSERT_EQ(state.HeightMap[(78 + j) * 256 + 64 + i], image[2 * j * 320 + 32 + 2 * i]) << i << "," << j;
    // The landscape draws heights div 8 (1..31) over the image and clears nothing.
    int landscape = 0;
    // Landscape pixels that happen to equal the image go uncounted, so the total is a lower bound.
    for (int k = 0; k < kFrameBytes; ++k) {
        const uint8_t v = state.FrameBuffer[k];
        if (v != image[k]) {
            ASSERT_GE(v, 1);
            ASSERT_LE(v, 31);
            ++landscape;
        }
    }
    EXPECT_GT(landscape, 5000);
}

TEST(JuliaPath, ConstantAtTheEndOfEachRowAndTheLastStep) {
    resetStateForTest();
    // Step counts are cumulative: row 1 lasts 92 - 67 = 25 steps of 1000, which takes re from
    // -91000 to -66000 and im from 0 to 25000.
    const struct {
        int steps;
        int32_t re, im;
    } rowEnds[] = {{67, -91000, 0},      {92, -66000, 25000},  {110, -48000, 25000}, {145, -13000, 60000},
                   {155, -3000, 60000},  {170, 12000, 45000},  {186, 28000, 45000},  {686, 28000, -455000}};
    int next = 0;
    for (int step = 1; step <= 686; ++step) {
        const bool ended = stepJuliaPath();
        ASSERT_EQ(ended, step == 686) << "step " << step;
        // The last entry's step is also the loop's last, so next reaches 8 only when the array is
        // no longer read.
        if (step == rowEnds[next].steps) {
            EXPECT_EQ(state.juliaRe, rowEnds[next].re) << "step " << step;
            EXPECT_EQ(state.juliaIm, rowEnds[next].im) << "step " << step;
            ++next;
        }
    }
    EXPECT_EQ(next, 8);
    // 685 turns of 2 degrees: 1,370 degrees, the last step does not turn.
    EXPECT_EQ(state.viewHeading, 290);
    EXPECT_EQ(state.juliaPathIndex, 7);
}

TEST(JuliaPath, The67thStepLoadsRow1AndStillTurns) {
    resetStateForTest();
    for (int step = 1; step <= 66; ++step) stepJuliaPath();
    EXPECT_EQ(state.pathStepsLeft, 1);
    EXPECT_EQ(state.viewHeading, 132);
    // This step uses up row 0 and loads row 1 in the same call, so the constant still shows row
    // 0's end.
    EXPECT_FALSE(stepJuliaPath());
    EXPECT_EQ(state.juliaRe, -91000);
    EXPECT_EQ(state.juliaIm, 0);
    EXPECT_EQ(state.juliaReStep, 1000);
    EXPECT_EQ(state.juliaImStep, 1000);
    EXPECT_EQ(state.pathStepsLeft, 25);
    EXPECT_EQ(state.juliaPathIndex, 1);
    EXPECT_EQ(state.viewHeading, 134);
    // The new row's steps apply from the next step on.
    stepJuliaPath();
    EXPECT_EQ(state.juliaRe, -90000);
    EXPECT_EQ(state.juliaIm, 1000);
}

TEST(JuliaPath, NegativeStepsAreSignExtended) {
    resetStateForTest();
    for (int step = 1; step <= 155; ++step) stepJuliaPath();  // row 5 loaded
    EXPECT_EQ(state.juliaPathIndex, 5);
    // A 16-bit -1000 widened without its sign would read 64536 here.
    EXPECT_EQ(state.juliaImStep, -1000);
    EXPECT_EQ(state.pathStepsLeft, 15);
}

TEST(JuliaPath, HeadingWrapsFrom358To0) {
    resetStateForTest();
    state.viewHeading = 358;
    stepJuliaPath();
    EXPECT_EQ(state.viewHeading, 0);
}
