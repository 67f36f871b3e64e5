// The video side of the SDL backend: the SDL window behind the shared window
// system with SDL's events turned into queue entries, its OpenGL context, and
// the picture it shows.
//
// The picture is drawn with OpenGL: the four quadrants as pixel rectangles
// at the layout's place and zoom. Text is drawn the way the system's
// graphics device interface draws it: onto what the window shows, after the
// swap. With double buffering that image is not in any buffer OpenGL lets us
// draw into, so the backend keeps a copy of what the window shows (made from
// the picture it last showed only when text or a redisplay needs it), draws
// the glyphs into it and shows it again. Later text lands on the same copy,
// so the group name stays when "presents" is added below it.
//
// The copy holds the picture at 640 x 400: redisplayed, it is drawn into the
// picture's rectangle at the same zoom, with black around it, so a card's
// text keeps its place on a scaled picture.
#include <SDL.h>
#include <SDL_opengl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/platform.h"
#include "platform/emulated/software_image.h"
#include "platform/emulated/window_system.h"
#include "platform/sdl/sdl.h"
#include "platform/sdl/sdl_internal.h"

#if TIC_SDL_X11
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#endif

void (*sdlSwapObserver)() = nullptr;
uint64_t sdlForeignWindow = 0;

namespace {

SDL_Window* sdlWindow = nullptr;
SDL_GLContext glContext = nullptr;
bool contextCurrent;

// The drawable (the client area in OpenGL's pixels) as the display last
// reported it.
int32_t drawableWidth = kClientWidth;
int32_t drawableHeight = kClientHeight;

// What the back buffer holds since the last swap: the PresentImage drawn
// into it (null: none), over black or not.
const uint8_t* backPicture = nullptr;
// What the window shows: the picture that a swap showed (null: black), or,
// once made, the copy of it with any text drawn since.
const uint8_t* shownPicture = nullptr;
bool shownCopied = false;
// The copy, 640 x 400, rows bottom first as OpenGL stores them.
uint8_t ShownImage[kClientImageBytes];
TextColors textColors;

int32_t viewport[4] = {0, 0, kClientWidth, kClientHeight};  // the layout's, in drawable pixels from the bottom left
float zoom[2] = {1, 1};
// Each quadrant's lower left corner, in normalized device coordinates (the
// matrices stay the identity): lower left, upper left, lower right, upper right.
constexpr GLint kRasterPositions[4][2] = {{-1, -1}, {-1, 0}, {0, -1}, {0, 0}};

char failureDetail[256];

__attribute__((format(printf, 1, 2))) void setFailure(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(failureDetail, sizeof failureDetail, format, arguments);
    va_end(arguments);
}

// --- X errors ---

#if TIC_SDL_X11
// Xlib's default handler ends the process on any X error with a page of its
// own. A broken OpenGL driver makes the window's and the context's set-up
// send requests that fail (GLX's CreateContext among them), so while they
// are made the first error is kept for the failure line instead, and the
// call's own result says whether it worked. Outside these calls the default
// handler stands, as for any X client.
char xError[160];

int keepXError(Display* display, XErrorEvent* error) {
    if (xError[0] != '\0') return 0;
    char text[96];
    XGetErrorText(display, error->error_code, text, sizeof text);
    std::snprintf(xError, sizeof xError, "X error %s in request %u.%u", text, error->request_code,
                  error->minor_code);
    return 0;
}

struct XErrorTrap {
    XErrorHandler previous;
    XErrorTrap() : previous(XSetErrorHandler(keepXError)) { xError[0] = '\0'; }
    ~XErrorTrap() {
        // Errors arrive after their request: collect them before letting go.
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (sdlWindow != nullptr && SDL_GetWindowWMInfo(sdlWindow, &info) && info.subsystem == SDL_SYSWM_X11)
            XSync(info.info.x11.display, False);
        XSetErrorHandler(previous);
    }
    XErrorTrap(const XErrorTrap&) = delete;
    XErrorTrap& operator=(const XErrorTrap&) = delete;
};

// What SDL said, or else the X error; both can be empty.
const char* whatFailed() {
    const char* said = SDL_GetError();
    return said[0] != '\0' || xError[0] == '\0' ? said : xError;
}
#else
struct XErrorTrap {
    XErrorTrap() {}
};
const char* whatFailed() { return SDL_GetError(); }
#endif

// --- opening the window ---

// Drivers that put a window on a desktop. Anything else (offscreen, dummy,
// KMSDRM) would run the demo where nobody sees it.
bool showsWindow(const char* driver) {
    static const char* const kDesktopDrivers[] = {"x11", "wayland", "cocoa"};
    for (const char* name : kDesktopDrivers)
        if (driver != nullptr && std::strcmp(driver, name) == 0) return true;
    return false;
}

bool hasValue(const char* variable) { return variable != nullptr && variable[0] != '\0'; }

// SDL says only "x11 not available" when the X display named does not
// answer (a DISPLAY left from an old session): name it. The name is shown
// as printable ASCII, cut to 64 characters.
void describeInitFailure() {
    const char* display = std::getenv("DISPLAY");
    const char* chosenDriver = std::getenv("SDL_VIDEODRIVER");
    const bool xChosen = chosenDriver == nullptr || std::strcmp(chosenDriver, "x11") == 0;
    bool xUnreachable = hasValue(display) && !hasValue(std::getenv("WAYLAND_DISPLAY")) && xChosen;
#if TIC_SDL_X11
    if (xUnreachable) {
        if (Display* opened = XOpenDisplay(display); opened != nullptr) {
            XCloseDisplay(opened);
            xUnreachable = false;
        }
    }
#endif
    if (!xUnreachable) {
        setFailure("no display (SDL: %s)", whatFailed());
        return;
    }
    char shown[68];
    size_t length = 0;
    for (; display[length] != '\0' && length < 64; ++length)
        shown[length] = display[length] >= ' ' && display[length] < 0x7f ? display[length] : '?';
    shown[length] = '\0';
    if (display[length] != '\0') std::strcpy(shown + length, "...");
    setFailure("no display (the X display \"%s\" cannot be opened; SDL: %s)", shown, whatFailed());
}

#if !defined(__APPLE__)
// Whether the Wayland display named by WAYLAND_DISPLAY takes connections, as
// the Wayland client library would find it; if not, says why. Tried before
// SDL, which would otherwise fall through to its offscreen driver after the
// library's own complaint, naming neither the display nor the reason.
bool waylandReachable(const char* name, char* why, size_t whySize) {
    if (hasValue(std::getenv("WAYLAND_SOCKET"))) return true;  // handed over already connected
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const char* directory = std::getenv("XDG_RUNTIME_DIR");
    int length;
    if (name[0] == '/') {
        length = std::snprintf(address.sun_path, sizeof address.sun_path, "%s", name);
    } else if (!hasValue(directory)) {
        std::snprintf(why, whySize, "XDG_RUNTIME_DIR is not set");
        return false;
    } else {
        length = std::snprintf(address.sun_path, sizeof address.sun_path, "%s/%s", directory, name);
    }
    if (length < 0 || static_cast<size_t>(length) >= sizeof address.sun_path) {
        std::snprintf(why, whySize, "its socket's path is too long");
        return false;
    }
    const int socketFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socketFd < 0) {
        std::snprintf(why, whySize, "no socket: %s", std::strerror(errno));
        return false;
    }
    const bool connected = connect(socketFd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (!connected) std::snprintf(why, whySize, "%s: %s", address.sun_path, std::strerror(errno));
    close(socketFd);
    return connected;
}
#endif

// --- the picture ---

// The copy of what the window shows, made now if it is not yet.
uint8_t* shown() {
    if (shownCopied) return ShownImage;
    shownCopied = true;
    softFill(ShownImage, 0);
    if (shownPicture != nullptr) {
        for (int q = 0; q < 4; ++q)
            softDrawPixels(softQuadrantPlace(kWholeClientLayout, q), ShownImage, RowOrder::bottomFirst, kQuadrantWidth,
                           kQuadrantHeight, shownPicture + q * kPictureQuadrantBytes);
    }
    return ShownImage;
}

void swapWindow() {
    if (sdlSwapObserver != nullptr) sdlSwapObserver();
    SDL_GL_SwapWindow(sdlWindow);
}

// Whether the picture leaves part of the drawable uncovered.
bool pictureLeavesBorder() {
    return viewport[0] != 0 || viewport[1] != 0 || viewport[2] != drawableWidth || viewport[3] != drawableHeight ||
           zoom[0] * kClientWidth != static_cast<float>(viewport[2]) ||
           zoom[1] * kClientHeight != static_cast<float>(viewport[3]);
}

// Shows the copy of what the window shows again: after an exposure, a
// background erase or text. The back buffer is left undefined, as by any
// swap: the host draws the whole of its next picture.
void redisplay() {
    if (!contextCurrent) return;
    const uint8_t* image = shown();
    if (pictureLeavesBorder()) glClear(GL_COLOR_BUFFER_BIT);
    glRasterPos2i(-1, -1);
    glDrawPixels(kClientWidth, kClientHeight, GL_RGB, GL_UNSIGNED_BYTE, image);
    swapWindow();
    backPicture = nullptr;
}

uint32_t virtualKey(SDL_Keycode key) {
    switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return keyEnter;
    case SDLK_ESCAPE: return keyEscape;
    case SDLK_SPACE: return keySpace;
    case SDLK_LALT:
    case SDLK_RALT: return keyAlt;
    default: break;
    }
    // Letters and digits carry their upper-case character, as virtual keys
    // do; the window procedure ignores them like every other key.
    if (key >= SDLK_a && key <= SDLK_z) return static_cast<uint32_t>(key - SDLK_a + 'A');
    if (key >= SDLK_0 && key <= SDLK_9) return static_cast<uint32_t>(key);
    if (key >= SDLK_F1 && key <= SDLK_F12) return keyF1 + static_cast<uint32_t>(key - SDLK_F1);
    return 0;
}

