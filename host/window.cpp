#include "core/state.h"
#include "host/host.h"

static PlatformWindow mainWindow() { return static_cast<PlatformWindow>(state.mainWindow); }
static PlatformDevice windowDC() { return static_cast<PlatformDevice>(state.windowDC); }

static const PlatformPixelFormat kPixelFormat = {
    pixelDrawToWindow | pixelSupportOpenGL | pixelDoubleBuffer, 1, 16, 16, 1,
};

// Fixed OpenGL state, set once, in this order.
static const uint32_t kDisabledCapabilities[] = {
    glDepthTestCap, glAlphaTestCap, glBlendCap,    glDitherCap,    glFogCap,
    glLightingCap,  glLogicOpCap,   glStencilTestCap, glTexture1DCap, glTexture2DCap,
};
static const int32_t kPixelTransfers[][2] = {
    {glMapColor, 0},   {glRedScale, 1},  {glRedBias, 0},    {glGreenScale, 1}, {glGreenBias, 0},
    {glBlueScale, 1},  {glBlueBias, 0},  {glAlphaScale, 1}, {glAlphaBias, 0},
};

static void setupRenderingContext(PlatformWindow window) {
    PlatformDevice device = platformGetDevice(window);
    state.windowDC = device;
    const int format = platformChoosePixelFormat(device, kPixelFormat);
    if (format == 0 || !platformSetPixelFormat(device, format, kPixelFormat))
        failStartup("no OpenGL pixel format for the window");
    PlatformContext context = platformCreateContext(device);
    if (context == nullptr) failStartup("cannot create the OpenGL rendering context");
    state.glContext = context;
    if (!platformMakeCurrent(device, context)) failStartup("cannot make the OpenGL rendering context current");
    gfxClearColor(0, 0, 0, 0);
    for (uint32_t capability : kDisabledCapabilities) gfxDisable(capability);
    for (const auto& transfer : kPixelTransfers) gfxPixelTransfer(static_cast<uint32_t>(transfer[0]), transfer[1]);
}

static void resetViewport(int32_t width, int32_t height) {
    gfxViewport(0, 0, width, height);
    gfxClear(glColorBufferBit | glDepthBufferBit);
}

static void releaseRenderingContext() {
    // glContext keeps its old value: nothing reads it after the window is gone.
    platformMakeCurrent(nullptr, nullptr);
    platformDeleteContext(static_cast<PlatformContext>(state.glContext));
    platformReleaseDevice(mainWindow(), windowDC());
    platformRestoreDisplayMode();
}

intptr_t windowProcedure(PlatformWindow window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    switch (message) {
    case msgCreate: {
        setupRenderingContext(window);
        const PlatformRect client = platformClientRect(window);
        resetViewport(client.right, client.bottom);
        return 0;
    }
    case msgKeyDown:
        // Written before it is handled: Esc's end card pumps again.
        runLogInput(wParam == keyEscape ? RunLogInput::esc : wParam == keyEnter ? RunLogInput::enter : RunLogInput::other);
        if (wParam == keyEscape) {
            showEndCard();
            runLogOwnClosePosted();
            platformPostMessage(window, msgClose, 0, 0);
        } else if (wParam == keyEnter) {
            state.SkipFlag = 1;
        }
        return 0;
    case msgDestroy:
        releaseRenderingContext();
        platformPostQuit(0);
        return 0;
    case msgActivateApp:
        return 0;
    case msgSize:
        if (state.glContext != nullptr) {
            const PlatformRect client = platformClientRect(window);
            resetViewport(client.right, client.bottom);
        }
        return 0;
    case msgPaint:
        platformBeginPaint(window);
        switch (state.CardSelector) {
        case 1: drawGroupCard(); break;
        case 2: drawPresentsCard(); break;
        case 3: drawEndCard(); break;
        default: break;
        }
        platformEndPaint(window);
        return 0;
    case msgClose:
        runLogInput(RunLogInput::close);
        return platformDefaultProcedure(window, message, wParam, lParam);
    default:
        return platformDefaultProcedure(window, message, wParam, lParam);
    }
}

void createMainWindow(void* moduleHandle) {
    PlatformWindowClass windowClass{};
    windowClass.style = classVerticalRedraw | classHorizontalRedraw | classOwnDC;
    windowClass.procedure = windowProcedure;
    windowClass.instance = moduleHandle;
    windowClass.arrowCursor = true;
    windowClass.backgroundBrush = kBackgroundButtonShadow;
    windowClass.className = state.ClassName;
    platformRegisterClass(windowClass);

    PlatformNewWindow newWindow{};
    newWindow.className = state.ClassName;
    newWindow.title = state.WindowTitle;
    newWindow.style = windowCaption | windowSystemMenu | windowClipSiblings | windowClipChildren;
    newWindow.x = 16;
    newWindow.y = 16;
    newWindow.width = 646;
    newWindow.height = 425;
    newWindow.instance = moduleHandle;
    PlatformWindow window = platformCreateWindow(newWindow);
    if (window == nullptr) failStartup("cannot create the window");
    state.mainWindow = window;
    platformShowWindow(window);
    platformUpdateWindow(window);
}

void pumpMessages() {
    const uint32_t interrupted = runLogPumpBegins();
    PlatformMessage message;
    while (platformPeekMessage(message)) {
        if (message.message == msgQuit) quitProgram();
        platformTranslateMessage(message);
        platformDispatchMessage(message);
    }
    runLogPumpEnds(interrupted);
}

void quitProgram() {
    runLogEnd();
    platformReleaseArena(state.WorkArena);
    platformExitProcess(0);
}

void failStartup(const char* what) {
    platformReportFailure(what);
    if (state.WorkArena != nullptr) platformReleaseArena(state.WorkArena);
    platformExitProcess(1);
}
