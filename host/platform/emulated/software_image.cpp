/*
 * Draws clears, pixel rectangles and text cells into a caller's 640 x 400 RGB image, clipping
 * rectangles and text to its edges. SoftwareState carries what one call leaves for a later one:
 * the clear colour, raster position, unpack alignment and text colours. The raster position is
 * worked out from the viewport when it is set, so the viewport must be set first.
 */
#include "host/platform/emulated/software_image.h"

#include <cstring>

#include "host/platform/font/card_font.h"

namespace {

uint8_t toByte(float value) {
    if (value <= 0) return 0;
    if (value >= 1) return 255;
    // Rounds to nearest: 0.5 gives 128.
    return static_cast<uint8_t>(value * 255.0f + 0.5f);
}

// fromBottom must be within the image; callers skip rows outside it. Row 0 is stored row 399 when
// the top comes first.
uint8_t* rowOf(uint8_t* image, RowOrder order, int32_t fromBottom) {
    const int32_t stored = order == RowOrder::bottomFirst ? fromBottom : kClientHeight - 1 - fromBottom;
    return image + stored * kClientWidth * 3;
}

void toRgb(uint32_t color, uint8_t rgb[3]) {
    rgb[0] = static_cast<uint8_t>(color), rgb[1] = static_cast<uint8_t>(color >> 8);
    rgb[2] = static_cast<uint8_t>(color >> 16);
}

}  // namespace

void softClearColor(SoftwareState& soft, float red, float green, float blue) {
    soft.clear[0] = toByte(red), soft.clear[1] = toByte(green), soft.clear[2] = toByte(blue);
}

void softRasterPos(SoftwareState& soft, int32_t x, int32_t y) {
    // Maps -1 to the viewport's left edge and 0 to its middle: 320 in a viewport 640 wide at 0.
    soft.rasterX = soft.viewportX + (x + 1) * soft.viewportWidth / 2;
    soft.rasterY = soft.viewportY + (y + 1) * soft.viewportHeight / 2;
}

void softFill(uint8_t* image, uint32_t color) {
    uint8_t rgb[3];
    toRgb(color, rgb);
    for (int i = 0; i < kClientImageBytes; i += 3) std::memcpy(image + i, rgb, 3);
}

void softClear(const SoftwareState& soft, uint8_t* image) {
    softFill(image, uint32_t{soft.clear[0]} | uint32_t{soft.clear[1]} << 8 | uint32_t{soft.clear[2]} << 16);
}

void softDrawPixels(const SoftwareState& soft, uint8_t* image, RowOrder order, int32_t width, int32_t height,
                    const uint8_t* pixels) {
    const int32_t align = soft.unpackAlignment > 0 ? soft.unpackAlignment : 1;
    // Source rows are padded to the alignment: 3 pixels are 9 bytes, 12 at alignment 4.
    const int32_t rowBytes = (width * 3 + align - 1) / align * align;
    // Source columns first up to last land inside the image; a raster x of -10 skips the first
    // ten.
    const int32_t first = soft.rasterX < 0 ? -soft.rasterX : 0;
    const int32_t last = soft.rasterX + width > kClientWidth ? kClientWidth - soft.rasterX : width;
    if (first >= last) return;
    for (int32_t row = 0; row < height; ++row) {
        const int32_t fromBottom = soft.rasterY + row;
        if (fromBottom < 0 || fromBottom >= kClientHeight) continue;
        uint8_t* out = rowOf(image, order, fromBottom) + (soft.rasterX + first) * 3;
        std::memcpy(out, pixels + row * rowBytes + first * 3, static_cast<size_t>(last - first) * 3);
    }
}

void softTextOut(const SoftwareState& soft, uint8_t* image, RowOrder order, int32_t x, int32_t y, const char* text,
                 int32_t count) {
    uint8_t ink[3], paper[3];
    toRgb(soft.textColor, ink);
    toRgb(soft.backgroundColor, paper);
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* glyph = cardGlyph(text[i]);
        for (int row = 0; row < kCardFontHeight; ++row) {
            const int32_t py = y + row;
            if (py < 0 || py >= kClientHeight) continue;
            uint8_t* line = rowOf(image, order, kClientHeight - 1 - py);
            for (int column = 0; column < kCardFontWidth; ++column) {
                const int32_t px = x + i * kCardFontWidth + column;
                if (px < 0 || px >= kClientWidth) continue;
                // The glyph's high bit is its leftmost pixel; a character without a glyph becomes
                // a cell of plain background.
                const bool set = glyph != nullptr && (glyph[row] & (0x80 >> column));
                std::memcpy(line + px * 3, set ? ink : paper, 3);
            }
        }
    }
}
