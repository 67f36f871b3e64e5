#include "core/state.h"
#include "effects/fire/fire.h"

namespace {

void setPaletteEntry(int i, int red, int green, int blue) {
    state.Palette[3 * i + 0] = static_cast<uint8_t>(red);
    state.Palette[3 * i + 1] = static_cast<uint8_t>(green);
    state.Palette[3 * i + 2] = static_cast<uint8_t>(blue);
}

// 0..63 in 24 nearly even steps.
int ramp(int j) { return 63 * j / 23; }

}  // namespace

void buildFirePalette() {
    for (int i = 0; i <= 7; ++i) setPaletteEntry(i, 0, 0, 2 * i);
    // The blue starts again above entry 7's, fading as the red comes in.
    for (int i = 8; i <= 15; ++i) setPaletteEntry(i, ramp(i - 8), 0, 24 - 2 * (i - 8));
    for (int i = 16; i <= 31; ++i) setPaletteEntry(i, ramp(i - 8), 0, 0);
    for (int i = 32; i <= 55; ++i) setPaletteEntry(i, 63, ramp(i - 32), 0);
    for (int i = 56; i <= 79; ++i) setPaletteEntry(i, 63, 63, ramp(i - 56));
}

void stepFire() {
    uint16_t* cells = state.FireBuffer;
    uint8_t* frame = state.FrameBuffer;
    for (int k = 0; k < kFireStepRows; ++k) {
        uint16_t* target = cells + k * kFireColumns;
        const uint16_t* below = target + kFireColumns;
        const uint16_t* twoBelow = below + kFireColumns;
        uint8_t* upper = frame + 2 * k * kFrameWidth;
        uint8_t* lower = upper + kFrameWidth;
        for (int c = 0; c < kFireColumns; ++c) {
            // For c = 159 below[c + 1] is the first cell of the row after:
            // the field is one run, so the flames wrap to the left edge.
            const uint16_t s = static_cast<uint16_t>(2 * below[c + 1] + below[c] + twoBelow[c]);
            uint16_t v = static_cast<uint16_t>(s >> 2);
            if (v != 0) --v;
            target[c] = v;
            const uint8_t d = v <= kFireTopIndex ? static_cast<uint8_t>(v) : kFireTopIndex;
            upper[2 * c] = upper[2 * c + 1] = d;
            lower[2 * c] = lower[2 * c + 1] = d;
        }
    }
}

void feedCell(uint16_t column, uint16_t row) {
    state.FireBuffer[row * kFireColumns + column] = state.NoiseTable[state.noiseCursor >> 1];
    state.noiseCursor = static_cast<uint16_t>(state.noiseCursor + 2);
}
