// The SDL2 backend: an SDL window with an OpenGL compatibility context, SDL
// events turned into the shared queue's messages, the card text drawn with
// our own font. What tests may reach beyond host/platform.h.
#pragma once
#include <cstdint>

#include "host/platform.h"

// The X window to draw into in place of a window of the backend's own (a
// screensaver's: XScreenSaver's, or the root window), set before the host
// creates its window; 0, the default, opens the backend's own 640 x 400
// window. The window keeps the size it has; the host scales its picture to
// it. kSdlRootWindow names the screen's root window.
extern uint64_t sdlForeignWindow;
constexpr uint64_t kSdlRootWindow = ~uint64_t{0};

// Called just before every buffer swap (presents, cleared cards and the
// redisplays that show text), while the back buffer holds what the swap is
// about to show. Tests read it there; the demo sets none.
extern void (*sdlSwapObserver)();

// Reads the OpenGL back buffer as RGB, rows bottom first (OpenGL's order):
// kClientWidth x kClientHeight from the viewport's lower left, which is the
// whole picture at the default size; kClientImageBytes bytes.
void sdlReadBackBuffer(uint8_t* rgb);

// The backend's copy of what the window shows (what the last swap showed,
// with any text drawn since): the picture at 640 x 400 whatever its scale on
// the screen, RGB, rows bottom first.
const uint8_t* sdlShownImage();
