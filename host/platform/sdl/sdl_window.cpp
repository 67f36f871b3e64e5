// The SDL window behind the shared window system, and SDL's events turned
// into queue entries.
#include <SDL.h>

#include <cstdlib>
#include <cstring>

#include "host/platform.h"
#include "host/platform/emulated/window_system.h"
#include "host/platform/sdl/sdl.h"
#include "host/platform/sdl/sdl_internal.h"

SDL_Window* sdlWindow = nullptr;

namespace {

// Drivers that put a window on a desktop. Anything else (offscreen, dummy,
// KMSDRM) would run the demo where nobody sees it.
bool showsWindow(const char* driver) {
    static const char* const kDesktopDrivers[] = {"x11", "wayland", "cocoa"};
    for (const char* name : kDesktopDrivers)
        if (driver != nullptr && std::strcmp(driver, name) == 0) return true;
    return false;
}

bool hasValue(const char* variable) { return variable != nullptr && variable[0] != '\0'; }

uint32_t virtualKey(SDL_Keycode key) {
    switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return keyEnter;
    case SDLK_ESCAPE: return keyEscape;
    case SDLK_SPACE: return keySpace;
    default: break;
    }
    // Letters and digits carry their upper-case character, as virtual keys
    // do; the window procedure ignores them like every other key.
    if (key >= SDLK_a && key <= SDLK_z) return static_cast<uint32_t>(key - SDLK_a + 'A');
    if (key >= SDLK_0 && key <= SDLK_9) return static_cast<uint32_t>(key);
    return 0;
}

}  // namespace

bool emulatedOpenNativeWindow(const PlatformNewWindow& newWindow) {
    const int width = newWindow.width - 2 * kEmulatedFrameSide;
    const int height = newWindow.height - 2 * kEmulatedFrameSide - kEmulatedCaptionHeight;
    if (width != kClientWidth || height != kClientHeight) {
        sdlSetFailureDetail("the client area must be 640 x 400", "", "");
        return false;
    }

#if !defined(__APPLE__)
    // With no display SDL would try every driver it has, and a failed Wayland
    // connection prints a complaint of its own: say it plainly instead. With
    // no Wayland display, X is the only desktop there can be (an explicit
    // SDL_VIDEODRIVER still wins).
    const bool hasX = hasValue(std::getenv("DISPLAY"));
    const bool hasWayland = hasValue(std::getenv("WAYLAND_DISPLAY"));
    if (!hasX && !hasWayland && std::getenv("SDL_VIDEODRIVER") == nullptr) {
        sdlSetFailureDetail("no display (neither DISPLAY nor WAYLAND_DISPLAY is set)", "", "");
        return false;
    }
    if (!hasWayland) SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_DEFAULT);
#endif

    // Ctrl+C and kill end the process at once, as they do for any program,
    // rather than turning into a close request that waits for the next pump.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        sdlSetFailureDetail("no display (SDL: ", SDL_GetError(), ")");
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!showsWindow(driver)) {
        sdlSetFailureDetail("no display (the SDL video driver \"", driver != nullptr ? driver : "none",
                            "\" shows no window)");
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }

    // The visual is fixed when the window is made, so the context's needs are
    // stated here: legacy OpenGL, double-buffered, a 16-bit depth buffer.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);

    sdlWindow = SDL_CreateWindow(newWindow.title, newWindow.x, newWindow.y, width, height,
                                 SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    if (sdlWindow == nullptr) {
        sdlSetFailureDetail("SDL: ", SDL_GetError(), "");
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    return true;
}

void sdlCloseDisplay() {
    // SDL_Quit destroys the window (and with it the context, if the sequence
    // ended with both still in place).
    SDL_Quit();
    sdlWindow = nullptr;
}

void emulatedPollInput() {
    if (sdlWindow == nullptr) return;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_QUIT: emulatedQueueCloseRequest(); break;
        case SDL_KEYDOWN: emulatedQueueKey(virtualKey(event.key.keysym.sym)); break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                emulatedQueueCloseRequest();
            } else if (event.window.event == SDL_WINDOWEVENT_EXPOSED) {
                // The display lost what the window showed: put it back, then
                // let the window procedure paint (a card, if one is selected).
                sdlRedisplay();
                emulatedInvalidateWindow(false);
            }
            break;
        default: break;
        }
    }
}
