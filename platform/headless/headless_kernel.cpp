// Clock, sleep, memory and the end of the process, all virtual where time is
// concerned, so a headless run is repeatable to the bit.
#include <cstdio>
#include <cstdlib>

#include "host/platform.h"
#include "platform/emulated/window_system.h"
#include "platform/headless/headless_internal.h"

namespace {
struct TimedEvent {
    uint32_t at;
    UserInput event;
    bool pending;
};
uint32_t virtualNow;
TimedEvent timedEvents[kHeadlessTimedEvents];
uint32_t lastRead;
bool readBefore;
uint32_t armedWait;
uint32_t pauseStart;
uint32_t pauseWaitEnd;
bool pauseWaiting;
}  // namespace

HeadlessConfig headlessConfig;

void headlessResetKernel() {
    virtualNow = 0;
    for (TimedEvent& timed : timedEvents) timed = TimedEvent{};
    lastRead = 0;
    readBefore = false;
    armedWait = 0;
    pauseWaiting = false;
}

// Here rather than beside the pictures: whatever links the kernel links the
// graphics with it, which the shared window system calls back into.
void headlessReset(const HeadlessConfig& config) {
    headlessConfig = config;
    headlessResetKernel();
    headlessResetGraphics();
    emulatedResetWindowSystem();
    headlessObserve(config.observers);
}

void headlessObserve(const HeadlessObservers& observers) {
    headlessConfig.observers = observers;
    emulatedObserve(observers.dispatch, observers.passedOn);
}

const HeadlessObservers& headlessObservers() { return headlessConfig.observers; }

uint32_t headlessNow() { return virtualNow; }

void headlessAdvanceClock(uint32_t milliseconds) { virtualNow += milliseconds; }

bool headlessQueueEventAt(uint32_t milliseconds, UserInput event) {
    for (TimedEvent& timed : timedEvents) {
        if (!timed.pending) {
            timed = TimedEvent{milliseconds, event, true};
            return true;
        }
    }
    return false;
}

namespace {
// The window's queue drops what it cannot hold, as the system's does.
void queueIntoWindow(UserInput event) {
    switch (event) {
    case UserInput::enter: emulatedQueueKey(keyEnter); break;
    case UserInput::esc: emulatedQueueKey(keyEscape); break;
    case UserInput::other: emulatedQueueKey(keyTab); break;
    case UserInput::space: emulatedQueueKey(keySpace); break;
    case UserInput::p: emulatedQueueKey(keyP); break;
    case UserInput::s: emulatedQueueKey(keyS); break;
    case UserInput::close: emulatedQueueCloseRequest(); break;
    }
}
}  // namespace

bool headlessQueueEvent(UserInput event) {
    // Before the window exists there is no queue to hold the event: it waits
    // on the clock and enters at the first look at the queue.
    if (emulatedWindow() == nullptr) return headlessQueueEventAt(virtualNow, event);
    queueIntoWindow(event);
    return true;
}

void headlessArmNextWait(uint32_t milliseconds) { armedWait = milliseconds; }

void headlessRestartClockReads() { readBefore = false; }

void emulatedPollInput() {
    if (emulatedWindow() == nullptr) return;
    if (headlessConfig.observers.input != nullptr) headlessConfig.observers.input();
    // Timed events whose moment has come enter in the order of their times.
    for (;;) {
        TimedEvent* next = nullptr;
        for (TimedEvent& timed : timedEvents)
            if (timed.pending && timed.at <= virtualNow && (next == nullptr || timed.at < next->at)) next = &timed;
        if (next == nullptr) return;
        next->pending = false;
        queueIntoWindow(next->event);
    }
}

void* platformObtainArena(uint32_t size) {
    if (headlessConfig.failure == HeadlessFailure::arena) return nullptr;
    return std::calloc(size, 1);
}

void platformReleaseArena(void* block) { std::free(block); }

void platformSleep(uint32_t milliseconds) {
    virtualNow += milliseconds;
    if (headlessConfig.observers.sleep != nullptr) headlessConfig.observers.sleep(milliseconds);
}

namespace {
// The clock moves on to time, never back.
void advanceTo(uint32_t time) {
    if (time - virtualNow < 0x80000000u) virtualNow = time;
}
}  // namespace

void headlessEndArmedWait() {
    if (armedWait == 0 || !readBefore) return;
    advanceTo(lastRead + armedWait);
    armedWait = 0;
}

// The rest takes exactly the time it was asked for, and the read after it
// finds what a read at every millisecond would have found.
void platformWaitUntil(uint32_t time) { advanceTo(time); }

void platformWaitForInput(uint32_t milliseconds) {
    // Waits one straight after another are one pause: the host reads the
    // clock when it resumes, which moves it on.
    if (!pauseWaiting || virtualNow != pauseWaitEnd) pauseStart = virtualNow, pauseWaiting = true;
    bool eventToCome = headlessConfig.observers.input != nullptr;
    for (const TimedEvent& timed : timedEvents) eventToCome = eventToCome || timed.pending;
    if (!eventToCome || virtualNow - pauseStart > kHeadlessLongestPauseMs) {
        platformReportFailure(eventToCome ? "paused for over an hour of virtual time: the run cannot go on"
                                          : "paused, and no key is to come that could resume the run");
        platformExitProcess(1);
    }
    virtualNow += milliseconds;
    pauseWaitEnd = virtualNow;
}

uint32_t platformMilliseconds() {
    // Every read returns the current value and then moves the clock on by
    // 1 ms, so a busy-wait always ends.
    lastRead = virtualNow;
    readBefore = true;
    return virtualNow++;
}

void platformExitProcess(int exitCode) {
    if (headlessConfig.observers.exit != nullptr) headlessConfig.observers.exit(exitCode);
    std::fflush(nullptr);
    std::_Exit(exitCode);
}

const char* platformProgramName = kCaptureProgramName;

void platformReportFailure(const char* what) { std::fprintf(stderr, "%s: %s\n", platformProgramName, what); }

void platformTellUser(const char* line) { std::fprintf(stderr, "%s: %s\n", platformProgramName, line); }

void platformShowText(const char*, const char* text) {
    std::fputs(text, stdout);
    std::fflush(stdout);
}
