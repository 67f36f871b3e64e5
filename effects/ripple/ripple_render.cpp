#include <cstring>

#include "core/state.h"
#include "effects/fractal/fractal_texture.h"
#include "effects/ripple/ripple.h"

uint32_t rippleDepthReciprocal(uint16_t depth) { return 0xFFFFFFFFu / depth + 1u; }

void renderRipplesReference() {
    uint8_t* const top = state.RippleYBuffer;
    std::memset(top, kFrameHeight, kRippleColumns);
    const uint16_t* distance = state.RippleDistanceTable;

    // The wave height at every distance index, looked up through the root
    // table once per frame rather than once per sample.
    uint16_t raised[kRootTableEntries];
    for (uint32_t k = 0; k < kRootTableEntries; ++k)
        raised[k] = static_cast<uint16_t>(kEyeHeight - state.WaveHistory[state.RootTable[k]]);

    // z is the forward coordinate from the ripple centre, depth the distance
    // from the eye: 2 apart in front of the centre, 3 apart beyond it.
    for (RippleLine line; line.more(); line.next(), distance += kRippleColumns) {
        const int32_t z = line.z;
        const uint16_t depth = line.depth;
        const uint32_t rowTerm = static_cast<uint32_t>(z * z) / 8;
        const uint64_t reciprocal = rippleDepthReciprocal(depth);
        const uint8_t* const texels = state.FractalTexture + (depth / 2) * kFractalTextureSide;
        for (int c = 0; c < kRippleColumns; ++c) {
            const uint32_t k = (distance[c] + rowTerm) / 16;
            // (16,384 - w) div depth, unsigned, by the line's reciprocal.
            const uint16_t q = static_cast<uint16_t>((raised[k] * reciprocal) >> 32);
            if (q >= kFrameHeight - kHorizonRow) continue;  // below the screen
            const uint8_t y = static_cast<uint8_t>(q + kHorizonRow);
            const uint8_t drawnTop = top[c];
            if (y >= drawnTop) continue;  // hidden by nearer surface

            const uint8_t left = texels[c / 2];
            const uint8_t right = texels[kRippleColumns - c / 2];
            uint8_t* pixel = state.FrameBuffer + y * kFrameWidth + c;
            uint8_t* mirror = state.FrameBuffer + y * kFrameWidth + (kFrameWidth - 1 - c);
            for (int row = y; row < drawnTop; ++row, pixel += kFrameWidth, mirror += kFrameWidth) {
                *pixel = left;
                *mirror = right;
            }
            top[c] = y;
        }
    }
    std::memset(state.FrameBuffer, kSkyColour, kSkyRows * kFrameWidth);
}

RippleKernel rippleKernel(InstructionSet set) {
#if TIC_X86_KERNELS
    switch (set) {
    case InstructionSet::avx512:
    case InstructionSet::avx2: return renderRipplesAvx2;
    case InstructionSet::ssse3:
    case InstructionSet::sse2: return renderRipplesSse2;
    case InstructionSet::reference: break;
    }
#else
    (void)set;
#endif
    return renderRipplesReference;
}

void renderRipples() { rippleKernel(activeInstructionSet())(); }
