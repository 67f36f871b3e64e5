// Fast paths of the PresentImage expansion. Each gives the same bytes as
// expandHalfFrameReference: every FrameBuffer pixel of the half as a 2 x 2
// block of its palette colour times 4 (in 8 bits), the half image walked from
// its top row down, two rows per FrameBuffer row. Each FrameBuffer row is
// computed once in registers and stored into both of its image rows.
#include "core/cpu_features.h"

#if TIC_X86_KERNELS
#include <immintrin.h>

#include <cstring>

#include "core/state.h"
#include "host/host.h"

namespace {

// One pixel's red, green and blue in the low three bytes of a word, each
// component times 4 in 8 bits.
void scalePaletteWords(uint32_t shown[256]) {
    for (int i = 0; i < 256; ++i) {
        const uint8_t* entry = state.Palette + 3 * i;
        shown[i] = static_cast<uint32_t>(shownIntensity(entry[0])) |
                   static_cast<uint32_t>(shownIntensity(entry[1])) << 8 |
                   static_cast<uint32_t>(shownIntensity(entry[2])) << 16;
    }
}

// The same pixel twice, RGBRGB, in the low six bytes.
void scalePaletteDoubled(uint64_t shown[256]) {
    uint32_t words[256];
    scalePaletteWords(words);
    for (int i = 0; i < 256; ++i) shown[i] = static_cast<uint64_t>(words[i]) * (1u | 1u << 24);
}

// Eight pixels' 48 bytes, the same on both image rows of a FrameBuffer row.
inline void storeOnBothRows(uint8_t* upper, uint8_t* lower, __m128i first, __m128i second, __m128i third) {
    __m128i* const up = reinterpret_cast<__m128i*>(upper);
    __m128i* const down = reinterpret_cast<__m128i*>(lower);
    _mm_storeu_si128(up, first);
    _mm_storeu_si128(up + 1, second);
    _mm_storeu_si128(up + 2, third);
    _mm_storeu_si128(down, first);
    _mm_storeu_si128(down + 1, second);
    _mm_storeu_si128(down + 2, third);
}

uint8_t* halfImageTopRow(int half) {
    return state.PresentImage + half * 2 * kQuadrantBytes + kHalfImageTopRow * kHalfImageRowBytes;
}

}  // namespace

// SSE2: four pixels make 24 bytes, three words put together from the doubled
// colours; two such groups make three 16-byte stores per image row.
void expandHalfFrameSse2(int half) {
    uint64_t shown[256];
    scalePaletteDoubled(shown);
    const uint8_t* source = state.FrameBuffer + half * kHalfFrameColumns;
    uint8_t* upper = halfImageTopRow(half);
    for (int y = 0; y < kFrameHeight; ++y, source += kFrameWidth, upper -= 2 * kHalfImageRowBytes) {
        uint8_t* const lower = upper - kHalfImageRowBytes;
        for (int x = 0; x < kHalfFrameColumns; x += 8) {
            const uint64_t a = shown[source[x]], b = shown[source[x + 1]];
            const uint64_t c = shown[source[x + 2]], d = shown[source[x + 3]];
            const uint64_t e = shown[source[x + 4]], f = shown[source[x + 5]];
            const uint64_t g = shown[source[x + 6]], h = shown[source[x + 7]];
            const __m128i first = _mm_set_epi64x(static_cast<int64_t>(b >> 16 | c << 32), static_cast<int64_t>(a | b << 48));
            const __m128i second = _mm_set_epi64x(static_cast<int64_t>(e | f << 48), static_cast<int64_t>(c >> 32 | d << 16));
            const __m128i third = _mm_set_epi64x(static_cast<int64_t>(g >> 32 | h << 16), static_cast<int64_t>(f >> 16 | g << 32));
            storeOnBothRows(upper + 6 * x, lower + 6 * x, first, second, third);
        }
    }
}

