/*
 * Makes the saver's window, as a preview child or a topmost popup, and turns user input into a
 * single close request. platformCreateWindow comes here when either setting is made, and a preview
 * parent takes precedence. The window procedure then offers messages to win32SaverEndsOn before
 * the host's procedure, which doesn't see those answered with true. The mouse and closing state is
 * never reset, so it serves one window per process.
 */
#include "platform/win32/win32_saver.h"

#include "platform/win32/win32.h"

bool win32SaverFullScreen = false;
uintptr_t win32SaverPreviewParent = 0;

namespace {
// A mouse that moves less than this many pixels from where it was first
// seen is a table being bumped, not a user coming back.
constexpr int kMouseSlackPixels = 8;
bool mouseSeen = false;
POINT firstMouse{};
bool closing = false;
}  // namespace

PlatformWindow win32CreateSaverWindow(const PlatformNewWindow& newWindow) {
    const HINSTANCE instance = GetModuleHandleA(nullptr);
    if (win32SaverPreviewParent != 0) {
        const HWND parent = reinterpret_cast<HWND>(win32SaverPreviewParent);
        RECT area{};
        if (!IsWindow(parent) || !GetClientRect(parent, &area)) {
            wsprintfA(win32FailureReason, "no window %lu to draw the preview into",
                      static_cast<unsigned long>(win32SaverPreviewParent));
            return nullptr;
        }
        // A client rectangle starts at (0, 0), so its right and bottom are the width and height.
        return ourWindow(CreateWindowExA(0, newWindow.className, newWindow.title, WS_CHILD | WS_VISIBLE, 0, 0,
                                         area.right, area.bottom, parent, nullptr, instance, nullptr));
    }
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (!GetMonitorInfoA(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &monitor)) {
        wsprintfA(win32FailureReason, "no primary monitor");
        return nullptr;
    }
    const RECT& area = monitor.rcMonitor;
    const HWND window = CreateWindowExA(WS_EX_TOPMOST, newWindow.className, newWindow.title, WS_POPUP | WS_VISIBLE,
                                        area.left, area.top, area.right - area.left, area.bottom - area.top, nullptr,
                                        nullptr, instance, nullptr);
    // Hidden only once the window exists, so a failed creation leaves the pointer showing.
    if (window != nullptr) ShowCursor(FALSE);
    return ourWindow(window);
}

bool win32SaverEndsOn(PlatformWindow window, uint32_t message, intptr_t lParam) {
    if (!win32SaverFullScreen) return false;
    switch (message) {
    case WM_MOUSEMOVE: {
        // The 16-bit casts keep the sign: 0xFFFF is -1, not 65535.
        const POINT at{static_cast<int16_t>(lParam & 0xFFFF), static_cast<int16_t>((lParam >> 16) & 0xFFFF)};
        if (!mouseSeen) {
            mouseSeen = true;
            firstMouse = at;
            return true;
        }
        // Distance is summed over both axes from the first position, so slow drift adds up: from
        // (100, 100), (105, 103) gives 8 and is ignored, (105, 104) gives 9 and closes.
        const int moved = (at.x > firstMouse.x ? at.x - firstMouse.x : firstMouse.x - at.x) +
                          (at.y > firstMouse.y ? at.y - firstMouse.y : firstMouse.y - at.y);
        if (moved <= kMouseSlackPixels) return true;
        break;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_XBUTTONDOWN:
        break;
    // The posted WM_CLOSE itself lands here and so reaches the host.
    default:
        return false;
    }
    // One close request, however many messages follow it.
    if (!closing) PostMessageA(nativeWindow(window), WM_CLOSE, 0, 0);
    closing = true;
    return true;
}
