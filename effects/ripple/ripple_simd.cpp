// Fast paths of the ripple renderer, many columns at once, with the same
// bytes as renderRipplesReference.
//
// Line by line near to far as the reference goes, each line's rows first
// for 16 (SSE2) or 32 (AVX2) columns together: the distance index, the
// raised height from a table made once per frame, the division by the
// line's depth as a single-precision multiply (exact, see rippleQuotient).
// A point below the screen gets a row of 200 or more (the 8-bit pack
// saturates at 255), which no top is above, so it draws nothing. A column
// shows the line on the rows from that row up to the top drawn so far;
// those spans never overlap, so each group of columns fills the rows its
// spans cover with a compare and a blend per row, and its mirrored columns
// the same way with the order of the columns reversed.
#include "core/cpu_features.h"

#if TIC_X86_KERNELS
#include <immintrin.h>

#include <cstring>

#include "core/state.h"
#include "effects/fractal/fractal_texture.h"
#include "effects/ripple/ripple.h"

namespace {

// Every distance index's raised height 16,384 - w, plus one half, as floats.
void raisedHalves(float raised[kRootTableEntries]) {
    // The waves move between frames, so this table holds for one frame only and is refilled at the
    // start of each render. A wave of height 0 gives 16,384.5.
    for (uint32_t k = 0; k < kRootTableEntries; ++k)
        raised[k] = rippleRaisedHalf(static_cast<uint16_t>(kEyeHeight - state.WaveHistory[state.RootTable[k]]));
}

// --- SSE2 ------------------------------------------------------------------

inline __m128i select128(__m128i mask, __m128i ifSet, __m128i ifClear) {
    // SSE2 has no byte blend, so the choice is made from and/or. It works bit by bit, so the mask
    // bytes must be all ones or all zeros, as the compares deliver them.
    return _mm_or_si128(_mm_and_si128(mask, ifSet), _mm_andnot_si128(mask, ifClear));
}

inline __m128i reverse128(__m128i v) {
    // SSE2 has no free byte shuffle either. 0x1B reverses the four words within each half and 0x4E
    // swaps the halves, which puts the eight words in reverse order.
    const __m128i words = _mm_shuffle_epi32(_mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0x1B), 0x1B), 0x4E);
    // The two bytes inside each word are still in their old order; swapping them completes the
    // reversal.
    return _mm_or_si128(_mm_slli_epi16(words, 8), _mm_srli_epi16(words, 8));
}

inline int smallest128(__m128i v) {
    // Each step folds the upper half of the bytes still in play onto the lower half: 16, 8, 4, 2,
    // 1. The shifts bring in zeros, which spoil only bytes no longer looked at, so the low byte
    // alone holds the minimum.
    v = _mm_min_epu8(v, _mm_srli_si128(v, 8));
    v = _mm_min_epu8(v, _mm_srli_si128(v, 4));
    v = _mm_min_epu8(v, _mm_srli_si128(v, 2));
    v = _mm_min_epu8(v, _mm_srli_si128(v, 1));
    return _mm_cvtsi128_si32(v) & 0xFF;
}

inline int largest128(__m128i v) {
    // The same folding as in smallest128; here the zeros shifted in cannot win against an unsigned
    // maximum.
    v = _mm_max_epu8(v, _mm_srli_si128(v, 8));
    v = _mm_max_epu8(v, _mm_srli_si128(v, 4));
    v = _mm_max_epu8(v, _mm_srli_si128(v, 2));
    v = _mm_max_epu8(v, _mm_srli_si128(v, 1));
    return _mm_cvtsi128_si32(v) & 0xFF;
}

// Eight columns' rows from their distance indices.
inline __m128i rows8(__m128i indices, const float* raised, __m128 inverseDepth) {
    // SSE2 has no gather, so the indices are taken out one at a time. The extraction zero-extends,
    // and after the caller's shift by 4 an index is at most 4095.
    const __m128 low = _mm_setr_ps(raised[_mm_extract_epi16(indices, 0)], raised[_mm_extract_epi16(indices, 1)],
                                   raised[_mm_extract_epi16(indices, 2)], raised[_mm_extract_epi16(indices, 3)]);
    const __m128 high = _mm_setr_ps(raised[_mm_extract_epi16(indices, 4)], raised[_mm_extract_epi16(indices, 5)],
                                    raised[_mm_extract_epi16(indices, 6)], raised[_mm_extract_epi16(indices, 7)]);
    // The conversion must truncate, since the added half relies on it. With depths from 79 up a
    // quotient is at most 65,535 / 79 = 829, so the signed pack to 16 bits never saturates.
    const __m128i q = _mm_packs_epi32(_mm_cvttps_epi32(_mm_mul_ps(low, inverseDepth)),
                                      _mm_cvttps_epi32(_mm_mul_ps(high, inverseDepth)));
    // Added while the lanes are still 16 bits wide: a quotient of 250 becomes 268, which the
    // caller's pack turns into 255. In bytes it would wrap to row 12 and be drawn.
    return _mm_add_epi16(q, _mm_set1_epi16(kHorizonRow));
}

