// Fast paths of the voxel renderer, row by row instead of span by span, with
// the same bytes as renderVoxelTerrainReference.
//
// Near to far, line d paints the rows of pair p from its top t = max(b - h, 0)
// (b = 231 - d its baseline, h its height, 1 for an invisible sample outside
// the bounded window) up to the top drawn so far. So a pixel (p, y) shows the
// nearest line whose top is at or above y, and that line's baseline is never
// above y: the line just nearer has its top at or above its own baseline,
// which is one row lower. With heights of at most 31 only the 32 lines of
// baselines y .. y + 31 can reach row y, and the one of baseline y always
// does (its top is at most its baseline). So each row is the choice, pair by
// pair, of the nearest of 32 lines whose height reaches it, made for many
// pairs at once with compares and blends, with no branch on the picture.
// The VoxelYBuffer ends as the lowest top of each pair over all lines.
#include "core/cpu_features.h"

#if TIC_X86_KERNELS
#include <immintrin.h>

#include <cstring>

#include "core/state.h"
#include "effects/terrain/terrain.h"
#include "effects/terrain/voxel_view.h"

namespace {

constexpr int kLinesPerRow = 32;  // heights are 0..31
constexpr uint8_t kKeep = 0xFF;   // an invisible sample: the pixel keeps its value

// The lines a row can show, each line in slot d mod 32: per pair the height
// that decides whether the line reaches a row (1 for an invisible sample)
// and the colour it leaves there (kKeep for an invisible one). In wrapping
// mode both are the height.
struct LineRing {
    alignas(32) uint8_t height[kLinesPerRow][kVoxelPairs];
    alignas(32) uint8_t colour[kLinesPerRow][kVoxelPairs];
};

// Per pair, the steps from pair 159's sample: (159 - p) sine and
// -(159 - p) cosine, wrapping as the reference's running sums do.
struct PairOffsets {
    alignas(32) uint32_t row[kVoxelPairs];
    alignas(32) uint32_t column[kVoxelPairs];
};

PairOffsets pairOffsets(const VoxelView& v) {
    PairOffsets offsets;
    for (int p = 0; p < kVoxelPairs; ++p) {
        const auto steps = static_cast<uint32_t>(kVoxelPairs - 1 - p);
        offsets.row[p] = steps * v.sine;
        offsets.column[p] = 0u - steps * v.cosine;
    }
    return offsets;
}

// --- SSE2 ------------------------------------------------------------------

inline __m128i select128(__m128i mask, __m128i ifSet, __m128i ifClear) {
    return _mm_or_si128(_mm_and_si128(mask, ifSet), _mm_andnot_si128(mask, ifClear));
}

// x <= span, both read unsigned.
inline __m128i notAbove128(__m128i x, uint32_t span) {
    const __m128i sign = _mm_set1_epi32(INT32_MIN);
    return _mm_xor_si128(_mm_cmpgt_epi32(_mm_xor_si128(x, sign), _mm_set1_epi32(static_cast<int32_t>(span ^ 0x80000000u))),
                         _mm_set1_epi32(-1));
}

// Four pairs' heights (and, bounded, colours) as 32-bit lanes.
template <bool kBounded>
inline void sampleFour(const PairOffsets& offsets, int p, uint32_t lineRow, uint32_t lineColumn, __m128i& height,
                       __m128i& colour) {
    const uint8_t* const map = state.HeightMap;
    const __m128i row = _mm_add_epi32(_mm_set1_epi32(static_cast<int32_t>(lineRow)),
                                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(offsets.row + p)));
    const __m128i column = _mm_add_epi32(_mm_set1_epi32(static_cast<int32_t>(lineColumn)),
                                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(offsets.column + p)));
    const __m128i cell = _mm_or_si128(_mm_and_si128(row, _mm_set1_epi32(0xFF00)),
                                      _mm_and_si128(_mm_srli_epi32(column, 8), _mm_set1_epi32(0xFF)));
    // Cells are below 65,536: each is one 16-bit word of its lane.
    const __m128i h = _mm_setr_epi32(map[_mm_extract_epi16(cell, 0)] >> 3, map[_mm_extract_epi16(cell, 2)] >> 3,
                                     map[_mm_extract_epi16(cell, 4)] >> 3, map[_mm_extract_epi16(cell, 6)] >> 3);
    if constexpr (kBounded) {
        const __m128i inside =
            _mm_and_si128(notAbove128(_mm_sub_epi32(row, _mm_set1_epi32(kWindowRowLow)), kWindowRowSpan),
                          notAbove128(_mm_sub_epi32(column, _mm_set1_epi32(kWindowColumnLow)), kWindowColumnSpan));
        height = select128(inside, h, _mm_set1_epi32(1));
        colour = select128(inside, h, _mm_set1_epi32(kKeep));
    } else {
        height = colour = h;
    }
}

