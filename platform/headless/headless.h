// The headless backend: no display. A virtual millisecond clock, scripted
// keys and close requests, and an RGB image of the client area into which the
// picture and the card text are drawn in software.
#pragma once
#include <cstdint>

#include "host/platform.h"

enum class HeadlessFailure : uint8_t { none, arena, window, pixelFormat, context };

// What tools and tests watch, all in one place; none is set by default.
struct HeadlessObservers {
    // As the process ends, with its exit code, before anything is closed.
    void (*exit)(int exitCode) = nullptr;
    // After every platformSleep (cards), with its length.
    void (*sleep)(uint32_t milliseconds) = nullptr;
    // At every look at the queue while the window exists, before the timed
    // events enter: a tool may queue events there.
    void (*input)() = nullptr;
    // Every message dispatched to the window, and every message the window
    // procedure passes on to the default procedure.
    void (*dispatch)(const PlatformMessage& message) = nullptr;
    void (*passedOn)(uint32_t message) = nullptr;
};

struct HeadlessConfig {
    // Virtual milliseconds added just before each present's wait.
    uint32_t frameCostMs = 0;
    HeadlessFailure failure = HeadlessFailure::none;
    // A display of refreshes / refreshSeconds refreshes a second (60000 in
    // 1001 s: 59.94 Hz) with vertical sync: refresh k is at k * 1000 *
    // refreshSeconds / refreshes ms, and a buffer swap ends at the first
    // refresh after it starts (the clock moves on to it, rounded up to the
    // ms). 0 refreshes: no display, a swap takes no time.
    uint32_t refreshes = 0;
    uint32_t refreshSeconds = 1;
    HeadlessObservers observers;
};

// The refresh at which the last buffer swap ended (with refreshes set).
uint64_t headlessLastSwapRefresh();
// The refreshes before a time in ms (with refreshes set), which is the
// number of the first refresh at or after it.
uint64_t headlessRefreshesBefore(uint64_t milliseconds);

// Back to a fresh process: clock at 0, no window, nothing queued, the
// configuration's observers watching.
void headlessReset(const HeadlessConfig& config);

// Events that can wait in the backend at once: those timed on the clock and
// those queued before the window exists. A tool that queues no more than
// this many events in all never has one refused.
constexpr int kHeadlessTimedEvents = 256;
// Puts an event into the queue now (tools call this when a present returns);
// before the window exists, at the first look at the queue. False when it
// cannot wait: kHeadlessTimedEvents are waiting already.
[[nodiscard]] bool headlessQueueEvent(UserInput event);
// Puts an event into the queue once the virtual clock reaches the given time;
// earlier times first is not required. False when kHeadlessTimedEvents are
// waiting already.
[[nodiscard]] bool headlessQueueEventAt(uint32_t milliseconds, UserInput event);

// The virtual clock's current value, without advancing it.
uint32_t headlessNow();

// What the window shows: rows top first, RGB. Rendered when asked for (a
// run that never asks never copies a frame); valid until the next drawing.
const uint8_t* headlessWindowImage();
// The same picture rendered into out (kClientImageBytes), leaving the
// backend's own as it is.
void headlessCopyWindowImage(uint8_t* out);

// Where the picture was last placed (tests).
struct HeadlessViewport {
    int32_t x, y, width, height;
    uint32_t sets;  // how many times it has been placed since the reset
};
HeadlessViewport headlessViewport();
// The swap interval the picture was opened with (tests).
SwapInterval headlessSwapInterval();
// How many times the window has gone into full screen or out of it.
uint32_t headlessFullScreenSwitches();

// The observers from now on, in place of the configuration's (a tool that
// starts watching during a run), and those watching now.
void headlessObserve(const HeadlessObservers& observers);
const HeadlessObservers& headlessObservers();

// A paused run waits on the virtual clock for a key to resume it; when none
// can come (no timed event waits and no tool feeds the queue), or the pause
// lasts longer than this, the run ends with one line and exit code 1.
constexpr uint32_t kHeadlessLongestPauseMs = 60 * 60 * 1000;

// --- replay and the run log ---
// The next buffer swap ends at the last clock read plus this many
// milliseconds (never before the clock stands): the wait of the next
// present, which follows its swap, measures exactly that. A tool arms it
// between presents; it is used once.
void headlessArmNextWait(uint32_t milliseconds);
// The next clock read counts as a first one again, as a new pass of the
// sequence starts the clock afresh: an armed wait waits for the read after it.
void headlessRestartClockReads();
