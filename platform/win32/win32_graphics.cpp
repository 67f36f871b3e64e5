// The picture through WGL and OpenGL 1.1, and the card text through GDI:
// the window's own device context, its pixel format and rendering context,
// the fixed state set once, the four quadrants drawn with glDrawPixels.
#include "platform/win32/win32.h"

#include <GL/gl.h>

namespace {
// The window's device context (the class has its own: the same one that
// BeginPaint hands out) and the rendering context, from the create message
// until the destroy message.
HDC windowDC = nullptr;
HGLRC glContext = nullptr;

// The pixel format asked for.
PIXELFORMATDESCRIPTOR pixelFormat() {
    PIXELFORMATDESCRIPTOR format{};
    format.nSize = sizeof format;
    format.nVersion = 1;
    format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    format.iPixelType = PFD_TYPE_RGBA;
    format.cColorBits = 16;
    format.cDepthBits = 16;
    format.iLayerType = PFD_MAIN_PLANE;
    return format;
}

// Fixed OpenGL state, set once, in this order.
// clang-format off
constexpr GLenum kDisabledCapabilities[] = {
    GL_DEPTH_TEST, GL_ALPHA_TEST, GL_BLEND,        GL_DITHER,     GL_FOG,
    GL_LIGHTING,   GL_LOGIC_OP,   GL_STENCIL_TEST, GL_TEXTURE_1D, GL_TEXTURE_2D,
};
constexpr GLint kPixelTransfers[][2] = {
    {GL_MAP_COLOR, 0},   {GL_RED_SCALE, 1},  {GL_RED_BIAS, 0},    {GL_GREEN_SCALE, 1}, {GL_GREEN_BIAS, 0},
    {GL_BLUE_SCALE, 1},  {GL_BLUE_BIAS, 0},  {GL_ALPHA_SCALE, 1}, {GL_ALPHA_BIAS, 0},
};
// clang-format on
// Each quadrant's lower left corner, in normalized device coordinates (the
// matrices stay the identity): lower left, upper left, lower right, upper right.
constexpr GLint kRasterPositions[4][2] = {{-1, -1}, {-1, 0}, {0, -1}, {0, 0}};

// The viewport and the pixel zoom as last set: the host draws the picture
// into the viewport, and the card text goes to its place on the picture.
RECT viewport{0, 0, kClientWidth, kClientHeight};  // x, y from the bottom left, width, height
float zoomX = 1, zoomY = 1;                        // as the context starts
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
// driver) unless TIC_VSYNC chose off or on; the extension that sets it is
// asked for only then. Not every driver can have either: the result is not
// needed.
void chooseSwapInterval(SwapInterval interval) {
    if (interval == SwapInterval::driverDefault) return;
    using SwapIntervalCall = BOOL(WINAPI*)(int);
    const PROC found = wglGetProcAddress("wglSwapIntervalEXT");
    const auto swapIntervalCall = reinterpret_cast<SwapIntervalCall>(reinterpret_cast<void (*)()>(found));
    if (swapIntervalCall != nullptr) swapIntervalCall(interval == SwapInterval::on ? 1 : 0);
}
}  // namespace

PictureFailure platformOpenPicture(PlatformWindow window, SwapInterval interval) {
    windowDC = GetDC(nativeWindow(window));
    const PIXELFORMATDESCRIPTOR format = pixelFormat();
    const int chosen = ChoosePixelFormat(windowDC, &format);
    if (chosen == 0 || SetPixelFormat(windowDC, chosen, &format) == FALSE) return PictureFailure::format;
    glContext = wglCreateContext(windowDC);
    if (glContext == nullptr) return PictureFailure::context;
    if (wglMakeCurrent(windowDC, glContext) == FALSE) return PictureFailure::current;
    chooseSwapInterval(interval);
    viewport = RECT{0, 0, kClientWidth, kClientHeight};
    zoomX = zoomY = 1;
    glClearColor(0, 0, 0, 0);
    for (const GLenum capability : kDisabledCapabilities) glDisable(capability);
    for (const auto& transfer : kPixelTransfers) glPixelTransferi(static_cast<GLenum>(transfer[0]), transfer[1]);
    return PictureFailure::none;
}

void platformClosePicture(PlatformWindow window) {
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(glContext);
    ReleaseDC(nativeWindow(window), windowDC);
}

// The viewport on the picture's rectangle, so that the quadrants' raster
// positions and the cleared buffer stay what they are at 640 x 400; the
// zoom is set only when it changes.
void platformPlacePicture(const PictureLayout& layout) {
    viewport = RECT{layout.x, layout.y, layout.width, layout.height};
    glViewport(layout.x, layout.y, layout.width, layout.height);
    if (layout.zoomX != zoomX || layout.zoomY != zoomY) {
        zoomX = layout.zoomX, zoomY = layout.zoomY;
        glPixelZoom(zoomX, zoomY);
    }
}

void platformClearPicture() { glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT); }

void platformDrawPicture(const uint8_t* presentImage) {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (int q = 0; q < 4; ++q) {
        glRasterPos2i(kRasterPositions[q][0], kRasterPositions[q][1]);
        glDrawPixels(kQuadrantWidth, kQuadrantHeight, GL_RGB, GL_UNSIGNED_BYTE,
                     presentImage + q * kPictureQuadrantBytes);
    }
}

void platformShowPicture() { SwapBuffers(windowDC); }

void platformSetTextColors(uint32_t text, uint32_t background) {
    SetTextColor(windowDC, text);
    SetBkColor(windowDC, background);
}

// (x, y) is a point of the 640 x 400 picture. While the picture is the
// window's whole client area the text goes there as it is, in the device
// context's own font; otherwise to the same place on the scaled, centred
// picture, in a font of the picture's scale.
void platformDrawText(int32_t x, int32_t y, const char* text, int32_t count) {
    const HDC native = windowDC;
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
