/*
 * Checks the YUV4MPEG2 video output: its header line, the RGB to YCbCr arithmetic and the 4:2:0
 * planes. The tests form a chain. Single colours are held against listed values, the planes of an
 * RGB picture against those single-colour results, the planes made from a window image against
 * those of the scaled RGB picture, and the planes made from a frame and palette against those of
 * the window image. When several fail together, start with the earliest link. The pseudo-random
 * pictures come from fixed seeds, so a failure repeats on the next run.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/work_arena.h"
#include "host/host.h"
#include "platform/headless/headless.h"
#include "programs/capture/frame_rate.h"
#include "programs/capture/output_size.h"
#include "programs/capture/y4m.h"

namespace {

TEST(Y4m, HeaderNamesSizeRateAndChroma) {
    char header[128];
    const int length = formatY4mHeader(header, sizeof header);
    // F125:2 is the rate as a fraction, 125 / 2 = 62.5 frames a second, and must stay equal to the
    // fraction videoFrameRate() gives below.
    EXPECT_STREQ(header, "YUV4MPEG2 W640 H400 F125:2 Ip A1:1 C420jpeg XCOLORRANGE=LIMITED\n");
    // The returned length leaves out the terminating null but counts the newline that ends the
    // header.
    EXPECT_EQ(static_cast<size_t>(length), std::strlen(header));
    const FrameRate rate = videoFrameRate();
    EXPECT_EQ(rate.numerator, 125u);
    EXPECT_EQ(rate.denominator, 2u);
}

TEST(Y4m, Bt601StudioRangeOfTheReferenceColours) {
    // The values every BT.601 table lists for 8-bit studio range.
    const struct {
        // r, g and b go in; y, cb and cr are the rounded results. Pure red gives y = 16 + 219 *
        // 0.299 = 81.48, so 81, and the grey 192 gives 16 + 219 * 192 / 255 = 180.9, so 181. Greys
        // carry no colour, which puts both chroma values at 128.
        uint8_t r, g, b, y, cb, cr;
    } kColours[] = {
        {0, 0, 0, 16, 128, 128},       {255, 255, 255, 235, 128, 128}, {255, 0, 0, 81, 90, 240},
        {0, 255, 0, 145, 54, 34},      {0, 0, 255, 41, 240, 110},      {255, 255, 0, 210, 16, 146},
        {0, 255, 255, 170, 166, 16},   {255, 0, 255, 106, 202, 222},   {192, 192, 192, 181, 128, 128},
        {252, 252, 252, 232, 128, 128},
    };
    for (const auto& c : kColours) {
        const Yuv yuv = yuvFromRgb(c.r, c.g, c.b);
        // The casts to int make a failure print numbers; a uint8_t would be streamed as a
        // character.
        EXPECT_EQ(yuv.y, c.y) << int(c.r) << "," << int(c.g) << "," << int(c.b);
        EXPECT_EQ(yuv.cb, c.cb) << int(c.r) << "," << int(c.g) << "," << int(c.b);
        EXPECT_EQ(yuv.cr, c.cr) << int(c.r) << "," << int(c.g) << "," << int(c.b);
    }
}

TEST(Y4m, PlanesKeepEveryPixelsLumaAndEachBlocksColour) {
    // A frame of 2 x 2 blocks whose colour changes with the block, except one
    // block whose pixels differ.
    std::vector<uint8_t> rgb(kClientImageBytes);
    // Three bytes a pixel, rows from the top without padding: pixel (10, 20) starts at (20 * 640 +
    // 10) * 3 = 38430.
    auto pixel = [&](int x, int y) { return &rgb[(y * kClientWidth + x) * 3]; };
    for (int y = 0; y < kClientHeight; ++y)
        for (int x = 0; x < kClientWidth; ++x) {
            uint8_t* p = pixel(x, y);
            // x / 2 runs to 319 and wraps in the cast, so block column 256 is red 0 again. The
            // check of the chroma planes casts its column the same way and must keep doing so.
            p[0] = static_cast<uint8_t>(x / 2), p[1] = static_cast<uint8_t>(y / 2 + 40), p[2] = 200;
        }
    // These four pixels are one chroma block, column 10 / 2 = 5 and row 20 / 2 = 10, the block
    // that the chroma loop skips and the last two checks look at.
    uint8_t* mixed[4] = {pixel(10, 20), pixel(11, 20), pixel(10, 21), pixel(11, 21)};
    const uint8_t kMixed[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 3; ++k) mixed[i][k] = kMixed[i][k];

    std::vector<uint8_t> planes(kY4mPlaneBytes);
    convertToY4mPlanes(rgb.data(), planes.data());
    const uint8_t* luma = planes.data();
    // The planes lie end to end: 640 * 400 = 256000 bytes of luma, then 64000 of Cb from byte
    // 256000 and 64000 of Cr from byte 320000.
    const uint8_t* cb = luma + kClientWidth * kClientHeight;
    const uint8_t* cr = cb + kClientWidth * kClientHeight / 4;
    for (int y = 0; y < kClientHeight; ++y)
        for (int x = 0; x < kClientWidth; ++x) {
            const uint8_t* p = pixel(x, y);
            ASSERT_EQ(luma[y * kClientWidth + x], yuvFromRgb(p[0], p[1], p[2]).y) << x << "," << y;
        }
    for (int y = 0; y < kClientHeight / 2; ++y)
        for (int x = 0; x < kClientWidth / 2; ++x) {
            if (x == 5 && y == 10) continue;
            // All four pixels of such a block are equal, so their mean is the colour itself and
            // the single-colour conversion gives the exact chroma.
            const Yuv block = yuvFromRgb(static_cast<uint8_t>(x), static_cast<uint8_t>(y + 40), 200);
            ASSERT_EQ(cb[y * 320 + x], block.cb) << x << "," << y;
            ASSERT_EQ(cr[y * 320 + x], block.cr) << x << "," << y;
        }
    // The mixed block gets the mean: (510, 510, 510) / 4 = mid grey.
    EXPECT_EQ(cb[10 * 320 + 5], 128);
    EXPECT_EQ(cr[10 * 320 + 5], 128);
}

// The sizes of --scale 1 to the most, then of the canvases (--size).
void everyScaleAnd(std::initializer_list<const char*> canvases, std::vector<OutputSize>& sizes) {
    // The sizes are made from text, so the parsing of the scale is exercised too. An ASSERT leaves
    // only the function it stands in, and that function must return void, which is why the sizes
    // come back through a reference.
    for (int scale = 1; scale <= kMaxScale; ++scale) {
        const std::string text = std::to_string(scale);
        OutputSize size;
        ASSERT_TRUE(outputSizeForScale(text.c_str(), size));
        sizes.push_back(size);
    }
    for (const char* canvas : canvases) {
        OutputSize size;
        ASSERT_TRUE(outputSizeForCanvas(canvas, size)) << canvas;
        sizes.push_back(size);
    }
}

// The planes made straight from the window image are those of the scaled
// RGB picture, at every scale and at canvases whose picture lies on odd
// columns and rows, under both matrices, for a scene's 2 x 2 blocks and
// for pixels that differ one by one (the cards' text).
TEST(Y4m, PlanesFromTheWindowImageAreThoseOfTheScaledPicture) {
    std::vector<uint8_t> blocks(kClientImageBytes), noise(kClientImageBytes);
    uint32_t seed = 12345;
    // Takes the top byte of each step. The seed is captured by reference, so every call moves the
    // one sequence on.
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<uint8_t>(seed >> 24);
    };
    for (int y = 0; y < kClientHeight; y += 2)
        for (int x = 0; x < kClientWidth; x += 2) {
            // Clearing the low two bits of one component and setting them in another brings in
            // both kinds of value: 0x5a becomes 0x58 in the first and 0x5b in the third. A braced
            // list is evaluated from left to right, so the three next() calls always fall in the
            // same order.
            const uint8_t colour[3] = {static_cast<uint8_t>(next() & 0xfc), next(), static_cast<uint8_t>(next() | 3)};
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx)
                    std::memcpy(&blocks[static_cast<size_t>(((y + dy) * kClientWidth + x + dx) * 3)], colour, 3);
        }
    for (uint8_t& byte : noise) byte = next();
    std::vector<OutputSize> sizes;
    // Without this wrapper a failed ASSERT in the helper would end only the helper, and the test
    // would go on with an incomplete list.
    ASSERT_NO_FATAL_FAILURE(
        everyScaleAnd({"640x400", "1920x1080", "3840x2160", "1000x700", "1282x802", "962x604", "7680x4320"}, sizes));
    for (const OutputSize& size : sizes) {
        if (size.width % 2 != 0 || size.height % 2 != 0) continue;  // not a 4:2:0 size
        std::vector<uint8_t> scaledRgb(size.imageBytes());
        const size_t planeBytes = y4mPlaneBytes(size.width, size.height);
        std::vector<uint8_t> expected(planeBytes), got(planeBytes);
        // The plan depends on the size alone, so one serves both pictures and both matrices.
        const ScaledPlanesPlan* plan = planScaledPlanes(size);
        ASSERT_NE(plan, nullptr);
        std::vector<PlaneRow> rows(static_cast<size_t>(y4mRowCount(size.height)));
        for (const std::vector<uint8_t>* window : {&blocks, &noise})
            for (const YuvMatrix matrix : {YuvMatrix::bt601, YuvMatrix::bt709}) {
                // The expected planes take the long way: scale the whole RGB picture, then convert
                // it.
                scaleWindowImage(window->data(), size, scaledRgb.data());
                convertToY4mPlanes(scaledRgb.data(), expected.data(), size.width, size.height, matrix);
                // The filler replaces what the previous pass left, so a byte the conversion fails
                // to write does not pass on an old, correct value.
                std::memset(got.data(), 0x5a, got.size());
                convertWindowToY4mPlanes(window->data(), *plan, got.data(), matrix);
                ASSERT_TRUE(got == expected) << size.width << "x" << size.height << " scale " << size.scale
                                             << (window == &blocks ? " blocks" : " noise")
                                             << (matrix == YuvMatrix::bt709 ? " bt709" : " bt601");
                // As rows, repeats not copied: the rows one after another
                // are the same bytes.
                std::memset(got.data(), 0x5a, got.size());
                convertWindowToY4mRows(window->data(), *plan, got.data(), matrix, rows.data());
                std::vector<uint8_t> joined;
                // Repeated rows may point at the same bytes, so the picture has to be read through
                // the row list and not straight from got. Comparing the vectors also compares
                // their lengths, which catches a missing or short row.
                for (const PlaneRow& row : rows) joined.insert(joined.end(), row.bytes, row.bytes + row.count);
                ASSERT_TRUE(joined == expected)
                    << "rows at " << size.width << "x" << size.height << (window == &blocks ? " blocks" : " noise");
            }
    }
}

// A present's planes from its frame and palette are those of the window
// image that shows them, at every size, repeats copied or given as rows.
TEST(Y4m, PlanesFromTheFrameAndPaletteAreThoseOfItsWindowImage) {
    uint32_t seed = 777;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<uint8_t>(seed >> 24);
    };
    std::vector<uint8_t> frame(kFrameBytes), palette(kPaletteBytes), window(kClientImageBytes);
    for (uint8_t& index : frame) index = next();
    // Components above 63 too: the shown intensity is taken in 8 bits.
    for (uint8_t& component : palette) component = next();
    // Each frame pixel covers 2 x 2 window pixels: window pixel (3, 5) shows frame pixel (1, 2).
    // An index of 255 reaches palette byte 3 * 255 + 2 = 767, the last one read.
    for (int y = 0; y < kClientHeight; ++y)
        for (int x = 0; x < kClientWidth; ++x)
            for (int k = 0; k < 3; ++k)
                window[static_cast<size_t>((y * kClientWidth + x) * 3 + k)] = shownIntensity(
                    palette[3u * frame[static_cast<size_t>(y / 2 * kFrameWidth + x / 2)] + static_cast<size_t>(k)]);
    std::vector<OutputSize> sizes;
    ASSERT_NO_FATAL_FAILURE(everyScaleAnd({"1920x1080", "3840x2160", "1000x700", "1282x802", "962x604"}, sizes));
    for (const OutputSize& size : sizes) {
        // One chroma sample stands for 2 x 2 pixels, so an odd width or height would leave part of
        // a block over.
        if (size.width % 2 != 0 || size.height % 2 != 0) continue;
        const size_t planeBytes = y4mPlaneBytes(size.width, size.height);
        std::vector<uint8_t> expected(planeBytes), got(planeBytes);
        std::vector<PlaneRow> rows(static_cast<size_t>(y4mRowCount(size.height)));
        const ScaledPlanesPlan* plan = planScaledPlanes(size);
        ASSERT_NE(plan, nullptr);
        for (const YuvMatrix matrix : {YuvMatrix::bt601, YuvMatrix::bt709}) {
            const std::string where = std::to_string(size.width) + "x" + std::to_string(size.height) +
                                      (matrix == YuvMatrix::bt709 ? " bt709" : " bt601");
            // The window conversion can serve as the reference here because the test before this
            // one holds it against the scaled RGB picture.
            convertWindowToY4mPlanes(window.data(), *plan, expected.data(), matrix);
            std::memset(got.data(), 0x5a, got.size());
            // Without a row list the repeats are copied, so got must hold the complete planes by
            // itself.
            convertFrameToY4mRows(frame.data(), palette.data(), *plan, got.data(), matrix, nullptr);
            ASSERT_TRUE(got == expected) << where;
            std::memset(got.data(), 0x5a, got.size());
            convertFrameToY4mRows(frame.data(), palette.data(), *plan, got.data(), matrix, rows.data());
            std::vector<uint8_t> joined;
            for (const PlaneRow& row : rows) joined.insert(joined.end(), row.bytes, row.bytes + row.count);
            ASSERT_TRUE(joined == expected) << "rows at " << where;
        }
    }
}

// BT.709 in 8-bit studio range: the values its tables list.
TEST(Y4m, Bt709StudioRangeOfTheReferenceColours) {
    const struct {
        // Red shows the difference from BT.601: y = 16 + 219 * 0.2126 = 62.56, so 63 and not 81.
        uint8_t r, g, b, y, cb, cr;
    } kColours[] = {
        {0, 0, 0, 16, 128, 128},   {255, 255, 255, 235, 128, 128}, {255, 0, 0, 63, 102, 240},
        {0, 255, 0, 173, 42, 26},  {0, 0, 255, 32, 240, 118},      {255, 255, 0, 219, 16, 138},
        {0, 255, 255, 188, 154, 16}, {255, 0, 255, 78, 214, 230},
    };
    for (const auto& c : kColours) {
        const Yuv yuv = yuvFromRgb(c.r, c.g, c.b, YuvMatrix::bt709);
        EXPECT_EQ(yuv.y, c.y) << int(c.r) << "," << int(c.g) << "," << int(c.b);
        EXPECT_EQ(yuv.cb, c.cb) << int(c.r) << "," << int(c.g) << "," << int(c.b);
        EXPECT_EQ(yuv.cr, c.cr) << int(c.r) << "," << int(c.g) << "," << int(c.b);
    }
    // 576 and 578 are neighbouring even heights, so these two lines pin the switch of matrix as
    // closely as 4:2:0 sizes allow.
    EXPECT_EQ(yuvMatrixForHeight(576), YuvMatrix::bt601);
    EXPECT_EQ(yuvMatrixForHeight(578), YuvMatrix::bt709);
}

}  // namespace