void renderRipplesSse2Body() {
    // 160 columns make 10 groups with nothing left over. There is no loop for a remainder, so the
    // column count must stay a multiple of 16.
    constexpr int kChunks = kRippleColumns / 16;
    alignas(16) float raised[kRootTableEntries];
    raisedHalves(raised);
    const __m128i flip = _mm_set1_epi8(static_cast<char>(0x80));  // unsigned order as signed
    __m128i tops[kChunks];
    // A column's top is the highest row drawn so far. Starting at the frame height lets its first
    // visible line fill down to the bottom row, and rules out points below the screen without a
    // test of their own.
    for (__m128i& top : tops) top = _mm_set1_epi8(static_cast<char>(kFrameHeight));

    const uint16_t* distance = state.RippleDistanceTable;
    for (RippleLine line; line.more(); line.next(), distance += kRippleColumns) {
        // At most 254 * 254 / 8 = 8064, so it fits a signed 16-bit lane.
        const auto rowTerm = static_cast<int16_t>(static_cast<uint32_t>(line.z * line.z) / 8);
        const __m128 inverseDepth = _mm_set1_ps(rippleInverseDepth(line.depth));
        const uint8_t* const texels = state.FractalTexture + (line.depth / 2) * kFractalTextureSide;
        for (int j = 0; j < kChunks; ++j) {
            const __m128i* const at = reinterpret_cast<const __m128i*>(distance + 16 * j);
            // The sum is taken in 16 bits where the reference uses 32. The two agree only while
            // distance plus rowTerm stays below 65,536; the logical shift then treats the sum as
            // unsigned.
            const __m128i k0 = _mm_srli_epi16(_mm_add_epi16(_mm_loadu_si128(at), _mm_set1_epi16(rowTerm)), 4);
            const __m128i k1 = _mm_srli_epi16(_mm_add_epi16(_mm_loadu_si128(at + 1), _mm_set1_epi16(rowTerm)), 4);
            const __m128i y = _mm_packus_epi16(rows8(k0, raised, inverseDepth), rows8(k1, raised, inverseDepth));
            const __m128i top = tops[j];
            // SSE2 compares bytes only as signed. Flipping the top bit keeps the unsigned order:
            // 100 becomes -28 and 200 becomes 72.
            const __m128i yFlipped = _mm_xor_si128(y, flip), topFlipped = _mm_xor_si128(top, flip);
            // Strictly above: a point on the same row as the top is hidden, as in the reference.
            const __m128i visible = _mm_cmpgt_epi8(topFlipped, yFlipped);
            if (_mm_movemask_epi8(visible) == 0) continue;
            // The new tops are for the next line. The spans below still end at the old ones, kept
            // in top and topFlipped.
            tops[j] = _mm_min_epu8(top, y);

            // Hidden columns are forced to 255 here and to 0 for endRow, so they widen neither
            // bound. Rows 120, 90, 150 under tops 110, 100, 200 leave the last two visible and
            // give rows 90 up to, but not including, 200.
            const int firstRow = smallest128(_mm_or_si128(y, _mm_andnot_si128(visible, _mm_set1_epi8(-1))));
            const int endRow = largest128(_mm_and_si128(top, visible));
            const __m128i leftTexels = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(texels + 8 * j));
            // Column c mirrors with texel 160 - c / 2, so group j needs texels 153 - 8j to 160 -
            // 8j. They are loaded ascending, which is already the left-to-right order of the
            // mirrored block; for j = 0 that is 153 to 160.
            const __m128i rightTexels =
                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(texels + kRippleColumns / 2 + 1 + 8 * (kChunks - 1 - j)));
            // Two neighbouring columns share a texel, so each byte is doubled to cover 16 pixels.
            const __m128i left = _mm_unpacklo_epi8(leftTexels, leftTexels);
            const __m128i right = _mm_unpacklo_epi8(rightTexels, rightTexels);
            // In the mirrored block the leftmost pixel belongs to the group's last column, so the
            // span limits are reversed to match; the texels are not.
            const __m128i yMirrored = reverse128(yFlipped), topMirrored = reverse128(topFlipped);
            uint8_t* pixel = state.FrameBuffer + firstRow * kFrameWidth + 16 * j;
            uint8_t* mirror = state.FrameBuffer + firstRow * kFrameWidth + kFrameWidth - 16 - 16 * j;
            for (int row = firstRow; row < endRow; ++row, pixel += kFrameWidth, mirror += kFrameWidth) {
                const __m128i here = _mm_set1_epi8(static_cast<char>(row ^ 0x80));
                // True where y <= row < top. A hidden column has y >= top, so its span is empty
                // and needs no further masking.
                const __m128i inside = _mm_andnot_si128(_mm_cmpgt_epi8(yFlipped, here), _mm_cmpgt_epi8(topFlipped, here));
                const __m128i insideMirrored =
                    _mm_andnot_si128(_mm_cmpgt_epi8(yMirrored, here), _mm_cmpgt_epi8(topMirrored, here));
                __m128i* const p = reinterpret_cast<__m128i*>(pixel);
                __m128i* const m = reinterpret_cast<__m128i*>(mirror);
                // The pixels outside the spans are read and written back unchanged, because nearer
                // lines may already have drawn them.
                _mm_storeu_si128(p, select128(inside, left, _mm_loadu_si128(p)));
                _mm_storeu_si128(m, select128(insideMirrored, right, _mm_loadu_si128(m)));
            }
        }
    }
    // The reference keeps its tops in RippleYBuffer throughout; here they live in registers and
    // are stored once, leaving the same contents.
    for (int j = 0; j < kChunks; ++j) _mm_storeu_si128(reinterpret_cast<__m128i*>(state.RippleYBuffer + 16 * j), tops[j]);
    // Must come last, as it covers crests that rise into the band. Still water on the farthest
    // line, depth 508, lands on row 32 + 18 = 50, just below it.
    std::memset(state.FrameBuffer, kSkyColour, kSkyRows * kFrameWidth);
}

