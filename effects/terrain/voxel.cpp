// The voxel landscape: a parallel projection of the HeightMap, drawn near to
// far with a per-column-pair buffer of the topmost row drawn so far.
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>

#include "core/state.h"
#include "effects/terrain/terrain.h"

namespace {

constexpr std::array<uint16_t, kFrameHeight> kRowOffsets = [] {
    std::array<uint16_t, kFrameHeight> offsets{};
    for (int y = 0; y < kFrameHeight; ++y) offsets[y] = static_cast<uint16_t>(y * kFrameWidth);
    return offsets;
}();

// The bounded window in 8.8 map positions, both bounds included.
constexpr uint32_t kWindowRowLow = kBoundedTopRow * 256u;
constexpr uint32_t kWindowRowSpan = kBoundedRows * 256u - 1u;
constexpr uint32_t kWindowColumnLow = kBoundedLeftColumn * 256u;
constexpr uint32_t kWindowColumnSpan = kBoundedColumns * 256u - 1u;

// Where the first sample lies relative to the view point, in map cells:
// line 0 is 100 cells behind it, pair 159 is 80 cells to its right.
constexpr int32_t kLinesBehind = 100;
constexpr int32_t kPairsRight = 80;

// Positions are kept unsigned so that the steps wrap without undefined
// behaviour; the cell is bits 8..15 of each, and a negative position reads
// as a huge unsigned one, outside the bounded window.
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
        for (int p = kVoxelPairs - 1; p >= 0; --p, row += sine, column -= cosine) {
            const int top = topRows[p];
            if (top == 0) continue;
            if (kBounded && (row - kWindowRowLow > kWindowRowSpan || column - kWindowColumnLow > kWindowColumnSpan)) {
                // Invisible ground of height 1: hides what lies behind, draws nothing.
                const int t = baseline > 0 ? baseline - 1 : 0;
                if (t < top) {
                    topRows[p] = static_cast<uint8_t>(t);
                    if (t == 0) ++fullPairs;
                }
                continue;
            }
            const uint8_t h = map[(row & 0xFF00u) | ((column >> 8) & 0xFFu)] >> 3;
            const int t = baseline > h ? baseline - h : 0;
            if (t >= top) continue;
            const uint16_t colourPair = static_cast<uint16_t>(h << 8 | h);
            uint8_t* pixel = frame + kRowOffsets[top - 1] + 2 * p;
            for (int y = top; y > t; --y, pixel -= kFrameWidth) std::memcpy(pixel, &colourPair, 2);
            topRows[p] = static_cast<uint8_t>(t);
            if (t == 0) ++fullPairs;
        }
    }
}

}  // namespace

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
    for (int j = 0; j < kTerrainRampEntries; ++j) {
        uint8_t* const entry = state.Palette + 3 * (kTerrainRampFirst + j);
        entry[0] = static_cast<uint8_t>(2 * j);
        entry[1] = static_cast<uint8_t>(j + 32);
        entry[2] = static_cast<uint8_t>(2 * j);
    }
}

void renderVoxelTerrainReference() {
    std::memset(state.VoxelYBuffer, kVoxelUntouched, sizeof state.VoxelYBuffer);
    const int32_t s = state.SinCosTable[state.viewHeading][0];
    const int32_t c = state.SinCosTable[state.viewHeading][1];
    const int32_t rowStart = (state.viewY & 0xFF) * 256 - kPairsRight * s - kLinesBehind * c;
    const int32_t columnStart = (state.viewX & 0xFF) * 256 + kPairsRight * c - kLinesBehind * s;
    const uint32_t u[4] = {static_cast<uint32_t>(rowStart), static_cast<uint32_t>(columnStart),
                           static_cast<uint32_t>(s), static_cast<uint32_t>(c)};
    if (state.voxelMode == bounded)
        drawVoxelLines<true>(u[0], u[1], u[2], u[3]);
    else
        drawVoxelLines<false>(u[0], u[1], u[2], u[3]);
}

VoxelKernel voxelKernel(InstructionSet set) {
    (void)set;
    return renderVoxelTerrainReference;
}

void renderVoxelTerrain() { voxelKernel(activeInstructionSet())(); }