void queueKey(const SDL_KeyboardEvent& event, bool released) {
    // Either Alt (AltGr, where a layout has it, is a key of its own to SDL).
    const bool alt = (event.keysym.mod & KMOD_ALT) != 0;
    emulatedQueueKey(virtualKey(event.keysym.sym), alt, released, event.repeat != 0);
}

// The window's size and its drawable's, to the window system.
void reportSize() {
    int width = 0, height = 0, pixelsWide = 0, pixelsHigh = 0;
    SDL_GetWindowSize(sdlWindow, &width, &height);
    SDL_GL_GetDrawableSize(sdlWindow, &pixelsWide, &pixelsHigh);
    drawableWidth = pixelsWide;
    drawableHeight = pixelsHigh;
    emulatedResizeClient(width, height, pixelsWide, pixelsHigh);
}

void handleWindowEvent(const SDL_WindowEvent& event) {
    switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE: emulatedQueueCloseRequest(); break;
    case SDL_WINDOWEVENT_EXPOSED:
        // The display lost what the window showed: put it back, then let the
        // window procedure paint (a card, if one is selected).
        redisplay();
        emulatedInvalidateWindow(false);
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        // The size message, as the system sends it; the window procedure
        // sets the viewport to the picture's place in the new client area.
        reportSize();
        break;
    default: break;
    }
}

