// The OpenGL subset, the rendering context and the card text, drawn in
// software into a back buffer and the window image that a swap shows.
#include <cstring>

#include "host/platform.h"
#include "host/platform/emulated/window_system.h"
#include "host/platform/emulated/software_image.h"
#include "host/platform/headless/headless_internal.h"

namespace {
// Two images, rows top first: the back buffer OpenGL draws into, and what
// the window shows. A swap exchanges them; the new back buffer's contents
// are undefined, as after a real swap.
uint8_t images[2][kWindowImageBytes];
uint8_t* backBuffer = images[0];
uint8_t* windowImage = images[1];
SoftwareState soft;
bool contextCurrent;
int contextToken;
}  // namespace

void headlessResetGraphics() {
    std::memset(images, 0, sizeof images);
    backBuffer = images[0];
    windowImage = images[1];
    soft = SoftwareState{};
    contextCurrent = false;
}

const uint8_t* headlessWindowImage() { return windowImage; }

HeadlessViewport headlessViewport() {
    return HeadlessViewport{soft.viewportX, soft.viewportY, soft.viewportWidth, soft.viewportHeight};
}

bool emulatedOpenNativeWindow(const PlatformWindowSpec&) {
    return headlessConfig.failure != HeadlessFailure::window;
}

void emulatedFillClientArea(uint32_t color) {
    softFill(windowImage, color);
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
    contextCurrent = context != nullptr;
    return true;
}

void platformDeleteContext(PlatformContext) {}

void gfxViewport(int32_t x, int32_t y, int32_t width, int32_t height) {
    soft.viewportX = x, soft.viewportY = y, soft.viewportWidth = width, soft.viewportHeight = height;
}

void gfxClearColor(float red, float green, float blue, float) {
    softClearColor(soft, red, green, blue);
}

void gfxClear(uint32_t mask) {
    if (contextCurrent && (mask & glColorBufferBit)) softClear(soft, backBuffer);
}

void gfxDisable(uint32_t) {}
void gfxPixelTransfer(uint32_t, int32_t) {}  // the host keeps the identity transfer

void gfxPixelStore(uint32_t name, int32_t value) {
    if (name == glUnpackAlignment) soft.unpackAlignment = value;
}

void gfxRasterPos(int32_t x, int32_t y) {
    softRasterPos(soft, x, y);
}

void gfxDrawPixels(int32_t width, int32_t height, uint32_t format, uint32_t type, const void* pixels) {
    if (!contextCurrent || format != glRGB || type != glUnsignedByte) return;
    softDrawPixels(soft, backBuffer, RowOrder::topFirst, width, height, static_cast<const uint8_t*>(pixels));
}

void platformSwapBuffers(PlatformDevice device) {
    if (device == nullptr || !contextCurrent) return;
    // The frame's cost on a slow machine lands just before the present's wait.
    headlessAdvanceClock(headlessConfig.frameCostMs);
    uint8_t* const shown = backBuffer;
    backBuffer = windowImage;
    windowImage = shown;
}

void platformSetTextColor(PlatformDevice, uint32_t color) { soft.textColor = color; }
void platformSetBackgroundColor(PlatformDevice, uint32_t color) { soft.backgroundColor = color; }

void platformTextOut(PlatformDevice device, int32_t x, int32_t y, const char* text, int32_t count) {
    if (device == nullptr || !emulatedWindowAlive()) return;
    softTextOut(soft, windowImage, RowOrder::topFirst, x, y, text, count);
}
