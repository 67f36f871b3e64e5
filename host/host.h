// The display host: the window and its messages, the presenter with the tick
// clock, the text cards and the end of the process.
#pragma once
#include <cstdint>

#include "core/cpu_features.h"
#include "host/platform.h"

// --- window, picture and messages ---
// The window of this module (the backend knows its handle).
void createMainWindow();
intptr_t windowProcedure(PlatformWindow window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Drains the queue without waiting; ends the process on the quit message.
void pumpMessages();
// Releases the WorkArena and ends the process with exit code 0.
[[noreturn]] void quitProgram();
// Start-up failure: one line saying what could not be had, exit code 1.
[[noreturn]] void failStartup(const char* what);
// Set before runDemo: the window goes full screen as soon as it is shown.
extern bool startFullScreen;
// Set before runDemo, a viewer's window: N > 0 asks for a client area of
// 320N x 200N (refused with exit code 2 where it exceeds the monitor's
// work area); resizable gives it a sizing border and a maximise box.
extern int32_t windowScale;
extern bool windowResizable;
// The stage of the sequence now playing (sequence/scene_table.h names them):
// the title cards (0), a scene while its setup or loop runs, the final fade.
// The sequence sets it; screenshots are named by it and tools label
// presents with it.
extern uint8_t currentScene;
// S: the picture on screen as a PNG, tic-present-PPPPP-scene-S.png in the
// current folder (a download on the page), each frame pixel shotScale x
// shotScale pixels (2: the window's 640 x 400; set before runDemo).
extern int32_t shotScale;
constexpr int32_t kLargestShotScale = 12;
// Writes the last present's picture, and one line saying where (or why not).
void saveScreenshot();
// Alt+Enter and F11: full screen on or off.
void toggleFullScreen(PlatformWindow window);

// --- the picture on the screen ---
// A palette component (6 bits) as the window shows it: times 4, in 8 bits.
constexpr uint8_t shownIntensity(uint8_t component) { return static_cast<uint8_t>(4u * component); }
// The layout of the picture in a drawable of a given size (platform.h says
// what it is).
PictureLayout pictureLayout(int32_t drawableWidth, int32_t drawableHeight);
// The layout the picture was last placed at.
extern PictureLayout shownLayout;

// --- presenting frames and the tick clock ---
constexpr uint32_t kTickMilliseconds = 16;
// Shows the FrameBuffer through the Palette at 640 x 400 and waits until at
// least minimumTicks 16 ms ticks have passed since the previous present.
uint16_t presentFrame(uint8_t minimumTicks);
// A half image (two quadrants, one above the other) is half the client area's
// width and all its height, RGB, bottom row first; it shows half of the
// FrameBuffer's columns, each pixel as a 2 x 2 block.
constexpr int kHalfImageRowBytes = kClientWidth / 2 * 3;
constexpr int kHalfImageTopRow = kClientHeight - 1;
constexpr int kHalfFrameColumns = kClientWidth / 2 / 2;
// One half of the FrameBuffer into its two quadrants, by the active set.
void expandHalfFrame(int half);
// The expansion as written, and its fast paths, which give the same bytes.
void expandHalfFrameReference(int half);
void expandHalfFrameSse2(int half);
void expandHalfFrameSsse3(int half);
void expandHalfFrameAvx2(int half);
void expandHalfFrameAvx512(int half);
using ExpansionKernel = void (*)(int half);
// The form that runs for a set: its own, or the fastest one below it.
ExpansionKernel expansionKernel(InstructionSet set);
// While set, presentFrame draws nothing, waits for nothing and returns its
// minimum at once, and pumpMessages handles nothing: the sequence computes
// scenes that are not to be seen (tic-demo --scene), as fast as it can.
extern bool presentsUnseen;
// Tools may watch every present (after its wait); the demo sets none.
extern void (*presentObserver)(uint16_t ticks);
// How the present's wait passes the time: resting in the backend until each
// moment the tick count can change (the default), or reading the clock
// without rest (TIC_WAIT=spin, for measurement). The same counts either way
// on an idle machine and always on a virtual clock.
extern bool presenterSpins;
constexpr int kPresenterWaitMessageBytes = 96;
// From TIC_WAIT, once at start-up; false with the one line to show when
// the value names no wait.
bool choosePresenterWait(char (&why)[kPresenterWaitMessageBytes]);
// Tools whose outputs do not read every picture: asked before each present
// whether anything will read its PresentImage (or the window showing it);
// when not, the expansion is skipped and the PresentImage keeps an older
// picture. Null (the demo): every present is expanded.
extern bool (*presentImageWanted)();
// The PresentImage shown at its layout; black around the picture first
// where it does not fill the drawable.
void drawQuadrants();
// presentFrame tells the window procedure that a frame is on screen.
void noteFramePresented();

// --- text cards ---
constexpr uint32_t kTitleCardMilliseconds = 3000;
constexpr uint32_t kEndCardMilliseconds = 4000;
void showTitleCards();
void showEndCard();
void drawGroupCard();
void drawPresentsCard();
void drawEndCard();

// --- run log ---
// A run is fixed by what the host sees: the ticks each present returned and
// the input the window procedure handled. Recording writes those down as
// lines of text through the platform's run log, after each present's wait
// and as each message arrives; tic-capture plays such a log back.
//
// The lines, after the first:
//   present T      a present returned T ticks
//   enter | esc | other | close [pump K]
//                  a key, or a close from the user, handled in the K-th
//                  pump begun since the last present (since the start before
//                  the first present; nested pumps count); K = 1 is not written
//   end            the program ended (any of its three ways)
// A log without its end line is a cut run. Version 2 adds what a viewer
// chose that changes the frames:
//   scene N        right after the first line: the run starts at scene N
//   pass           the sequence begins again from a fresh state (--loop)
// A run with neither writes version 1, which every reader takes.
constexpr const char* kRunLogHeader = "tic run log 1";
constexpr const char* kRunLogHeader2 = "tic run log 2";
constexpr int kRunLogLineBytes = 64;  // the longest line with room to spare
// An input's word, in the log and in tic-capture's --key: "enter", "esc",
// "other", "close", "space", "p", "s".
const char* userInputWord(UserInput input);
// The input that the text from begin to end is the whole word of; false for
// any other text.
bool parseUserInput(const char* begin, const char* end, UserInput& input);
// Whether the log writes the input as itself (the rest arrive as other).
constexpr bool runLogWritesInput(UserInput input) { return input <= UserInput::close; }
constexpr const char* kRunLogPresentWord = "present";
constexpr const char* kRunLogPumpWord = "pump";
constexpr const char* kRunLogEndLine = "end";
constexpr const char* kRunLogSceneWord = "scene";
constexpr const char* kRunLogPassLine = "pass";

// Opens the log (path null: no file, the lines go to the observer alone).
// False with the reason when the file cannot be had. Call before runDemo,
// which writes the first line (runLogBegin). Each line goes to the file in
// one write as it is made; a write that fails ends the recording, never the
// run: the file is cut back to its last whole line where it can be, and the
// failure is told once (at once on stderr, or by the tool that takes it).
bool startRunLog(const char* path, char* reason, int32_t reasonSize);
// Tools may watch every line, kept in a file or not; the demo sets none.
extern void (*runLogObserver)(const char* line, int32_t length);
// A tool that tells a failed write itself (at its end) sets this before
// startRunLog; the host then says nothing.
extern bool runLogFailureToldByTool;
// The reason the recording stopped early, or null.
const char* runLogFailure();
// Where the run stands, as the log places its lines.
struct RunLogPosition {
    uint32_t presents;     // presents so far
    uint32_t pumpsBegun;   // pumps begun since the last present
    uint32_t pump;         // the ordinal of the pump running now (0: none)
    uint8_t minimumTicks;  // what the last present waited for at least
};
RunLogPosition runLogPosition();
// The first line, and the start scene where there is one (0: none);
// looping asks for version 2 as well.
void runLogBegin(uint8_t startScene, bool looping);
void runLogPass();
// The host's own calls.
void runLogPresent(uint16_t ticks, uint8_t minimumTicks);
uint32_t runLogPumpBegins();  // returns the ordinal of the pump it interrupts
void runLogPumpEnds(uint32_t interrupted);
void runLogInput(UserInput input);
// The close the host posts itself after Esc's end card: not the user's, so
// not written (a replay's Esc posts it again).
void runLogOwnClosePosted();
void runLogEnd();