// The window sdlForeignWindow names, for OpenGL; null with the reason set.
// SDL leaves a window it did not make in place when it quits.
SDL_Window* openForeignWindow() {
#if TIC_SDL_X11
    // SDL takes the window on trust (one that is not there crashes it): it
    // is looked at first, on a connection of our own.
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        setFailure("no display (cannot open \"%s\")", std::getenv("DISPLAY"));
        return nullptr;
    }
    const uint64_t id = sdlForeignWindow == kSdlRootWindow ? DefaultRootWindow(display) : sdlForeignWindow;
    XWindowAttributes attributes;
    const bool there = XGetWindowAttributes(display, static_cast<Window>(id), &attributes) != 0;
    XCloseDisplay(display);
    if (!there) {
        setFailure("no window 0x%llx on the display", static_cast<unsigned long long>(id));
        return nullptr;
    }
    SDL_SetHint(SDL_HINT_VIDEO_FOREIGN_WINDOW_OPENGL, "1");
    SDL_ClearError();
    SDL_Window* window = SDL_CreateWindowFrom(reinterpret_cast<void*>(static_cast<uintptr_t>(id)));
    if (window == nullptr) setFailure("window 0x%llx: SDL: %s", static_cast<unsigned long long>(id), whatFailed());
    return window;
#else
    setFailure("this build cannot draw into another program's window (it was built without X)");
    return nullptr;
#endif
}

}  // namespace

// --- window ---

