// What the voxel renderer's forms share: the frame's first sample and steps,
// and the bounded window, in 8.8 map positions.
#pragma once
#include <cstdint>

#include "core/state.h"
#include "effects/terrain/terrain.h"

// The bounded window, both bounds included: a position is inside when it
// lies no more than the span above the low bound, read unsigned.
constexpr uint32_t kWindowRowLow = kBoundedTopRow * 256u;
constexpr uint32_t kWindowRowSpan = kBoundedRows * 256u - 1u;
constexpr uint32_t kWindowColumnLow = kBoundedLeftColumn * 256u;
constexpr uint32_t kWindowColumnSpan = kBoundedColumns * 256u - 1u;

// Positions are kept unsigned so that the steps wrap without undefined
// behaviour; the cell is bits 8..15 of each, and a negative position reads
// as a huge unsigned one, outside the bounded window. Line d, pair p samples
// (rowStart + d cosine + (159 - p) sine, columnStart + d sine - (159 - p) cosine).
struct VoxelView {
    uint32_t rowStart, columnStart;
    uint32_t sine, cosine;
};

inline VoxelView voxelView() {
    // Where the first sample lies relative to the view point, in map cells:
    // line 0 is 100 cells behind it, pair 159 is 80 cells to its right.
    constexpr int32_t kLinesBehind = 100;
    constexpr int32_t kPairsRight = 80;
    const int32_t s = state.SinCosTable[state.viewHeading][0];
    const int32_t c = state.SinCosTable[state.viewHeading][1];
    const int32_t rowStart = (state.viewY & 0xFF) * 256 - kPairsRight * s - kLinesBehind * c;
    const int32_t columnStart = (state.viewX & 0xFF) * 256 + kPairsRight * c - kLinesBehind * s;
    return {static_cast<uint32_t>(rowStart), static_cast<uint32_t>(columnStart), static_cast<uint32_t>(s),
            static_cast<uint32_t>(c)};
}

// The HeightMap cell of a position pair.
inline uint32_t voxelCell(uint32_t row, uint32_t column) { return (row & 0xFF00u) | ((column >> 8) & 0xFFu); }
