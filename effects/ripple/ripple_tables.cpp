/*
 * Fills the ripple scene's lookup tables and palette and resets the counters that stepRipples
 * advances. All of it goes into the shared state, and no builder reads what another wrote.
 * prepareRippleScene has to run before the first stepRipples, which indexes DampedWaveTable by
 * wavePhase and tells the end from rippleLaps.
 */
#include <cmath>
#include <cstring>

#include "core/state.h"
#include "effects/ripple/ripple.h"

void buildDistanceTable() {
    // Depths 79, 81, ..., 253 in front of the centre, then 255, 258, ...,
    // 510 beyond it, where the lines are spaced 3 apart.
    uint16_t* out = state.RippleDistanceTable;
    uint32_t b = 78;
    for (;;) {
        ++b;
        for (uint32_t n = kRippleColumns; n >= 1; --n) {
            const uint32_t m = n * b / 2;
            *out++ = static_cast<uint16_t>(m * m / 51200u);
        }
        ++b;
        if (b > 254) ++b;
        if (b > 509) break;
    }
}

void buildRootTable() {
    uint32_t scaled = 0;
    for (uint32_t k = 0; k < kRootTableEntries; ++k, scaled += kRootScale)
        state.RootTable[k] = static_cast<uint16_t>(std::lround(std::sqrt(static_cast<double>(scaled))));
}

void buildDampedWaveTable() {
    int32_t amplitude = 9216;
    for (int i = 0; i < kDampedWaveEntries; ++i, amplitude -= 2) {
        const double wave = std::sin(static_cast<double>(i) / kWaveStretch) * static_cast<double>(amplitude) / 3.0;
        state.DampedWaveTable[i] = static_cast<int16_t>(-std::lround(wave));
    }
}

void buildRipplePalette() {
    std::memset(state.Palette, 0, kPaletteBytes);
    // Three ramps of 21 entries each, falling from 63 at k = 1 to 3 at k = 21: blue in 1..21,
    // green in 22..42, red in 43..63. Entry 0 stays black.
    for (int k = 1; k <= 21; ++k) {
        const uint8_t v = static_cast<uint8_t>(66 - 3 * k);
        state.Palette[3 * k + 2] = v;         // blue
        state.Palette[3 * (k + 21) + 1] = v;  // green
        state.Palette[3 * (k + 42) + 0] = v;  // red
    }
}

void prepareRippleScene() {
    buildDistanceTable();
    buildRootTable();
    buildDampedWaveTable();
    state.wavePhase = 0;
    state.rippleLaps = 0;
    buildRipplePalette();
}
