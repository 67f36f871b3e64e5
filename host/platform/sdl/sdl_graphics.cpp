// The rendering context, the OpenGL subset and the card text.
//
// The OpenGL calls are real. Text is drawn the way the system's graphics
// device interface draws it: onto what the window shows, after the swap. With
// double buffering that image is not in any buffer OpenGL lets us draw into,
// so the backend keeps a copy of what the window shows (a software mirror of
// every clear and pixel rectangle, taken over at each swap), draws the glyphs
// into it and shows it again. Later text lands on the same copy, so the group
// name stays when "presents" is added below it.
#include <SDL.h>
#include <SDL_opengl.h>

#include <cstring>

#include "host/platform.h"
#include "host/platform/emulated/window_system.h"
#include "host/platform/font/card_font.h"
#include "host/platform/sdl/sdl.h"
#include "host/platform/sdl/sdl_internal.h"

void (*sdlSwapObserver)() = nullptr;

namespace {

// Two mirrors, rows bottom first as OpenGL stores them: one follows the back
// buffer, the other is what the window shows. A swap trades their roles.
uint8_t Mirror[2][kSdlImageBytes];
int backMirror = 0;

struct {
    int32_t viewportX, viewportY, viewportWidth, viewportHeight;
    uint8_t clear[3];
    int32_t rasterX, rasterY;  // client pixels from the bottom left
    int32_t unpackAlignment = 4;
    uint32_t textColor, backgroundColor;
    bool contextCurrent;
} gl;

uint8_t* shown() { return Mirror[backMirror ^ 1]; }

uint8_t toByte(float value) {
    if (value <= 0) return 0;
    if (value >= 1) return 255;
    return static_cast<uint8_t>(value * 255.0f + 0.5f);
}

void fill(uint8_t* image, uint8_t red, uint8_t green, uint8_t blue) {
    for (int i = 0; i < kSdlImageBytes; i += 3) image[i] = red, image[i + 1] = green, image[i + 2] = blue;
}

void swapWindow() {
    if (sdlSwapObserver != nullptr) sdlSwapObserver();
    SDL_GL_SwapWindow(sdlWindow);
}

}  // namespace

void sdlRedisplay() {
    if (!gl.contextCurrent) return;
    // Leaves the host's viewport, raster position and unpack alignment as
    // they were.
    glPushAttrib(GL_CURRENT_BIT | GL_VIEWPORT_BIT);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glViewport(0, 0, kSdlClientWidth, kSdlClientHeight);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glRasterPos2i(-1, -1);
    glDrawPixels(kSdlClientWidth, kSdlClientHeight, GL_RGB, GL_UNSIGNED_BYTE, shown());
    glPopClientAttrib();
    glPopAttrib();
    swapWindow();
}

void sdlReadBackBuffer(uint8_t* rgb) {
    if (!gl.contextCurrent) return;
    glPushAttrib(GL_PIXEL_MODE_BIT);  // holds the read buffer
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kSdlClientWidth, kSdlClientHeight, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    glPopClientAttrib();
    glPopAttrib();
}

const uint8_t* sdlShownImage() { return shown(); }

void emulatedFillClientArea(uint32_t color) {
    fill(shown(), color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
    sdlRedisplay();
}

// The window was made with the one format it can have: RGBA, OpenGL,
// double-buffered. That is format 1; any other request finds none.
int platformChoosePixelFormat(PlatformDevice device, const PlatformPixelFormat& format) {
    const uint32_t needed = pixelDrawToWindow | pixelSupportOpenGL | pixelDoubleBuffer;
    if (device == nullptr || sdlWindow == nullptr || (format.flags & needed) != needed || format.rgba != 1) return 0;
    return 1;
}

bool platformSetPixelFormat(PlatformDevice device, int formatIndex, const PlatformPixelFormat&) {
    return device != nullptr && sdlWindow != nullptr && formatIndex == 1;
}

PlatformContext platformCreateContext(PlatformDevice device) {
    if (device == nullptr || sdlWindow == nullptr) return nullptr;
    SDL_GLContext context = SDL_GL_CreateContext(sdlWindow);
    if (context == nullptr) {
        sdlSetFailureDetail("SDL: ", SDL_GetError(), "");
        return nullptr;
    }
    gl.contextCurrent = true;
    // The presenter paces itself; a swap that waited for the display's
    // refresh would add to every frame. Not every display can turn it off.
    SDL_GL_SetSwapInterval(0);
    return static_cast<PlatformContext>(context);
}

bool platformMakeCurrent(PlatformDevice, PlatformContext context) {
    if (sdlWindow == nullptr) return false;
    const bool done = SDL_GL_MakeCurrent(sdlWindow, static_cast<SDL_GLContext>(context)) == 0;
    gl.contextCurrent = done && context != nullptr;
    return done;
}

void platformDeleteContext(PlatformContext context) {
    if (context != nullptr) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context));
}