namespace {
// The display, opened once: SDL's video on a driver that shows windows.
// False with the failure set when there is none. The caller holds an X
// error trap over it and what it makes next.
bool displayOpen = false;

bool openDisplay() {
    if (displayOpen) return true;
#if !defined(__APPLE__)
    // With no display SDL would try every driver it has, and a failed Wayland
    // connection prints a complaint of its own: say it plainly instead. With
    // no Wayland display, X is the only desktop there can be (an explicit
    // SDL_VIDEODRIVER still wins).
    const bool hasX = hasValue(std::getenv("DISPLAY"));
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const bool hasWayland = hasValue(wayland);
    const char* chosenDriver = std::getenv("SDL_VIDEODRIVER");
    if (!hasX && !hasWayland && chosenDriver == nullptr) {
        setFailure("no display (neither DISPLAY nor WAYLAND_DISPLAY is set)");
        return false;
    }
    char why[160];
    if (!hasX && hasWayland && (chosenDriver == nullptr || std::strcmp(chosenDriver, "wayland") == 0) &&
        !waylandReachable(wayland, why, sizeof why)) {
        setFailure("no display (the Wayland display \"%s\" cannot be reached: %s)", wayland, why);
        return false;
    }
    if (!hasWayland) SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_DEFAULT);
#endif

    // Ctrl+C and kill end the process at once, as they do for any program,
    // rather than turning into a close request that waits for the next pump.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        describeInitFailure();
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!showsWindow(driver)) {
        setFailure("no display (the SDL video driver \"%s\" shows no window)", driver != nullptr ? driver : "none");
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    displayOpen = true;
    return true;
}
}  // namespace

bool platformWorkArea(int32_t& width, int32_t& height) {
    SDL_Rect usable;
    const XErrorTrap trap;
    if (!openDisplay() || SDL_GetDisplayUsableBounds(0, &usable) != 0) return false;
    width = usable.w;
    height = usable.h;
    return true;
}

bool emulatedOpenNativeWindow(const PlatformNewWindow& newWindow) {
    const int width = newWindow.width - 2 * kEmulatedFrameSide;
    const int height = newWindow.height - 2 * kEmulatedFrameSide - kEmulatedCaptionHeight;
    if (width < 1 || height < 1) {
        setFailure("the client area must be at least 1 x 1");
        return false;
    }
    const bool foreign = sdlForeignWindow != 0;
    // Another program's window is an X window: only X can reach it.
    if (foreign && !hasValue(std::getenv("DISPLAY"))) {
        setFailure("no display (DISPLAY is not set)");
        return false;
    }
    if (foreign) SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_OVERRIDE);
    const XErrorTrap trap;
    if (!openDisplay()) return false;

    // The visual is fixed when the window is made, so the context's needs are
    // stated here: legacy OpenGL, double-buffered, a 16-bit depth buffer.
    // A window someone else made has its visual already: no profile asked
    // for, SDL makes the context for that visual (a legacy context, which is
    // the compatibility profile), where a profile would have it pick a
    // configuration of its own, which may not match the window's (then the
    // first swap fails with BadMatch).
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, foreign ? 0 : SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);

    if (foreign) {
        sdlWindow = openForeignWindow();
        if (sdlWindow == nullptr) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            displayOpen = false;
        }
        return sdlWindow != nullptr;
    }
    // Without a sizing border SDL asks the window manager for this size and
    // no other; a resizable window may take any.
    const Uint32 sizing = newWindow.resizable ? SDL_WINDOW_RESIZABLE : 0;
    sdlWindow = SDL_CreateWindow(newWindow.title, newWindow.x, newWindow.y, width, height,
                                 SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN | SDL_WINDOW_ALLOW_HIGHDPI | sizing);
    if (sdlWindow == nullptr) {
        setFailure("SDL: %s", whatFailed());
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        displayOpen = false;
        return false;
    }
    drawableWidth = width;
    drawableHeight = height;
    return true;
}

bool emulatedSetNativeFullScreen(bool fullScreen) {
    if (sdlWindow == nullptr) return false;
    // Desktop full screen: the window over the whole monitor, the display
    // mode untouched. SDL keeps the window's size and place for the way back.
    if (SDL_SetWindowFullscreen(sdlWindow, fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) return false;
    SDL_ShowCursor(fullScreen ? SDL_DISABLE : SDL_ENABLE);
    return true;
}

void emulatedPollInput() {
    if (sdlWindow == nullptr) return;
    // A high-DPI display gives the window more pixels than its size says:
    // told once the window is there, then with every size change.
    static bool drawableReported = false;
    if (!drawableReported && emulatedWindowAlive()) {
        drawableReported = true;
        reportSize();
    }
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_QUIT: emulatedQueueCloseRequest(); break;
        case SDL_KEYDOWN: queueKey(event.key, false); break;
        case SDL_KEYUP: queueKey(event.key, true); break;
        case SDL_WINDOWEVENT: handleWindowEvent(event.window); break;
        default: break;
        }
    }
}

void emulatedFillClientArea(uint32_t color) {
    shownCopied = true;
    softFill(ShownImage, color);
    redisplay();
}

