#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "core/state.h"
#include "effects/fractal/fractal_texture.h"
#include "core/fnv1a.h"
#include "setups/fresh_state.h"

namespace {

uint8_t texel(int row, int column) { return state.FractalTexture[row * kFractalTextureSide + column]; }

// Both halves, as the ripple scene's setup computes them.
void computeWholeTexture() {
    uint8_t* const second = computeFractalTextureHalf(state.FractalTexture);
    computeFractalTextureHalf(second);
}

uint64_t textureHash() { return fnv1a64(state.FractalTexture, kFractalTextureBytes); }

}  // namespace

TEST(FractalTexture, CornersAndRowStarts) {
    resetStateForTest();
    computeWholeTexture();
    EXPECT_EQ(texel(0, 0), 48);
    EXPECT_EQ(texel(0, 255), 10);
    EXPECT_EQ(texel(255, 0), 50);
    EXPECT_EQ(texel(255, 255), 18);

    const std::array<std::array<uint8_t, 16>, 3> starts = {{
        {48, 48, 48, 48, 48, 48, 48, 48, 48, 48, 47, 47, 47, 47, 47, 47},
        {45, 45, 44, 44, 43, 40, 14, 37, 36, 30, 20, 1, 7, 31, 34, 35},
        {50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50},
    }};
    const int rows[3] = {0, 128, 255};
    for (size_t r = 0; r < 3; ++r)
        for (size_t k = 0; k < 16; ++k)
            EXPECT_EQ(texel(rows[r], static_cast<int>(k)), starts[r][k]) << "row " << rows[r] << " column " << k;
}

TEST(FractalTexture, Histogram) {
    resetStateForTest();
    computeWholeTexture();
    std::array<int, 256> count{};
    for (int i = 0; i < kFractalTextureBytes; ++i) ++count[state.FractalTexture[i]];
    EXPECT_EQ(count[0], 0);
    EXPECT_EQ(count[1], 14504);
    EXPECT_EQ(count[2], 517);
    EXPECT_EQ(count[50], 292);
    for (size_t v = 51; v < 256; ++v) EXPECT_EQ(count[v], 0) << "value " << v;
}

// The same bits under every compiler, optimisation level and machine; this
// value agrees across g++ and clang++ at -O0 and -O2 and with the figures above.
TEST(FractalTexture, WholeTextureBits) {
    resetStateForTest();
    computeWholeTexture();
    EXPECT_EQ(textureHash(), 0x0d3de3801ce228b7ull);
}

TEST(FractalTexture, TheSecondCallContinuesTheCounters) {
    resetStateForTest();
    uint8_t* const start = state.FractalTexture;
    uint8_t* const second = computeFractalTextureHalf(start);
    EXPECT_EQ(second, start + 32768);
    EXPECT_EQ(state.textureImCounter, 10029);
    EXPECT_EQ(state.textureReCounter, -23437);
    EXPECT_EQ(second[0], 0) << "the first call writes rows 0..127 only";

    EXPECT_EQ(computeFractalTextureHalf(second), start + 65536);
    EXPECT_EQ(state.textureImCounter, 10157);
    EXPECT_EQ(state.textureReCounter, -23437);
    EXPECT_EQ(state.textureScale, 32768);
    EXPECT_EQ(state.textureBailout, 4);
    EXPECT_EQ(second[0], 45) << "row 128 starts with the point of imaginary part 10029 / 32768";
}

// c = -1 exactly (scale 23693, row counter 0): |z|^2 runs 1, 0, 1, 0, ...
// With the bail-out at 1 a point on the circle goes on and never escapes;
// at 0 it escapes in the first iteration. Under every set this CPU runs:
// the fast paths compare in lanes of their own.
TEST(FractalTexture, ThePointOnTheCircleDoesNotEscape) {
    std::vector<uint8_t> half(kFractalTextureHalfBytes);
    struct Case {
        int32_t bailout;
        uint8_t texel;
    };
    for (int s = 0; s < kInstructionSetCount; ++s) {
        const auto set = static_cast<InstructionSet>(s);
        if (!cpuRunsInstructionSet(set)) continue;
        for (const Case c : {Case{1, 1}, Case{0, 64}}) {
            resetStateForTest();
            state.textureScale = -kTextureReStart;
            state.textureImCounter = 0;
            state.textureBailout = c.bailout;
            fractalTextureKernel(set)(half.data());
            EXPECT_EQ(half[0], c.texel) << instructionSetName(set) << ", bail-out " << c.bailout;
        }
    }
}
