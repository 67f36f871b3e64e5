#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/environment.h"
#include "core/state.h"
#include "host/host.h"

static PlatformWindow mainWindow() { return static_cast<PlatformWindow>(state.mainWindow); }

bool startFullScreen = false;
int32_t windowScale = 0;
uint8_t currentScene = 0;
bool windowResizable = false;
PictureLayout shownLayout;

// What the window shows, so that a size change, whose erase wipes the
// client area, can be followed by the same picture at its new scale: the
// last frame presented, or the card painted after it (none: nothing yet).
static bool frameShown;
static Card shownCard;
static bool pictureWiped;

// The swap interval TIC_VSYNC chose, before the window is made.
static SwapInterval swapInterval = SwapInterval::driverDefault;

static constexpr const char* kPictureFailureLines[] = {
    "",  // none
    "no OpenGL pixel format for the window",
    "cannot create the OpenGL rendering context",
    "cannot make the OpenGL rendering context current",
};

// TIC_VSYNC: unset or empty, the driver's default; 0 or 1. Anything else
// ends the start with one line.
static void chooseSwapInterval() {
    static char copy[kEnvironmentValueBytes];
    const char* value = environmentValue("TIC_VSYNC", copy);
    if (value == nullptr || value[0] == '\0') {
        swapInterval = SwapInterval::driverDefault;
    } else if (std::strcmp(value, "0") == 0 || std::strcmp(value, "1") == 0) {
        swapInterval = value[0] == '0' ? SwapInterval::off : SwapInterval::on;
    } else {
        char line[sizeof(Echoed) + 100];
        std::snprintf(line, sizeof line,
                      "cannot create the window: TIC_VSYNC is \"%s\": it must be 0 (no vertical sync) or 1 "
                      "(vertical sync)",
                      echoed(value).text);
        failStartup(line);
    }
}

static void openPicture(PlatformWindow window) {
    const PictureFailure failure = platformOpenPicture(window, swapInterval);
    if (failure != PictureFailure::none) failStartup(kPictureFailureLines[static_cast<uint8_t>(failure)]);
    state.pictureOpen = true;
    shownLayout = kWholeClientLayout;  // the picture's start
    frameShown = false;
    shownCard = Card::none;
    pictureWiped = false;
}

PictureLayout pictureLayout(int32_t drawableWidth, int32_t drawableHeight) {
    const int32_t width = drawableWidth > 0 ? drawableWidth : 0;
    const int32_t height = drawableHeight > 0 ? drawableHeight : 0;
    PictureLayout layout{};
    layout.scale = std::min(width / kFrameWidth, height / kFrameHeight);
    if (layout.scale > 0) {
        layout.width = layout.scale * kFrameWidth;
        layout.height = layout.scale * kFrameHeight;
    } else if (width * kFrameHeight <= height * kFrameWidth) {
        // Smaller than the frame: as wide as the drawable, or as high, keeping
        // 16:10, in whole pairs of pixels so that the centre is a pixel edge.
        layout.width = width / 2 * 2;
        layout.height = width * kFrameHeight / kFrameWidth / 2 * 2;
    } else {
        layout.height = height / 2 * 2;
        layout.width = height * kFrameWidth / kFrameHeight / 2 * 2;
    }
    layout.x = (width - layout.width) / 2;
    layout.y = (height - layout.height) / 2;
    // The PresentImage shows each frame pixel as 2 x 2 pixels already.
    layout.zoomX = layout.scale > 0 ? static_cast<float>(layout.scale) / 2
                                    : static_cast<float>(layout.width) / static_cast<float>(kClientWidth);
    layout.zoomY = layout.scale > 0 ? layout.zoomX
                                    : static_cast<float>(layout.height) / static_cast<float>(kClientHeight);
    layout.fillsDrawable = layout.width == width && layout.height == height;
    return layout;
}

// The picture placed in the drawable as it is now, and everything black.
static void resetViewport(PlatformWindow window) {
    const PlatformRect drawable = platformDrawableRect(window);
    const PictureLayout layout = pictureLayout(drawable.right, drawable.bottom);
    platformPlacePicture(layout);
    shownLayout = layout;
    platformClearPicture();
}