void gfxViewport(int32_t x, int32_t y, int32_t width, int32_t height) {
    gl.viewportX = x, gl.viewportY = y, gl.viewportWidth = width, gl.viewportHeight = height;
    if (gl.contextCurrent) glViewport(x, y, width, height);
}

void gfxClearColor(float red, float green, float blue, float alpha) {
    gl.clear[0] = toByte(red), gl.clear[1] = toByte(green), gl.clear[2] = toByte(blue);
    if (gl.contextCurrent) glClearColor(red, green, blue, alpha);
}

void gfxClear(uint32_t mask) {
    if (!gl.contextCurrent) return;
    glClear(mask);
    if (mask & glColorBufferBit) fill(Mirror[backMirror], gl.clear[0], gl.clear[1], gl.clear[2]);
}

void gfxDisable(uint32_t capability) {
    if (gl.contextCurrent) glDisable(capability);
}

void gfxPixelTransfer(uint32_t name, int32_t value) {
    if (gl.contextCurrent) glPixelTransferi(name, value);
}

void gfxPixelStore(uint32_t name, int32_t value) {
    if (name == glUnpackAlignment) gl.unpackAlignment = value;
    if (gl.contextCurrent) glPixelStorei(name, value);
}

void gfxRasterPos(int32_t x, int32_t y) {
    // Identity matrices: normalized device coordinates straight to the viewport.
    gl.rasterX = gl.viewportX + (x + 1) * gl.viewportWidth / 2;
    gl.rasterY = gl.viewportY + (y + 1) * gl.viewportHeight / 2;
    if (gl.contextCurrent) glRasterPos2i(x, y);
}

void gfxDrawPixels(int32_t width, int32_t height, uint32_t format, uint32_t type, const void* pixels) {
    if (!gl.contextCurrent) return;
    glDrawPixels(width, height, format, type, pixels);
    if (format != glRGB || type != glUnsignedByte) return;

    const int32_t align = gl.unpackAlignment > 0 ? gl.unpackAlignment : 1;
    const int32_t rowBytes = (width * 3 + align - 1) / align * align;
    const int32_t first = gl.rasterX < 0 ? -gl.rasterX : 0;
    const int32_t last = gl.rasterX + width > kSdlClientWidth ? kSdlClientWidth - gl.rasterX : width;
    if (first >= last) return;
    const uint8_t* source = static_cast<const uint8_t*>(pixels);
    for (int32_t row = 0; row < height; ++row) {
        const int32_t fromBottom = gl.rasterY + row;
        if (fromBottom < 0 || fromBottom >= kSdlClientHeight) continue;
        uint8_t* out = Mirror[backMirror] + (fromBottom * kSdlClientWidth + gl.rasterX + first) * 3;
        std::memcpy(out, source + row * rowBytes + first * 3, static_cast<size_t>(last - first) * 3);
    }
}

void platformSwapBuffers(PlatformDevice device) {
    if (device == nullptr || !gl.contextCurrent) return;
    swapWindow();
    backMirror ^= 1;
}

void platformSetTextColor(PlatformDevice, uint32_t color) { gl.textColor = color; }
void platformSetBackgroundColor(PlatformDevice, uint32_t color) { gl.backgroundColor = color; }

// Opaque cells of the card font at (x, y) from the client area's top left.
void platformTextOut(PlatformDevice device, int32_t x, int32_t y, const char* text, int32_t count) {
    if (device == nullptr || !emulatedWindowAlive()) return;
    const uint8_t ink[3] = {static_cast<uint8_t>(gl.textColor), static_cast<uint8_t>(gl.textColor >> 8),
                            static_cast<uint8_t>(gl.textColor >> 16)};
    const uint8_t paper[3] = {static_cast<uint8_t>(gl.backgroundColor),
                              static_cast<uint8_t>(gl.backgroundColor >> 8),
                              static_cast<uint8_t>(gl.backgroundColor >> 16)};
    uint8_t* image = shown();
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* glyph = cardGlyph(text[i]);
        for (int row = 0; row < kCardFontHeight; ++row) {
            const int py = y + row;
            if (py < 0 || py >= kSdlClientHeight) continue;
            uint8_t* line = image + (kSdlClientHeight - 1 - py) * kSdlClientWidth * 3;
            for (int column = 0; column < kCardFontWidth; ++column) {
                const int px = x + i * kCardFontWidth + column;
                if (px < 0 || px >= kSdlClientWidth) continue;
                const bool set = glyph != nullptr && (glyph[row] & (0x80 >> column));
                std::memcpy(line + px * 3, set ? ink : paper, 3);
            }
        }
    }
    sdlRedisplay();
}