template <bool kBounded>
void sampleLineSse2(const PairOffsets& offsets, int d, uint32_t lineRow, uint32_t lineColumn, LineRing& ring,
                    __m128i lowestTop[kVoxelPairs / 16]) {
    uint8_t* const heights = ring.height[d % kLinesPerRow];
    uint8_t* const colours = ring.colour[d % kLinesPerRow];
    const __m128i baseline = _mm_set1_epi8(static_cast<char>(kVoxelLines - 1 - d));
    for (int p = 0; p < kVoxelPairs; p += 16) {
        __m128i h[4], c[4];
        for (int q = 0; q < 4; ++q) sampleFour<kBounded>(offsets, p + 4 * q, lineRow, lineColumn, h[q], c[q]);
        const __m128i height = _mm_packus_epi16(_mm_packs_epi32(h[0], h[1]), _mm_packs_epi32(h[2], h[3]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(heights + p), height);
        if constexpr (kBounded)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(colours + p),
                            _mm_packus_epi16(_mm_packs_epi32(c[0], c[1]), _mm_packs_epi32(c[2], c[3])));
        // The line's top: its baseline less the height, not below row 0.
        __m128i& lowest = lowestTop[p / 16];
        lowest = _mm_min_epu8(lowest, _mm_subs_epu8(baseline, height));
    }
}

template <bool kBounded>
void renderSse2() {
    const VoxelView v = voxelView();
    const PairOffsets offsets = pairOffsets(v);
    LineRing ring;
    __m128i lowestTop[kVoxelPairs / 16];
    for (__m128i& lowest : lowestTop) lowest = _mm_set1_epi8(static_cast<char>(kVoxelUntouched));

    int sampled = 0;  // lines 0 .. sampled - 1 are in the ring
    uint32_t lineRow = v.rowStart, lineColumn = v.columnStart;
    for (int y = kFrameHeight - 1; y >= 0; --y) {
        const int farthest = kVoxelLines - 1 - y;  // baseline y: reaches the row at any height
        for (; sampled <= farthest; ++sampled, lineRow += v.cosine, lineColumn += v.sine)
            sampleLineSse2<kBounded>(offsets, sampled, lineRow, lineColumn, ring, lowestTop);

        // Far to near: a nearer line that reaches the row wins. Five chunks
        // go together, so the blends of one chunk do not wait on each other
        // and all stay in registers.
        constexpr int kChunks = kVoxelPairs / 16;
        constexpr int kTogether = 5;
        __m128i shown[kChunks];
        const uint8_t* const farthestColours =
            kBounded ? ring.colour[farthest % kLinesPerRow] : ring.height[farthest % kLinesPerRow];
        for (int first = 0; first < kChunks; first += kTogether) {
            for (int j = first; j < first + kTogether; ++j)
                shown[j] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(farthestColours + 16 * j));
            for (int rise = 1; rise < kLinesPerRow; ++rise) {
                const int slot = (farthest - rise) % kLinesPerRow;
                const __m128i below = _mm_set1_epi8(static_cast<char>(rise - 1));
                for (int j = first; j < first + kTogether; ++j) {
                    const __m128i height = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ring.height[slot] + 16 * j));
                    const __m128i colour =
                        kBounded ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(ring.colour[slot] + 16 * j)) : height;
                    shown[j] = select128(_mm_cmpgt_epi8(height, below), colour, shown[j]);
                }
            }
        }

        uint8_t* const frameRow = state.FrameBuffer + y * kFrameWidth;
        for (int j = 0; j < kChunks; ++j) {
            __m128i* const out = reinterpret_cast<__m128i*>(frameRow + 32 * j);
            __m128i left = _mm_unpacklo_epi8(shown[j], shown[j]);
            __m128i right = _mm_unpackhi_epi8(shown[j], shown[j]);
            if constexpr (kBounded) {
                const __m128i keep = _mm_set1_epi8(static_cast<char>(kKeep));
                left = select128(_mm_cmpeq_epi8(left, keep), _mm_loadu_si128(out), left);
                right = select128(_mm_cmpeq_epi8(right, keep), _mm_loadu_si128(out + 1), right);
            }
            _mm_storeu_si128(out, left);
            _mm_storeu_si128(out + 1, right);
        }
    }
    // The farthest line, baseline 0, was sampled last: every top is in.
    for (int p = 0; p < kVoxelPairs; p += 16)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(state.VoxelYBuffer + p), lowestTop[p / 16]);
}

