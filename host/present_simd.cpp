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

// AVX-512 (F, BW, VBMI): the palette as three planes of 256 bytes in twelve
// registers; 64 pixels' red, green and blue come from two 128-byte lookups
// each, and two byte permutes per 64 output bytes interleave and double
// them: six such stores make an image row of 64 pixels, with no lookup per
// pixel.
namespace {

// Where each byte of the six 64-byte stores of 64 pixels comes from: byte o
// is component (o % 6) % 3 of pixel o / 6. Red and green come from one
// two-register permute (bit 6 chooses green), blue is merged under a mask.
struct InterleaveBytes {
    uint8_t redGreen[6][64];
    uint8_t blue[6][64];
    uint64_t blueMask[6];
};

constexpr InterleaveBytes makeInterleaveBytes() {
    InterleaveBytes table{};
    for (int j = 0; j < 6; ++j) {
        for (int k = 0; k < 64; ++k) {
            const int o = 64 * j + k, pixel = o / 6, component = o % 6 % 3;
            table.redGreen[j][k] = static_cast<uint8_t>(pixel | (component == 1 ? 64 : 0));
            table.blue[j][k] = static_cast<uint8_t>(pixel);
            if (component == 2) table.blueMask[j] |= uint64_t{1} << k;
        }
    }
    return table;
}

alignas(64) constexpr InterleaveBytes kInterleave = makeInterleaveBytes();

struct PalettePlanes {
    __m512i red[4], green[4], blue[4];
};

TIC_TARGET_AVX512 inline __m512i lookUpPlane(const __m512i (&plane)[4], __m512i indices, __mmask64 high) {
    const __m512i low = _mm512_permutex2var_epi8(plane[0], indices, plane[1]);
    const __m512i upper = _mm512_permutex2var_epi8(plane[2], indices, plane[3]);
    return _mm512_mask_blend_epi8(high, low, upper);
}

// `count` of the six stores (3 for 32 pixels) into both image rows.
TIC_TARGET_AVX512 inline void expandPixels64(const PalettePlanes& planes, __m512i indices, uint8_t* upper,
                                             uint8_t* lower, int count) {
    const __mmask64 high = _mm512_movepi8_mask(indices);
    const __m512i red = lookUpPlane(planes.red, indices, high);
    const __m512i green = lookUpPlane(planes.green, indices, high);
    const __m512i blue = lookUpPlane(planes.blue, indices, high);
    for (int j = 0; j < count; ++j) {
        const __m512i redGreen = _mm512_permutex2var_epi8(red, _mm512_load_si512(kInterleave.redGreen[j]), green);
        const __m512i bytes = _mm512_mask_permutexvar_epi8(redGreen, kInterleave.blueMask[j],
                                                           _mm512_load_si512(kInterleave.blue[j]), blue);
        _mm512_storeu_si512(upper + 64 * j, bytes);
        _mm512_storeu_si512(lower + 64 * j, bytes);
    }
}

}  // namespace

TIC_TARGET_AVX512 void expandHalfFrameAvx512(int half) {
    alignas(64) uint8_t bytes[3][256];
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c) bytes[c][i] = shownIntensity(state.Palette[3 * i + c]);
    PalettePlanes planes;
    for (int q = 0; q < 4; ++q) {
        planes.red[q] = _mm512_load_si512(bytes[0] + 64 * q);
        planes.green[q] = _mm512_load_si512(bytes[1] + 64 * q);
        planes.blue[q] = _mm512_load_si512(bytes[2] + 64 * q);
    }
    static_assert(kHalfFrameColumns == 2 * 64 + 32);
    const uint8_t* source = state.FrameBuffer + half * kHalfFrameColumns;
    uint8_t* upper = halfImageTopRow(half);
    for (int y = 0; y < kFrameHeight; ++y, source += kFrameWidth, upper -= 2 * kHalfImageRowBytes) {
        uint8_t* const lower = upper - kHalfImageRowBytes;
        expandPixels64(planes, _mm512_loadu_si512(source), upper, lower, 6);
        expandPixels64(planes, _mm512_loadu_si512(source + 64), upper + 6 * 64, lower + 6 * 64, 6);
        // The last 32 pixels: a masked load reads nothing past the row's half.
        expandPixels64(planes, _mm512_maskz_loadu_epi8(0xFFFFFFFFu, source + 128), upper + 6 * 128, lower + 6 * 128, 3);
    }
}

#endif
