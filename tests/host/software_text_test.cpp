// The card text of the software picture that the headless and SDL backends
// share, against the font's bits read here directly; the other tests that
// expect card text draw it with softTextOut and rely on this one.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "host/platform.h"
#include "platform/emulated/software_image.h"
#include "platform/font/card_font.h"

namespace {

constexpr uint8_t kUntouched = 0x5A;
constexpr uint32_t kInk = 0x332211, kPaper = 0x665544;  // 0x00BBGGRR

// The RGB bytes of pixel (x, y) from the top left, in an image stored in the
// given row order.
const uint8_t* pixelAt(const std::vector<uint8_t>& image, RowOrder order, int x, int y) {
    const int stored = order == RowOrder::topFirst ? y : kClientHeight - 1 - y;
    return &image[static_cast<size_t>((stored * kClientWidth + x) * 3)];
}

}  // namespace

TEST(SoftwareText, EachCellIsItsGlyphInInkOnPaperLeftmostBitFirstAndClipped) {
    const struct {
        int x, y;
        const char* text;
    } cases[] = {
        {5, 7, "Tic 2002"},
        {kClientWidth - 12, kClientHeight - 9, "Ab"},  // clipped right and below
        {-3, -4, "~\x7f"},                             // clipped left and above; 127 is outside the font
    };
    for (RowOrder order : {RowOrder::topFirst, RowOrder::bottomFirst})
        for (const auto& c : cases) {
            std::vector<uint8_t> image(kClientImageBytes, kUntouched);
            const TextColors colors{kInk, kPaper};
            const int count = static_cast<int>(std::strlen(c.text));
            softTextOut(colors, image.data(), order, c.x, c.y, c.text, count);
            for (int y = 0; y < kClientHeight; ++y)
                for (int x = 0; x < kClientWidth; ++x) {
                    const int cell = (x - c.x) / kCardFontWidth, column = (x - c.x) % kCardFontWidth, row = y - c.y;
                    const bool inCell = x >= c.x && cell < count && row >= 0 && row < kCardFontHeight;
                    const uint8_t* p = pixelAt(image, order, x, y);
                    if (!inCell) {
                        ASSERT_EQ(p[0], kUntouched) << c.text << " at " << x << "," << y;
                        continue;
                    }
                    const uint8_t* glyph = cardGlyph(c.text[cell]);
                    const bool ink = glyph != nullptr && ((glyph[row] << column) & 0x80) != 0;
                    const uint32_t color = ink ? kInk : kPaper;
                    ASSERT_EQ(p[0], color & 0xFF) << c.text << " at " << x << "," << y;
                    ASSERT_EQ(p[1], color >> 8 & 0xFF) << c.text << " at " << x << "," << y;
                    ASSERT_EQ(p[2], color >> 16) << c.text << " at " << x << "," << y;
                }
        }
}
