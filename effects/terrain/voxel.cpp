// The voxel landscape: a parallel projection of the HeightMap, drawn near to
// far with a per-column-pair buffer of the topmost row drawn so far.
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>

#include "core/state.h"
#include "effects/terrain/terrain.h"
#include "effects/terrain/voxel_view.h"

namespace {

// Byte offset of each frame row's first pixel. The last row's, 199 * 320 = 63,680, still fits 16
// bits.
constexpr std::array<uint16_t, kFrameHeight> kRowOffsets = [] {
    std::array<uint16_t, kFrameHeight> offsets{};
    for (int y = 0; y < kFrameHeight; ++y) offsets[static_cast<size_t>(y)] = static_cast<uint16_t>(y * kFrameWidth);
    return offsets;
}();

template <bool kBounded>
void drawVoxelLines(uint32_t rowStart, uint32_t columnStart, uint32_t sine, uint32_t cosine) {
    uint8_t* const frame = state.FrameBuffer;
    const uint8_t* const map = state.HeightMap;
    uint8_t* const topRows = state.VoxelYBuffer;
    int fullPairs = 0;  // once all are full, the farther lines can draw nothing

    uint32_t lineRow = rowStart;
    uint32_t lineColumn = columnStart;
    for (int d = 0; d < kVoxelLines && fullPairs < kVoxelPairs; ++d, lineRow += cosine, lineColumn += sine) {
        const int baseline = kVoxelLines - 1 - d;
        uint32_t row = lineRow;
        uint32_t column = lineColumn;
        // Pair 159 comes first because rowStart and columnStart are its sample; each step left
        // adds the sine and subtracts the cosine.
        for (int p = kVoxelPairs - 1; p >= 0; --p, row += sine, column -= cosine) {
            const int top = topRows[p];
            if (top == 0) continue;
            // A position below the low bound wraps to a huge unsigned value, so one compare per
            // axis tests both bounds.
            if (kBounded && (row - kWindowRowLow > kWindowRowSpan || column - kWindowColumnLow > kWindowColumnSpan)) {
                // Invisible ground of height 1: hides what lies behind, draws nothing.
                const int t = baseline > 0 ? baseline - 1 : 0;
                if (t < top) {
                    topRows[p] = static_cast<uint8_t>(t);
                    if (t == 0) ++fullPairs;
                }
                continue;
            }
            // Dropping three bits leaves 0..31, used both as the height in rows and as the palette
            // index.
            const uint8_t h = map[voxelCell(row, column)] >> 3;
            // At d = 100 the baseline is 131; a map byte of 200 gives h = 25 and t = 106. If top
            // is 120, rows 119 up to 106 are painted.
            const int t = baseline > h ? baseline - h : 0;
            if (t >= top) continue;
            const uint16_t colourPair = static_cast<uint16_t>(h << 8 | h);
            uint8_t* pixel = frame + kRowOffsets[static_cast<size_t>(top - 1)] + 2 * p;
            // memcpy keeps the two-byte store free of alignment and aliasing rules.
            for (int y = top; y > t; --y, pixel -= kFrameWidth) std::memcpy(pixel, &colourPair, 2);
            topRows[p] = static_cast<uint8_t>(t);
            // Counted once per pair, since a top of 0 is skipped from then on; the outer loop's
            // early stop relies on it.
            if (t == 0) ++fullPairs;
        }
    }
}

}  // namespace

// Entries are sine and cosine in 8.8 fixed point, so 256 is one map cell: 90 degrees gives 256 and
// 0.
void buildSinCosTable() {
    // A running angle, stepped by one degree.
    double angle = 0.0;
    for (auto& entry : state.SinCosTable) {
        entry[0] = static_cast<int16_t>(std::lround(256.0 * std::sin(angle)));
        entry[1] = static_cast<int16_t>(std::lround(256.0 * std::cos(angle)));
        angle += std::numbers::pi / 180.0;
    }
}

void resetTerrain() {
    std::memset(state.HeightMap, 0, kHeightMapBytes);
    state.viewHeading = 0;
    buildSinCosTable();
    uint8_t* const blue = state.Palette + 3 * kTerrainBlueEntry;
    blue[0] = 0, blue[1] = 0, blue[2] = 63;
    // Entry j is a green shade, j = 10 giving 20, 42, 20. Palette components have 6 bits, so j =
    // 31, with green 63, is the last that fits.
    for (int j = 0; j < kTerrainRampEntries; ++j) {
        uint8_t* const entry = state.Palette + 3 * (kTerrainRampFirst + j);
        entry[0] = static_cast<uint8_t>(2 * j);
        entry[1] = static_cast<uint8_t>(j + 32);
        entry[2] = static_cast<uint8_t>(2 * j);
    }
}

void renderVoxelTerrainReference() {
    // Tops left from the previous frame would hide this frame's lines.
    std::memset(state.VoxelYBuffer, kVoxelUntouched, sizeof state.VoxelYBuffer);
    const VoxelView v = voxelView();
    // The mode is chosen once per frame, so the unbounded loop carries no window test.
    if (state.voxelMode == bounded)
        drawVoxelLines<true>(v.rowStart, v.columnStart, v.sine, v.cosine);
    else
        drawVoxelLines<false>(v.rowStart, v.columnStart, v.sine, v.cosine);
}

// A set without its own form takes the next one below: avx512 runs AVX2, ssse3 runs SSE2. Builds
// without the x86 kernels get the reference for any set.
VoxelKernel voxelKernel(InstructionSet set) {
#if TIC_X86_KERNELS
    switch (set) {
    case InstructionSet::avx512:
    case InstructionSet::avx2: return renderVoxelTerrainAvx2;
    case InstructionSet::ssse3:
    case InstructionSet::sse2: return renderVoxelTerrainSse2;
    case InstructionSet::reference: break;
    }
#else
    (void)set;
#endif
    return renderVoxelTerrainReference;
}

void renderVoxelTerrain() { voxelKernel(activeInstructionSet())(); }
