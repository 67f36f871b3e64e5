// The display host: the window and its messages, the presenter with the tick
// clock, the text cards and the end of the process.
#pragma once
#include <cstdint>

#include "core/cpu_features.h"
#include "host/platform.h"

// --- window, rendering context and messages ---
void createMainWindow(void* moduleHandle);
intptr_t windowProcedure(PlatformWindow window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Drains the queue without waiting; ends the process on the quit message.
void pumpMessages();
// Releases the WorkArena and ends the process with exit code 0.
[[noreturn]] void quitProgram();
// Start-up failure: one line saying what could not be had, exit code 1.
[[noreturn]] void failStartup(const char* what);
// Set before runDemo: the window goes full screen as soon as it is shown.
extern bool startFullScreen;
// Alt+Enter and F11: full screen on or off.
void toggleFullScreen(PlatformWindow window);

// --- the picture on the screen ---
// Where the 640 x 400 picture is drawn in a drawable of a given size, in
// OpenGL's terms (x, y from the bottom left): the largest whole multiple N of
// the 320 x 200 frame that fits, centred, each frame pixel an N x N block
// (a pixel zoom of N/2 on the PresentImage's 2 x 2 blocks); where not even
// 1x fits, as large as fits keeping 16:10. At 640 x 400 it is the whole
// drawable at zoom 1.
struct PictureLayout {
    int32_t x, y, width, height;
    float zoomX, zoomY;
    int32_t scale;  // N; 0 when shrunk below 1x
    bool fillsDrawable;
};
PictureLayout pictureLayout(int32_t drawableWidth, int32_t drawableHeight);
// The layout the viewport was last set to.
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
using ExpansionKernel = void (*)(int half);
// The form that runs for a set: its own, or the fastest one below it.
ExpansionKernel expansionKernel(InstructionSet set);
// Tools may watch every present (after its wait); the demo sets none.
extern void (*presentObserver)(uint16_t ticks);
// The four quadrants of the PresentImage into the viewport, then the swap;
// black around the picture first where it does not fill the drawable.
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
