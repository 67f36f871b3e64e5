// What the X tests use to watch and drive a program on an X display:
// screenshots through xwd, the window by its title, keys through xdotool and
// the window manager's close request.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// An RGB image, rows top first.
struct Screenshot {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;

    const uint8_t* pixel(int x, int y) const { return rgb.data() + (static_cast<size_t>(y) * width + x) * 3; }
};

// Decodes an X window dump (the format xwd writes) of a TrueColor window.
// False with a reason on anything it does not understand.
bool parseXwd(const std::vector<uint8_t>& bytes, Screenshot& image, std::string& error);

// Runs `xwd -silent -id WINDOW` on $DISPLAY; false when the window is gone.
bool takeScreenshot(unsigned long window, Screenshot& image, std::string& error);

// The first top-level window (searched depth first from the root) whose name
// is exactly title; 0 when there is none.
unsigned long findWindow(const char* title);

// The window's first child window (Wine gives an OpenGL window's client
// area one of its own); 0 when it has none yet.
unsigned long firstChildWindow(unsigned long window);

// The screen's root window.
unsigned long rootWindow();

// A black top-level window of that size, mapped, as a screensaver makes one
// for its hack; it lives as long as the probe's connection. 0 on failure.
unsigned long createWindow(int width, int height);

// Whether the window still exists.
bool windowExists(unsigned long window);

// Whether the window's cursor is one with no visible pixel (SDL hides the
// pointer by giving the window a blank cursor).
bool pointerHidden(unsigned long window);

// `xdotool windowfocus --sync WINDOW`; true when xdotool succeeded.
bool focusWindow(unsigned long window);

// What a window manager sends when the user closes the window: the
// WM_DELETE_WINDOW client message.
bool sendDeleteWindow(unsigned long window);

// `xdotool key KEY`: the key pressed and released on the keyboard (the X
// server's own state goes down and up), to the window with the focus.
bool sendKeyToFocus(const char* key);

// `xdotool key --window WINDOW KEY`; true when xdotool succeeded.
bool sendKey(unsigned long window, const char* key);

// `xdotool windowsize WINDOW WIDTH HEIGHT`: the display resizes the window,
// as a window manager may whatever the window's style; true when xdotool
// succeeded.
bool resizeWindow(unsigned long window, int width, int height);

// The size hints a window asks its window manager for (WM_NORMAL_HINTS):
// the minimum and maximum sizes, 0 where not given; false when it has none.
struct SizeHints {
    int minWidth, minHeight, maxWidth, maxHeight;
};
bool sizeHints(unsigned long window, SizeHints& hints);

// What a user's maximise asks the window manager for: the _NET_WM_STATE
// client message adding both maximised states.
bool maximizeWindow(unsigned long window);

// Where the window is on the screen (its top left, in root coordinates) and
// its size; false when it is gone.
bool windowGeometry(unsigned long window, int& x, int& y, int& width, int& height);

// The window's _NET_WM_ICON: per image its width, its height, then its ARGB
// pixels; empty when it has none.
std::vector<unsigned long> windowIcon(unsigned long window);

// Runs a program with the given arguments and waits for it; its exit code,
// or -1 when it could not be run or died of a signal.
int runProgram(const std::vector<std::string>& arguments);

// 64-bit FNV-1a over an image, to tell pictures apart cheaply.
uint64_t imageHash(const Screenshot& image);

// Seconds on a monotonic clock.
double secondsNow();
