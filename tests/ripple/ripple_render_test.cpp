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

// Never a texel of the coded textures below.
constexpr uint8_t kUnwritten = 255;

enum class Coding { row, column };

// Tables built; every texel holds its own row (or column) number; the
// FrameBuffer full of kUnwritten.
void start(Coding coding) {
    resetStateForTest();
    prepareRippleScene();
    for (int j = 0; j < kFractalTextureSide; ++j)
        for (int k = 0; k < kFractalTextureSide; ++k)
            state.FractalTexture[j * kFractalTextureSide + k] = static_cast<uint8_t>(coding == Coding::row ? j : k);
    std::memset(state.FrameBuffer, kUnwritten, kFrameBytes);
}

uint8_t pixel(int x, int y) { return state.FrameBuffer[y * kFrameWidth + x]; }

void fillHistory(int16_t height) { std::fill(state.WaveHistory, state.WaveHistory + kWaveHistoryEntries, height); }

}  // namespace

TEST(RippleRenderer, FlatSurface) {
    start(Coding::row);
    renderRipples();
    for (int y = 0; y < kSkyRows; ++y)
        for (int x = 0; x < kFrameWidth; ++x) ASSERT_EQ(pixel(x, y), kSkyColour) << x << "," << y;
    // Level water: every row is one texture row across the whole width. The
    // nearest line that reaches the screen is D = 91 (texture row 45) on rows
    // 198 and 199; D = 93 covers rows 194..197; the last line, D = 508, ends
    // every column at row 50.
    for (int y = kSkyRows; y < kFrameHeight; ++y) {
        const uint8_t expected = y >= 198 ? 45 : y >= 194 ? 46 : pixel(0, y);
        for (int x = 0; x < kFrameWidth; ++x) ASSERT_EQ(pixel(x, y), expected) << x << "," << y;
    }
    // Row 50 (q = 32) comes from the nearest line with that q, D = 499;
    // D = 502..508 add nothing.
    EXPECT_EQ(pixel(0, 50), 249);
    // Lines D = 79..89 (texture rows 39..44) draw nothing; all else is texture.
    for (int y = kSkyRows; y < kFrameHeight; ++y)
        for (int x = 0; x < kFrameWidth; ++x) ASSERT_GE(pixel(x, y), 45) << x << "," << y;
    for (int c = 0; c < kRippleColumns; ++c) EXPECT_EQ(state.RippleYBuffer[c], 50) << "column " << c;
}

TEST(RippleRenderer, TheTwoHalvesMirrorTheirTexelsAboutTheCentre) {
    start(Coding::column);
    renderRipples();
    // Column c shows texture column c / 2; its mirror 319 - c shows 160 - c / 2.
    for (int y = kSkyRows; y < kFrameHeight; ++y)
        for (int c = 0; c < kRippleColumns; ++c) {
            ASSERT_EQ(pixel(c, y), c / 2) << c << "," << y;
            ASSERT_EQ(pixel(kFrameWidth - 1 - c, y), kRippleColumns - c / 2) << c << "," << y;
        }
    EXPECT_EQ(pixel(0, 199), 0);
    EXPECT_EQ(pixel(319, 199), 160);
    EXPECT_EQ(pixel(159, 199), 79);
    EXPECT_EQ(pixel(160, 199), 81);
    EXPECT_EQ(std::count(state.FrameBuffer, state.FrameBuffer + kFrameBytes, 80), 0) << "column 80 never shows";
}

// A crest of 2,562 at distance 0 only. At the centre columns (n = 1) the
// lines z = -11..-1 and 2..11 have e + rowTerm below 16, so they read
// WaveHistory[0]; their q = 13,822 div D puts the surface on rows 74 (D = 243,
// texture row 121), 73 (D = 247), 72 (D = 253), 71 (D = 256), 70 (D = 262).
TEST(RippleRenderer, ACrestAtTheCentreLiftsOnlyTheCentreColumns) {
    start(Coding::row);
    renderRipples();
    const std::vector<uint8_t> flat(state.FrameBuffer, state.FrameBuffer + kFrameBytes);

    std::memset(state.FrameBuffer, kUnwritten, kFrameBytes);
    state.WaveHistory[0] = 2562;
    renderRipples();
    struct Span {
        int fromRow, toRow;
        uint8_t textureRow;
    };
    for (const int x : {159, 160})
        for (const Span s : {Span{70, 70, 131}, Span{71, 71, 128}, Span{72, 72, 126}, Span{73, 73, 123},
                             Span{74, 84, 121}})
            for (int y = s.fromRow; y <= s.toRow; ++y) EXPECT_EQ(pixel(x, y), s.textureRow) << x << "," << y;
    EXPECT_EQ(flat[70 * kFrameWidth + 159], flat[70 * kFrameWidth + 0]);
    EXPECT_NE(flat[70 * kFrameWidth + 159], 131);

    // Only columns with n <= 7 (e at most 15 next to the centre) see entry 0.
    for (int y = 0; y < kFrameHeight; ++y)
        for (int x = 0; x < kFrameWidth; ++x) {
            const int n = x < kRippleColumns ? kRippleColumns - x : x - (kRippleColumns - 1);
            if (n > 7) {
                ASSERT_EQ(pixel(x, y), flat[y * kFrameWidth + x]) << x << "," << y;
            }
        }
    // n = 7 (e = 15) reads entry 0 only where rowTerm is 0: z = -1 (D = 253,
    // rows 72..82 over the flat top at 83) and z = 2 (D = 256, row 71); at
    // z = -3 the sum is 16, already distance index 1.
    for (const int x : {153, 166}) {
        EXPECT_EQ(pixel(x, 70), flat[70 * kFrameWidth + x]) << x;
        EXPECT_EQ(pixel(x, 71), 128) << x;
        for (int y = 72; y <= 82; ++y) EXPECT_EQ(pixel(x, y), 126) << x << "," << y;
        EXPECT_EQ(pixel(x, 83), flat[83 * kFrameWidth + x]) << x;
    }
}

