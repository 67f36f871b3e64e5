#include "platform/emulated/window_system.h"

#include <cstring>

namespace {

struct WindowRecord {
    PlatformWindowProcedure procedure;
    uintptr_t backgroundBrush;
    int32_t clientWidth;
    int32_t clientHeight;
    int32_t drawableWidth;  // the client area in OpenGL's pixels
    int32_t drawableHeight;
    bool fullScreen;
    bool created;
    bool alive;
    bool invalid;
    bool eraseBackground;
};

// A fixed ring of messages: no allocation once the program runs.
struct MessageRing {
    static constexpr int kCapacity = 256;
    PlatformMessage entries[kCapacity];
    int head;
    int count;

    bool push(const PlatformMessage& message) {
        if (count == kCapacity) return false;  // a full queue drops, as the system's does
        entries[(head + count) % kCapacity] = message;
        ++count;
        return true;
    }
    bool pop(PlatformMessage& message) {
        if (count == 0) return false;
        message = entries[head];
        head = (head + 1) % kCapacity;
        --count;
        return true;
    }
};

PlatformWindowClass registeredClass;
bool classRegistered;
WindowRecord window;
MessageRing posted;
MessageRing input;
bool quitPosted;
int quitCode;

// The class background colour (0x00BBGGRR) of a system-colour brush. System
// colour brushes are the colour index + 1; only the button shadow is used
// here: the mid grey of the classic scheme.
uint32_t brushColor(uintptr_t brush) { return brush == kBackgroundButtonShadow ? 0x808080u : 0xFFFFFFu; }

// The one window's handle: any non-null value that no pointer will equal.
PlatformWindow windowHandle() { return reinterpret_cast<PlatformWindow>(&window); }

bool isOurs(PlatformWindow handle) { return handle == windowHandle() && window.alive; }

intptr_t send(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    return window.procedure(windowHandle(), message, wParam, lParam);
}

// The size message's lParam: the client height in the high word, the width
// in the low word.
intptr_t clientSize() {
    return static_cast<intptr_t>((static_cast<uint32_t>(window.clientHeight) << 16) |
                                 (static_cast<uint32_t>(window.clientWidth) & 0xFFFFu));
}

void destroyWindow() {
    if (!window.alive) return;
    send(msgDestroy, 0, 0);  // the window still exists while it hears this
    window.alive = false;
    window.invalid = false;
}

}  // namespace

namespace {
void (*dispatchObserver)(const PlatformMessage& message) = nullptr;
void (*defaultObserver)(uint32_t message) = nullptr;
}  // namespace

void emulatedObserve(void (*dispatched)(const PlatformMessage& message), void (*passedOn)(uint32_t message)) {
    dispatchObserver = dispatched;
    defaultObserver = passedOn;
}

void emulatedResetWindowSystem() {
    registeredClass = PlatformWindowClass{};
    classRegistered = false;
    window = WindowRecord{};
    posted = MessageRing{};
    input = MessageRing{};
    quitPosted = false;
    quitCode = 0;
}

void platformRegisterClass(const PlatformWindowClass& windowClass) {
    registeredClass = windowClass;
    classRegistered = true;
}

PlatformWindow platformCreateWindow(const PlatformNewWindow& asked) {
    if (!classRegistered || std::strcmp(asked.className, registeredClass.className) != 0) return nullptr;
    // A client area asked for: the outer size round it, with this frame.
    PlatformNewWindow newWindow = asked;
    if (asked.clientWidth > 0 && asked.clientHeight > 0) {
        newWindow.width = asked.clientWidth + 2 * kEmulatedFrameSide;
        newWindow.height = asked.clientHeight + 2 * kEmulatedFrameSide + kEmulatedCaptionHeight;
    }
    if (!emulatedOpenNativeWindow(newWindow)) return nullptr;
    window = WindowRecord{};
    window.procedure = registeredClass.procedure;
    window.backgroundBrush = registeredClass.backgroundBrush;
    window.clientWidth = newWindow.width - 2 * kEmulatedFrameSide;
    window.clientHeight = newWindow.height - 2 * kEmulatedFrameSide - kEmulatedCaptionHeight;
    window.drawableWidth = window.clientWidth;
    window.drawableHeight = window.clientHeight;
    window.created = true;
    window.alive = true;
    send(msgCreate, 0, 0);
    if (window.alive) send(msgSize, 0, clientSize());
    return windowHandle();
}

void platformShowWindow(PlatformWindow handle) {
    if (!isOurs(handle)) return;
    window.invalid = true;
    window.eraseBackground = true;
}

void platformUpdateWindow(PlatformWindow handle) {
    if (isOurs(handle) && window.invalid) send(msgPaint, 0, 0);
}

bool platformPeekMessage(PlatformMessage& message) {
    emulatedPollInput();
    while (posted.pop(message))
        if (message.window == nullptr || isOurs(message.window)) return true;
    if (quitPosted) {
        quitPosted = false;
        message = PlatformMessage{nullptr, msgQuit, static_cast<uintptr_t>(quitCode), 0};
        return true;
    }
    while (input.pop(message))
        if (isOurs(message.window)) return true;
    if (window.alive && window.invalid) {
        // Left in place: the paint handler validates the window.
        message = PlatformMessage{windowHandle(), msgPaint, 0, 0};
        return true;
    }
    return false;
}

