/*
 * Checks the sine table, the terrain reset and the voxel renderer. The renderer is first held to
 * markers and flat maps whose rows can be worked out by hand, then to voxelModelFrame on random
 * maps. Its tests start with freshTerrain and set map and view afterwards, because the reset
 * clears the heights and the heading. They then render and read the frame back from state.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <vector>

#include "core/state.h"
#include "effects/terrain/terrain.h"
#include "setups/fresh_state.h"
#include "tests/terrain/voxel_model.h"

namespace {

// 238 lies above the landscape's colours, 0 to 31, so a pixel that still holds it was not drawn.
constexpr uint8_t kSentinel = 0xEE;

// resetTerrain also fills SinCosTable, which the renderer and the model need. The frame is filled
// last, ready for the render.
void freshTerrain(VoxelMode mode) {
    resetStateForTest();
    resetTerrain();
    state.voxelMode = mode;
    std::memset(state.FrameBuffer, kSentinel, kFrameBytes);
}

uint8_t pixel(int x, int y) { return state.FrameBuffer[y * kFrameWidth + x]; }

void fillRandomMap(uint32_t seed) {
    uint32_t x = seed;
    for (uint32_t i = 0; i < kHeightMapBytes; ++i) {
        // The top byte is used because the low bits of such a generator repeat after short cycles.
        x = x * 1664525u + 1013904223u;
        state.HeightMap[i] = static_cast<uint8_t>(x >> 24);
    }
}

}  // namespace

TEST(SinCosTable, ListedEntries) {
    resetStateForTest();
    buildSinCosTable();
    // Heading, sine and cosine, the last two in 256ths and rounded: the sine of 1 degree is 4.47,
    // stored as 4, and the cosine of 30 degrees is 221.7, stored as 222.
    const int expected[][3] = {{0, 0, 256},     {1, 4, 256},     {30, 128, 222}, {45, 181, 181},
                               {60, 222, 128},  {90, 256, 0},    {180, 0, -256}, {270, -256, 0},
                               {359, -4, 256}};
    for (const auto& e : expected) {
        EXPECT_EQ(state.SinCosTable[e[0]][0], e[1]) << "sine " << e[0];
        EXPECT_EQ(state.SinCosTable[e[0]][1], e[2]) << "cosine " << e[0];
    }
}

TEST(SinCosTable, RunningAngleMatchesDirectAngles) {
    resetStateForTest();
    buildSinCosTable();
    for (int i = 0; i < 360; ++i) {
        // Working out each angle from i leaves no error summed up over the turn; the table has to
        // round to the same integers in all 360 entries.
        const double a = i * std::numbers::pi / 180.0;
        EXPECT_EQ(state.SinCosTable[i][0], std::lround(256.0 * std::sin(a))) << i;
        EXPECT_EQ(state.SinCosTable[i][1], std::lround(256.0 * std::cos(a))) << i;
    }
}

TEST(ResetTerrain, ClearsMapAndHeadingAndWritesOnlyTheTerrainColours) {
    resetStateForTest();
    // Entries the reset leaves alone keep 7, 7, 7 and can be told from those it writes.
    std::memset(state.Palette, 7, kPaletteBytes);
    std::memset(state.HeightMap, 9, kHeightMapBytes);
    state.viewHeading = 124;
    resetTerrain();
    EXPECT_EQ(state.viewHeading, 0);
    for (uint32_t i = 0; i < kHeightMapBytes; ++i) ASSERT_EQ(state.HeightMap[i], 0) << i;
    EXPECT_EQ(state.SinCosTable[90][0], 256);
    const uint8_t* p = state.Palette;
    auto entry = [p](int i) { return std::vector<int>{p[3 * i], p[3 * i + 1], p[3 * i + 2]}; };
    EXPECT_EQ(entry(0), (std::vector<int>{7, 7, 7}));
    EXPECT_EQ(entry(1), (std::vector<int>{0, 0, 63}));
    EXPECT_EQ(entry(2), (std::vector<int>{0, 32, 0}));
    // The ramp starts at entry 2: red and blue are 2 * (i - 2), green is 32 + (i - 2). Entry 17
    // gives 30, 47, 30 and entry 33 gives 62, 63, 62.
    EXPECT_EQ(entry(17), (std::vector<int>{30, 47, 30}));
    EXPECT_EQ(entry(33), (std::vector<int>{62, 63, 62}));
    for (int i = 34; i < 256; ++i) EXPECT_EQ(entry(i), (std::vector<int>{7, 7, 7})) << i;
}

// One raised cell on flat ground shows as a two-by-two block of colour 1 at
// the pair and baseline where that cell is sampled.
struct MarkerCase {
    uint16_t heading, viewX, viewY;
    int line, pair;
    int row, column;  // the map cell sampled there
};

TEST(VoxelTerrain, SamplesEachLineAndPairWhereTheViewSays) {
    const MarkerCase cases[] = {
        // Heading 0: line d samples row 28 + d, pair p column 49 + p.
        {0, 128, 128, 32, 0, 60, 49},
        {0, 128, 128, 131, 79, 159, 128},
        {0, 128, 128, 199, 159, 227, 208},
        {0, 128, 128, 230, 5, 2, 54},  // rows wrap: line 230 is row 2
        // Heading 90: line d samples column viewX - 100 + d, pair p row viewY + 79 - p.
        {90, 128, 128, 40, 0, 207, 68},
        {90, 128, 128, 150, 159, 48, 178},
        {90, 10, 250, 100, 30, 43, 10},  // both wrap
    };
    for (const MarkerCase& k : cases) {
        freshTerrain(wrapping);
        state.viewHeading = k.heading;
        state.viewX = k.viewX;
        state.viewY = k.viewY;
        state.HeightMap[k.row * 256 + k.column] = 8;
        renderVoxelTerrain();
        const int b = 231 - k.line;
        int ones = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x) {
                const bool marker = (x == 2 * k.pair || x == 2 * k.pair + 1) && (y == b || y == b - 1);
                if (marker) {
                    EXPECT_EQ(pixel(x, y), 1) << "line " << k.line << " pair " << k.pair;
                }
                ones += pixel(x, y) == 1;
                ASSERT_NE(pixel(x, y), kSentinel);
            }
        // Two columns by two rows; a higher count would mean the cell was sampled somewhere else
        // as well.
        EXPECT_EQ(ones, 4) << "line " << k.line << " pair " << k.pair;
    }
}

TEST(VoxelTerrain, FlatMapsInWrappingModeFillTheFrame) {
    const struct {
        uint8_t height;
        uint8_t colour;
    } cases[] = {{0, 0}, {7, 0}, {8, 1}, {15, 1}, {128, 16}, {255, 31}};
    for (const auto& k : cases) {
        freshTerrain(wrapping);
        std::memset(state.HeightMap, k.height, kHeightMapBytes);
        // On flat ground the heading must not matter; at 37 degrees neither sine nor cosine moves
        // the sample by whole cells.
        state.viewHeading = 37;
        renderVoxelTerrain();
        for (int i = 0; i < kFrameBytes; ++i) ASSERT_EQ(state.FrameBuffer[i], k.colour) << i;
        // The farthest line has baseline 0, so even ground of height 0 brings the tops up to row
        // 0.
        for (uint8_t t : state.VoxelYBuffer) ASSERT_EQ(t, 0);
    }
}

TEST(VoxelTerrain, BoundedModeDrawsOnlyTheWindow) {
    // Heading 0 from (128, 128): window rows 78..177 are lines 50..149 (baselines
    // 181..82), its columns 64..191 pairs 15..142 (screen columns 30..285).
    // Flat 8s: each inside line draws one row above its baseline: rows 81..180.
    // Flat 255s: the first inside line rises 31 rows, then one row per line.
    // Flat 0s: the first inside line is hidden by the invisible ground before it.
    const struct {
        uint8_t height;
        int firstRow, lastRow;
        uint8_t colour;
    } cases[] = {{8, 81, 180, 1}, {255, 51, 180, 31}, {0, 82, 180, 0}};
    for (const auto& k : cases) {
        // The view stays where the reset puts it, at (128, 128) with heading 0.
        freshTerrain(bounded);
        std::memset(state.HeightMap, k.height, kHeightMapBytes);
        renderVoxelTerrain();
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x) {
                const bool inside = x >= 30 && x <= 285 && y >= k.firstRow && y <= k.lastRow;
                ASSERT_EQ(pixel(x, y), inside ? k.colour : kSentinel) << x << "," << y << " height " << int(k.height);
            }
    }
}

TEST(VoxelTerrain, BoundedModeNeverWritesOutsideColumns30To285) {
    freshTerrain(bounded);
    fillRandomMap(7);
    renderVoxelTerrain();
    int written = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            if (x < 30 || x > 285) {
                ASSERT_EQ(pixel(x, y), kSentinel) << x << "," << y;
            }
            written += pixel(x, y) != kSentinel;
        }
    // Even ground of height 0 would cover rows 82 to 180 in 256 columns, 25,344 pixels, so this
    // only guards against a render that drew next to nothing.
    EXPECT_GT(written, 10000);
}

TEST(VoxelTerrain, BoundedModeTreatsNegativePositionsAsOutside) {
    // From row 0, lines 0..99 sample negative row positions; wrapped, lines
    // 0..21 would reach window rows 156..177 and draw tall ground there.
    freshTerrain(bounded);
    std::memset(state.HeightMap, 255, kHeightMapBytes);
    state.viewY = 0;
    renderVoxelTerrain();
    // Only lines 178..231 lie inside (rows 78..131): rows 0..52 get drawn.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            const bool inside = x >= 30 && x <= 285 && y <= 52;
            ASSERT_EQ(pixel(x, y), inside ? 31 : kSentinel) << x << "," << y;
        }
}

TEST(VoxelTerrain, MatchesThePerSampleModel) {
    const struct {
        VoxelMode mode;
        uint16_t heading, viewX, viewY;
        uint32_t seed;
    } cases[] = {
        {wrapping, 0, 128, 128, 1}, {wrapping, 33, 3, 250, 2},   {wrapping, 135, 60000, 77, 3},
        {wrapping, 271, 1208, 1748, 4}, {bounded, 0, 128, 128, 5}, {bounded, 17, 128, 128, 6},
        {bounded, 200, 140, 100, 7}, {bounded, 359, 90, 170, 8},
    };
    for (const auto& k : cases) {
        freshTerrain(k.mode);
        fillRandomMap(k.seed);
        // Heights 60..187: tall enough for spans of several rows.
        for (uint32_t i = 0; i < kHeightMapBytes; ++i) state.HeightMap[i] = static_cast<uint8_t>(state.HeightMap[i] / 2 + 60);
        state.viewHeading = k.heading;
        state.viewX = k.viewX;
        state.viewY = k.viewY;
        // The model draws over the same starting frame, so pixels that should stay untouched are
        // compared too.
        const std::vector<uint8_t> before(state.FrameBuffer, state.FrameBuffer + kFrameBytes);
        // The model reads view, mode, table and map from state, so all of them have to be set by
        // now.
        const std::vector<uint8_t> expected = voxelModelFrame(before).pixels;
        renderVoxelTerrain();
        const std::vector<uint8_t> actual(state.FrameBuffer, state.FrameBuffer + kFrameBytes);
        EXPECT_EQ(actual, expected) << "heading " << k.heading << " mode " << int(k.mode);
    }
}

TEST(VoxelTerrain, ViewPointCountsOnlyModulo256) {
    for (VoxelMode mode : {wrapping, bounded}) {
        freshTerrain(mode);
        fillRandomMap(11);
        state.viewHeading = 122;
        state.viewX = 1208;
        state.viewY = 1748;
        renderVoxelTerrain();
        const std::vector<uint8_t> far(state.FrameBuffer, state.FrameBuffer + kFrameBytes);
        // The same point modulo 256: 1208 - 4 * 256 = 184 and 1748 - 6 * 256 = 212.
        state.viewX = 184;
        state.viewY = 212;
        renderVoxelTerrain();
        const std::vector<uint8_t> near(state.FrameBuffer, state.FrameBuffer + kFrameBytes);
        EXPECT_EQ(far, near) << "mode " << int(mode);
        // One cell further has to change the picture; otherwise the match above would also hold
        // for a renderer that ignored the view point.
        state.viewX = 185;
        renderVoxelTerrain();
        const std::vector<uint8_t> moved(state.FrameBuffer, state.FrameBuffer + kFrameBytes);
        EXPECT_NE(moved, near) << "mode " << int(mode);
    }
}
