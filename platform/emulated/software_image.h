// The picture and the card text drawn in software into an RGB image of the
// client area: what the headless and web backends show, and the SDL
// backend's copy of what its window shows (the card text is drawn onto the
// shown picture, where OpenGL cannot draw after a swap).
#pragma once
#include <cstdint>

#include "host/platform.h"

// Row order of an image: OpenGL's bottom row first, or the top row first.
enum class RowOrder : uint8_t { bottomFirst, topFirst };

// The colours of a card's text cells (0x00BBGGRR).
struct TextColors {
    uint32_t text, background;
};

// Where a rectangle of the picture lands: its lower left corner, in image
// pixels from the image's bottom left, and its zoom.
struct SoftPlace {
    int32_t x, y;
    float zoomX, zoomY;
};

// Fills the whole image with a colour (0x00BBGGRR).
void softFill(uint8_t* image, uint32_t color);
// Quadrant q (0..3) of the PresentImage at a layout: the corner of the
// layout's rectangle that its lower left corner takes.
SoftPlace softQuadrantPlace(const PictureLayout& layout, int quadrant);
// An RGB rectangle, rows bottom first, tightly packed, at its place (a
// pixel shows the source pixel whose zoomed rectangle holds its centre),
// clipped to the image.
void softDrawPixels(const SoftPlace& place, uint8_t* image, RowOrder order, int32_t width, int32_t height,
                    const uint8_t* pixels);
// Text with the card font, opaque, its cell's top left at (x, y) counted
// from the image's top left.
void softTextOut(const TextColors& colors, uint8_t* image, RowOrder order, int32_t x, int32_t y, const char* text,
                 int32_t count);
