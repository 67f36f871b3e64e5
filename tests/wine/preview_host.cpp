// tic-wine-preview WIDTH HEIGHT SECONDS PROGRAM [ARGUMENTS...]: does what the
// Screen Saver Settings do for a preview: a borderless window "Preview" of
// WIDTH x HEIGHT (the preview's client area), PROGRAM started with /p and
// that window's handle, then ARGUMENTS; SECONDS later the window is
// destroyed, and with it the program's child window, as when the user picks
// another saver. Prints one line for the child window the program made in
// it ("child CLASS "TITLE" WxH", its client size) once it is there. Exit
// code: the program's; 1 when it cannot be started or made no child
// window; 2 for bad arguments.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {
constexpr UINT_PTR kLookTimer = 1, kEndTimer = 2;
bool childSeen = false;

LRESULT CALLBACK previewProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_TIMER:
        if (wParam == kEndTimer) {
            DestroyWindow(window);
        } else if (const HWND child = FindWindowExA(window, nullptr, nullptr, nullptr); child != nullptr && !childSeen) {
            childSeen = true;
            RECT area{};
            GetClientRect(child, &area);
            char name[64] = "", title[64] = "";
            GetClassNameA(child, name, sizeof name);
            GetWindowTextA(child, title, sizeof title);
            std::printf("child %s \"%s\" %ldx%ld\n", name, title, area.right, area.bottom);
            std::fflush(stdout);
        }
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}
}  // namespace

int main(int argc, char** argv) {
    const int width = argc >= 5 ? std::atoi(argv[1]) : 0, height = argc >= 5 ? std::atoi(argv[2]) : 0;
    const int seconds = argc >= 5 ? std::atoi(argv[3]) : 0;
    if (width <= 0 || height <= 0 || seconds <= 0) {
        std::fprintf(stderr, "usage: tic-wine-preview WIDTH HEIGHT SECONDS PROGRAM [ARGUMENTS...]\n");
        return 2;
    }
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = previewProcedure;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    windowClass.lpszClassName = "TicPreview";
    RegisterClassA(&windowClass);
    const HWND window = CreateWindowA("TicPreview", "Preview", WS_POPUP | WS_CLIPCHILDREN | WS_VISIBLE, 100, 100,
                                      width, height, nullptr, nullptr, windowClass.hInstance, nullptr);
    if (window == nullptr) return 1;
    // Appended, not added: GCC 12 at -O3 warns falsely (-Wrestrict) inside operator+.
    std::string command = "\"";
    command.append(argv[4]).append("\" /p ").append(std::to_string(reinterpret_cast<uintptr_t>(window)));
    for (int i = 5; i < argc; ++i) command.append(" \"").append(argv[i]).append("\"");
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        std::fprintf(stderr, "tic-wine-preview: cannot start %s\n", command.c_str());
        return 1;
    }
    SetTimer(window, kLookTimer, 100, nullptr);
    SetTimer(window, kEndTimer, static_cast<UINT>(seconds) * 1000, nullptr);
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    if (!childSeen) {
        std::fprintf(stderr, "tic-wine-preview: the program made no window in the preview\n");
        return 1;
    }
    return static_cast<int>(code);
}
