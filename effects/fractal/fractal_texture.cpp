#include "effects/fractal/fractal_texture.h"

#include <cfloat>

#include "core/state.h"

// Extended-precision intermediates would change texels: every operation
// below must round to double.
#if defined(FLT_EVAL_METHOD) && FLT_EVAL_METHOD != 0 && FLT_EVAL_METHOD != -1
#error "the fractal texture needs double arithmetic without excess precision"
#endif

uint8_t* computeFractalTextureHalfReference(uint8_t* textureWritePosition) {
    uint8_t* out = textureWritePosition;
    for (int row = 0; row < kFractalTextureHalfRows; ++row) {
        state.textureReCounter = kTextureReStart;
        for (int column = 0; column < kFractalTextureSide; ++column) {
            const double scale = static_cast<double>(state.textureScale);
            const double a = static_cast<double>(state.textureImCounter) / scale;
            const double b = static_cast<double>(state.textureReCounter) / scale;
            const double bailout = static_cast<double>(state.textureBailout);

            // z = v + i u; s0 = |z|^2, s1 = v^2 - u^2, s2 = (v + u)^2 of the
            // previous iteration, so 2uv comes out as s2 - s0 without a product.
            double s0 = 0.0, s1 = 0.0, s2 = 0.0;
            int counter = kTextureIterations;
            for (;;) {
                const double u = (s2 - s0) + a;
                const double v = s1 + b;
                const double sum = v + u;
                s2 = sum * sum;
                const double vv = v * v;
                const double uu = u * u;
                s1 = vv - uu;
                s0 = vv + uu;
                if (bailout < s0) break;  // strict: on the circle goes on
                if (--counter == 0) break;
            }
            *out++ = static_cast<uint8_t>(counter + 1);
            ++state.textureReCounter;
        }
        ++state.textureImCounter;
    }
    return out;
}

FractalTextureKernel fractalTextureKernel(InstructionSet set) {
#if TIC_X86_KERNELS
    switch (set) {
    case InstructionSet::avx512:
    case InstructionSet::avx2: return computeFractalTextureHalfAvx2;
    case InstructionSet::ssse3:
    case InstructionSet::sse2: return computeFractalTextureHalfSse2;
    case InstructionSet::reference: break;
    }
#else
    (void)set;
#endif
    return computeFractalTextureHalfReference;
}

uint8_t* computeFractalTextureHalf(uint8_t* textureWritePosition) {
    return fractalTextureKernel(activeInstructionSet())(textureWritePosition);
}
