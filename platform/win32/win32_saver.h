// The screensaver's windows on Windows (tic-saver.scr): full screen over the
// primary monitor, ended by the user's first real input, or a child of the
// preview window that the Screen Saver Settings hand over. What the program
// sets before the host creates its window; the demo sets neither.
#pragma once
#include <cstdint>

#include "host/platform.h"

// Full screen, topmost, the pointer hidden; a key, a click or a real move of
// the mouse closes the window.
extern bool win32SaverFullScreen;
// The window to draw into as its child, filling its client area (a HWND's
// value; 0: none). The program ends when that window goes.
extern uintptr_t win32SaverPreviewParent;

// For the window system, when one of the above is set: the saver's window
// in place of the host's own; null when it cannot be had.
PlatformWindow win32CreateSaverWindow(const PlatformNewWindow& newWindow);
// Whether the message ends the full-screen saver (then the window has been
// asked to close and the message is not handled further).
bool win32SaverEndsOn(PlatformWindow window, uint32_t message, intptr_t lParam);
