// Fast paths of the escape-time renderer: four (SSE2) or eight (AVX2) blocks
// iterate together, with the same bytes as renderEscapeFractalReference.
//
// Each lane holds its iterate as two 16-bit halves, X low and Y high. One
// multiply-add of the pair with itself gives X^2 + Y^2, with X alone gives
// X^2, with the halves swapped gives 2XY: exactly the table's squares, since
// every index the reference reads lies within +-6,500 (far inside 16 bits),
// and 2XY is what (X + Y)^2 - X^2 - Y^2 comes to. A lane that has escaped
// keeps its count and goes on computing unread values until all lanes of
// its group are done or 21 iterations have run.
#include "core/cpu_features.h"

#if TIC_X86_KERNELS
#include <immintrin.h>

#include <cstring>

#include "core/state.h"
#include "effects/fractal/escape_fractal.h"

namespace {

// Both block rows of one row of blocks, from the colours of its 160 blocks,
// and their reflections: mirrored top to bottom (Mandelbrot) or rotated half
// a turn (Julia, where the reflected row runs backwards).
// The 16 bytes in the opposite order: the words reversed, then the bytes of
// each word swapped.
inline __m128i reverse128(__m128i v) {
    const __m128i words = _mm_shuffle_epi32(_mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0x1B), 0x1B), 0x4E);
    return _mm_or_si128(_mm_slli_epi16(words, 8), _mm_srli_epi16(words, 8));
}

// Both block rows of one row of blocks, from the colours of its 160 blocks,
// and their reflections: mirrored top to bottom (Mandelbrot) or rotated half
// a turn (Julia, where column x of the reflected rows shows block 159 - x / 2).
template <FractalMode kMode>
void writeBlockRow(const uint8_t colours[kBlockColumns], int r) {
    uint8_t* const upper = state.FrameBuffer + r * kFrameWidth;
    uint8_t* const lower = state.FrameBuffer + (kFrameHeight - 2 - r) * kFrameWidth;  // rows 198 - r, 199 - r
    for (int b = 0; b < kBlockColumns; b += 16) {
        const __m128i up = _mm_loadu_si128(reinterpret_cast<const __m128i*>(colours + b));
        const __m128i down =
            kMode == julia ? reverse128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(colours + kBlockColumns - 16 - b)))
                           : up;
        const __m128i upLeft = _mm_unpacklo_epi8(up, up), upRight = _mm_unpackhi_epi8(up, up);
        const __m128i downLeft = _mm_unpacklo_epi8(down, down), downRight = _mm_unpackhi_epi8(down, down);
        for (int row = 0; row < 2; ++row) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(upper + row * kFrameWidth + 2 * b), upLeft);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(upper + row * kFrameWidth + 2 * b + 16), upRight);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(lower + row * kFrameWidth + 2 * b), downLeft);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(lower + row * kFrameWidth + 2 * b + 16), downRight);
        }
    }
}

// The interior rectangle paints its blocks 0; the groups that lie wholly
// inside it are not iterated at all.
struct Interior {
    bool row;  // this row of blocks lies between the top and bottom bounds
    int16_t left, right;
    bool covers(int c) const { return row && c >= left && c <= right; }
};

// --- SSE2 ------------------------------------------------------------------

// Colours 8e, or 8e + 72 from e = 11 on; 0 for blocks inside the interior
// rectangle. The four blocks start at column c.
inline void colours4(__m128i counts, const Interior& interior, int c, uint8_t* out) {
    __m128i colours = _mm_add_epi32(_mm_slli_epi32(counts, 3),
                                    _mm_and_si128(_mm_cmpgt_epi32(counts, _mm_set1_epi32(10)), _mm_set1_epi32(72)));
    if (interior.row) {
        const __m128i columns = _mm_add_epi32(_mm_set1_epi32(c), _mm_setr_epi32(0, 2, 4, 6));
        const __m128i outside = _mm_or_si128(_mm_cmplt_epi32(columns, _mm_set1_epi32(interior.left)),
                                             _mm_cmpgt_epi32(columns, _mm_set1_epi32(interior.right)));
        colours = _mm_and_si128(colours, outside);
    }
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(colours, colours), colours);
    const int32_t four = _mm_cvtsi128_si32(bytes);
    std::memcpy(out, &four, 4);
}