// --- the picture ---

PictureFailure platformOpenPicture(PlatformWindow, SwapInterval interval) {
    // The window was made with the one format it can have: RGBA, OpenGL,
    // double-buffered.
    if (sdlWindow == nullptr) return PictureFailure::format;
    {
        const XErrorTrap trap;
        SDL_ClearError();
        glContext = SDL_GL_CreateContext(sdlWindow);
        if (glContext == nullptr) setFailure("SDL: %s", whatFailed());
    }
    if (glContext == nullptr) return PictureFailure::context;
    // The swap interval is the driver's, as for a Windows program that sets
    // none (vertical sync on most displays: no tearing); TIC_VSYNC chooses.
    // Not every display can have either: the result is not needed.
    if (interval != SwapInterval::driverDefault) SDL_GL_SetSwapInterval(interval == SwapInterval::on ? 1 : 0);
    {
        const XErrorTrap trap;
        SDL_ClearError();
        contextCurrent = SDL_GL_MakeCurrent(sdlWindow, glContext) == 0;
        if (!contextCurrent) setFailure("SDL: %s", whatFailed());
    }
    if (!contextCurrent) return PictureFailure::current;
    // Pixel rectangles as they are: the state a context starts with but
    // dithering, which would change colours where the visual has fewer bits.
    glClearColor(0, 0, 0, 0);
    glDisable(GL_DITHER);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    return PictureFailure::none;
}

void platformClosePicture(PlatformWindow) {
    if (sdlWindow == nullptr) return;
    {
        const XErrorTrap trap;
        SDL_GL_MakeCurrent(sdlWindow, nullptr);
    }
    contextCurrent = false;
    if (glContext != nullptr) SDL_GL_DeleteContext(glContext);
    glContext = nullptr;
}

void platformPlacePicture(const PictureLayout& layout) {
    viewport[0] = layout.x, viewport[1] = layout.y, viewport[2] = layout.width, viewport[3] = layout.height;
    if (!contextCurrent) return;
    glViewport(layout.x, layout.y, layout.width, layout.height);
    if (layout.zoomX != zoom[0] || layout.zoomY != zoom[1]) {
        zoom[0] = layout.zoomX, zoom[1] = layout.zoomY;
        glPixelZoom(zoom[0], zoom[1]);
    }
}

void platformClearPicture() {
    if (!contextCurrent) return;
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    backPicture = nullptr;
}

void platformDrawPicture(const uint8_t* presentImage) {
    if (!contextCurrent) return;
    for (int q = 0; q < 4; ++q) {
        glRasterPos2i(kRasterPositions[q][0], kRasterPositions[q][1]);
        glDrawPixels(kQuadrantWidth, kQuadrantHeight, GL_RGB, GL_UNSIGNED_BYTE,
                     presentImage + q * kPictureQuadrantBytes);
    }
    backPicture = presentImage;
}

void platformShowPicture() {
    if (!contextCurrent) return;
    swapWindow();
    shownPicture = backPicture;
    shownCopied = false;
    backPicture = nullptr;
}

// --- text ---

void platformSetTextColors(uint32_t text, uint32_t background) { textColors = TextColors{text, background}; }

// Opaque cells of the card font at (x, y) from the picture's top left.
void platformDrawText(int32_t x, int32_t y, const char* text, int32_t count) {
    if (!emulatedWindowAlive()) return;
    softTextOut(textColors, shown(), RowOrder::bottomFirst, x, y, text, count);
    redisplay();
}

// --- for the kernel file and tests ---

const char* sdlVideoFailure() { return failureDetail; }

void sdlCloseVideo() {
    // At the end of the sequence the context is still current on the window:
    // let go of it before SDL_Quit destroys the window, in the order a driver
    // expects, rather than leave the driver to untangle it as the process ends.
    if (SDL_GLContext current = SDL_GL_GetCurrentContext(); current != nullptr) {
        SDL_GL_MakeCurrent(sdlWindow, nullptr);
        SDL_GL_DeleteContext(current);
    }
    SDL_Quit();
    sdlWindow = nullptr;
    contextCurrent = false;
}

void sdlReadBackBuffer(uint8_t* rgb) {
    if (!contextCurrent) return;
    glPushAttrib(GL_PIXEL_MODE_BIT);  // holds the read buffer
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(viewport[0], viewport[1], kClientWidth, kClientHeight, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    glPopClientAttrib();
    glPopAttrib();
}

const uint8_t* sdlShownImage() { return shown(); }
