#include <cstring>

#include "core/state.h"
#include "effects/fractal/fractal_texture.h"
#include "effects/ripple/ripple.h"

void renderRipples() {
    uint8_t* const top = state.RippleYBuffer;
    std::memset(top, kFrameHeight, kRippleColumns);
    const uint16_t* distance = state.RippleDistanceTable;
    const uint16_t* const roots = state.RootTable;
    const int16_t* const heights = state.WaveHistory;

    // z is the forward coordinate from the ripple centre, depth the distance
    // from the eye: 2 apart in front of the centre, 3 apart beyond it.
    int32_t z = -175;
    uint16_t depth = 79;
    while (z != 257) {
        const uint32_t rowTerm = static_cast<uint32_t>(z * z) / 8;
        const uint8_t* const texels = state.FractalTexture + (depth / 2) * kFractalTextureSide;
        for (int c = 0; c < kRippleColumns; ++c) {
            const uint32_t k = (distance[c] + rowTerm) / 16;
            const int16_t w = heights[roots[k]];
            const uint16_t q = static_cast<uint16_t>(static_cast<uint16_t>(kEyeHeight - w) / depth);
            if (q >= kFrameHeight - kHorizonRow) continue;  // below the screen
            const uint8_t y = static_cast<uint8_t>(q + kHorizonRow);
            const uint8_t drawnTop = top[c];
            if (y >= drawnTop) continue;  // hidden by nearer surface

            const uint8_t left = texels[c / 2];
            const uint8_t right = texels[kRippleColumns - c / 2];
            uint8_t* pixel = state.FrameBuffer + y * kFrameWidth + c;
            uint8_t* mirror = state.FrameBuffer + y * kFrameWidth + (kFrameWidth - 1 - c);
            for (int row = y; row < drawnTop; ++row, pixel += kFrameWidth, mirror += kFrameWidth) {
                *pixel = left;
                *mirror = right;
            }
            top[c] = y;
        }
        distance += kRippleColumns;
        depth = static_cast<uint16_t>(depth + 2);
        z += 2;
        if (z >= 0) {
            ++depth;
            ++z;
        }
    }
    std::memset(state.FrameBuffer, kSkyColour, kSkyRows * kFrameWidth);
}