static void closePicture(PlatformWindow window) {
    // pictureOpen keeps its value: nothing reads it after the window is gone.
    platformClosePicture(window);
    platformRestoreDisplayMode();
}

// Inside a pump, the first size change and the first full-screen toggle
// are taken at once, as they come (a lone one works as it always has);
// later ones, and the paints after them, wait for its end. A storm of either
// then costs two changes a pump at most, the last one to the last size and
// the net state, instead of holding the pump.
static uint32_t pumpDepth;
static bool sizeTaken, toggledOnce;  // in this pump
static bool sizePending, paintPending, togglePending;
static bool fullScreenWanted;

void toggleFullScreen(PlatformWindow window) {
    if (pumpDepth == 0 || !toggledOnce) {
        toggledOnce = pumpDepth > 0;
        platformSetFullScreen(window, !platformIsFullScreen(window));
        return;
    }
    if (!togglePending) fullScreenWanted = platformIsFullScreen(window);
    togglePending = true;
    fullScreenWanted = !fullScreenWanted;
}

// Space and P: the demo holds still at the pump that handles the key, and
// the window goes on answering until the key comes again.
static bool paused;
static bool holdingPause;

// After a size change the erase has wiped what the window showed: draw it
// again, the cards at their places on the picture, or the last frame.
static void redrawWipedPicture(Card card) {
    if (!pictureWiped) return;
    pictureWiped = false;
    // The presents card draws over the group card.
    if (card == Card::presents) drawGroupCard();
    if (card != Card::none) return;
    if (frameShown) {
        drawQuadrants();
        return;
    }
    switch (shownCard) {
    case Card::group: drawGroupCard(); break;
    case Card::presents: drawGroupCard(), drawPresentsCard(); break;
    case Card::end: drawEndCard(); break;
    case Card::none: break;
    }
}

static void takeSize(PlatformWindow window) {
    sizePending = false;
    if (!state.pictureOpen) return;
    const PictureLayout before = shownLayout;
    resetViewport(window);
    const PictureLayout& after = shownLayout;
    if (after.x != before.x || after.y != before.y || after.width != before.width || after.height != before.height ||
        !after.fillsDrawable)
        pictureWiped = true;
}

// What a paint draws: the picture a size change wiped, then the card.
static void paintPicture() {
    const Card card = state.CardSelector;
    redrawWipedPicture(card);
    switch (card) {
    case Card::group: drawGroupCard(); break;
    case Card::presents: drawPresentsCard(); break;
    case Card::end: drawEndCard(); break;
    case Card::none: return;
    }
    frameShown = false;
    shownCard = card;
}

// The full-screen switch first: its own size change comes after it.
static void settlePump(PlatformWindow window) {
    if (togglePending) {
        togglePending = false;
        platformSetFullScreen(window, fullScreenWanted);
    }
    if (sizePending) takeSize(window);
    if (paintPending) {
        paintPending = false;
        paintPicture();
    }
}

