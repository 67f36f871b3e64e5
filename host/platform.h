// The services the display host needs from the operating system, in our own
// names. Every backend (win32, sdl, web, headless) implements all of it; which one
// a program uses is decided at link time.
//
// The window half mirrors Windows: its message, key and style constants carry
// the system's own values, so the win32 backend passes them straight through.
// The picture and its text are in the host's terms; how a backend puts them
// on the screen is its own business.
#pragma once
#include <cstddef>
#include <cstdint>

// The window's client area: the host shows the PresentImage in it at its full
// size, and every backend's picture of the window covers exactly this.
constexpr int32_t kClientWidth = 640;
constexpr int32_t kClientHeight = 400;
constexpr int32_t kClientImageBytes = kClientWidth * kClientHeight * 3;  // RGB

struct PlatformWindowTag;
using PlatformWindow = PlatformWindowTag*;

// Messages the host sends, receives or passes on.
enum : uint32_t {
    msgCreate = 0x0001,
    msgDestroy = 0x0002,
    msgSize = 0x0005,
    msgPaint = 0x000F,
    msgClose = 0x0010,
    msgQuit = 0x0012,
    msgEraseBackground = 0x0014,
    msgActivateApp = 0x001C,
    msgKeyDown = 0x0100,
    msgKeyUp = 0x0101,
    msgChar = 0x0102,
    // A key pressed with Alt held (and F10, and Alt itself), as the system
    // delivers it: never a msgKeyDown, so Alt+Enter is not Enter.
    msgSysKeyDown = 0x0104,
    msgSysKeyUp = 0x0105,
    msgSysCommand = 0x0112,
};

// Virtual key codes the window procedure tells apart or the backends deliver.
enum : uint32_t {
    keyTab = 9,
    keyEnter = 13,
    keyAlt = 0x12,  // the system's VK_MENU
    keyEscape = 27,
    keySpace = 32,
    keyP = 0x50,  // letters are their upper-case character
    keyS = 0x53,
    keyF1 = 0x70,
    keyF4 = 0x73,
    keyF10 = 0x79,
    keyF11 = 0x7A,
    keyF12 = 0x7B,
};

// A user's input as the run log records it and tools script it: the first
// four are what the log tells apart (it writes every key but Enter and Esc
// as other); space, p and s are keys a scripted run may press as well.
enum class UserInput : uint8_t { enter, esc, other, close, space, p, s };
constexpr int kUserInputCount = static_cast<int>(UserInput::s) + 1;  // s is the last

// A key message's lParam bits, as the system sets them: Alt was held; the
// key was down already (an auto-repeat of a key held down).
constexpr intptr_t kKeyAltHeldBit = intptr_t{1} << 29;
constexpr intptr_t kKeyRepeatedBit = intptr_t{1} << 30;

// msgSysCommand's wParam for a close (the system's SC_CLOSE): what the
// default procedure makes of Alt+F4, and then a close request.
constexpr uintptr_t kSysCommandClose = 0xF060;

using PlatformWindowProcedure = intptr_t (*)(PlatformWindow window, uint32_t message,
                                             uintptr_t wParam, intptr_t lParam);

struct PlatformMessage {
    PlatformWindow window;
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
};

struct PlatformRect {
    int32_t left, top, right, bottom;
};

// Class style bits and the brush that paints the class background.
enum : uint32_t { classVerticalRedraw = 0x0001, classHorizontalRedraw = 0x0002, classOwnDC = 0x0020 };
constexpr uintptr_t kBackgroundButtonShadow = 17;  // system colour 16 + 1

struct PlatformWindowClass {
    uint32_t style;
    PlatformWindowProcedure procedure;
    bool arrowCursor;
    uintptr_t backgroundBrush;
    const char* className;
};

// Window style bits: caption, system menu, clip siblings and children.
enum : uint32_t {
    windowCaption = 0x00C00000,
    windowSystemMenu = 0x00080000,
    windowClipSiblings = 0x04000000,
    windowClipChildren = 0x02000000,
};

// The window to create: its class, title, style, and outer position and size.
struct PlatformNewWindow {
    const char* className;
    const char* title;
    uint32_t style;
    int32_t x, y, width, height;
    // A viewer's window: where not 0, the client area asked for, in the
    // window system's logical pixels (scaled by the monitor's DPI as the
    // default window is), the outer size following from the frame the
    // system draws; and a window the user may size and maximise.
    int32_t clientWidth = 0, clientHeight = 0;
    bool resizable = false;
};

