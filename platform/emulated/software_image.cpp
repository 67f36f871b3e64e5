#include "platform/emulated/software_image.h"

#include <algorithm>
#include <cstring>

#include "platform/font/card_font.h"

namespace {

uint8_t toByte(float value) {
    if (value <= 0) return 0;
    if (value >= 1) return 255;
    return static_cast<uint8_t>(value * 255.0f + 0.5f);
}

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

void softPixelZoom(SoftwareState& soft, float x, float y) { soft.zoomX = x, soft.zoomY = y; }

namespace {

// The source index shown at window pixel `at` of a zoomed run starting at
// `from`: the one whose rectangle [from + i z, from + (i + 1) z) holds the
// pixel's centre; -1 or count where none does.
int32_t zoomedSource(int32_t at, int32_t from, float zoom, int32_t count) {
    const double i = (at + 0.5 - from) / static_cast<double>(zoom);
    if (i < 0) return -1;
    return i >= count ? count : static_cast<int32_t>(i);
}

void drawZoomed(const SoftwareState& soft, uint8_t* image, RowOrder order, int32_t width, int32_t height,
                const uint8_t* pixels, int32_t rowBytes) {
    if (soft.zoomX <= 0 || soft.zoomY <= 0) return;  // mirrored draws are left out
    const int32_t right = soft.rasterX + static_cast<int32_t>(static_cast<double>(width) * soft.zoomX) + 1;
    const int32_t top = soft.rasterY + static_cast<int32_t>(static_cast<double>(height) * soft.zoomY) + 1;
    for (int32_t fromBottom = std::max(soft.rasterY, 0); fromBottom < std::min(top, kClientHeight); ++fromBottom) {
        const int32_t row = zoomedSource(fromBottom, soft.rasterY, soft.zoomY, height);
        if (row < 0 || row >= height) continue;
        uint8_t* out = rowOf(image, order, fromBottom);
        const uint8_t* in = pixels + row * rowBytes;
        for (int32_t x = std::max(soft.rasterX, 0); x < std::min(right, kClientWidth); ++x) {
            const int32_t column = zoomedSource(x, soft.rasterX, soft.zoomX, width);
            if (column >= 0 && column < width) std::memcpy(out + x * 3, in + column * 3, 3);
        }
    }
}

}  // namespace

void softDrawPixels(const SoftwareState& soft, uint8_t* image, RowOrder order, int32_t width, int32_t height,
                    const uint8_t* pixels) {
    const int32_t align = soft.unpackAlignment > 0 ? soft.unpackAlignment : 1;
    const int32_t rowBytes = (width * 3 + align - 1) / align * align;
    if (soft.zoomX != 1 || soft.zoomY != 1) return drawZoomed(soft, image, order, width, height, pixels, rowBytes);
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
                const bool set = glyph != nullptr && (glyph[row] & (0x80 >> column));
                std::memcpy(line + px * 3, set ? ink : paper, 3);
            }
        }
    }
}