// SSSE3: eight colours in two registers, byte shuffles double them into
// three 16-byte stores per image row.
TIC_TARGET_SSSE3 void expandHalfFrameSsse3(int half) {
    uint32_t shown[256];
    scalePaletteWords(shown);
    // Bytes 0..15 take pixels 0..2, bytes 16..31 pixels 2..5 (from the
    // middle four), bytes 32..47 pixels 5..7.
    const __m128i firstBytes = _mm_setr_epi8(0, 1, 2, 0, 1, 2, 4, 5, 6, 4, 5, 6, 8, 9, 10, 8);
    const __m128i middleBytes = _mm_setr_epi8(1, 2, 4, 5, 6, 4, 5, 6, 8, 9, 10, 8, 9, 10, 12, 13);
    const __m128i lastBytes = _mm_setr_epi8(6, 4, 5, 6, 8, 9, 10, 8, 9, 10, 12, 13, 14, 12, 13, 14);
    const uint8_t* source = state.FrameBuffer + half * kHalfFrameColumns;
    uint8_t* upper = halfImageTopRow(half);
    for (int y = 0; y < kFrameHeight; ++y, source += kFrameWidth, upper -= 2 * kHalfImageRowBytes) {
        uint8_t* const lower = upper - kHalfImageRowBytes;
        for (int x = 0; x < kHalfFrameColumns; x += 8) {
            const uint8_t* s = source + x;
            const __m128i low = _mm_set_epi32(static_cast<int32_t>(shown[s[3]]), static_cast<int32_t>(shown[s[2]]),
                                              static_cast<int32_t>(shown[s[1]]), static_cast<int32_t>(shown[s[0]]));
            const __m128i high = _mm_set_epi32(static_cast<int32_t>(shown[s[7]]), static_cast<int32_t>(shown[s[6]]),
                                               static_cast<int32_t>(shown[s[5]]), static_cast<int32_t>(shown[s[4]]));
            const __m128i first = _mm_shuffle_epi8(low, firstBytes);
            const __m128i second = _mm_shuffle_epi8(_mm_alignr_epi8(high, low, 8), middleBytes);
            const __m128i third = _mm_shuffle_epi8(high, lastBytes);
            storeOnBothRows(upper + 6 * x, lower + 6 * x, first, second, third);
        }
    }
}

// AVX2: sixteen colours in four registers; each 16-byte lane of output
// takes the four pixels it needs (pixels 0, 2, 5, 8, 10 and 13 on), and
// in-lane shuffles double them into three 32-byte stores per image row.
TIC_TARGET_AVX2 void expandHalfFrameAvx2(int half) {
    uint32_t shown[256];
    scalePaletteWords(shown);
    // The lanes' patterns: the lane's first pixel starts at byte 0, 4 or 2
    // of its doubled form.
    const __m256i bytes0 = _mm256_setr_epi8(0, 1, 2, 0, 1, 2, 4, 5, 6, 4, 5, 6, 8, 9, 10, 8,  //
                                            1, 2, 4, 5, 6, 4, 5, 6, 8, 9, 10, 8, 9, 10, 12, 13);
    const __m256i bytes1 = _mm256_setr_epi8(2, 0, 1, 2, 4, 5, 6, 4, 5, 6, 8, 9, 10, 8, 9, 10,  //
                                            0, 1, 2, 0, 1, 2, 4, 5, 6, 4, 5, 6, 8, 9, 10, 8);
    const __m256i bytes2 = _mm256_setr_epi8(1, 2, 4, 5, 6, 4, 5, 6, 8, 9, 10, 8, 9, 10, 12, 13,  //
                                            2, 0, 1, 2, 4, 5, 6, 4, 5, 6, 8, 9, 10, 8, 9, 10);
    const uint8_t* source = state.FrameBuffer + half * kHalfFrameColumns;
    uint8_t* upper = halfImageTopRow(half);
    auto colours = [&shown](const uint8_t* s) {
        return _mm_setr_epi32(static_cast<int32_t>(shown[s[0]]), static_cast<int32_t>(shown[s[1]]),
                              static_cast<int32_t>(shown[s[2]]), static_cast<int32_t>(shown[s[3]]));
    };
    for (int y = 0; y < kFrameHeight; ++y, source += kFrameWidth, upper -= 2 * kHalfImageRowBytes) {
        uint8_t* const lower = upper - kHalfImageRowBytes;
        for (int x = 0; x < kHalfFrameColumns; x += 16) {
            const __m128i a = colours(source + x), b = colours(source + x + 4);
            const __m128i c = colours(source + x + 8), d = colours(source + x + 12);
            const __m256i lanes0 = _mm256_set_m128i(_mm_alignr_epi8(b, a, 8), a);                  // 0..3 | 2..5
            const __m256i lanes1 = _mm256_set_m128i(c, _mm_alignr_epi8(c, b, 4));                  // 5..8 | 8..11
            const __m256i lanes2 = _mm256_set_m128i(_mm_srli_si128(d, 4), _mm_alignr_epi8(d, c, 8));  // 10..13 | 13..15
            const __m256i first = _mm256_shuffle_epi8(lanes0, bytes0);
            const __m256i second = _mm256_shuffle_epi8(lanes1, bytes1);
            const __m256i third = _mm256_shuffle_epi8(lanes2, bytes2);
            __m256i* const up = reinterpret_cast<__m256i*>(upper + 6 * x);
            __m256i* const down = reinterpret_cast<__m256i*>(lower + 6 * x);
            _mm256_storeu_si256(up, first);
            _mm256_storeu_si256(up + 1, second);
            _mm256_storeu_si256(up + 2, third);
            _mm256_storeu_si256(down, first);
            _mm256_storeu_si256(down + 1, second);
            _mm256_storeu_si256(down + 2, third);
        }
    }
}

#endif