// Four blocks' escape counts, 1..22.
inline __m128i escapeCounts128(__m128i x, __m128i y, __m128i cRe, __m128i cIm) {
    const __m128i lowHalf = _mm_set1_epi32(0xFFFF);
    const __m128i highHalf = _mm_set1_epi32(static_cast<int32_t>(0xFFFF0000u));
    const __m128i escapeBelow = _mm_set1_epi32(kEscapeRadiusSquared - 1);
    __m128i pair = _mm_or_si128(_mm_and_si128(x, lowHalf), _mm_slli_epi32(y, 16));
    __m128i sumOfSquares = _mm_madd_epi16(pair, pair);
    __m128i alive = _mm_set1_epi32(-1);
    __m128i count = _mm_setzero_si128();
    for (int n = 1; n <= kEscapeIterations; ++n) {
        const __m128i xx = _mm_madd_epi16(pair, _mm_and_si128(pair, lowHalf));
        const __m128i swapped = _mm_shufflehi_epi16(_mm_shufflelo_epi16(pair, 0xB1), 0xB1);
        const __m128i twoXY = _mm_madd_epi16(pair, swapped);
        const __m128i re = _mm_add_epi32(_mm_sub_epi32(_mm_add_epi32(xx, xx), sumOfSquares), cRe);  // X^2 - Y^2 + c_re
        const __m128i im = _mm_add_epi32(twoXY, cIm);
        // floor(re / 256) and floor(im / 256): bits 8..23 of each, which is
        // all of the new iterate while it stays within 16 bits.
        pair = _mm_or_si128(_mm_srli_epi32(_mm_slli_epi32(re, 8), 16), _mm_and_si128(_mm_slli_epi32(im, 8), highHalf));
        sumOfSquares = _mm_madd_epi16(pair, pair);
        count = _mm_sub_epi32(count, alive);
        alive = _mm_andnot_si128(_mm_cmpgt_epi32(sumOfSquares, escapeBelow), alive);
        if (_mm_movemask_epi8(alive) == 0) break;
    }
    return _mm_sub_epi32(count, alive);  // 22 for those that never escaped
}

template <FractalMode kMode>
void renderSse2(int32_t pixelSize) {
    constexpr int kLanes = 4;
    const int32_t blockStep = 2 * pixelSize;
    const int32_t firstColumn = -(kFrameWidth / 2) * pixelSize;
    uint8_t colours[kBlockColumns];
    int32_t rowOffset = -(kFrameHeight / 2) * pixelSize;
    for (int r = 0; r < 2 * kBlockRows; r += 2, rowOffset += blockStep) {
        const Interior interior = {kMode == mandelbrot && r >= state.interiorTop && r <= state.interiorBottom,
                                   state.interiorLeft, state.interiorRight};
        for (int b = 0; b < kBlockColumns; b += kLanes) {
            if (interior.covers(2 * b) && interior.covers(2 * (b + kLanes - 1))) {
                for (int l = 0; l < kLanes; ++l) colours[b + l] = 0;
                continue;
            }
            const int32_t columnOffset = firstColumn + b * blockStep;
            int32_t offsets[kLanes];
            for (int l = 0; l < kLanes; ++l) offsets[l] = columnOffset + l * blockStep;
            const __m128i column = _mm_setr_epi32(offsets[0], offsets[1], offsets[2], offsets[3]);
            __m128i counts;
            if constexpr (kMode == mandelbrot) {
                counts = escapeCounts128(_mm_setzero_si128(), _mm_setzero_si128(),
                                         _mm_add_epi32(column, _mm_set1_epi32(mandelbrotCentreRe)), _mm_set1_epi32(rowOffset));
            } else {
                counts = escapeCounts128(_mm_srai_epi32(column, 8), _mm_set1_epi32(rowOffset >> 8),
                                         _mm_set1_epi32(state.juliaRe), _mm_set1_epi32(state.juliaIm));
            }
            colours4(counts, interior, 2 * b, colours + b);
        }
        writeBlockRow<kMode>(colours, r);
    }
}

