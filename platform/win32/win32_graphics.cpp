// Pixel format and rendering context (WGL), the OpenGL 1.1 subset and the
// card text (GDI). The constants in host/platform.h are OpenGL's and the
// system's own values, so they pass through unchanged.
#include "platform/win32/win32.h"

#include <GL/gl.h>

namespace {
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

// The viewport and the pixel zoom as last set: the host draws the picture
// into the viewport, and the card text goes to its place on the picture.
RECT viewport{0, 0, kClientWidth, kClientHeight};  // x, y from the bottom left, width, height
// The card font at the picture's scale, made when the scale changes (a
// resize, not a frame); null while the picture is the window's 640 x 400.
HFONT scaledFont = nullptr;
int32_t scaledFontWidth = 0;  // the picture width it was made for

bool pictureIsWindow(HDC device) {
    RECT client{};
    GetClientRect(WindowFromDC(device), &client);
    return viewport.left == 0 && viewport.top == 0 && viewport.right == kClientWidth &&
           viewport.bottom == kClientHeight && client.right == kClientWidth && client.bottom == kClientHeight;
}

// The device context's own font (the system font at 96 DPI), scaled by the
// picture's width over 640: the text keeps its size on the picture.
HFONT fontForPicture(HDC device) {
    if (scaledFont != nullptr && scaledFontWidth == viewport.right) return scaledFont;
    if (scaledFont != nullptr) DeleteObject(scaledFont);
    LOGFONTA base{};
    GetObjectA(GetStockObject(SYSTEM_FONT), sizeof base, &base);
    TEXTMETRICA metrics{};
    const HGDIOBJ old = SelectObject(device, GetStockObject(SYSTEM_FONT));
    GetTextMetricsA(device, &metrics);
    SelectObject(device, old);
    // The system font is made for the system's DPI: its height at 96 DPI,
    // then the picture's scale.
    const int dpi = GetDeviceCaps(device, LOGPIXELSY);
    const int height96 = MulDiv(metrics.tmHeight, 96, dpi > 0 ? dpi : 96);
    base.lfHeight = -MulDiv(height96 - MulDiv(metrics.tmInternalLeading, 96, dpi > 0 ? dpi : 96), viewport.right,
                            kClientWidth);
    base.lfWidth = 0;
    base.lfQuality = NONANTIALIASED_QUALITY;
    scaledFont = CreateFontIndirectA(&base);
    scaledFontWidth = viewport.right;
    return scaledFont;
}

// The swap interval stays the driver's default (vertical sync on almost every
// driver) unless TIC_VSYNC says 0 (off) or 1 (on); the extension that sets it
// is asked for only then. Not every driver can have either: the result is
// not needed.
void chooseSwapInterval() {
    int choice = -1;
    if (!win32VsyncChoice(choice) || choice < 0) return;
    using SwapIntervalCall = BOOL(WINAPI*)(int);
    const PROC found = wglGetProcAddress("wglSwapIntervalEXT");
    const auto swapInterval = reinterpret_cast<SwapIntervalCall>(reinterpret_cast<void (*)()>(found));
    if (swapInterval != nullptr) swapInterval(choice);
}
}  // namespace

bool win32VsyncChoice(int& choice) {
    char value[8];
    const DWORD length = GetEnvironmentVariableA("TIC_VSYNC", value, sizeof value);
    choice = -1;
    if (length == 0) return true;  // unset or empty: the driver's default
    if (length == 1 && (value[0] == '0' || value[0] == '1')) {
        choice = value[0] - '0';
        return true;
    }
    return false;
}

int platformChoosePixelFormat(PlatformDevice device, const PlatformPixelFormat& format) {
    const PIXELFORMATDESCRIPTOR native = nativeFormat(format);
    return ChoosePixelFormat(nativeDevice(device), &native);
}

bool platformSetPixelFormat(PlatformDevice device, int formatIndex, const PlatformPixelFormat& format) {
    const PIXELFORMATDESCRIPTOR native = nativeFormat(format);
    return SetPixelFormat(nativeDevice(device), formatIndex, &native) != FALSE;
}

PlatformContext platformCreateContext(PlatformDevice device) {
    return ourContext(wglCreateContext(nativeDevice(device)));
}

bool platformMakeCurrent(PlatformDevice device, PlatformContext context) {
    if (wglMakeCurrent(nativeDevice(device), nativeContext(context)) == FALSE) return false;
    static bool intervalChosen = false;
    if (context != nullptr && !intervalChosen) {
        intervalChosen = true;
        chooseSwapInterval();
    }
    return true;
}

void platformDeleteContext(PlatformContext context) { wglDeleteContext(nativeContext(context)); }

void gfxViewport(int32_t x, int32_t y, int32_t width, int32_t height) {
    viewport = RECT{x, y, width, height};
    glViewport(x, y, width, height);
}

void gfxClearColor(float red, float green, float blue, float alpha) { glClearColor(red, green, blue, alpha); }

void gfxClear(uint32_t mask) { glClear(mask); }

void gfxDisable(uint32_t capability) { glDisable(capability); }

void gfxPixelTransfer(uint32_t name, int32_t value) { glPixelTransferi(name, value); }

void gfxPixelStore(uint32_t name, int32_t value) { glPixelStorei(name, value); }

void gfxRasterPos(int32_t x, int32_t y) { glRasterPos2i(x, y); }

void gfxPixelZoom(float x, float y) { glPixelZoom(x, y); }

void gfxDrawPixels(int32_t width, int32_t height, uint32_t format, uint32_t type, const void* pixels) {
    glDrawPixels(width, height, format, type, pixels);
}

void platformSwapBuffers(PlatformDevice device) { SwapBuffers(nativeDevice(device)); }

void platformSetTextColor(PlatformDevice device, uint32_t color) { SetTextColor(nativeDevice(device), color); }

void platformSetBackgroundColor(PlatformDevice device, uint32_t color) { SetBkColor(nativeDevice(device), color); }

// (x, y) is a point of the 640 x 400 picture. While the picture is the
// window's whole client area the text goes there as it is, in the device
// context's own font; otherwise to the same place on the scaled, centred
// picture, in a font of the picture's scale.
void platformTextOut(PlatformDevice device, int32_t x, int32_t y, const char* text, int32_t count) {
    const HDC native = nativeDevice(device);
    if (pictureIsWindow(native)) {
        TextOutA(native, x, y, text, count);
        return;
    }
    RECT client{};
    GetClientRect(WindowFromDC(native), &client);
    const int32_t top = client.bottom - (viewport.top + viewport.bottom);  // the picture's top row
    const HGDIOBJ old = SelectObject(native, fontForPicture(native));
    TextOutA(native, viewport.left + MulDiv(x, viewport.right, kClientWidth),
             top + MulDiv(y, viewport.bottom, kClientHeight), text, count);
    SelectObject(native, old);
}
