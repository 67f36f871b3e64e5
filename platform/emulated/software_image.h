// What the host's OpenGL subset and text do to an RGB picture of the client
// area, done in software: the headless and web backends draw only this way,
// and the SDL backend keeps such a copy of what its window shows, because the
// card text is drawn onto the shown picture, where OpenGL cannot draw after a
// swap.
#pragma once
#include <cstdint>

#include "host/platform.h"

// Row order of an image: OpenGL's bottom row first, or the top row first.
enum class RowOrder : uint8_t { bottomFirst, topFirst };

// The state the host sets once or per call.
struct SoftwareState {
    int32_t viewportX, viewportY, viewportWidth, viewportHeight;
    uint8_t clear[3];
    int32_t rasterX, rasterY;  // image pixels from the bottom left
    float zoomX = 1, zoomY = 1;
    int32_t unpackAlignment = 4;
    uint32_t textColor, backgroundColor;  // 0x00BBGGRR
};

void softClearColor(SoftwareState& soft, float red, float green, float blue);
// Identity matrices: normalized device coordinates straight to the viewport.
void softRasterPos(SoftwareState& soft, int32_t x, int32_t y);
// Fills the whole image with a colour (0x00BBGGRR), or the clear colour.
void softFill(uint8_t* image, uint32_t color);
void softClear(const SoftwareState& soft, uint8_t* image);
void softPixelZoom(SoftwareState& soft, float x, float y);
// An RGB rectangle at the raster position, rows bottom first as OpenGL
// reads them, at the pixel zoom (a window pixel shows the source pixel whose
// zoomed rectangle holds its centre), clipped to the image.
void softDrawPixels(const SoftwareState& soft, uint8_t* image, RowOrder order, int32_t width, int32_t height,
                    const uint8_t* pixels);
// Text with the card font, opaque, its cell's top left at (x, y) counted
// from the image's top left.
void softTextOut(const SoftwareState& soft, uint8_t* image, RowOrder order, int32_t x, int32_t y, const char* text,
                 int32_t count);
