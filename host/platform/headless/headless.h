// The headless backend: no display. A virtual millisecond clock, scripted
// keys and close requests, and an RGB image of the client area into which the
// OpenGL subset and the card text are drawn in software.
#pragma once
#include <cstdint>

#include "host/platform.h"

enum class HeadlessEvent : uint8_t { enter, esc, close, other };

enum class HeadlessFailure : uint8_t { none, arena, window, pixelFormat, context };

struct HeadlessConfig {
    // Virtual milliseconds added just before each present's wait.
    uint32_t frameCostMs = 0;
    HeadlessFailure failure = HeadlessFailure::none;
};

// Back to a fresh process: clock at 0, no window, nothing queued.
void headlessReset(const HeadlessConfig& config);

// Puts an event into the queue now (tools call this when a present returns);
// before the window exists, at the first look at the queue.
void headlessQueueEvent(HeadlessEvent event);
// Puts an event into the queue once the virtual clock reaches the given time.
// At most kHeadlessTimedEvents; earlier times first is not required.
constexpr int kHeadlessTimedEvents = 256;
bool headlessQueueEventAt(uint32_t milliseconds, HeadlessEvent event);

// The virtual clock's current value, without advancing it.
uint32_t headlessNow();

// What the window shows: rows top first, RGB.
const uint8_t* headlessWindowImage();

// The OpenGL viewport as last set (tests).
struct HeadlessViewport {
    int32_t x, y, width, height;
};
HeadlessViewport headlessViewport();

// Called as the process ends, with its exit code, before anything is closed.
extern void (*headlessExitObserver)(int exitCode);
// Called after every platformSleep (cards), with its length.
extern void (*headlessSleepObserver)(uint32_t milliseconds);

// Parses "enter", "esc", "close", "other"; false for anything else.
bool parseHeadlessEvent(const char* name, HeadlessEvent& event);
