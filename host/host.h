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

// --- text cards ---
constexpr uint32_t kTitleCardMilliseconds = 3000;
constexpr uint32_t kEndCardMilliseconds = 4000;
void showTitleCards();
void showEndCard();
void drawGroupCard();
void drawPresentsCard();
void drawEndCard();
