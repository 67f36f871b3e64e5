// The OpenGL subset, the rendering context and the card text, drawn in
// software into a back buffer and the window image that a swap shows.
#include <cstring>

#include "host/platform.h"
#include "host/platform/emulated/window_system.h"
#include "host/platform/font/card_font.h"
#include "host/platform/headless/headless_internal.h"

namespace {
// Two images, rows top first: the back buffer OpenGL draws into, and what
// the window shows. A swap exchanges them; the new back buffer's contents
// are undefined, as after a real swap.
uint8_t images[2][kWindowImageBytes];
uint8_t* backBuffer = images[0];
uint8_t* windowImage = images[1];
struct {
    int32_t viewportX, viewportY, viewportWidth, viewportHeight;
    uint8_t clear[3];
    int32_t rasterX, rasterY;  // window pixels from the bottom left
    int32_t unpackAlignment;
    uint32_t textColor, backgroundColor;
    bool contextCurrent;
} gl;
int contextToken;

uint8_t toByte(float value) {
    if (value <= 0) return 0;
    if (value >= 1) return 255;
    return static_cast<uint8_t>(value * 255.0f + 0.5f);
}

void fill(uint8_t* image, uint8_t red, uint8_t green, uint8_t blue) {
    for (int i = 0; i < kWindowImageBytes; i += 3) image[i] = red, image[i + 1] = green, image[i + 2] = blue;
}
}  // namespace

void headlessResetGraphics() {
    std::memset(images, 0, sizeof images);
    backBuffer = images[0];
    windowImage = images[1];
    gl = {};
    gl.unpackAlignment = 4;
}

void headlessReset(const HeadlessConfig& config) {
    headlessConfig = config;
    headlessResetKernel();
    headlessResetGraphics();
    emulatedResetWindowSystem();
}

const uint8_t* headlessWindowImage() { return windowImage; }

HeadlessViewport headlessViewport() {
    return HeadlessViewport{gl.viewportX, gl.viewportY, gl.viewportWidth, gl.viewportHeight};
}

bool emulatedOpenNativeWindow(const PlatformWindowSpec&) {
    return headlessConfig.failure != HeadlessFailure::window;
}

void emulatedFillClientArea(uint32_t color) {
    fill(windowImage, color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

int platformChoosePixelFormat(PlatformDevice device, const PlatformPixelFormat&) {
    if (device == nullptr || headlessConfig.failure == HeadlessFailure::pixelFormat) return 0;
    return 1;
}

bool platformSetPixelFormat(PlatformDevice device, int formatIndex, const PlatformPixelFormat&) {
    return device != nullptr && formatIndex == 1;
}

PlatformContext platformCreateContext(PlatformDevice device) {
    if (device == nullptr || headlessConfig.failure == HeadlessFailure::context) return nullptr;
    return reinterpret_cast<PlatformContext>(&contextToken);
}

bool platformMakeCurrent(PlatformDevice, PlatformContext context) {
    gl.contextCurrent = context != nullptr;
    return true;
}

void platformDeleteContext(PlatformContext) {}

void gfxViewport(int32_t x, int32_t y, int32_t width, int32_t height) {
    gl.viewportX = x, gl.viewportY = y, gl.viewportWidth = width, gl.viewportHeight = height;
}

void gfxClearColor(float red, float green, float blue, float) {
    gl.clear[0] = toByte(red), gl.clear[1] = toByte(green), gl.clear[2] = toByte(blue);
}

void gfxClear(uint32_t mask) {
    if (gl.contextCurrent && (mask & glColorBufferBit)) fill(backBuffer, gl.clear[0], gl.clear[1], gl.clear[2]);
}

void gfxDisable(uint32_t) {}
void gfxPixelTransfer(uint32_t, int32_t) {}  // the host keeps the identity transfer

void gfxPixelStore(uint32_t name, int32_t value) {
    if (name == glUnpackAlignment) gl.unpackAlignment = value;
}

void gfxRasterPos(int32_t x, int32_t y) {
    // Identity matrices: normalized device coordinates straight to the viewport.
    gl.rasterX = gl.viewportX + (x + 1) * gl.viewportWidth / 2;
    gl.rasterY = gl.viewportY + (y + 1) * gl.viewportHeight / 2;
}

void gfxDrawPixels(int32_t width, int32_t height, uint32_t format, uint32_t type, const void* pixels) {
    if (!gl.contextCurrent || format != glRGB || type != glUnsignedByte) return;
    const int32_t align = gl.unpackAlignment > 0 ? gl.unpackAlignment : 1;
    const int32_t rowBytes = (width * 3 + align - 1) / align * align;
    const uint8_t* source = static_cast<const uint8_t*>(pixels);
    for (int32_t row = 0; row < height; ++row) {
        const int32_t fromBottom = gl.rasterY + row;
        if (fromBottom < 0 || fromBottom >= kWindowHeight) continue;
        const int32_t first = gl.rasterX < 0 ? -gl.rasterX : 0;
        const int32_t last = gl.rasterX + width > kWindowWidth ? kWindowWidth - gl.rasterX : width;
        if (first >= last) continue;
        uint8_t* out = backBuffer + ((kWindowHeight - 1 - fromBottom) * kWindowWidth + gl.rasterX + first) * 3;
        std::memcpy(out, source + row * rowBytes + first * 3, static_cast<size_t>(last - first) * 3);
    }
}

void platformSwapBuffers(PlatformDevice device) {
    if (device == nullptr || !gl.contextCurrent) return;
    // The frame's cost on a slow machine lands just before the present's wait.
    headlessAdvanceClock(headlessConfig.frameCostMs);
    uint8_t* const shown = backBuffer;
    backBuffer = windowImage;
    windowImage = shown;
}

void platformSetTextColor(PlatformDevice, uint32_t color) { gl.textColor = color; }
void platformSetBackgroundColor(PlatformDevice, uint32_t color) { gl.backgroundColor = color; }

void platformTextOut(PlatformDevice device, int32_t x, int32_t y, const char* text, int32_t count) {
    if (device == nullptr || !emulatedWindowAlive()) return;
    const uint8_t fg[3] = {static_cast<uint8_t>(gl.textColor), static_cast<uint8_t>(gl.textColor >> 8),
                           static_cast<uint8_t>(gl.textColor >> 16)};
    const uint8_t bg[3] = {static_cast<uint8_t>(gl.backgroundColor), static_cast<uint8_t>(gl.backgroundColor >> 8),
                           static_cast<uint8_t>(gl.backgroundColor >> 16)};
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* glyph = cardGlyph(text[i]);
        for (int row = 0; row < kCardFontHeight; ++row) {
            const int py = y + row;
            if (py < 0 || py >= kWindowHeight) continue;
            for (int column = 0; column < kCardFontWidth; ++column) {
                const int px = x + i * kCardFontWidth + column;
                if (px < 0 || px >= kWindowWidth) continue;
                const bool ink = glyph != nullptr && (glyph[row] & (0x80 >> column));
                std::memcpy(windowImage + (py * kWindowWidth + px) * 3, ink ? fg : bg, 3);
            }
        }
    }
}
