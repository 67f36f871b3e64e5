// Fast paths of the fractal texture: texels of a row side by side in double
// lanes, two per SSE2 register, four per AVX register, with the same bytes
// as computeFractalTextureHalfReference. Each lane does the reference's
// operations in the reference's order, every one rounded to double (no
// fused multiply-add), so its texel comes out the same bit for bit; a lane
// that has escaped keeps its count while the others of its group go on.
// Several registers iterate together, so that one texel's chain of
// dependent operations does not leave the multipliers idle.
#include "core/cpu_features.h"

#if TIC_X86_KERNELS
#include <immintrin.h>

#include <cstring>

#include "core/state.h"
#include "effects/fractal/fractal_texture.h"

namespace {

// The real parts of a row's texels: the same for every row, each the
// integer numerator's exact conversion divided once by the scale.
void realParts(double b[kFractalTextureSide], double scale) {
    for (int k = 0; k < kFractalTextureSide; ++k) b[k] = static_cast<double>(kTextureReStart + k) / scale;
}

// Texel 64 - s for s iterations survived (1 when all 63 are survived).
inline uint8_t texelOf(int64_t survived) { return static_cast<uint8_t>(kTextureIterations + 1 - survived); }

// The counters as the reference leaves them after 128 rows.
void finishHalf() {
    state.textureReCounter = kTextureReStart + kFractalTextureSide;
    state.textureImCounter += kFractalTextureHalfRows;
}

// --- SSE2 ------------------------------------------------------------------

constexpr int kSse2Registers = 4;  // texels per group: 8

void texelsSse2(const double* b, __m128d a, __m128d bailout, uint8_t* out) {
    __m128d re[kSse2Registers], s0[kSse2Registers], s1[kSse2Registers], s2[kSse2Registers];
    __m128i alive[kSse2Registers], survived[kSse2Registers];
    for (int r = 0; r < kSse2Registers; ++r) {
        re[r] = _mm_loadu_pd(b + 2 * r);
        s0[r] = s1[r] = s2[r] = _mm_setzero_pd();
        alive[r] = _mm_set1_epi32(-1);
        survived[r] = _mm_setzero_si128();
    }
    for (int n = 0; n < kTextureIterations; ++n) {
        __m128i any = _mm_setzero_si128();
        for (int r = 0; r < kSse2Registers; ++r) {
            const __m128d u = _mm_add_pd(_mm_sub_pd(s2[r], s0[r]), a);
            const __m128d v = _mm_add_pd(s1[r], re[r]);
            const __m128d sum = _mm_add_pd(v, u);
            s2[r] = _mm_mul_pd(sum, sum);
            const __m128d vv = _mm_mul_pd(v, v);
            const __m128d uu = _mm_mul_pd(u, u);
            s1[r] = _mm_sub_pd(vv, uu);
            s0[r] = _mm_add_pd(vv, uu);
            alive[r] = _mm_andnot_si128(_mm_castpd_si128(_mm_cmplt_pd(bailout, s0[r])), alive[r]);
            survived[r] = _mm_sub_epi64(survived[r], alive[r]);
            any = _mm_or_si128(any, alive[r]);
        }
        if (_mm_movemask_epi8(any) == 0) break;
    }
    for (int r = 0; r < kSse2Registers; ++r) {
        alignas(16) int64_t counts[2];
        _mm_store_si128(reinterpret_cast<__m128i*>(counts), survived[r]);
        out[2 * r] = texelOf(counts[0]);
        out[2 * r + 1] = texelOf(counts[1]);
    }
}

// --- AVX2 ------------------------------------------------------------------

constexpr int kAvxRegisters = 4;  // texels per group: 16

TIC_TARGET_AVX2 void texelsAvx2(const double* b, __m256d a, __m256d bailout, uint8_t* out) {
    __m256d re[kAvxRegisters], s0[kAvxRegisters], s1[kAvxRegisters], s2[kAvxRegisters];
    __m256i alive[kAvxRegisters], survived[kAvxRegisters];
    for (int r = 0; r < kAvxRegisters; ++r) {
        re[r] = _mm256_loadu_pd(b + 4 * r);
        s0[r] = s1[r] = s2[r] = _mm256_setzero_pd();
        alive[r] = _mm256_set1_epi32(-1);
        survived[r] = _mm256_setzero_si256();
    }
    for (int n = 0; n < kTextureIterations; ++n) {
        __m256i any = _mm256_setzero_si256();
        for (int r = 0; r < kAvxRegisters; ++r) {
            const __m256d u = _mm256_add_pd(_mm256_sub_pd(s2[r], s0[r]), a);
            const __m256d v = _mm256_add_pd(s1[r], re[r]);
            const __m256d sum = _mm256_add_pd(v, u);
            s2[r] = _mm256_mul_pd(sum, sum);
            const __m256d vv = _mm256_mul_pd(v, v);
            const __m256d uu = _mm256_mul_pd(u, u);
            s1[r] = _mm256_sub_pd(vv, uu);
            s0[r] = _mm256_add_pd(vv, uu);
            alive[r] = _mm256_andnot_si256(_mm256_castpd_si256(_mm256_cmp_pd(bailout, s0[r], _CMP_LT_OQ)), alive[r]);
            survived[r] = _mm256_sub_epi64(survived[r], alive[r]);
            any = _mm256_or_si256(any, alive[r]);
        }
        if (_mm256_testz_si256(any, any)) break;
    }
    for (int r = 0; r < kAvxRegisters; ++r) {
        alignas(32) int64_t counts[4];
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(counts), survived[r]);
        for (int l = 0; l < 4; ++l) out[4 * r + l] = texelOf(counts[l]);
    }
}

}  // namespace

uint8_t* computeFractalTextureHalfSse2(uint8_t* textureWritePosition) {
    const double scale = static_cast<double>(state.textureScale);
    alignas(16) double b[kFractalTextureSide];
    realParts(b, scale);
    const __m128d bailout = _mm_set1_pd(static_cast<double>(state.textureBailout));
    uint8_t* out = textureWritePosition;
    for (int row = 0; row < kFractalTextureHalfRows; ++row) {
        const __m128d a = _mm_set1_pd(static_cast<double>(state.textureImCounter + row) / scale);
        for (int k = 0; k < kFractalTextureSide; k += 2 * kSse2Registers, out += 2 * kSse2Registers)
            texelsSse2(b + k, a, bailout, out);
    }
    finishHalf();
    return out;
}

TIC_TARGET_AVX2 uint8_t* computeFractalTextureHalfAvx2(uint8_t* textureWritePosition) {
    const double scale = static_cast<double>(state.textureScale);
    alignas(32) double b[kFractalTextureSide];
    realParts(b, scale);
    const __m256d bailout = _mm256_set1_pd(static_cast<double>(state.textureBailout));
    uint8_t* out = textureWritePosition;
    for (int row = 0; row < kFractalTextureHalfRows; ++row) {
        const __m256d a = _mm256_set1_pd(static_cast<double>(state.textureImCounter + row) / scale);
        for (int k = 0; k < kFractalTextureSide; k += 4 * kAvxRegisters, out += 4 * kAvxRegisters)
            texelsAvx2(b + k, a, bailout, out);
    }
    finishHalf();
    return out;
}

#endif
