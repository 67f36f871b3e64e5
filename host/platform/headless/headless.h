// The headless backend: no display. A virtual millisecond clock, scripted
// keys and close requests, and an RGB image of the client area into which the
// OpenGL subset and the card text are drawn in software.
#pragma once
#include <cstdint>

#include "host/platform.h"

// other is a key the demo ignores; space and p pause and resume, s is the
// screenshot key.
enum class HeadlessEvent : uint8_t { enter, esc, close, other, space, p, s };

enum class HeadlessFailure : uint8_t { none, arena, window, pixelFormat, context };

struct HeadlessConfig {
    // Virtual milliseconds added just before each present's wait.
    uint32_t frameCostMs = 0;
    HeadlessFailure failure = HeadlessFailure::none;
    // A display of this many refreshes a second with vertical sync: refresh
    // k is at k * 1000 / refreshHz ms, and a buffer swap ends at the first
    // refresh after it starts (the clock moves on to it, rounded up to the
    // ms). 0: no display, a swap takes no time.
    uint32_t refreshHz = 0;
};

// The refresh at which the last buffer swap ended (with refreshHz set).
uint64_t headlessLastSwapRefresh();

// Back to a fresh process: clock at 0, no window, nothing queued.
void headlessReset(const HeadlessConfig& config);

// Events that can wait in the backend at once: those timed on the clock and
// those queued before the window exists. A tool that queues no more than
// this many events in all never has one refused.
constexpr int kHeadlessTimedEvents = 256;
// Puts an event into the queue now (tools call this when a present returns);
// before the window exists, at the first look at the queue. False when it
// cannot wait: kHeadlessTimedEvents are waiting already.
[[nodiscard]] bool headlessQueueEvent(HeadlessEvent event);
// Puts an event into the queue once the virtual clock reaches the given time;
// earlier times first is not required. False when kHeadlessTimedEvents are
// waiting already.
[[nodiscard]] bool headlessQueueEventAt(uint32_t milliseconds, HeadlessEvent event);

// The virtual clock's current value, without advancing it.
uint32_t headlessNow();

// What the window shows: rows top first, RGB. Rendered when asked for (a
// run that never asks never copies a frame); valid until the next drawing.
const uint8_t* headlessWindowImage();
// The same picture rendered into out (kClientImageBytes), leaving the
// backend's own as it is.
void headlessCopyWindowImage(uint8_t* out);

// The OpenGL viewport as last set (tests).
struct HeadlessViewport {
    int32_t x, y, width, height;
};
HeadlessViewport headlessViewport();

// Called as the process ends, with its exit code, before anything is closed.
extern void (*headlessExitObserver)(int exitCode);
// Called after every platformSleep (cards), with its length.
extern void (*headlessSleepObserver)(uint32_t milliseconds);

// Parses "enter", "esc", "close", "other", "space", "p", "s"; false for
// anything else.
bool parseHeadlessEvent(const char* name, HeadlessEvent& event);

// A paused run waits on the virtual clock for a key to resume it; when none
// can come (no timed event waits and no tool feeds the queue), or the pause
// lasts longer than this, the run ends with one line and exit code 1.
constexpr uint32_t kHeadlessLongestPauseMs = 60 * 60 * 1000;

// --- replay and the run log ---
// The next clock read that follows another returns that read's value plus
// this many milliseconds (never less than the clock stands at): the wait of
// the next present measures exactly that. A tool arms it between presents;
// it is used once.
void headlessArmNextWait(uint32_t milliseconds);
// The next clock read counts as a first one again, as a new pass of the
// sequence starts the clock afresh: an armed wait waits for the read after it.
void headlessRestartClockReads();
// Called at every look at the queue while the window exists, before the
// timed events enter: a tool may queue events there.
extern void (*headlessInputSource)();
// Every line the host writes into the run log, whether or not a file is kept.
extern void (*headlessRunLogObserver)(const char* line, int32_t length);
// errno of the run log's first failed write (the file is closed then), or 0.
int headlessRunLogFailure();