// --- AVX2 ------------------------------------------------------------------

TIC_TARGET_AVX2 inline void colours8(__m256i counts, const Interior& interior, int c, uint8_t* out) {
    __m256i colours = _mm256_add_epi32(
        _mm256_slli_epi32(counts, 3), _mm256_and_si256(_mm256_cmpgt_epi32(counts, _mm256_set1_epi32(10)), _mm256_set1_epi32(72)));
    if (interior.row) {
        const __m256i columns = _mm256_add_epi32(_mm256_set1_epi32(c), _mm256_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14));
        const __m256i outside = _mm256_or_si256(_mm256_cmpgt_epi32(_mm256_set1_epi32(interior.left), columns),
                                                _mm256_cmpgt_epi32(columns, _mm256_set1_epi32(interior.right)));
        colours = _mm256_and_si256(colours, outside);
    }
    // Eight 32-bit lanes to eight bytes: 16-byte halves packed, then joined.
    const __m128i words = _mm_packs_epi32(_mm256_castsi256_si128(colours), _mm256_extracti128_si256(colours, 1));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(words, words));
}

// The 32 bytes in the opposite order.
TIC_TARGET_AVX2 inline __m256i reverse256(__m256i v) {
    const __m256i backwards = _mm256_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0,  //
                                               15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    return _mm256_permute4x64_epi64(_mm256_shuffle_epi8(v, backwards), 0x4E);
}

// Each byte twice, in order.
TIC_TARGET_AVX2 inline void doubled256(__m256i v, __m256i& left, __m256i& right) {
    const __m256i spread = _mm256_permute4x64_epi64(v, 0xD8);
    left = _mm256_unpacklo_epi8(spread, spread);
    right = _mm256_unpackhi_epi8(spread, spread);
}

template <FractalMode kMode>
TIC_TARGET_AVX2 void writeBlockRowAvx2(const uint8_t colours[kBlockColumns], int r) {
    uint8_t* const upper = state.FrameBuffer + r * kFrameWidth;
    uint8_t* const lower = state.FrameBuffer + (kFrameHeight - 2 - r) * kFrameWidth;
    for (int b = 0; b < kBlockColumns; b += 32) {
        __m256i upLeft, upRight, downLeft, downRight;
        doubled256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(colours + b)), upLeft, upRight);
        if constexpr (kMode == julia) {
            // Column x of the reflected rows shows block 159 - x / 2.
            doubled256(reverse256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(colours + kBlockColumns - 32 - b))),
                       downLeft, downRight);
        } else {
            downLeft = upLeft;
            downRight = upRight;
        }
        for (int row = 0; row < 2; ++row) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(upper + row * kFrameWidth + 2 * b), upLeft);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(upper + row * kFrameWidth + 2 * b + 32), upRight);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(lower + row * kFrameWidth + 2 * b), downLeft);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(lower + row * kFrameWidth + 2 * b + 32), downRight);
        }
    }
}

