// tic-wine-resize WIDTH HEIGHT: gives the demo's window ("Tic" of the class
// "Asm") that outer size, as another program may (a window-arranging tool)
// whatever the window's style: its size message follows.
// tic-wine-resize --dpi DPI LEFT TOP RIGHT BOTTOM: tells the window what the
// system tells it when it moves to a monitor of that DPI, with the outer
// rectangle the system suggests (WM_DPICHANGED).
// Exit code 0, 1 when there is no such window, 2 for bad arguments.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
#ifndef WM_DPICHANGED
constexpr UINT WM_DPICHANGED = 0x02E0;
#endif

int usage() {
    std::fprintf(stderr, "usage: tic-wine-resize WIDTH HEIGHT\n"
                         "       tic-wine-resize --dpi DPI LEFT TOP RIGHT BOTTOM\n");
    return 2;
}
}  // namespace

int main(int argc, char** argv) {
    const bool dpi = argc == 7 && std::strcmp(argv[1], "--dpi") == 0;
    if (!dpi && argc != 3) return usage();
    int values[5] = {};
    for (int i = 0; i < argc - 1 - (dpi ? 1 : 0); ++i) {
        values[i] = std::atoi(argv[i + (dpi ? 2 : 1)]);
        if (values[i] <= 0) return usage();
    }
    const HWND window = FindWindowA("Asm", "Tic");
    if (window == nullptr) {
        std::fprintf(stderr, "tic-wine-resize: no window \"Tic\"\n");
        return 1;
    }
    if (!dpi) return SetWindowPos(window, nullptr, 0, 0, values[0], values[1], SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE) ? 0 : 1;
    // The message is not carried between processes with what lParam points
    // to: the rectangle is written into the window's process, as the system
    // hands it over there.
    const RECT suggested{values[1], values[2], values[3], values[4]};
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    const HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, processId);
    if (process == nullptr) {
        std::fprintf(stderr, "tic-wine-resize: cannot open the window's process (error %lu)\n", GetLastError());
        return 1;
    }
    void* remote = VirtualAllocEx(process, nullptr, sizeof suggested, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    const bool written = remote != nullptr && WriteProcessMemory(process, remote, &suggested, sizeof suggested, nullptr);
    if (written) SendMessageA(window, WM_DPICHANGED, MAKEWPARAM(values[0], values[0]), reinterpret_cast<LPARAM>(remote));
    if (remote != nullptr) VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    CloseHandle(process);
    if (!written) std::fprintf(stderr, "tic-wine-resize: cannot write the rectangle into the window's process\n");
    return written ? 0 : 1;
}
