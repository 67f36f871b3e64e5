// A plain model of the escape-time picture for the tests: true products and
// explicit floor division instead of the square table and shifts.
#pragma once
#include <array>
#include <cstdint>

#include "core/state.h"

namespace fractal_reference {

inline int64_t floorDiv256(int64_t v) {
    const int64_t remainder = ((v % 256) + 256) % 256;
    return (v - remainder) / 256;
}

// Escape count 1..22 of the block whose top-left pixel is (c, r), r < 100,
// from the current renderer inputs (rectangle ignored).
inline int escapeCount(int c, int r) {
    const int64_t p = state.fractalPixelSize;
    int64_t x, y, cRe, cIm;
    if (state.fractalMode == julia) {
        x = floorDiv256((c - 160) * p);
        y = floorDiv256((r - 100) * p);
        cRe = state.juliaRe;
        cIm = state.juliaIm;
    } else {
        x = 0;
        y = 0;
        cRe = (c - 160) * p - 14000;
        cIm = (r - 100) * p;
    }
    for (int n = 1; n <= 21; ++n) {
        const int64_t nx = floorDiv256(x * x - y * y + cRe);
        const int64_t ny = floorDiv256(2 * x * y + cIm);
        x = nx;
        y = ny;
        if (x * x + y * y >= 1048576) return n;
    }
    return 22;
}

inline bool insideInterior(int c, int r) {
    return state.fractalMode == mandelbrot && r >= state.interiorTop && r <= state.interiorBottom &&
           c >= state.interiorLeft && c <= state.interiorRight;
}

// Index of pixel (x, y): the lower half is taken from its mirror image.
inline uint8_t pixel(int x, int y) {
    if (y >= 100) {
        if (state.fractalMode == julia) x = 319 - x;
        y = 199 - y;
    }
    const int c = x & ~1, r = y & ~1;
    if (insideInterior(c, r)) return 0;
    const int e = escapeCount(c, r);
    return static_cast<uint8_t>(e <= 10 ? 8 * e : 8 * e + 72);
}

}  // namespace fractal_reference

inline std::array<int, 256> frameHistogram() {
    std::array<int, 256> counts{};
    for (int i = 0; i < kFrameBytes; ++i) ++counts[state.FrameBuffer[i]];
    return counts;
}
