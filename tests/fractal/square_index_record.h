// The largest square-table index magnitude seen since the last reset.
#pragma once
#include <cstdint>

extern int32_t largestSquareIndex;
inline void recordSquareIndex(int32_t i) {
    const int32_t magnitude = i < 0 ? -i : i;
    if (magnitude > largestSquareIndex) largestSquareIndex = magnitude;
}