TIC_TARGET_AVX2 inline __m256i escapeCounts256(__m256i x, __m256i y, __m256i cRe, __m256i cIm) {
    const __m256i lowHalf = _mm256_set1_epi32(0xFFFF);
    const __m256i escapeBelow = _mm256_set1_epi32(kEscapeRadiusSquared - 1);
    const __m256i swapHalves = _mm256_setr_epi8(2, 3, 0, 1, 6, 7, 4, 5, 10, 11, 8, 9, 14, 15, 12, 13,  //
                                                2, 3, 0, 1, 6, 7, 4, 5, 10, 11, 8, 9, 14, 15, 12, 13);
    __m256i pair = _mm256_blend_epi16(x, _mm256_slli_epi32(y, 16), 0xAA);
    __m256i sumOfSquares = _mm256_madd_epi16(pair, pair);
    __m256i alive = _mm256_set1_epi32(-1);
    __m256i count = _mm256_setzero_si256();
    for (int n = 1; n <= kEscapeIterations; ++n) {
        const __m256i xx = _mm256_madd_epi16(pair, _mm256_and_si256(pair, lowHalf));
        const __m256i twoXY = _mm256_madd_epi16(pair, _mm256_shuffle_epi8(pair, swapHalves));
        const __m256i re = _mm256_add_epi32(_mm256_sub_epi32(_mm256_add_epi32(xx, xx), sumOfSquares), cRe);
        const __m256i im = _mm256_add_epi32(twoXY, cIm);
        pair = _mm256_blend_epi16(_mm256_srli_epi32(re, 8), _mm256_slli_epi32(im, 8), 0xAA);
        sumOfSquares = _mm256_madd_epi16(pair, pair);
        count = _mm256_sub_epi32(count, alive);
        alive = _mm256_andnot_si256(_mm256_cmpgt_epi32(sumOfSquares, escapeBelow), alive);
        if (_mm256_testz_si256(alive, alive)) break;
    }
    return _mm256_sub_epi32(count, alive);
}

template <FractalMode kMode>
TIC_TARGET_AVX2 void renderAvx2(int32_t pixelSize) {
    constexpr int kLanes = 8;
    const int32_t blockStep = 2 * pixelSize;
    const __m256i laneOffsets = _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(blockStep));
    const int32_t firstColumn = -(kFrameWidth / 2) * pixelSize;
    uint8_t colours[kBlockColumns];
    int32_t rowOffset = -(kFrameHeight / 2) * pixelSize;
    for (int r = 0; r < 2 * kBlockRows; r += 2, rowOffset += blockStep) {
        const Interior interior = {kMode == mandelbrot && r >= state.interiorTop && r <= state.interiorBottom,
                                   state.interiorLeft, state.interiorRight};
        for (int b = 0; b < kBlockColumns; b += kLanes) {
            if (interior.covers(2 * b) && interior.covers(2 * (b + kLanes - 1))) {
                for (int l = 0; l < kLanes; ++l) colours[b + l] = 0;
                continue;
            }
            const __m256i column = _mm256_add_epi32(_mm256_set1_epi32(firstColumn + b * blockStep), laneOffsets);
            __m256i counts;
            if constexpr (kMode == mandelbrot) {
                counts = escapeCounts256(_mm256_setzero_si256(), _mm256_setzero_si256(),
                                         _mm256_add_epi32(column, _mm256_set1_epi32(mandelbrotCentreRe)),
                                         _mm256_set1_epi32(rowOffset));
            } else {
                counts = escapeCounts256(_mm256_srai_epi32(column, 8), _mm256_set1_epi32(rowOffset >> 8),
                                         _mm256_set1_epi32(state.juliaRe), _mm256_set1_epi32(state.juliaIm));
            }
            colours8(counts, interior, 2 * b, colours + b);
        }
        writeBlockRowAvx2<kMode>(colours, r);
    }
}

}  // namespace

void renderEscapeFractalSse2() {
    const auto pixelSize = static_cast<int32_t>(state.fractalPixelSize);
    if (state.fractalMode == julia)
        renderSse2<julia>(pixelSize);
    else
        renderSse2<mandelbrot>(pixelSize);
}

TIC_TARGET_AVX2 void renderEscapeFractalAvx2() {
    const auto pixelSize = static_cast<int32_t>(state.fractalPixelSize);
    if (state.fractalMode == julia)
        renderAvx2<julia>(pixelSize);
    else
        renderAvx2<mandelbrot>(pixelSize);
}

#endif
