/*
 * Draws the landscape sample by sample from the view in state. Each pair of screen columns keeps
 * the highest row reached so far in tops; a farther sample paints only the rows above it, so near
 * ground hides what lies behind.
 */
#include "tests/terrain/voxel_model.h"

#include <cstddef>

#include "core/state.h"
#include "effects/terrain/terrain.h"

VoxelModelFrame voxelModelFrame(const std::vector<uint8_t>& before) {
    VoxelModelFrame out{before, std::vector<uint8_t>(kVoxelPairs, kVoxelUntouched)};
    const int64_t s = state.SinCosTable[state.viewHeading][0];
    const int64_t c = state.SinCosTable[state.viewHeading][1];
    // Positions are in 256ths of a cell. At heading 0 from (128, 128), line d samples row 28 + d
    // and pair p column 49 + p.
    const int64_t r0 = (state.viewY & 0xFF) * 256 - 80 * s - 100 * c;
    const int64_t k0 = (state.viewX & 0xFF) * 256 + 80 * c - 100 * s;
    for (int d = 0; d < kVoxelLines; ++d) {
        const int b = kVoxelLines - 1 - d;
        for (int p = kVoxelPairs - 1; p >= 0; --p) {
            uint8_t& top = out.tops[static_cast<size_t>(p)];
            if (top == 0) continue;
            const int64_t row = r0 + d * c + (159 - p) * s;
            const int64_t column = k0 + d * s - (159 - p) * c;
            // The window is tested on the signed positions: negative ones lie outside.
            const bool inside = row >= 78 * 256 && row < 178 * 256 && column >= 64 * 256 && column < 192 * 256;
            if (state.voxelMode == bounded && !inside) {
                // Ground outside the window paints nothing but still raises the top to one row
                // above its baseline, hiding what lies lower behind it.
                const int t = b > 0 ? b - 1 : 0;
                if (t < top) top = static_cast<uint8_t>(t);
                continue;
            }
            const int h = state.HeightMap[((row >> 8) & 255) * 256 + ((column >> 8) & 255)] / 8;
            const int t = b > h ? b - h : 0;
            for (int y = t; y < top; ++y)
                out.pixels[static_cast<size_t>(y * kFrameWidth + 2 * p)] =
                    out.pixels[static_cast<size_t>(y * kFrameWidth + 2 * p + 1)] = static_cast<uint8_t>(h);
            if (t < top) top = static_cast<uint8_t>(t);
        }
    }
    return out;
}