// --- window system ---
void platformRegisterClass(const PlatformWindowClass& windowClass);
// Calls the class procedure with the create and size messages before it
// returns, as the system does. Null when no window can be had.
PlatformWindow platformCreateWindow(const PlatformNewWindow& newWindow);
void platformShowWindow(PlatformWindow window);
// Sends a pending paint request straight to the procedure.
void platformUpdateWindow(PlatformWindow window);
// Never blocks: false when nothing is queued. Removes what it returns.
bool platformPeekMessage(PlatformMessage& message);
// A key message's characters are made first where the system makes them
// (TranslateMessage), as its message loop does.
intptr_t platformDispatchMessage(const PlatformMessage& message);
// A close request destroys the window, which delivers the destroy message.
intptr_t platformDefaultProcedure(PlatformWindow window, uint32_t message, uintptr_t wParam,
                                  intptr_t lParam);
void platformPostMessage(PlatformWindow window, uint32_t message, uintptr_t wParam, intptr_t lParam);
void platformPostQuit(int exitCode);
void platformInvalidate(PlatformWindow window, bool erase);
void platformBeginPaint(PlatformWindow window);
void platformEndPaint(PlatformWindow window);
PlatformRect platformClientRect(PlatformWindow window);
void platformRestoreDisplayMode();

// --- viewing on today's screens ---
// The client area in the pixels OpenGL draws in: the client rectangle, or a
// larger one where the display has more pixels than the window system's
// units (a high-DPI screen). The host scales its picture to this.
PlatformRect platformDrawableRect(PlatformWindow window);
// Full screen is a state of the window, never a display-mode change: on,
// the window covers the whole monitor it is on (borderless) and the mouse
// pointer is hidden over it; off, the window gets back the size, place and
// style it had. The resulting size change reaches the window procedure as a
// size message, as any other does. A request for the state the window is in
// does nothing. False when the display cannot do it (the state stays).
bool platformSetFullScreen(PlatformWindow window, bool fullScreen);
bool platformIsFullScreen(PlatformWindow window);
// The part of the monitor that windows may take (less task bars and
// panels), in the logical pixels of a client area asked for; false where it
// cannot be known (no display yet, or none).
bool platformWorkArea(int32_t& width, int32_t& height);
// A few lines a user asked for (--help, --version): on standard output
// where the program has one; in a message box where it has none (a program
// of the Windows GUI subsystem), which returns when the user closes it.
void platformShowText(const char* title, const char* text);

// --- the picture ---
// The PresentImage the host shows: four 320 x 200 quadrants, RGB, rows
// bottom first, stored one after another: lower left, upper left, lower
// right, upper right.
constexpr int32_t kQuadrantWidth = kClientWidth / 2;
constexpr int32_t kQuadrantHeight = kClientHeight / 2;
constexpr int32_t kPictureQuadrantBytes = kQuadrantWidth * kQuadrantHeight * 3;

// Where the 640 x 400 picture is drawn in a drawable of a given size (the
// host works it out), x and y from the bottom left: the largest whole
// multiple N of the 320 x 200 frame that fits, centred, each frame pixel an
// N x N block (a pixel zoom of N/2 on the picture's 2 x 2 blocks); where not
// even 1x fits, as large as fits keeping 16:10. At 640 x 400 it is the whole
// drawable at zoom 1. The zoom is never smoothed: a drawable pixel shows
// the one picture pixel whose zoomed rectangle holds its centre.
struct PictureLayout {
    int32_t x, y, width, height;
    float zoomX, zoomY;
    int32_t scale;  // N; 0 when shrunk below 1x
    bool fillsDrawable;
};
// The default window's: the picture is the client area.
inline constexpr PictureLayout kWholeClientLayout = {0, 0, kClientWidth, kClientHeight, 1, 1, 2, true};

// The swap interval: the driver's default, or vertical sync off or on.
enum class SwapInterval : int8_t { driverDefault = -1, off = 0, on = 1 };
// What kept the picture from opening.
enum class PictureFailure : uint8_t { none, format, context, current };

// Opens the picture on the window (during its create message): its drawing
// surface and what draws into it, at the given swap interval where the
// display lets it be chosen. The layout starts as kWholeClientLayout.
PictureFailure platformOpenPicture(PlatformWindow window, SwapInterval interval);
// Lets go of what platformOpenPicture took (the window is being destroyed).
void platformClosePicture(PlatformWindow window);
// Where the picture goes from now on.
void platformPlacePicture(const PictureLayout& layout);
// Black over the whole drawable, picture and border, in the buffer being drawn.
void platformClearPicture();
// The four quadrants of a PresentImage at the layout's place, in the buffer
// being drawn. The host leaves the image as it is until it draws the next
// one, so a backend may read it later (to render lazily, or to show again
// what the window shows).
void platformDrawPicture(const uint8_t* presentImage);
// Shows the buffer drawn (a swap): a present happened. What is drawn next
// starts on a buffer whose contents are undefined.
void platformShowPicture();

