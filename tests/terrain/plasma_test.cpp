/*
 * Pins the plasma generator to exact random draws, from one square or one height up to the whole
 * map. The tests set state.rngState or start from a fresh state, run a stage, and compare both the
 * cells and the generator state left behind. That state is shared by all draws, so one draw too
 * many or too few shifts the heights that follow.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>

#include "core/random.h"
#include "core/state.h"
#include "effects/terrain/terrain.h"
#include "setups/fresh_state.h"

namespace {

uint8_t cell(int row, int column) { return state.HeightMap[row * 256 + column]; }

// Written heights are clamped to at least 8, so a cell that is not 0 has been written or preset.
int countNonZero() {
    int n = 0;
    for (uint32_t i = 0; i < kHeightMapBytes; ++i) n += state.HeightMap[i] != 0;
    return n;
}

}  // namespace

TEST(Plasma, FirstSquareWritesItsMidpointsAndCentre) {
    resetStateForTest();
    state.rngState = kPlasmaSeed;
    splitTerrainSquare(0, 0, 256, 256);
    EXPECT_EQ(cell(0, 128), 47);    // top
    EXPECT_EQ(cell(128, 0), 8);     // left, clamped from -192
    EXPECT_EQ(cell(129, 0), 21);    // right: column 256 of row 128
    EXPECT_EQ(cell(128, 128), 8);   // centre, clamped from -8
    // The bottom midpoint is the top one again (row 256 is row 0): no write, no draw.
    EXPECT_EQ(countNonZero(), 4);
    state.rngState = kPlasmaSeed;
    // The corners are 0 and the range is 5 * (256 + 256) / 3 = 853. The first three draws, halved,
    // give 47, -192 and 21 for top, left and right; the fourth gives the centre, -33 / 4 = -8.
    for (int16_t draw : std::initializer_list<int16_t>{95, -384, 42, -33}) EXPECT_EQ(randomSpread(853), draw);
    const uint32_t afterFour = state.rngState;
    // Edge midpoints that are already set take no draw, so the map has to be empty again for the
    // second run.
    std::memset(state.HeightMap, 0, kHeightMapBytes);
    state.rngState = kPlasmaSeed;
    splitTerrainSquare(0, 0, 256, 256);
    EXPECT_EQ(state.rngState, afterFour);
}

TEST(Plasma, SecondSquare) {
    resetStateForTest();
    state.rngState = kPlasmaSeed;
    splitTerrainSquare(0, 0, 256, 256);
    splitTerrainSquare(0, 0, 128, 128);
    // The corners of this edge are 0 and 47, so the height is (47 + draw) / 2.
    EXPECT_EQ(cell(0, 64), 115);
    EXPECT_EQ(cell(64, 0), 8);
    EXPECT_EQ(cell(64, 128), 8);
    EXPECT_EQ(cell(128, 64), 8);
    EXPECT_EQ(cell(64, 64), 8);
    // Four cells from the first square, then four edge midpoints and a centre from the second.
    EXPECT_EQ(countNonZero(), 9);
}

TEST(Plasma, SetEdgeMidpointIsSkippedWithoutADrawButTheCentreIsOverwritten) {
    resetStateForTest();
    // The square (0, 0, 4, 4): corners 100, every midpoint and the centre preset.
    for (int r : {0, 4})
        for (int c : {0, 4}) state.HeightMap[r * 256 + c] = 100;
    const int cells[5][2] = {{0, 2}, {2, 0}, {2, 4}, {4, 2}, {2, 2}};
    for (const auto& rc : cells) state.HeightMap[rc[0] * 256 + rc[1]] = 200;
    state.rngState = kPlasmaSeed;
    const int draw = randomSpread(13);  // range (5 * (4 + 4)) / 3
    const uint32_t afterOneDraw = state.rngState;

    state.rngState = kPlasmaSeed;
    splitTerrainSquare(0, 0, 4, 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(cell(cells[i][0], cells[i][1]), 200) << i;
    // The four corners sum to 400. Only a draw of 400 to 403 could give 200 again, far outside the
    // range of 13, so the preset centre must have been replaced.
    EXPECT_EQ(cell(2, 2), (400 + draw) / 4);
    EXPECT_EQ(state.rngState, afterOneDraw);
}

TEST(Plasma, SideOneSquaresWriteNothing) {
    resetStateForTest();
    state.rngState = kPlasmaSeed;
    // With sides of one there is no cell between the corners, so the subdivision must stop before
    // it draws. The second call has one side of zero.
    subdivideTerrain(10, 10, 11, 11);
    subdivideTerrain(10, 10, 11, 10);
    EXPECT_EQ(countNonZero(), 0);
    EXPECT_EQ(state.rngState, kPlasmaSeed);
}

TEST(Plasma, DisplacedHeightTruncatesAndClamps) {
    resetStateForTest();
    // Find states whose next draw with the given range is the given value.
    struct Case {
        int16_t sum;
        uint16_t range;
        int16_t divisor;
        int16_t draw;
        uint8_t expected;
    };
    const Case cases[] = {
        {16, 853, 2, -853, 8},     // -418 clamped
        {510, 853, 2, 852, 255},   // 681 clamped
        {20, 3, 2, -3, 8},         // 17 / 2 = 8
        {40, 3, 4, -3, 9},         // 37 / 4 = 9, truncated
        {30, 3, 4, 2, 8},          // 32 / 4
        {1020, 6, 4, -6, 253},     // 1014 / 4 = 253.5 truncated
        {0, 6, 4, -6, 8},          // -6 / 4 = -1 (toward zero), clamped
    };
    for (const Case& k : cases) {
        uint32_t seed = 1;
        // The search has no limit: a new case whose draw lies outside what its range can give
        // would loop forever.
        for (;; ++seed) {
            state.rngState = seed;
            if (randomSpread(k.range) == k.draw) break;
        }
        // The search used up the draw, so the seed goes back before each call that is to meet it.
        state.rngState = seed;
        EXPECT_EQ(displacedHeight(k.sum, k.range, k.divisor), k.expected) << k.sum << " " << k.draw;
        state.rngState = seed;
        randomSpread(k.range);
        const uint32_t afterOneDraw = state.rngState;
        state.rngState = seed;
        displacedHeight(k.sum, k.range, k.divisor);
        EXPECT_EQ(state.rngState, afterOneDraw);
    }
}

TEST(Plasma, WholeMapStatistics) {
    resetStateForTest();
    // Starting in the other mode shows that the generator itself switches to wrapping.
    state.voxelMode = bounded;
    generatePlasmaTerrain();
    EXPECT_EQ(state.voxelMode, wrapping);
    EXPECT_EQ(state.rngState, 0x776A269Au);

    uint32_t sum = 0;
    int eights = 0, lowest = 256, highest = -1;
    // One bin for each colour the voxel renderer can show, since it draws height / 8.
    int byEighth[32] = {};
    for (uint32_t i = 0; i < kHeightMapBytes; ++i) {
        const int h = state.HeightMap[i];
        sum += h;
        eights += h == 8;
        lowest = h < lowest ? h : lowest;
        highest = h > highest ? h : highest;
        ++byEighth[h / 8];
    }
    EXPECT_EQ(sum, 3731942u);
    EXPECT_EQ(eights, 2444);
    EXPECT_EQ(lowest, 8);
    EXPECT_EQ(highest, 230);
    EXPECT_EQ(byEighth[0], 0);
    EXPECT_EQ(byEighth[1], 10434);
    EXPECT_EQ(highest / 8, 28);

    const uint8_t row0[16] = {11, 8, 8, 8, 8, 8, 8, 8, 8, 10, 18, 17, 17, 21, 22, 29};
    EXPECT_EQ(std::memcmp(state.HeightMap, row0, 16), 0);
    // The first square's cells are never written again.
    EXPECT_EQ(cell(0, 128), 47);
    EXPECT_EQ(cell(128, 0), 8);
    EXPECT_EQ(cell(129, 0), 21);
    EXPECT_EQ(cell(128, 128), 8);
}

// A cell that is not 0 counts as set, so a preset height survives on an edge midpoint, whereas a
// preset centre is overwritten.
TEST(Plasma, PresetCellIsNeverAnEdgeMidpoint) {
    resetStateForTest();
    // (0, 64) is the first edge midpoint of the second square; preset it.
    state.HeightMap[64] = 99;
    generatePlasmaTerrain();
    EXPECT_EQ(cell(0, 64), 99);
    EXPECT_NE(state.rngState, 0x776A269Au);  // one draw fewer, and all later ones shift
}
