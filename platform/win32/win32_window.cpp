// The window system: the class, the window, the message queue and painting,
// straight through to the Windows API. Message numbers in host/platform.h
// are the system's own, so messages pass unchanged in both directions.

#include "platform/win32/win32.h"
#include "platform/win32/win32_saver.h"

namespace {
// The host's procedure, called by the one real window procedure below.
PlatformWindowProcedure classProcedure = nullptr;
// The message last retrieved, so translation and dispatch see its time and
// cursor position too.
MSG lastMessage;
// Between BeginPaint and EndPaint.
PAINTSTRUCT paint;

// The DPI calls of Windows 8.1 and 10, looked up at run time so the program
// still starts on systems without them, which then see 96 DPI.
using DpiForMonitorCall = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
using AdjustForDpiCall = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);

template <typename Call>
Call systemCall(const char* library, const char* name) {
    HMODULE module = GetModuleHandleA(library);
    if (module == nullptr) module = LoadLibraryA(library);
    if (module == nullptr) return nullptr;
    // Through the generic function type, which converts without a warning.
    return reinterpret_cast<Call>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

constexpr int kBaseDpi = 96;

// The DPI of the monitor that holds a point (MDT_EFFECTIVE_DPI, 0).
int monitorDpi(POINT point) {
    const auto dpiForMonitor = systemCall<DpiForMonitorCall>("shcore.dll", "GetDpiForMonitor");
    UINT x = kBaseDpi, y = kBaseDpi;
    if (dpiForMonitor == nullptr || dpiForMonitor(MonitorFromPoint(point, MONITOR_DEFAULTTOPRIMARY), 0, &x, &y) != S_OK)
        return kBaseDpi;
    return static_cast<int>(y);
}

// At 96 DPI the window keeps the outer size and place it is asked for
// (646 x 425 at (16, 16)); at another DPI its client area is the logical
// 640 x 400 in that DPI's pixels, the frame what the system gives that DPI,
// at the asked place scaled the same way. Made so from the start, so the
// rendering context is made for the window's real size. A viewer's client
// area (--scale) is had the same way, at 96 DPI too; a resizable window
// gets the sizing border and the maximise box.
PlatformNewWindow fitToDpi(const PlatformNewWindow& newWindow) {
    PlatformNewWindow asked = newWindow;
    if (asked.resizable) asked.style |= WS_THICKFRAME | WS_MAXIMIZEBOX;
    const bool clientAsked = asked.clientWidth > 0 && asked.clientHeight > 0;
    const int dpi = monitorDpi(POINT{asked.x, asked.y});
    const auto adjustForDpi = systemCall<AdjustForDpiCall>("user32.dll", "AdjustWindowRectExForDpi");
    const bool scaled = dpi != kBaseDpi && adjustForDpi != nullptr;
    if (!scaled && !clientAsked) return asked;
    const int32_t clientWidth = clientAsked ? asked.clientWidth : kClientWidth;
    const int32_t clientHeight = clientAsked ? asked.clientHeight : kClientHeight;
    if (!scaled) {
        RECT outer{0, 0, clientWidth, clientHeight};
        AdjustWindowRectEx(&outer, asked.style, FALSE, 0);
        asked.width = outer.right - outer.left;
        asked.height = outer.bottom - outer.top;
        return asked;
    }
    RECT outer{0, 0, MulDiv(clientWidth, dpi, kBaseDpi), MulDiv(clientHeight, dpi, kBaseDpi)};
    adjustForDpi(&outer, asked.style, FALSE, 0, static_cast<UINT>(dpi));
    PlatformNewWindow fitted = asked;
    fitted.x = MulDiv(asked.x, dpi, kBaseDpi);
    fitted.y = MulDiv(asked.y, dpi, kBaseDpi);
    fitted.width = outer.right - outer.left;
    fitted.height = outer.bottom - outer.top;
    return fitted;
}

// Full screen: a borderless window over the whole monitor it is on, the
// pointer hidden; the style and placement it had are put back on leaving.
// The display mode is never changed.
bool fullScreen = false;
LONG_PTR windowedStyle = 0;
WINDOWPLACEMENT windowedPlacement{};

bool enterFullScreen(HWND window) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (!GetMonitorInfoA(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor)) return false;
    windowedPlacement.length = sizeof windowedPlacement;
    if (!GetWindowPlacement(window, &windowedPlacement)) return false;
    windowedStyle = GetWindowLongPtrA(window, GWL_STYLE);
    fullScreen = true;
    const LONG_PTR frame = WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
    SetWindowLongPtrA(window, GWL_STYLE, (windowedStyle & ~frame) | WS_POPUP);
    const RECT& area = monitor.rcMonitor;
    SetWindowPos(window, HWND_TOP, area.left, area.top, area.right - area.left, area.bottom - area.top,
                 SWP_FRAMECHANGED | SWP_NOOWNERZORDER | SWP_SHOWWINDOW);
    ShowCursor(FALSE);
    return true;
}

