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
#include "host/platform/emulated/software_image.h"
#include "host/platform/sdl/sdl.h"
#include "host/platform/sdl/sdl_internal.h"

void (*sdlSwapObserver)() = nullptr;

namespace {

// Two mirrors, rows bottom first as OpenGL stores them: one follows the back
// buffer, the other is what the window shows. A swap trades their roles.
uint8_t Mirror[2][kClientImageBytes];
int backMirror = 0;

SoftwareState soft;
bool contextCurrent;

uint8_t* shown() { return Mirror[backMirror ^ 1]; }

void swapWindow() {
    if (sdlSwapObserver != nullptr) sdlSwapObserver();
    SDL_GL_SwapWindow(sdlWindow);
}

}  // namespace

void sdlRedisplay() {
    if (!contextCurrent) return;
    // Leaves the host's viewport, raster position and unpack alignment as
    // they were.
    glPushAttrib(GL_CURRENT_BIT | GL_VIEWPORT_BIT);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glViewport(0, 0, kClientWidth, kClientHeight);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glRasterPos2i(-1, -1);
    glDrawPixels(kClientWidth, kClientHeight, GL_RGB, GL_UNSIGNED_BYTE, shown());
    glPopClientAttrib();
    glPopAttrib();
    swapWindow();
}

void sdlReadBackBuffer(uint8_t* rgb) {
    if (!contextCurrent) return;
    glPushAttrib(GL_PIXEL_MODE_BIT);  // holds the read buffer
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kClientWidth, kClientHeight, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    glPopClientAttrib();
    glPopAttrib();
}

const uint8_t* sdlShownImage() { return shown(); }

void emulatedFillClientArea(uint32_t color) {
    softFill(shown(), color);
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
    contextCurrent = true;
    // The presenter paces itself; a swap that waited for the display's
    // refresh would add to every frame. Not every display can turn it off.
    SDL_GL_SetSwapInterval(0);
    return static_cast<PlatformContext>(context);
}

bool platformMakeCurrent(PlatformDevice, PlatformContext context) {
    if (sdlWindow == nullptr) return false;
    const bool done = SDL_GL_MakeCurrent(sdlWindow, static_cast<SDL_GLContext>(context)) == 0;
    contextCurrent = done && context != nullptr;
    return done;
}

void platformDeleteContext(PlatformContext context) {
    if (context != nullptr) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context));
}

void gfxViewport(int32_t x, int32_t y, int32_t width, int32_t height) {
    soft.viewportX = x, soft.viewportY = y, soft.viewportWidth = width, soft.viewportHeight = height;
    if (contextCurrent) glViewport(x, y, width, height);
}

void gfxClearColor(float red, float green, float blue, float alpha) {
    softClearColor(soft, red, green, blue);
    if (contextCurrent) glClearColor(red, green, blue, alpha);
}

void gfxClear(uint32_t mask) {
    if (!contextCurrent) return;
    glClear(mask);
    if (mask & glColorBufferBit) softClear(soft, Mirror[backMirror]);
}

void gfxDisable(uint32_t capability) {
    if (contextCurrent) glDisable(capability);
}

void gfxPixelTransfer(uint32_t name, int32_t value) {
    if (contextCurrent) glPixelTransferi(name, value);
}

void gfxPixelStore(uint32_t name, int32_t value) {
    if (name == glUnpackAlignment) soft.unpackAlignment = value;
    if (contextCurrent) glPixelStorei(name, value);
}

void gfxRasterPos(int32_t x, int32_t y) {
    softRasterPos(soft, x, y);
    if (contextCurrent) glRasterPos2i(x, y);
}

void gfxDrawPixels(int32_t width, int32_t height, uint32_t format, uint32_t type, const void* pixels) {
    if (!contextCurrent) return;
    glDrawPixels(width, height, format, type, pixels);
    if (format != glRGB || type != glUnsignedByte) return;
    softDrawPixels(soft, Mirror[backMirror], RowOrder::bottomFirst, width, height,
                   static_cast<const uint8_t*>(pixels));
}

void platformSwapBuffers(PlatformDevice device) {
    if (device == nullptr || !contextCurrent) return;
    swapWindow();
    backMirror ^= 1;
}

void platformSetTextColor(PlatformDevice, uint32_t color) { soft.textColor = color; }
void platformSetBackgroundColor(PlatformDevice, uint32_t color) { soft.backgroundColor = color; }

// Opaque cells of the card font at (x, y) from the client area's top left.
void platformTextOut(PlatformDevice device, int32_t x, int32_t y, const char* text, int32_t count) {
    if (device == nullptr || !emulatedWindowAlive()) return;
    softTextOut(soft, shown(), RowOrder::bottomFirst, x, y, text, count);
    sdlRedisplay();
}