// --- text (colours as 0x00BBGGRR) ---
// A card's lines, drawn onto what the window shows, in opaque cells of the
// colours last set. (x, y) is a point of the 640 x 400 picture, counted
// from its top left: at the default client area that is the client area's
// own point; where the picture is shown scaled and centred, the text is
// shown at its place on the picture and at the picture's scale.
void platformSetTextColors(uint32_t text, uint32_t background);
void platformDrawText(int32_t x, int32_t y, const char* text, int32_t count);

// --- kernel ---
// Zero-filled; null when it cannot be had.
void* platformObtainArena(uint32_t size);
void platformReleaseArena(void* block);
void platformSleep(uint32_t milliseconds);
[[noreturn]] void platformExitProcess(int exitCode);
uint32_t platformMilliseconds();
// The presenter's wait, between two of its reads of the clock: rests until
// platformMilliseconds() reaches time, or until shortly before it (the
// presenter reads the clock after it as often as it needs); returns at once
// when time has come. A virtual clock moves on to time; a page gives the
// browser its turn, at least a brief one when time has come.
void platformWaitUntil(uint32_t time);
// Returns once input may be waiting, or after at most this many ms: a
// paused demo waits here between looks at its queue, so that its window
// answers without the program spinning.
void platformWaitForInput(uint32_t milliseconds);

// One line on stderr (or the system's equivalent) saying what could not be
// had; the host then ends the process with a non-zero code. The line begins
// with the name of the program the backend serves: the window backends serve
// tic-demo unless a program says otherwise (tic-saver), the headless one
// tic-capture (and the tests). The bare "tic:" is the terminfo compiler's.
void platformReportFailure(const char* what);
inline constexpr char kDemoProgramName[] = "tic-demo";
inline constexpr char kCaptureProgramName[] = "tic-capture";
// The name those lines begin with; set before anything is reported.
extern const char* platformProgramName;
// One line for the user (where a screenshot went, or why it did not), on
// stderr or the system's equivalent.
void platformTellUser(const char* line);

// --- a file the viewer asked for (a screenshot) ---
// Made in pieces: opened under its name in the current folder (replacing a
// file of that name), appended to, closed. Each false with the system's
// reason; a failed file is not left behind. Closing says where it went (the
// full path, or what the page did with it).
bool platformOpenSaved(const char* name, char* reason, int32_t reasonSize);
bool platformWriteSaved(const uint8_t* bytes, uint32_t length, char* reason, int32_t reasonSize);
bool platformCloseSaved(char* where, int32_t whereSize, char* reason, int32_t reasonSize);
// After a failed write: the file closed and removed.
void platformAbandonSaved();

// A value from outside (a file name, an environment variable) as a one-line
// message shows it: whole when short, otherwise its first bytes and "…", so
// that the reason after it always fits on the line.
constexpr size_t kEchoedBytes = 80;
struct Echoed {
    char text[kEchoedBytes + sizeof "\u2026"];
};
inline Echoed echoed(const char* value) {
    Echoed out{};
    size_t length = 0;
    while (value[length] != '\0' && length <= kEchoedBytes) ++length;
    const bool cut = length > kEchoedBytes;
    if (cut) {
        length = kEchoedBytes;
        // Not inside a UTF-8 character: back to the start of the one cut.
        while (length > 0 && (static_cast<unsigned char>(value[length]) & 0xC0u) == 0x80u) --length;
    }
    for (size_t i = 0; i < length; ++i) out.text[i] = value[i];
    if (cut)
        for (size_t i = 0; i < sizeof "\u2026"; ++i) out.text[length + i] = "\u2026"[i];
    return out;
}

// --- the run log's file (written by host/run_log.cpp) ---
// One file at a time, written a whole line at a time. Creates it, or
// empties the one of that name; false with the system's reason in reason
// (reasonSize bytes). A backend that keeps no files keeps the lines
// elsewhere (the web page) and never fails.
bool platformCreateLogFile(const char* path, char* reason, int32_t reasonSize);
// Appends length bytes, whole lines each ending in a line feed, and hands
// them to the system at once (one write where it can), so a process killed
// later leaves them. False with the system's reason when not all of them
// went in; the file stays open.
bool platformAppendLogFile(const char* bytes, int32_t length, char* reason, int32_t reasonSize);
// Cuts the file back to its first size bytes; false when it cannot.
bool platformTruncateLogFile(uint32_t size);
// False with the reason when the system reports a failure at the end.
bool platformCloseLogFile(char* reason, int32_t reasonSize);
