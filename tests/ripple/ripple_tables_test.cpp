/*
 * Pins exact entries of the three lookup tables behind the ripple scene, then the palette and
 * counters its preparation leaves. The builders write into the global state, so each test resets
 * that first and then reads the results back from it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>

#include "core/state.h"
#include "effects/ripple/ripple.h"
#include "setups/fresh_state.h"

namespace {

uint16_t distanceEntry(int row, int column) { return state.RippleDistanceTable[row * kRippleColumns + column]; }

}  // namespace

TEST(RippleTables, DistanceTableRows) {
    resetStateForTest();
    buildDistanceTable();
    // The expected figures fit m * m / 51200 rounded down, with m = n * b / 2 also rounded down:
    // here m = 6320 gives 780, and column 1 (n = 159) has m = 6280 and gives 770.
    EXPECT_EQ(distanceEntry(0, 0), 780);  // b = 79, n = 160
    EXPECT_EQ(distanceEntry(0, 1), 770);
    EXPECT_EQ(distanceEntry(0, 159), 0);  // n = 1: m = 39
    // The depth steps by 2 up to 253, then jumps past 254 and steps by 3.
    struct RowStart {
        int row;
        uint16_t first;
    };
    // Rows 87, 88 and 89 straddle the change of step with b = 253, 255 and 258. The line model's
    // depth at row 88 is 256, so b and depth part there.
    for (const RowStart r : {RowStart{1, 820}, RowStart{87, 8001}, RowStart{88, 8128}, RowStart{89, 8320},
                             RowStart{172, 32131}, RowStart{173, 32512}})
        EXPECT_EQ(distanceEntry(r.row, 0), r.first) << "row " << r.row;
    // The last row is complete: n = 2 and n = 1 at b = 510 give m = 510, 255.
    EXPECT_EQ(distanceEntry(173, 158), 5);
    EXPECT_EQ(distanceEntry(173, 159), 1);
}

TEST(RippleTables, RootTable) {
    resetStateForTest();
    buildRootTable();
    // These are 163 * sqrt(k) rounded to nearest: k = 2 gives 230.5 and is stored as 231.
    const std::array<uint16_t, 6> start = {0, 163, 231, 282, 326, 364};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(state.RootTable[k], start[k]) << "entry " << k;
    EXPECT_EQ(state.RootTable[16], 652);
    EXPECT_EQ(state.RootTable[100], 1630);
    EXPECT_EQ(state.RootTable[2532], 8202);
    // Entries serve as indices into WaveHistory, so this maximum bounds how far into the history a
    // lookup can reach.
    EXPECT_EQ(*std::max_element(state.RootTable, state.RootTable + kRootTableEntries), 8202);
}

TEST(RippleTables, DampedWaveTable) {
    resetStateForTest();
    buildDampedWaveTable();
    const int16_t* const t = state.DampedWaveTable;
    const std::array<int16_t, 9> start = {0, -19, -38, -56, -75, -94, -113, -132, -150};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(t[i], start[i]) << "entry " << i;
    // On equal values both searches return the first, so the positions below pin where each
    // extreme begins.
    const int16_t* const lowest = std::min_element(t, t + kDampedWaveEntries);
    const int16_t* const highest = std::max_element(t, t + kDampedWaveEntries);
    EXPECT_EQ(*lowest, -2903);
    EXPECT_EQ(lowest - t, 247);
    EXPECT_EQ(*highest, 2562);
    EXPECT_EQ(highest - t, 758);
    EXPECT_EQ(t[512], -1);
    EXPECT_EQ(t[1024], 2);
    EXPECT_EQ(t[2048], 3);
    EXPECT_EQ(t[4095], 3);
}

TEST(RippleTables, PreparationSetsPaletteAndCounters) {
    resetStateForTest();
    // Without this fill, black entries could pass merely because nothing had written them.
    std::fill(state.Palette, state.Palette + kPaletteBytes, uint8_t{40});  // what scene 5 left
    ASSERT_NE(state.wavePhase, 0);  // the initial values are not the scene's
    ASSERT_NE(state.rippleLaps, 0);
    prepareRippleScene();
    EXPECT_EQ(state.wavePhase, 0);
    EXPECT_EQ(state.rippleLaps, 0);
    // One known entry from each table shows that preparation ran all three builders.
    EXPECT_EQ(state.RootTable[100], 1630);
    EXPECT_EQ(state.DampedWaveTable[247], -2903);
    EXPECT_EQ(state.RippleDistanceTable[88 * kRippleColumns], 8128);

    struct Entry {
        int index;
        uint8_t r, g, b;
    };
    // Three ramps of 21 entries, blue, green and red, each fall from 63 to 3 in steps of 3: entry
    // 15 is 63 - 14 * 3 = 21.
    for (const Entry e : {Entry{0, 0, 0, 0}, Entry{1, 0, 0, 63}, Entry{2, 0, 0, 60}, Entry{15, 0, 0, 21},
                          Entry{21, 0, 0, 3}, Entry{22, 0, 63, 0}, Entry{42, 0, 3, 0}, Entry{43, 63, 0, 0},
                          Entry{63, 3, 0, 0}, Entry{64, 0, 0, 0}}) {
        EXPECT_EQ(state.Palette[3 * e.index + 0], e.r) << "entry " << e.index;
        EXPECT_EQ(state.Palette[3 * e.index + 1], e.g) << "entry " << e.index;
        EXPECT_EQ(state.Palette[3 * e.index + 2], e.b) << "entry " << e.index;
    }
    for (int i = 3 * 64; i < kPaletteBytes; ++i) EXPECT_EQ(state.Palette[i], 0) << "byte " << i;
}
