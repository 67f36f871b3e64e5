// Whole headless runs of the demo in a child process, with a trace of what
// happened: every present, every key or close the window procedure was
// handed, every sleep, and the exit code. The system ends its process on
// every way out, so a whole run cannot be watched in-process.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/headless/headless.h"
#include "programs/capture/scripted_event.h"

// An event that enters the queue as soon as the window procedure has been
// handed a key: the pump that this key's handling runs meets it.
// With a delay, it enters once the virtual clock has moved on that much
// (a resume during a pause). Each handled key sends at most one follow-up.
struct FollowUpEvent {
    uint32_t afterKey;  // keyEnter, keyEscape or keySpace
    UserInput event;
    uint32_t delayMs = 0;
};

// An event that enters the queue at the first look at it once the virtual
// clock has reached the time (during a card's sleep, for instance).
struct TimedScriptEvent {
    uint32_t at;
    UserInput event;
};

struct RunScript {
    uint32_t frameCostMs = 0;
    HeadlessFailure failure = HeadlessFailure::none;
    std::vector<ScriptedEvent> events = {};
    std::vector<FollowUpEvent> followUps = {};  // each enters the queue once
    std::vector<TimedScriptEvent> timed = {};
    const char* recordPath = nullptr;  // the run's run log goes here
};

struct TraceRecord {
    enum Kind : uint8_t { present, handled, slept, exited } kind;
    uint8_t scene;        // currentScene at the time
    uint8_t skipFlag;     // SkipFlag at a present
    uint16_t ticks;       // a present's count
    uint32_t index;       // a present's number within its scene, from 1
    uint32_t number;      // a present's number, from 1; for others, presents so far
    uint32_t value;       // handled: message (msgKeyDown or msgClose); sleep: ms; exit: code
    uint32_t key;         // handled key
    uint32_t now;         // the virtual clock
    uint64_t frameHash;   // FrameBuffer and Palette at a present
    uint64_t paletteHash;
};

struct TracedRun {
    int pid = -1;
    int readFd = -1;
};

// Starts the run in a child; finish it with finishTracedRun.
TracedRun startTracedRun(const RunScript& script);
// Reads the whole trace and waits for the child. exitStatus is the child's
// exit code, or -1 if it did not exit normally (a signal, a crash). Runs
// that take longer than timeoutSeconds of real time are killed.
std::vector<TraceRecord> finishTracedRun(TracedRun run, int& exitStatus);
std::vector<TraceRecord> tracedRun(const RunScript& script, int& exitStatus);

// The scenes, and the final fade, in the order a run showed them.
std::vector<uint8_t> scenesOf(const std::vector<TraceRecord>& trace);
// The scene that follows the given one in that order (kFinalFadeScene after
// the last).
uint8_t sceneAfter(const std::vector<uint8_t>& scenes, uint8_t scene);

// Only the present records, for comparing two runs.
std::vector<TraceRecord> presentsOf(const std::vector<TraceRecord>& trace);
bool samePresents(const std::vector<TraceRecord>& a, const std::vector<TraceRecord>& b);
