// tic-wine-resize WIDTH HEIGHT: gives the demo's window ("Tic" of the class
// "Asm") that outer size, as another program may (a window-arranging tool)
// whatever the window's style: its size message follows. Exit code 0, 1 when
// there is no such window, 2 for bad arguments.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    const int width = argc == 3 ? std::atoi(argv[1]) : 0, height = argc == 3 ? std::atoi(argv[2]) : 0;
    if (width <= 0 || height <= 0) {
        std::fprintf(stderr, "usage: tic-wine-resize WIDTH HEIGHT\n");
        return 2;
    }
    const HWND window = FindWindowA("Asm", "Tic");
    if (window == nullptr) {
        std::fprintf(stderr, "tic-wine-resize: no window \"Tic\"\n");
        return 1;
    }
    return SetWindowPos(window, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE) ? 0 : 1;
}