// --- AVX2 ------------------------------------------------------------------

TIC_TARGET_AVX2 inline __m256i notAbove256(__m256i x, uint32_t span) {
    return _mm256_cmpeq_epi32(_mm256_min_epu32(x, _mm256_set1_epi32(static_cast<int32_t>(span))), x);
}

template <bool kBounded>
TIC_TARGET_AVX2 void sampleLineAvx2(const PairOffsets& offsets, int d, uint32_t lineRow, uint32_t lineColumn,
                                    LineRing& ring, __m256i lowestTop[kVoxelPairs / 32]) {
    const int* const map = reinterpret_cast<const int*>(state.HeightMap);
    uint8_t* const heights = ring.height[d % kLinesPerRow];
    uint8_t* const colours = ring.colour[d % kLinesPerRow];
    const __m256i baseline = _mm256_set1_epi8(static_cast<char>(kVoxelLines - 1 - d));
    const __m256i rowBase = _mm256_set1_epi32(static_cast<int32_t>(lineRow));
    const __m256i columnBase = _mm256_set1_epi32(static_cast<int32_t>(lineColumn));
    // Packing four registers of eight 32-bit lanes leaves their 4-byte
    // groups in the order 0 2 4 6 1 3 5 7.
    const __m256i inOrder = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    for (int p = 0; p < kVoxelPairs; p += 32) {
        __m256i h[4], c[4];
        for (int q = 0; q < 4; ++q) {
            const int at = p + 8 * q;
            const __m256i row = _mm256_add_epi32(rowBase, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(offsets.row + at)));
            const __m256i column =
                _mm256_add_epi32(columnBase, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(offsets.column + at)));
            const __m256i cell = _mm256_or_si256(_mm256_and_si256(row, _mm256_set1_epi32(0xFF00)),
                                                 _mm256_and_si256(_mm256_srli_epi32(column, 8), _mm256_set1_epi32(0xFF)));
            // Four bytes from the cell on; the cell's own is the lowest. The
            // HeightMap's last cells read into the FractalTexture's slot.
            const __m256i sample = _mm256_and_si256(
                _mm256_srli_epi32(_mm256_i32gather_epi32(map, cell, 1), 3), _mm256_set1_epi32(0x1F));
            if constexpr (kBounded) {
                const __m256i inside = _mm256_and_si256(
                    notAbove256(_mm256_sub_epi32(row, _mm256_set1_epi32(kWindowRowLow)), kWindowRowSpan),
                    notAbove256(_mm256_sub_epi32(column, _mm256_set1_epi32(kWindowColumnLow)), kWindowColumnSpan));
                h[q] = _mm256_blendv_epi8(_mm256_set1_epi32(1), sample, inside);
                c[q] = _mm256_blendv_epi8(_mm256_set1_epi32(kKeep), sample, inside);
            } else {
                h[q] = c[q] = sample;
            }
        }
        const __m256i height = _mm256_permutevar8x32_epi32(
            _mm256_packus_epi16(_mm256_packs_epi32(h[0], h[1]), _mm256_packs_epi32(h[2], h[3])), inOrder);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(heights + p), height);
        if constexpr (kBounded)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(colours + p),
                               _mm256_permutevar8x32_epi32(_mm256_packus_epi16(_mm256_packs_epi32(c[0], c[1]),
                                                                               _mm256_packs_epi32(c[2], c[3])),
                                                           inOrder));
        __m256i& lowest = lowestTop[p / 32];
        lowest = _mm256_min_epu8(lowest, _mm256_subs_epu8(baseline, height));
    }
}

