#include "effects/fractal/escape_fractal.h"

#include <cassert>

#include "core/state.h"

// Every square read goes through this check; debug builds assert the index
// stays inside the table.
#ifndef TIC_SQUARE_INDEX_CHECK
#define TIC_SQUARE_INDEX_CHECK(i) assert((i) >= -kSquareTableCentre && (i) <= kSquareTableCentre)
#endif

namespace {

// Colour by escape count 1..22: 8e up to 10, then 8e + 72.
constexpr uint8_t kEscapeColour[kEscapeIterations + 2] = {
    0, 8, 16, 24, 32, 40, 48, 56, 64, 72, 80, 160, 168, 176, 184, 192, 200, 208, 216, 224, 232, 240, 248,
};

// sq points at the entry for 0.
inline int32_t square(const int32_t* sq, int32_t i) {
    TIC_SQUARE_INDEX_CHECK(i);
    return sq[i];
}

// The iteration both modes share: z <- z^2 + c in 8.8 with 16.16 squares.
// Each step's squares serve the escape test and the next step.
inline uint8_t escapeColour(const int32_t* sq, int32_t x, int32_t y, int32_t cRe, int32_t cIm) {
    int32_t xx = square(sq, x);
    int32_t yy = square(sq, y);
    for (int n = 1; n <= kEscapeIterations; ++n) {
        const int32_t sum = square(sq, x + y);
        x = (xx - yy + cRe) >> 8;
        y = (sum - xx - yy + cIm) >> 8;
        xx = square(sq, x);
        yy = square(sq, y);
        if (xx + yy >= kEscapeRadiusSquared) return kEscapeColour[n];
    }
    return kEscapeColour[kEscapeIterations + 1];
}

// One frame in one mode, so nothing below tests the mode. The lower half is
// the upper half mirrored top to bottom (Mandelbrot) or rotated half a turn
// about the centre (Julia).
template <FractalMode kMode>
void renderFrame(const int32_t* sq, int32_t pixelSize) {
    const int32_t blockStep = 2 * pixelSize;
    const int32_t firstColumn = -(kFrameWidth / 2) * pixelSize;  // (c - 160) * P at c = 0
    const int32_t juliaRe = state.juliaRe;
    const int32_t juliaIm = state.juliaIm;
    const int16_t left = state.interiorLeft;
    const int16_t right = state.interiorRight;
    const int16_t top = state.interiorTop;
    const int16_t bottom = state.interiorBottom;
    uint8_t* const frame = state.FrameBuffer;

    uint8_t colours[kBlockColumns];
    int32_t rowOffset = -(kFrameHeight / 2) * pixelSize;  // (r - 100) * P
    for (int r = 0; r < 2 * kBlockRows; r += 2, rowOffset += blockStep) {
        const bool rowInside = kMode == mandelbrot && r >= top && r <= bottom;
        int32_t columnOffset = firstColumn;
        for (int b = 0, c = 0; b < kBlockColumns; ++b, c += 2, columnOffset += blockStep) {
            if constexpr (kMode == mandelbrot) {
                if (rowInside && c >= left && c <= right) {
                    colours[b] = 0;
                    continue;
                }
                colours[b] = escapeColour(sq, 0, 0, columnOffset + mandelbrotCentreRe, rowOffset);
            } else {
                colours[b] = escapeColour(sq, columnOffset >> 8, rowOffset >> 8, juliaRe, juliaIm);
            }
        }

        uint8_t* upper = frame + r * kFrameWidth;
        uint8_t* lower = frame + (kFrameHeight - 2 - r) * kFrameWidth;  // rows 198 - r and 199 - r
        for (int b = 0; b < kBlockColumns; ++b) {
            const uint8_t colour = colours[b];
            const int x = 2 * b;
            const int mirrored = kMode == mandelbrot ? x : kFrameWidth - 2 - x;
            upper[x] = upper[x + 1] = colour;
            upper[kFrameWidth + x] = upper[kFrameWidth + x + 1] = colour;
            lower[mirrored] = lower[mirrored + 1] = colour;
            lower[kFrameWidth + mirrored] = lower[kFrameWidth + mirrored + 1] = colour;
        }
    }
}

}  // namespace

void buildSquareTable() {
    int32_t* const centre = state.SquareTable + kSquareTableCentre;
    int32_t sum = 0;
    centre[0] = 0;
    for (int32_t i = 1; i <= kSquareTableCentre; ++i) {
        sum += 2 * i - 1;
        centre[i] = sum;
        centre[-i] = sum;
    }
}

void selectMandelbrotMode() { state.fractalMode = mandelbrot; }

void selectJuliaMode() {
    state.fractalMode = julia;
    state.fractalPixelSize = 178;
}

void renderEscapeFractalReference() {
    const int32_t* const sq = state.SquareTable + kSquareTableCentre;
    const int32_t pixelSize = static_cast<int32_t>(state.fractalPixelSize);
    if (state.fractalMode == julia)
        renderFrame<julia>(sq, pixelSize);
    else
        renderFrame<mandelbrot>(sq, pixelSize);
}

EscapeFractalKernel escapeFractalKernel(InstructionSet set) {
#if TIC_X86_KERNELS
    switch (set) {
    case InstructionSet::avx512:
    case InstructionSet::avx2: return renderEscapeFractalAvx2;
    case InstructionSet::ssse3:
    case InstructionSet::sse2: return renderEscapeFractalSse2;
    case InstructionSet::reference: break;
    }
#else
    (void)set;
#endif
    return renderEscapeFractalReference;
}

void renderEscapeFractal() { escapeFractalKernel(activeInstructionSet())(); }
