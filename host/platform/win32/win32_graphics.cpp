// Pixel format and rendering context (WGL), the OpenGL 1.1 subset and the
// card text (GDI). The constants in host/platform.h are OpenGL's and the
// system's own values, so they pass through unchanged.
#include "host/platform/win32/win32.h"

#include <GL/gl.h>

namespace {
// Fields not set here stay zero, so nothing is asked for alpha, stencil or the like. Choosing and
// setting both build their descriptor here, so the same request gives the same one.
PIXELFORMATDESCRIPTOR nativeFormat(const PlatformPixelFormat& format) {
    PIXELFORMATDESCRIPTOR native{};
    native.nSize = sizeof native;
    native.nVersion = 1;
    native.dwFlags = format.flags;
    native.iPixelType = static_cast<BYTE>(format.rgba ? PFD_TYPE_RGBA : PFD_TYPE_COLORINDEX);
    native.cColorBits = format.colorBits;
    native.cDepthBits = format.depthBits;
    native.iLayerType = static_cast<BYTE>(format.mainPlane ? PFD_MAIN_PLANE : PFD_OVERLAY_PLANE);
    return native;
}
}  // namespace

// Gives the index of the nearest format the device has, which need not match the request exactly,
// or 0 on failure.
int platformChoosePixelFormat(PlatformDevice device, const PlatformPixelFormat& format) {
    const PIXELFORMATDESCRIPTOR native = nativeFormat(format);
    return ChoosePixelFormat(nativeDevice(device), &native);
}

// The index picks the format. Windows lets a window's format be set only once, and it must be in
// place before platformCreateContext.
bool platformSetPixelFormat(PlatformDevice device, int formatIndex, const PlatformPixelFormat& format) {
    const PIXELFORMATDESCRIPTOR native = nativeFormat(format);
    return SetPixelFormat(nativeDevice(device), formatIndex, &native) != FALSE;
}

PlatformContext platformCreateContext(PlatformDevice device) {
    return ourContext(wglCreateContext(nativeDevice(device)));
}

bool platformMakeCurrent(PlatformDevice device, PlatformContext context) {
    return wglMakeCurrent(nativeDevice(device), nativeContext(context)) != FALSE;
}

void platformDeleteContext(PlatformContext context) { wglDeleteContext(nativeContext(context)); }

void gfxViewport(int32_t x, int32_t y, int32_t width, int32_t height) { glViewport(x, y, width, height); }

void gfxClearColor(float red, float green, float blue, float alpha) { glClearColor(red, green, blue, alpha); }

void gfxClear(uint32_t mask) { glClear(mask); }

void gfxDisable(uint32_t capability) { glDisable(capability); }

void gfxPixelTransfer(uint32_t name, int32_t value) { glPixelTransferi(name, value); }

void gfxPixelStore(uint32_t name, int32_t value) { glPixelStorei(name, value); }

// The position goes through the current matrices: with both at identity, -1, -1 is the viewport's
// lower left corner. A position that is clipped makes gfxDrawPixels draw nothing.
void gfxRasterPos(int32_t x, int32_t y) { glRasterPos2i(x, y); }

void gfxPixelZoom(float x, float y) { glPixelZoom(x, y); }

// Rows are read with the padding gfxPixelStore has set: at OpenGL's default alignment of 4, 321
// pixels of 3 bytes take 964 bytes a row, not 963.
void gfxDrawPixels(int32_t width, int32_t height, uint32_t format, uint32_t type, const void* pixels) {
    glDrawPixels(width, height, format, type, pixels);
}

void platformSwapBuffers(PlatformDevice device) { SwapBuffers(nativeDevice(device)); }

// Red is in the low byte and blue in the third, so 0x0000FF is red.
void platformSetTextColor(PlatformDevice device, uint32_t color) { SetTextColor(nativeDevice(device), color); }

void platformSetBackgroundColor(PlatformDevice device, uint32_t color) { SetBkColor(nativeDevice(device), color); }

void platformTextOut(PlatformDevice device, int32_t x, int32_t y, const char* text, int32_t count) {
    TextOutA(nativeDevice(device), x, y, text, count);
}