template <bool kBounded>
TIC_TARGET_AVX2 void renderAvx2() {
    constexpr int kChunks = kVoxelPairs / 32;
    const VoxelView v = voxelView();
    const PairOffsets offsets = pairOffsets(v);
    LineRing ring;
    __m256i lowestTop[kChunks];
    for (__m256i& lowest : lowestTop) lowest = _mm256_set1_epi8(static_cast<char>(kVoxelUntouched));

    int sampled = 0;
    uint32_t lineRow = v.rowStart, lineColumn = v.columnStart;
    for (int y = kFrameHeight - 1; y >= 0; --y) {
        const int farthest = kVoxelLines - 1 - y;
        for (; sampled <= farthest; ++sampled, lineRow += v.cosine, lineColumn += v.sine)
            sampleLineAvx2<kBounded>(offsets, sampled, lineRow, lineColumn, ring, lowestTop);

        __m256i shown[kChunks];
        const uint8_t* const farthestColours =
            kBounded ? ring.colour[farthest % kLinesPerRow] : ring.height[farthest % kLinesPerRow];
        for (int j = 0; j < kChunks; ++j)
            shown[j] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(farthestColours + 32 * j));
        for (int rise = 1; rise < kLinesPerRow; ++rise) {
            const int slot = (farthest - rise) % kLinesPerRow;
            const __m256i below = _mm256_set1_epi8(static_cast<char>(rise - 1));
            for (int j = 0; j < kChunks; ++j) {
                const __m256i height = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ring.height[slot] + 32 * j));
                const __m256i colour =
                    kBounded ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ring.colour[slot] + 32 * j)) : height;
                shown[j] = _mm256_blendv_epi8(shown[j], colour, _mm256_cmpgt_epi8(height, below));
            }
        }

        uint8_t* const frameRow = state.FrameBuffer + y * kFrameWidth;
        for (int j = 0; j < kChunks; ++j) {
            // Each pair's byte twice, in order: the unpacks work within
            // 16-byte halves, so the 8-byte groups go 0 2 1 3 first.
            const __m256i spread = _mm256_permute4x64_epi64(shown[j], 0xD8);
            __m256i left = _mm256_unpacklo_epi8(spread, spread);
            __m256i right = _mm256_unpackhi_epi8(spread, spread);
            __m256i* const out = reinterpret_cast<__m256i*>(frameRow + 64 * j);
            if constexpr (kBounded) {
                const __m256i keep = _mm256_set1_epi8(static_cast<char>(kKeep));
                left = _mm256_blendv_epi8(left, _mm256_loadu_si256(out), _mm256_cmpeq_epi8(left, keep));
                right = _mm256_blendv_epi8(right, _mm256_loadu_si256(out + 1), _mm256_cmpeq_epi8(right, keep));
            }
            _mm256_storeu_si256(out, left);
            _mm256_storeu_si256(out + 1, right);
        }
    }
    for (int j = 0; j < kChunks; ++j)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(state.VoxelYBuffer + 32 * j), lowestTop[j]);
}

}  // namespace

void renderVoxelTerrainSse2() {
    if (state.voxelMode == bounded)
        renderSse2<true>();
    else
        renderSse2<false>();
}

TIC_TARGET_AVX2 void renderVoxelTerrainAvx2() {
    if (state.voxelMode == bounded)
        renderAvx2<true>();
    else
        renderAvx2<false>();
}

#endif
