// Shared between the SDL backend's files.
#pragma once

struct SDL_Window;

// The one SDL window; null until emulatedOpenNativeWindow has made it.
extern SDL_Window* sdlWindow;

// Why the last thing asked of SDL could not be had; platformReportFailure
// appends it to the host's line. An empty string when there is nothing to add.
void sdlSetFailureDetail(const char* before, const char* detail, const char* after);
const char* sdlFailureDetail();

// Draws the copy of what the window shows into the back buffer and swaps:
// after an exposure, a background erase or text.
void sdlRedisplay();

// Closes the window and SDL: the last thing before the process ends.
void sdlCloseDisplay();