// --- AVX2 ------------------------------------------------------------------

TIC_TARGET_AVX2 inline __m256i reverse256(__m256i v) {
    // The byte shuffle works within each 128-bit half, so both halves are reversed separately and
    // the permute then swaps them.
    const __m256i backwards = _mm256_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0,  //
                                               15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    return _mm256_permute4x64_epi64(_mm256_shuffle_epi8(v, backwards), 0x4E);
}

TIC_TARGET_AVX2 inline int smallest256(__m256i v) {
    return smallest128(_mm_min_epu8(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1)));
}

TIC_TARGET_AVX2 inline int largest256(__m256i v) {
    return largest128(_mm_max_epu8(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1)));
}

// Sixteen texels, each twice.
TIC_TARGET_AVX2 inline __m256i doubled256(const uint8_t* texels) {
    // Widening keeps the texels in order across both halves, where a 256-bit unpack would split
    // them. Texel 0x05 becomes 0x0005, then 0x0505.
    const __m256i wide = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(texels)));
    return _mm256_or_si256(wide, _mm256_slli_epi16(wide, 8));
}

// Eight columns' rows, as 32-bit lanes, from their distance indices. Loads
// one by one beat a gather here.
TIC_TARGET_AVX2 inline __m256i rows8(const uint16_t* k, const float* raised, __m256 inverseDepth) {
    const __m256 heights = _mm256_setr_ps(raised[k[0]], raised[k[1]], raised[k[2]], raised[k[3]], raised[k[4]],
                                          raised[k[5]], raised[k[6]], raised[k[7]]);
    // Unlike the SSE2 overload this returns the bare quotient; the caller adds the horizon row
    // after packing to 16 bits.
    return _mm256_cvttps_epi32(_mm256_mul_ps(heights, inverseDepth));
}

