// The picture and the card text, drawn in software as the headless backend
// draws them: into a back buffer and the window image that a swap shows. What the window shows goes to the page's
// canvas as RGBA, once per turn of the browser (see webShowPicture).
#include <emscripten.h>

#include <cstring>

#include "host/platform.h"
#include "platform/emulated/software_image.h"
#include "platform/emulated/window_system.h"
#include "platform/web/web_internal.h"

namespace {

constexpr int kCanvasBytes = kClientWidth * kClientHeight * 4;

// Two images, rows top first, RGB: the back buffer the picture is drawn
// into, and what the window shows. A swap exchanges them.
uint8_t Images[2][kClientImageBytes];
uint8_t* backBuffer = Images[0];
uint8_t* windowImage = Images[1];
// What the canvas is given: the window image with an opaque alpha byte.
uint8_t CanvasImage[kCanvasBytes];
bool pictureChanged;

PictureLayout layout;
TextColors textColors;
bool pictureOpen;

}  // namespace

// clang-format off
// The picture onto the canvas. A picture of whole 2 x 2 blocks (every
// frame; the cards' text is not) comes as its 320 x 200 pixels, and the
// canvas takes that size: the page shows it at the same size on the screen
// (unsmoothed), the same pixels for a quarter of the browser's work
// (docs/web.md has the figures).
EM_JS(void, webPutImage, (const uint8_t* rgba, int width, int height), {
    var web = Module['ticWeb'];
    if (!web) return;
    var canvas = web.context.canvas;
    if (canvas.width !== width || canvas.height !== height) {
        canvas.width = width;
        canvas.height = height;
    }
    // One ImageData a size over the program's own memory, made once: the
    // picture is written in place there, and nothing is made a present.
    var images = web.images || (web.images = {});
    var image = images[width];
    if (!image || image.data.buffer !== HEAPU8.buffer)
        image = images[width] = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4), width, height);
    web.context.putImageData(image, 0, 0);
});
// clang-format on

namespace {

constexpr int kRow = kClientWidth * 3;

bool sameRows(const uint8_t* top) {
    // Eight bytes at a time: the C library's memcmp goes byte by byte here.
    static_assert(kRow % 8 == 0);
    for (int x = 0; x < kRow; x += 8) {
        uint64_t a, b;
        std::memcpy(&a, top + x, 8);
        std::memcpy(&b, top + kRow + x, 8);
        if (a != b) return false;
    }
    return true;
}

// The RGB image's 2 x 2 blocks from the top left as RGBA pixels into
// CanvasImage; false (and the canvas image half written) as soon as one block
// is not one colour.
bool halveBlocks(const uint8_t* image) {
    uint8_t* out = CanvasImage;
    for (int y = 0; y < kClientHeight; y += 2) {
        const uint8_t* in = image + y * kRow;
        if (!sameRows(in)) return false;
        for (int x = 0; x < kRow; x += 6, in += 6, out += 4) {
            if (in[0] != in[3] || in[1] != in[4] || in[2] != in[5]) return false;
            const uint32_t pixel = in[0] | uint32_t{in[1]} << 8 | uint32_t{in[2]} << 16 | 0xff000000u;
            std::memcpy(out, &pixel, 4);
        }
    }
    return true;
}

}  // namespace

void webShowPicture() {
    if (!pictureChanged) return;
    pictureChanged = false;
    if (halveBlocks(windowImage)) {
        webPutImage(CanvasImage, kClientWidth / 2, kClientHeight / 2);
        return;
    }
    const uint8_t* in = windowImage;
    uint8_t* out = CanvasImage;
    for (int i = 0; i < kClientWidth * kClientHeight; ++i, in += 3, out += 4) {
        const uint32_t pixel = in[0] | uint32_t{in[1]} << 8 | uint32_t{in[2]} << 16 | 0xff000000u;
        std::memcpy(out, &pixel, 4);
    }
    webPutImage(CanvasImage, kClientWidth, kClientHeight);
}

void emulatedFillClientArea(uint32_t color) {
    softFill(windowImage, color);
    pictureChanged = true;
}

// The canvas is had with the window: nothing can fail here, and the
// browser paces its own drawing.
PictureFailure platformOpenPicture(PlatformWindow, SwapInterval) {
    pictureOpen = true;
    layout = kWholeClientLayout;
    return PictureFailure::none;
}

void platformClosePicture(PlatformWindow) { pictureOpen = false; }

void platformPlacePicture(const PictureLayout& placed) { layout = placed; }

void platformClearPicture() {
    if (pictureOpen) softFill(backBuffer, 0);
}

void platformDrawPicture(const uint8_t* presentImage) {
    if (!pictureOpen) return;
    for (int q = 0; q < 4; ++q)
        softDrawPixels(softQuadrantPlace(layout, q), backBuffer, RowOrder::topFirst, kQuadrantWidth, kQuadrantHeight,
                       presentImage + q * kPictureQuadrantBytes);
}

void platformShowPicture() {
    if (!pictureOpen) return;
    uint8_t* const shown = backBuffer;
    backBuffer = windowImage;
    windowImage = shown;
    pictureChanged = true;
}

void platformSetTextColors(uint32_t text, uint32_t background) { textColors = TextColors{text, background}; }

// Opaque cells of the card font at (x, y) from the client area's top left,
// onto what the window shows, as the system's text output draws.
void platformDrawText(int32_t x, int32_t y, const char* text, int32_t count) {
    if (!emulatedWindowAlive()) return;
    softTextOut(textColors, windowImage, RowOrder::topFirst, x, y, text, count);
    pictureChanged = true;
}