intptr_t platformDispatchMessage(const PlatformMessage& message) {
    if (!isOurs(message.window)) return 0;
    if (dispatchObserver != nullptr) dispatchObserver(message);
    return send(message.message, message.wParam, message.lParam);
}

intptr_t platformDefaultProcedure(PlatformWindow handle, uint32_t message, uintptr_t wParam, intptr_t) {
    if (defaultObserver != nullptr) defaultObserver(message);
    if (!isOurs(handle)) return 0;
    switch (message) {
    case msgClose:
        destroyWindow();
        return 0;
    case msgSysKeyDown:
        // Alt+F4 is the system menu's Close, sent to the window procedure
        // as a command, which passes it on here in turn.
        if (wParam == keyF4) send(msgSysCommand, kSysCommandClose, 0);
        return 0;
    case msgSysCommand:
        if ((wParam & 0xFFF0u) == kSysCommandClose) send(msgClose, 0, 0);
        return 0;
    case msgPaint:
        platformBeginPaint(handle);
        platformEndPaint(handle);
        return 0;
    case msgEraseBackground:
        emulatedFillClientArea(brushColor(window.backgroundBrush));
        return 1;
    default:
        return 0;
    }
}

void platformPostMessage(PlatformWindow handle, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    posted.push(PlatformMessage{handle, message, wParam, lParam});
}

void platformPostQuit(int exitCode) {
    quitPosted = true;
    quitCode = exitCode;
}

void platformInvalidate(PlatformWindow handle, bool erase) {
    if (!isOurs(handle)) return;
    window.invalid = true;
    window.eraseBackground = window.eraseBackground || erase;
}

void platformBeginPaint(PlatformWindow handle) {
    if (!isOurs(handle)) return;
    const bool erase = window.eraseBackground;
    window.invalid = false;
    window.eraseBackground = false;
    if (erase) send(msgEraseBackground, 0, 0);
}

void platformEndPaint(PlatformWindow) {}

PlatformRect platformClientRect(PlatformWindow handle) {
    if (handle != windowHandle()) return PlatformRect{0, 0, 0, 0};
    return PlatformRect{0, 0, window.clientWidth, window.clientHeight};
}

void platformRestoreDisplayMode() {}

PlatformRect platformDrawableRect(PlatformWindow handle) {
    if (handle != windowHandle()) return PlatformRect{0, 0, 0, 0};
    return PlatformRect{0, 0, window.drawableWidth, window.drawableHeight};
}

bool platformSetFullScreen(PlatformWindow handle, bool fullScreen) {
    if (!isOurs(handle)) return false;
    if (fullScreen == window.fullScreen) return true;
    if (!emulatedSetNativeFullScreen(fullScreen)) return false;
    window.fullScreen = fullScreen;
    return true;
}

bool platformIsFullScreen(PlatformWindow handle) { return isOurs(handle) && window.fullScreen; }

void emulatedQueueKey(uint32_t virtualKey, bool altHeld, bool released, bool repeated) {
    if (!window.alive) return;
    // As the system delivers them: with Alt held, and for F10 and Alt
    // itself, the system-key messages; the window procedure never sees
    // these as the key alone.
    const bool system = altHeld || virtualKey == keyF10 || virtualKey == keyAlt;
    const uint32_t message = system ? (released ? msgSysKeyUp : msgSysKeyDown) : (released ? msgKeyUp : msgKeyDown);
    // lParam bit 29 is the system's "context code": Alt was held; bit 30
    // its "previous key state": the key was down already (a repeat).
    const intptr_t lParam = (altHeld ? kKeyAltHeldBit : 0) | (repeated ? kKeyRepeatedBit : 0);
    input.push(PlatformMessage{windowHandle(), message, virtualKey, lParam});
}

void emulatedQueueCloseRequest() {
    if (window.alive) posted.push(PlatformMessage{windowHandle(), msgClose, 0, 0});
}

void emulatedResizeClient(int32_t width, int32_t height) { emulatedResizeClient(width, height, width, height); }

void emulatedResizeClient(int32_t width, int32_t height, int32_t drawableWidth, int32_t drawableHeight) {
    if (!window.alive) return;
    if (width == window.clientWidth && height == window.clientHeight) {
        if (drawableWidth == window.drawableWidth && drawableHeight == window.drawableHeight) return;
        // Only the pixels changed (the window moved to a screen of another
        // density): the size message still tells the procedure.
        window.drawableWidth = drawableWidth;
        window.drawableHeight = drawableHeight;
        send(msgSize, 0, clientSize());
        if (window.alive) platformInvalidate(windowHandle(), true);
        return;
    }
    const bool redraw = (width != window.clientWidth && (registeredClass.style & classHorizontalRedraw) != 0) ||
                        (height != window.clientHeight && (registeredClass.style & classVerticalRedraw) != 0);
    window.clientWidth = width;
    window.clientHeight = height;
    window.drawableWidth = drawableWidth;
    window.drawableHeight = drawableHeight;
    send(msgSize, 0, clientSize());
    if (redraw && window.alive) platformInvalidate(windowHandle(), true);
}

void emulatedInvalidateWindow(bool erase) { platformInvalidate(windowHandle(), erase); }

bool emulatedWindowAlive() { return window.alive; }
PlatformWindow emulatedWindow() { return window.created ? windowHandle() : nullptr; }
