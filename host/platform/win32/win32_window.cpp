// The window system: the class, the window, the message queue and painting,
// straight through to the Windows API. Message numbers in host/platform.h
// are the system's own, so messages pass unchanged in both directions.
#include "host/platform/win32/win32.h"

namespace {
// The host's procedure, called by the one real window procedure below.
PlatformWindowProcedure classProcedure = nullptr;
// The message last retrieved, so translation and dispatch see its time and
// cursor position too.
MSG lastMessage;
// Between BeginPaint and EndPaint.
PAINTSTRUCT paint;

LRESULT CALLBACK forwardingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (classProcedure == nullptr) return DefWindowProcA(window, message, wParam, lParam);
    return classProcedure(ourWindow(window), message, wParam, lParam);
}

MSG nativeMessage(const PlatformMessage& message) {
    if (ourWindow(lastMessage.hwnd) == message.window && lastMessage.message == message.message &&
        lastMessage.wParam == message.wParam && lastMessage.lParam == message.lParam)
        return lastMessage;
    MSG native{};
    native.hwnd = nativeWindow(message.window);
    native.message = message.message;
    native.wParam = message.wParam;
    native.lParam = message.lParam;
    return native;
}
}  // namespace

void platformRegisterClass(const PlatformWindowClass& windowClass) {
    classProcedure = windowClass.procedure;
    WNDCLASSEXA native{};
    native.cbSize = sizeof native;
    native.style = windowClass.style;
    native.lpfnWndProc = forwardingProcedure;
    native.hInstance = static_cast<HINSTANCE>(windowClass.instance);
    // The cast keeps the ANSI call valid should UNICODE ever be defined.
    native.hCursor = windowClass.arrowCursor ? LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW)) : nullptr;
    native.hbrBackground = reinterpret_cast<HBRUSH>(windowClass.backgroundBrush);
    native.lpszClassName = windowClass.className;
    RegisterClassExA(&native);
}

PlatformWindow platformCreateWindow(const PlatformNewWindow& newWindow) {
    return ourWindow(CreateWindowExA(0, newWindow.className, newWindow.title, newWindow.style, newWindow.x,
                                     newWindow.y, newWindow.width, newWindow.height, nullptr, nullptr,
                                     static_cast<HINSTANCE>(newWindow.instance), nullptr));
}

void platformShowWindow(PlatformWindow window) { ShowWindow(nativeWindow(window), SW_SHOWDEFAULT); }

void platformUpdateWindow(PlatformWindow window) { UpdateWindow(nativeWindow(window)); }

PlatformDevice platformGetDevice(PlatformWindow window) { return ourDevice(GetDC(nativeWindow(window))); }

void platformReleaseDevice(PlatformWindow window, PlatformDevice device) {
    ReleaseDC(nativeWindow(window), nativeDevice(device));
}

bool platformPeekMessage(PlatformMessage& message) {
    MSG native;
    if (!PeekMessageA(&native, nullptr, 0, 0, PM_REMOVE)) return false;
    lastMessage = native;
    message.window = ourWindow(native.hwnd);
    message.message = native.message;
    message.wParam = native.wParam;
    message.lParam = native.lParam;
    return true;
}

void platformTranslateMessage(const PlatformMessage& message) {
    const MSG native = nativeMessage(message);
    TranslateMessage(&native);
}

intptr_t platformDispatchMessage(const PlatformMessage& message) {
    const MSG native = nativeMessage(message);
    return DispatchMessageA(&native);
}

intptr_t platformDefaultProcedure(PlatformWindow window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    return DefWindowProcA(nativeWindow(window), message, wParam, lParam);
}

void platformPostMessage(PlatformWindow window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    PostMessageA(nativeWindow(window), message, wParam, lParam);
}

void platformPostQuit(int exitCode) { PostQuitMessage(exitCode); }

void platformInvalidate(PlatformWindow window, bool erase) {
    InvalidateRect(nativeWindow(window), nullptr, erase ? TRUE : FALSE);
}

void platformBeginPaint(PlatformWindow window) { BeginPaint(nativeWindow(window), &paint); }

void platformEndPaint(PlatformWindow window) { EndPaint(nativeWindow(window), &paint); }

PlatformRect platformClientRect(PlatformWindow window) {
    RECT client{};
    GetClientRect(nativeWindow(window), &client);
    return PlatformRect{client.left, client.top, client.right, client.bottom};
}

void platformRestoreDisplayMode() { ChangeDisplaySettingsA(nullptr, 0); }

// The program is not marked DPI-aware, so the system scales it and the
// client area is the drawable.
PlatformRect platformDrawableRect(PlatformWindow window) { return platformClientRect(window); }

// Full screen on Windows (a borderless window over MonitorFromWindow's
// monitor, style and placement restored) comes with the Win32 viewing work;
// until then the window stays as it is.
bool platformSetFullScreen(PlatformWindow, bool) { return false; }
bool platformIsFullScreen(PlatformWindow) { return false; }
