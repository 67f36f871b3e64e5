// The plasma height map: recursive midpoint displacement over squares.
#include "core/random.h"
#include "core/state.h"
#include "effects/terrain/terrain.h"

namespace {

// The row wraps at 256 before the offset is formed, the column does not:
// column 256 of row r is column 0 of row r + 1.
uint8_t& plasmaCell(uint16_t row, uint16_t column) {
    const uint32_t offset = ((row & 0xFFu) * 256u + column) & 0xFFFFu;
    return state.HeightMap[offset];
}

}  // namespace

uint8_t displacedHeight(int16_t sum, uint16_t range, int16_t divisor) {
    // C++ division truncates toward zero, as the landscape wants.
    const int32_t value = (static_cast<int32_t>(sum) + randomSpread(range)) / divisor;
    if (value > kPlasmaHighest) return kPlasmaHighest;
    if (value < kPlasmaLowest) return kPlasmaLowest;
    return static_cast<uint8_t>(value);
}

void splitTerrainSquare(uint16_t c1, uint16_t r1, uint16_t c2, uint16_t r2) {
    const int16_t w = static_cast<int16_t>(c2 - c1);
    const int16_t h = static_cast<int16_t>(r2 - r1);
    if (w < 2 && h < 2) return;

    // All four corners are read before anything of this square is written.
    const int16_t tl = plasmaCell(r1, c1);
    const int16_t tr = plasmaCell(r1, c2);
    const int16_t bl = plasmaCell(r2, c1);
    const int16_t br = plasmaCell(r2, c2);
    const uint16_t mx = static_cast<uint16_t>((c1 + c2) / 2);
    const uint16_t my = static_cast<uint16_t>((r1 + r2) / 2);
    const uint16_t range = static_cast<uint16_t>(5 * (w + h) / 3);

    // An edge shared with a neighbour keeps the midpoint it got first.
    auto edge = [range](uint8_t& cell, int sum) {
        if (cell == 0) cell = displacedHeight(static_cast<int16_t>(sum), range, 2);
    };
    edge(plasmaCell(r1, mx), tl + tr);
    edge(plasmaCell(my, c1), tl + bl);
    edge(plasmaCell(my, c2), tr + br);
    edge(plasmaCell(r2, mx), bl + br);
    plasmaCell(my, mx) = displacedHeight(static_cast<int16_t>(tl + tr + bl + br), range, 4);
}

void subdivideTerrain(uint16_t c1, uint16_t r1, uint16_t c2, uint16_t r2) {
    const int16_t w = static_cast<int16_t>(c2 - c1);
    const int16_t h = static_cast<int16_t>(r2 - r1);
    if (w < 2 && h < 2) return;
    splitTerrainSquare(c1, r1, c2, r2);
    const uint16_t mx = static_cast<uint16_t>((c1 + c2) / 2);
    const uint16_t my = static_cast<uint16_t>((r1 + r2) / 2);
    subdivideTerrain(c1, r1, mx, my);
    subdivideTerrain(mx, r1, c2, my);
    subdivideTerrain(c1, my, mx, r2);
    subdivideTerrain(mx, my, c2, r2);
}

void generatePlasmaTerrain() {
    state.rngState = kPlasmaSeed;
    subdivideTerrain(0, 0, kHeightMapSide, kHeightMapSide);
    state.voxelMode = wrapping;
}