intptr_t windowProcedure(PlatformWindow window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    switch (message) {
    case msgCreate: {
        openPicture(window);
        resetViewport(window);
        return 0;
    }
    case msgKeyDown:
        // Written before it is handled: Esc's end card pumps again.
        runLogInput(wParam == keyEscape ? UserInput::esc : wParam == keyEnter ? UserInput::enter : UserInput::other);
        if (wParam == keyEscape) {
            paused = false;  // the end card is shown, and the demo ends
            showEndCard();
            runLogOwnClosePosted();
            platformPostMessage(window, msgClose, 0, 0);
        } else if (wParam == keyEnter) {
            state.SkipFlag = 1;
        } else if (wParam == keyF11) {
            toggleFullScreen(window);
        } else if ((lParam & kKeyRepeatedBit) != 0 && (wParam == keySpace || wParam == keyP || wParam == keyS)) {
            // A held key repeats: one pause, one screenshot a press.
        } else if (wParam == keySpace || wParam == keyP) {
            paused = !paused;
        } else if (wParam == keyS) {
            if (frameShown)
                saveScreenshot();
            else
                platformTellUser("no screenshot: a card is on screen, not a frame");
        }
        return 0;
    case msgSysKeyDown:
        // Alt+Enter is not Enter: it arrives as a system key.
        if (wParam == keyEnter) {
            toggleFullScreen(window);
            return 0;
        }
        return platformDefaultProcedure(window, message, wParam, lParam);
    case msgDestroy:
        closePicture(window);
        platformPostQuit(0);
        return 0;
    case msgActivateApp:
        return 0;
    case msgSize:
        sizePending = true;
        if (pumpDepth == 0 || !sizeTaken) {
            sizeTaken = pumpDepth > 0;
            takeSize(window);
        }
        return 0;
    case msgPaint:
        platformBeginPaint(window);
        if (sizePending || paintPending) {
            // Drawn once, at the last size, when the pump ends.
            paintPending = true;
        } else {
            paintPicture();
        }
        platformEndPaint(window);
        return 0;
    case msgClose: runLogInput(UserInput::close); return platformDefaultProcedure(window, message, wParam, lParam);
    default:
        return platformDefaultProcedure(window, message, wParam, lParam);
    }
}

void noteFramePresented() { frameShown = true; }

void createMainWindow() {
    PlatformWindowClass windowClass{};
    windowClass.style = classVerticalRedraw | classHorizontalRedraw | classOwnDC;
    windowClass.procedure = windowProcedure;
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
    newWindow.resizable = windowResizable;
    if (windowScale > 0) {
        newWindow.clientWidth = windowScale * kFrameWidth;
        newWindow.clientHeight = windowScale * kFrameHeight;
        int32_t areaWidth = 0, areaHeight = 0;
        if (platformWorkArea(areaWidth, areaHeight) &&
            (newWindow.clientWidth > areaWidth || newWindow.clientHeight > areaHeight)) {
            char line[160];
            std::snprintf(line, sizeof line,
                          "a window of %d x %d (scale %d) is larger than the screen's work area of %d x %d",
                          newWindow.clientWidth, newWindow.clientHeight, windowScale, areaWidth, areaHeight);
            platformReportFailure(line);
            platformReleaseArena(state.WorkArena);
            platformExitProcess(2);
        }
    }
    chooseSwapInterval();
    PlatformWindow window = platformCreateWindow(newWindow);
    if (window == nullptr) failStartup("cannot create the window");
    state.mainWindow = window;
    platformShowWindow(window);
    platformUpdateWindow(window);
    if (startFullScreen) platformSetFullScreen(window, true);
}

static void dispatchQueued() {
    PlatformMessage message;
    while (platformPeekMessage(message)) {
        if (message.message == msgQuit) quitProgram();
        platformDispatchMessage(message);
    }
}

// Between looks at the queue the program waits for input, so a pause costs
// nothing; the wait is short so that nothing else can be starved.
static constexpr uint32_t kPausedWaitMilliseconds = 50;

// The pause is not a pump of its own: what it handles counts as handled in
// the pump that met the pause key, where a replay, which never pauses,
// handles it too. Each look at the queue settles what it coalesced, so the
// picture follows a size change while paused. The clock starts again at
// the end, so the next present counts the work of its own frame and not
// the pause.
static void holdWhilePaused() {
    holdingPause = true;
    while (paused) {
        platformWaitForInput(kPausedWaitMilliseconds);
        dispatchQueued();
        settlePump(mainWindow());
        sizeTaken = toggledOnce = false;
    }
    holdingPause = false;
    state.tickLastTime = platformMilliseconds();
}

void pumpMessages() {
    if (presentsUnseen) return;
    const uint32_t interrupted = runLogPumpBegins();
    ++pumpDepth;
    sizeTaken = toggledOnce = false;
    dispatchQueued();
    if (paused && !holdingPause) holdWhilePaused();
    settlePump(mainWindow());
    --pumpDepth;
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
