// --replay: a run log (docs/run-log.md) played back on the headless
// backend. Each present returns exactly its logged ticks and each logged
// input is dispatched in the pump it was logged in; the host's own
// recorder watches the run, and the first line it writes that differs from
// the log ends the replay with that log line's number.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "host/host.h"

struct RunLogRecord {
    enum Kind : uint8_t { present, input, end, scene, pass } kind;
    uint16_t ticks;     // present; scene: its number
    UserInput event;    // input: one the log writes
    uint32_t pump;      // input: the pump's ordinal since the last present, from 1
    uint32_t line;      // in the file, from 1
};

struct RunLog {
    std::string path;
    std::vector<RunLogRecord> records;
    uint32_t presents = 0;
    bool cut = true;  // no end line
    // The line, from 1, that had no line feed and was left out as where the
    // recording was cut; 0: none.
    uint32_t cutInLine = 0;
    // Version 2: the scene the run starts at (0: the whole sequence) and the
    // passes it plays (its pass lines and one).
    uint8_t startScene = 0;
    uint32_t passes = 1;
};

// A present returns at most this many ticks: they are counted in a 16-bit
// accumulator of milliseconds.
constexpr uint32_t kMostTicks = 65535 / kTickMilliseconds;

// The lines a log may have after its first: a whole run has about 3,500.
constexpr size_t kMostRunLogRecords = 1000000;

// One line of a log (without its line end) as a record. Blank lines and
// lines that begin with '#' give false with what null. Otherwise false with
// what saying what is wrong. Version 2's lines are read by both versions'
// parsers; readRunLog refuses them in a version 1 log.
bool parseRunLogLine(const char* text, size_t length, RunLogRecord& record, const char*& what);

// Reads and checks the whole file: its first line, every line, nothing
// after the end line. False with one line "tic-capture: FILE:LINE: what is
// wrong" (or naming the file and the system's reason) in error.
bool readRunLog(const char* path, RunLog& log, char* error, int errorSize);

// Plays the log in this run, from before runDemo; the recorder must be
// started (startRunLog). onMisfit receives the line that says where the run
// leaves the log and must not return; onCut is called, and must not
// return, when a cut log has no more and the run goes on to another present.
void startReplay(const RunLog& log, void (*onMisfit)(const char* line), void (*onCut)());
