/*
 * Draws fills, pictures and text into a client-sized buffer of three bytes a pixel, clipping
 * pictures and text to its edges. Rows are counted from the bottom while drawing, and rowOf alone
 * turns that count into a stored row, so both row orders share the same code. A place from
 * softQuadrantPlace goes to softDrawPixels, which copies whole row spans at zoom 1 and otherwise
 * samples pixel by pixel through drawZoomed.
 */
#include "platform/emulated/software_image.h"

#include <algorithm>
#include <cstring>

#include "platform/font/card_font.h"

namespace {

uint8_t* rowOf(uint8_t* image, RowOrder order, int32_t fromBottom) {
    // No range check here: callers clip fromBottom to 0..kClientHeight - 1 first. With topFirst,
    // row 0 from the bottom is the last one stored.
    const int32_t stored = order == RowOrder::bottomFirst ? fromBottom : kClientHeight - 1 - fromBottom;
    return image + stored * kClientWidth * 3;
}

void toRgb(uint32_t color, uint8_t rgb[3]) {
    // The lowest byte is red: 0x00112233 gives 0x33, 0x22, 0x11.
    rgb[0] = static_cast<uint8_t>(color), rgb[1] = static_cast<uint8_t>(color >> 8);
    rgb[2] = static_cast<uint8_t>(color >> 16);
}

}  // namespace

// Quadrants run up the left column, then up the right: 0 is bottom left, 1 top left, 2 bottom
// right. Halves round down, so at width 641 the right column starts 320 pixels in.
SoftPlace softQuadrantPlace(const PictureLayout& layout, int quadrant) {
    // Halves of the layout's rectangle, as OpenGL's raster positions -1 and
    // 0 land in a viewport on it.
    const int32_t column = quadrant / 2, row = quadrant % 2;
    return SoftPlace{layout.x + column * layout.width / 2, layout.y + row * layout.height / 2, layout.zoomX,
                     layout.zoomY};
}

void softFill(uint8_t* image, uint32_t color) {
    uint8_t rgb[3];
    toRgb(color, rgb);
    for (int i = 0; i < kClientImageBytes; i += 3) std::memcpy(image + i, rgb, 3);
}

namespace {

// The source index shown at window pixel `at` of a zoomed run starting at
// `from`: the one whose rectangle [from + i z, from + (i + 1) z) holds the
// pixel's centre; -1 or count where none does.
int32_t zoomedSource(int32_t at, int32_t from, float zoom, int32_t count) {
    const double i = (at + 0.5 - from) / static_cast<double>(zoom);
    // Tested before the cast, which truncates towards zero and would turn -0.25 into source 0. At
    // zoom 2 from 10, pixel 13 gives 3.5 / 2 = 1.75, source 1.
    if (i < 0) return -1;
    return i >= count ? count : static_cast<int32_t>(i);
}

void drawZoomed(const SoftPlace& place, uint8_t* image, RowOrder order, int32_t width, int32_t height,
                const uint8_t* pixels, int32_t rowBytes) {
    // Zero must stop here too, as zoomedSource divides by the zoom.
    if (place.zoomX <= 0 || place.zoomY <= 0) return;  // mirrored draws are left out
    // An exclusive bound that may be one pixel too far: width 3 at zoom 1.5 gives 5, and
    // zoomedSource then returns count for the fifth pixel, which is skipped.
    const int32_t right = place.x + static_cast<int32_t>(static_cast<double>(width) * place.zoomX) + 1;
    const int32_t top = place.y + static_cast<int32_t>(static_cast<double>(height) * place.zoomY) + 1;
    for (int32_t fromBottom = std::max(place.y, 0); fromBottom < std::min(top, kClientHeight); ++fromBottom) {
        const int32_t row = zoomedSource(fromBottom, place.y, place.zoomY, height);
        if (row < 0 || row >= height) continue;
        uint8_t* out = rowOf(image, order, fromBottom);
        const uint8_t* in = pixels + row * rowBytes;
        for (int32_t x = std::max(place.x, 0); x < std::min(right, kClientWidth); ++x) {
            const int32_t column = zoomedSource(x, place.x, place.zoomX, width);
            if (column >= 0 && column < width) std::memcpy(out + x * 3, in + column * 3, 3);
        }
    }
}

}  // namespace

void softDrawPixels(const SoftPlace& place, uint8_t* image, RowOrder order, int32_t width, int32_t height,
                    const uint8_t* pixels) {
    const int32_t rowBytes = width * 3;
    if (place.zoomX != 1 || place.zoomY != 1) return drawZoomed(place, image, order, width, height, pixels, rowBytes);
    // first and last bound the visible source columns: at x = -5 the copy starts with column 5.
    const int32_t first = place.x < 0 ? -place.x : 0;
    const int32_t last = place.x + width > kClientWidth ? kClientWidth - place.x : width;
    // Nothing is visible; a negative span cast to size_t would become a huge copy.
    if (first >= last) return;
    for (int32_t row = 0; row < height; ++row) {
        const int32_t fromBottom = place.y + row;
        if (fromBottom < 0 || fromBottom >= kClientHeight) continue;
        uint8_t* out = rowOf(image, order, fromBottom) + (place.x + first) * 3;
        std::memcpy(out, pixels + row * rowBytes + first * 3, static_cast<size_t>(last - first) * 3);
    }
}

void softTextOut(const TextColors& colors, uint8_t* image, RowOrder order, int32_t x, int32_t y, const char* text,
                 int32_t count) {
    uint8_t ink[3], paper[3];
    toRgb(colors.text, ink);
    toRgb(colors.background, paper);
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* glyph = cardGlyph(text[i]);
        for (int row = 0; row < kCardFontHeight; ++row) {
            const int32_t py = y + row;
            if (py < 0 || py >= kClientHeight) continue;
            // y counts down from the top, so it is flipped for rowOf.
            uint8_t* line = rowOf(image, order, kClientHeight - 1 - py);
            for (int column = 0; column < kCardFontWidth; ++column) {
                const int32_t px = x + i * kCardFontWidth + column;
                if (px < 0 || px >= kClientWidth) continue;
                // Clear bits and characters without a glyph write the paper colour, so old pixels
                // never show through a cell.
                const bool set = glyph != nullptr && (glyph[row] & (0x80 >> column));
                std::memcpy(line + px * 3, set ? ink : paper, 3);
            }
        }
    }
}