void leaveFullScreen(HWND window) {
    fullScreen = false;
    SetWindowLongPtrA(window, GWL_STYLE, windowedStyle);
    SetWindowPlacement(window, &windowedPlacement);
    SetWindowPos(window, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER);
    ShowCursor(TRUE);
}

LRESULT CALLBACK forwardingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // A move to a monitor of another DPI: the rectangle the system suggests,
    // whose size message then redraws the picture at its new multiple. Full
    // screen keeps covering its monitor.
    if (message == WM_DPICHANGED) {
        if (!fullScreen) {
            const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
            SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                         suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        }
        return 0;
    }
    // Alt+Enter is a key of the host's (full screen); the character that
    // TranslateMessage makes of it would go on to DefWindowProc, which looks
    // for a menu mnemonic, finds none and beeps.
    if (message == WM_SYSCHAR && wParam == '\r') return 0;
    if (win32SaverEndsOn(ourWindow(window), message, lParam)) return 0;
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
    native.hInstance = GetModuleHandleA(nullptr);
    // The cast keeps the ANSI call valid should UNICODE ever be defined.
    native.hCursor = windowClass.arrowCursor ? LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW)) : nullptr;
    native.hbrBackground = reinterpret_cast<HBRUSH>(windowClass.backgroundBrush);
    native.lpszClassName = windowClass.className;
    RegisterClassExA(&native);
}

char win32FailureReason[160] = "";

namespace {
// The class carries no icon, and stays so; the title bar and the task
// switcher show the window's own, the exe's icon at the sizes they ask for
// (otherwise Wine shows its default).
void setWindowIcons(HWND window, HINSTANCE instance) {
    const struct {
        WPARAM which;
        int width, height;
    } kIcons[] = {{ICON_BIG, SM_CXICON, SM_CYICON}, {ICON_SMALL, SM_CXSMICON, SM_CYSMICON}};
    for (const auto& icon : kIcons) {
        // Shared: the system frees it with the module.
        const HANDLE loaded = LoadImageA(instance, MAKEINTRESOURCEA(TIC_ICON_RESOURCE), IMAGE_ICON,
                                         GetSystemMetrics(icon.width), GetSystemMetrics(icon.height), LR_SHARED);
        if (loaded != nullptr) SendMessageA(window, WM_SETICON, icon.which, reinterpret_cast<LPARAM>(loaded));
    }
}
}  // namespace

PlatformWindow platformCreateWindow(const PlatformNewWindow& newWindow) {
    if (win32SaverFullScreen || win32SaverPreviewParent != 0) return win32CreateSaverWindow(newWindow);
    const PlatformNewWindow fitted = fitToDpi(newWindow);
    const HWND window =
        CreateWindowExA(0, fitted.className, fitted.title, fitted.style, fitted.x, fitted.y, fitted.width,
                        fitted.height, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    if (window != nullptr) setWindowIcons(window, GetModuleHandleA(nullptr));
    return ourWindow(window);
}

void platformShowWindow(PlatformWindow window) { ShowWindow(nativeWindow(window), SW_SHOWDEFAULT); }

void platformUpdateWindow(PlatformWindow window) { UpdateWindow(nativeWindow(window)); }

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

intptr_t platformDispatchMessage(const PlatformMessage& message) {
    const MSG native = nativeMessage(message);
    TranslateMessage(&native);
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

// Per-monitor DPI aware: the client area is counted in the display's own
// pixels already, so it is the drawable.
PlatformRect platformDrawableRect(PlatformWindow window) { return platformClientRect(window); }

bool platformSetFullScreen(PlatformWindow window, bool on) {
    if (on == fullScreen) return true;
    if (!on) {
        leaveFullScreen(nativeWindow(window));
        return true;
    }
    return enterFullScreen(nativeWindow(window));
}

bool platformIsFullScreen(PlatformWindow) { return fullScreen; }

// The primary monitor's, in its own pixels (the program is DPI aware), made
// logical like a client area asked for.
bool platformWorkArea(int32_t& width, int32_t& height) {
    RECT area{};
    if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0)) return false;
    const int dpi = monitorDpi(POINT{area.left, area.top});
    width = MulDiv(area.right - area.left, kBaseDpi, dpi);
    height = MulDiv(area.bottom - area.top, kBaseDpi, dpi);
    return true;
}