TIC_TARGET_AVX2 void renderRipplesAvx2Body() {
    // Five groups of 32, again with no remainder loop.
    constexpr int kChunks = kRippleColumns / 32;
    alignas(32) float raised[kRootTableEntries];
    raisedHalves(raised);
    const __m256i flip = _mm256_set1_epi8(static_cast<char>(0x80));
    // The two packs work within 128-bit halves and leave the columns in fours as 0, 8, 16, 24, 4,
    // 12, 20, 28. This permutation restores 0, 4, 8 and so on; without it, rows would go to the
    // wrong columns.
    const __m256i inOrder = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    const __m256i horizon = _mm256_set1_epi16(kHorizonRow);
    __m256i tops[kChunks];
    for (__m256i& top : tops) top = _mm256_set1_epi8(static_cast<char>(kFrameHeight));

    const uint16_t* distance = state.RippleDistanceTable;
    for (RippleLine line; line.more(); line.next(), distance += kRippleColumns) {
        const __m256i rowTerm = _mm256_set1_epi16(static_cast<int16_t>(static_cast<uint32_t>(line.z * line.z) / 8));
        const __m256 inverseDepth = _mm256_set1_ps(rippleInverseDepth(line.depth));
        const uint8_t* const texels = state.FractalTexture + (line.depth / 2) * kFractalTextureSide;
        for (int j = 0; j < kChunks; ++j) {
            alignas(32) uint16_t k[32];
            const __m256i* const at = reinterpret_cast<const __m256i*>(distance + 32 * j);
            // The indices go through memory because rows8 reads them one by one as plain integers.
            _mm256_store_si256(reinterpret_cast<__m256i*>(k), _mm256_srli_epi16(_mm256_add_epi16(_mm256_loadu_si256(at), rowTerm), 4));
            _mm256_store_si256(reinterpret_cast<__m256i*>(k + 16),
                               _mm256_srli_epi16(_mm256_add_epi16(_mm256_loadu_si256(at + 1), rowTerm), 4));
            const __m256i a = _mm256_packs_epi32(rows8(k, raised, inverseDepth), rows8(k + 8, raised, inverseDepth));
            const __m256i b = _mm256_packs_epi32(rows8(k + 16, raised, inverseDepth), rows8(k + 24, raised, inverseDepth));
            const __m256i y = _mm256_permutevar8x32_epi32(
                _mm256_packus_epi16(_mm256_add_epi16(a, horizon), _mm256_add_epi16(b, horizon)),
                inOrder);
            const __m256i top = tops[j];
            const __m256i yFlipped = _mm256_xor_si256(y, flip), topFlipped = _mm256_xor_si256(top, flip);
            const __m256i visible = _mm256_cmpgt_epi8(topFlipped, yFlipped);
            if (_mm256_testz_si256(visible, visible)) continue;
            tops[j] = _mm256_min_epu8(top, y);

            const int firstRow = smallest256(_mm256_or_si256(y, _mm256_andnot_si256(visible, _mm256_set1_epi8(-1))));
            const int endRow = largest256(_mm256_and_si256(top, visible));
            const __m256i left = doubled256(texels + 16 * j);
            // The same mirror rule with 16 texels a group: 145 to 160 for j = 0, and 16 lower for
            // each further group.
            const __m256i right = doubled256(texels + kRippleColumns / 2 + 1 + 16 * (kChunks - 1 - j));
            const __m256i yMirrored = reverse256(yFlipped), topMirrored = reverse256(topFlipped);
            uint8_t* pixel = state.FrameBuffer + firstRow * kFrameWidth + 32 * j;
            uint8_t* mirror = state.FrameBuffer + firstRow * kFrameWidth + kFrameWidth - 32 - 32 * j;
            for (int row = firstRow; row < endRow; ++row, pixel += kFrameWidth, mirror += kFrameWidth) {
                const __m256i here = _mm256_set1_epi8(static_cast<char>(row ^ 0x80));
                const __m256i inside =
                    _mm256_andnot_si256(_mm256_cmpgt_epi8(yFlipped, here), _mm256_cmpgt_epi8(topFlipped, here));
                const __m256i insideMirrored =
                    _mm256_andnot_si256(_mm256_cmpgt_epi8(yMirrored, here), _mm256_cmpgt_epi8(topMirrored, here));
                __m256i* const p = reinterpret_cast<__m256i*>(pixel);
                __m256i* const m = reinterpret_cast<__m256i*>(mirror);
                // The blend looks only at the top bit of each mask byte and takes the texel where
                // it is set.
                _mm256_storeu_si256(p, _mm256_blendv_epi8(_mm256_loadu_si256(p), left, inside));
                _mm256_storeu_si256(m, _mm256_blendv_epi8(_mm256_loadu_si256(m), right, insideMirrored));
            }
        }
    }
    for (int j = 0; j < kChunks; ++j)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(state.RippleYBuffer + 32 * j), tops[j]);
    std::memset(state.FrameBuffer, kSkyColour, kSkyRows * kFrameWidth);
}

}  // namespace

void renderRipplesSse2() { renderRipplesSse2Body(); }

// Needs a processor with AVX2; rippleKernel returns it for that set alone.
TIC_TARGET_AVX2 void renderRipplesAvx2() { renderRipplesAvx2Body(); }

#endif
