// The ripple renderer against a line-by-line model of the surface, and the
// reciprocal that stands in for its per-sample division.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/state.h"
#include "effects/fractal/fractal_texture.h"
#include "effects/ripple/ripple.h"
#include "setups/fresh_state.h"

namespace {

// Every line near to far, every column, with a real division, each visible
// span drawn row by row.
struct ModelFrame {
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> tops;
};

ModelFrame modelFrame(const std::vector<uint8_t>& before) {
    ModelFrame out{before, std::vector<uint8_t>(kRippleColumns, kFrameHeight)};
    const uint16_t* distance = state.RippleDistanceTable;
    int z = -175;
    int depth = 79;
    while (z != 257) {
        const uint32_t rowTerm = static_cast<uint32_t>(z * z) / 8;
        for (int c = 0; c < kRippleColumns; ++c) {
            const int16_t w = state.WaveHistory[state.RootTable[(distance[c] + rowTerm) / 16]];
            const int q = static_cast<uint16_t>(kEyeHeight - w) / depth;
            if (q >= kFrameHeight - kHorizonRow) continue;
            const int y = q + kHorizonRow;
            for (int row = y; row < out.tops[c]; ++row) {
                out.pixels[row * kFrameWidth + c] = state.FractalTexture[(depth / 2) * kFractalTextureSide + c / 2];
                out.pixels[row * kFrameWidth + kFrameWidth - 1 - c] =
                    state.FractalTexture[(depth / 2) * kFractalTextureSide + kRippleColumns - c / 2];
            }
            if (y < out.tops[c]) out.tops[c] = static_cast<uint8_t>(y);
        }
        distance += kRippleColumns;
        depth += z + 2 >= 0 ? 3 : 2;
        z += z + 2 >= 0 ? 3 : 2;
    }
    std::memset(out.pixels.data(), kSkyColour, kSkyRows * kFrameWidth);
    return out;
}

uint32_t nextRandom(uint32_t& x) {
    x = x * 1664525u + 1013904223u;
    return x >> 8;
}

}  // namespace

TEST(RippleDepthReciprocal, DividesEverySixteenBitNumberExactly) {
    // Every depth the lines can have and more: 79..508 covers both spacings.
    for (uint32_t depth = 79; depth <= 508; ++depth) {
        const uint64_t reciprocal = rippleDepthReciprocal(static_cast<uint16_t>(depth));
        for (uint32_t n = 0; n <= 0xFFFF; ++n)
            ASSERT_EQ((n * reciprocal) >> 32, n / depth) << "n " << n << " depth " << depth;
    }
}

TEST(RippleQuotient, DividesEverySixteenBitNumberByEveryLineDepthExactly) {
    // The depths the 173 lines have: 79, 81, ..., 253, then 256, 259, ..., 508.
    int lines = 0;
    for (uint32_t depth = 79; depth <= 508; depth += depth < 253 ? 2 : 3, ++lines) {
        const float inverse = rippleInverseDepth(static_cast<uint16_t>(depth));
        for (uint32_t n = 0; n <= 0xFFFF; ++n)
            ASSERT_EQ(rippleQuotient(static_cast<uint16_t>(n), inverse), n / depth) << "n " << n << " depth " << depth;
    }
    EXPECT_EQ(lines, 173);
}

// Wave heights over the whole 16-bit range: lines that fall below the
// screen, lines above the sky band, columns whose top stays low so that
// the rows above it keep the junk written before.
TEST(RippleRenderer, MatchesTheLineByLineModel) {
    const struct {
        uint32_t seed;
        int16_t low, high;  // wave heights drawn from low..high
    } cases[] = {
        {1, -2903, 2562},   // the damped wave's own range
        {2, -32768, 32767},  // anything a WaveHistory word can hold
        {3, -2903, -1500},   // troughs: tops below row 50 in many columns
        {4, 1500, 2562},     // crests over the sky band
        {5, 0, 0},           // level water
    };
    for (const auto& k : cases) {
        resetStateForTest();
        prepareRippleScene();
        uint32_t x = k.seed;
        for (int i = 0; i < kFractalTextureBytes; ++i) state.FractalTexture[i] = static_cast<uint8_t>(nextRandom(x));
        // Runs of equal heights as well as single ones, as rings give.
        const uint32_t span = static_cast<uint32_t>(k.high - k.low) + 1;
        for (uint32_t r = 0; r < kWaveHistoryEntries;) {
            const int16_t w = static_cast<int16_t>(k.low + static_cast<int32_t>(nextRandom(x) % span));
            for (uint32_t run = 1 + nextRandom(x) % 40; run > 0 && r < kWaveHistoryEntries; --run) state.WaveHistory[r++] = w;
        }
        for (int i = 0; i < kFrameBytes; ++i) state.FrameBuffer[i] = static_cast<uint8_t>(nextRandom(x));
        const std::vector<uint8_t> before(state.FrameBuffer, state.FrameBuffer + kFrameBytes);
        const ModelFrame expected = modelFrame(before);

        renderRipples();
        const std::vector<uint8_t> pixels(state.FrameBuffer, state.FrameBuffer + kFrameBytes);
        const std::vector<uint8_t> tops(state.RippleYBuffer, state.RippleYBuffer + kRippleColumns);
        EXPECT_EQ(tops, expected.tops) << "seed " << k.seed;
        ASSERT_EQ(pixels.size(), expected.pixels.size());
        int differing = 0;
        for (size_t i = 0; i < pixels.size(); ++i) differing += pixels[i] != expected.pixels[i];
        EXPECT_EQ(differing, 0) << "seed " << k.seed;
        // The trough case leaves rows under the sky band undrawn, the crest
        // case draws into the band: both paths of the renderer are taken.
        if (k.seed == 3) {
            EXPECT_GT(*std::max_element(tops.begin(), tops.end()), kSkyRows);
        }
        if (k.seed == 4) {
            EXPECT_LT(*std::min_element(tops.begin(), tops.end()), kSkyRows);
        }
    }
}