// A crest at distance 163 sqrt(17) = 672 only. At the centre column (e = 0)
// the lines z = -47 (D = 207) and z = 47 (D = 301) give floor(z^2 / 8) = 276,
// distance index 17: a ring crossing the centre line before and beyond the
// centre. In front, rows 84..96 rise over the flat top at row 97; beyond,
// rows 63..71 over the flat top at row 72.
TEST(RippleRenderer, ARingCrossesTheCentreLineWhereItsDistanceSays) {
    start(Coding::row);
    renderRipples();
    const std::vector<uint8_t> flat(state.FrameBuffer, state.FrameBuffer + kFrameBytes);
    state.WaveHistory[state.RootTable[17]] = 2562;
    ASSERT_EQ(state.RootTable[17], 672);
    renderRipples();
    for (const int x : {159, 160}) {
        for (int y = 84; y <= 96; ++y) EXPECT_EQ(pixel(x, y), 103) << x << "," << y;
        EXPECT_EQ(pixel(x, 97), flat[97 * kFrameWidth + x]) << x;
        EXPECT_EQ(pixel(x, 83), flat[83 * kFrameWidth + x]) << x;
        for (int y = 63; y <= 71; ++y) EXPECT_EQ(pixel(x, y), 150) << x << "," << y;
        EXPECT_EQ(pixel(x, 72), flat[72 * kFrameWidth + x]) << x;
        EXPECT_EQ(pixel(x, 62), flat[62 * kFrameWidth + x]) << x;
    }
}

// The deepest trough everywhere: q = 19,287 div D. The near lines fall below
// the screen (D = 79 gives q = 244, which must not wrap onto the screen); the
// first to show is D = 107 on rows 198 and 199; the last, D = 508, ends at
// row 55, so rows 50..54 keep what was there.
TEST(RippleRenderer, DeepTroughsKeepTheSurfaceLow) {
    start(Coding::row);
    fillHistory(-2903);
    renderRipples();
    for (int x = 0; x < kFrameWidth; ++x) {
        for (int y = 0; y < kSkyRows; ++y) ASSERT_EQ(pixel(x, y), kSkyColour) << x << "," << y;
        for (int y = 50; y < 55; ++y) ASSERT_EQ(pixel(x, y), kUnwritten) << x << "," << y;
        EXPECT_EQ(pixel(x, 55), 254) << x;
        EXPECT_EQ(pixel(x, 198), 53) << x;
        EXPECT_EQ(pixel(x, 199), 53) << x;
        for (int y = 55; y < kFrameHeight; ++y) ASSERT_GE(pixel(x, y), 53) << x << "," << y;
    }
    for (int c = 0; c < kRippleColumns; ++c) EXPECT_EQ(state.RippleYBuffer[c], 55) << "column " << c;
}

// The highest crest everywhere reaches row 45 at D = 508; the sky covers it.
TEST(RippleRenderer, TheSkyBandCoversCrestsAboveRow50) {
    start(Coding::row);
    fillHistory(2562);
    renderRipples();
    for (int c = 0; c < kRippleColumns; ++c) EXPECT_EQ(state.RippleYBuffer[c], 45) << "column " << c;
    for (int x = 0; x < kFrameWidth; ++x) {
        for (int y = 0; y < kSkyRows; ++y) ASSERT_EQ(pixel(x, y), kSkyColour) << x << "," << y;
        EXPECT_NE(pixel(x, 50), kUnwritten) << x;
    }
}

TEST(RippleRenderer, TheFlatFrameUnderTheFractalTexture) {
    resetStateForTest();
    uint8_t* const second = computeFractalTextureHalf(state.FractalTexture);
    computeFractalTextureHalf(second);
    prepareRippleScene();
    renderRipples();
    const uint8_t* const row45 = state.FractalTexture + 45 * kFractalTextureSide;
    EXPECT_EQ(pixel(0, 199), row45[0]);
    EXPECT_EQ(pixel(319, 199), row45[160]);
    EXPECT_EQ(pixel(159, 198), row45[79]);
    EXPECT_EQ(pixel(160, 198), row45[81]);
    for (int i = kSkyRows * kFrameWidth; i < kFrameBytes; ++i) {
        ASSERT_GE(state.FrameBuffer[i], 1) << "byte " << i;
        ASSERT_LE(state.FrameBuffer[i], 50) << "byte " << i;
    }
}
