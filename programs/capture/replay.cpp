#include "programs/capture/replay.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/headless/headless.h"
#include "sequence/scene_table.h"

namespace {

// Moves text past the word only when it matches; on false text stays where it was, so another word
// can be tried at the same place.
bool startsWith(const char*& text, const char* end, const char* word) {
    const size_t length = std::strlen(word);
    if (static_cast<size_t>(end - text) < length || std::memcmp(text, word, length) != 0) return false;
    text += length;
    return true;
}

// A number beyond every count a line holds: what a longer one reads as.
constexpr uint64_t kBeyondCounts = uint64_t{UINT32_MAX} + 1;

// A decimal number, alone up to the end or a space; one with a minus sign
// or past UINT32_MAX reads as kBeyondCounts, for its caller to refuse as out
// of range rather than as an unknown line.
bool number(const char*& text, const char* end, uint64_t& value) {
    const bool negative = text < end && *text == '-';
    if (negative) ++text;
    const char* start = text;
    value = 0;
    while (text < end && *text >= '0' && *text <= '9') {
        value = value * 10 + static_cast<uint64_t>(*text++ - '0');
        if (value > kBeyondCounts) value = kBeyondCounts;
    }
    if (negative && value != 0) value = kBeyondCounts;
    return text > start && (text == end || *text == ' ');
}

// Whether text could be the start of a longer line than it is (where a
// recording was cut): a start of one of these, '#' standing for digits.
bool beginsSomeLine(const char* text, const char* end) {
    static const char* const kShapes[] = {"present #", "enter pump #", "esc pump #", "other pump #", "close pump #",
                                          "scene #", "pass"};
    for (const char* shape : kShapes) {
        const char* at = text;
        for (; at < end && *shape != '\0'; ++shape) {
            if (*shape != '#') {
                if (*at != *shape) break;
                ++at;
                continue;
            }
            while (at < end && *at >= '0' && *at <= '9') ++at;
        }
        if (at == end) return true;
    }
    return false;
}

}  // namespace

bool parseRunLogLine(const char* text, size_t length, RunLogRecord& record, const char*& what) {
    const char* end = text + length;
    while (end > text && (end[-1] == '\r' || end[-1] == ' ' || end[-1] == '\t')) --end;
    what = nullptr;
    if (text == end || *text == '#') return false;
    what = "unknown line (expected present T, enter, esc, other, close, end, or in version 2 scene N or pass)";
    record = RunLogRecord{};
    const char* at = text;
    if (startsWith(at, end, kRunLogPresentWord) && startsWith(at, end, " ")) {
        uint64_t ticks = 0;
        if (!number(at, end, ticks) || at != end) return false;
        // The wait ends when the count's low 8 bits reach the minimum, which
        // is at least 1: 256, 512 ... are never returned.
        if (ticks == 0 || ticks > kMostTicks || ticks % 256 == 0) {
            what = "tick count out of range (a present returns 1 to 4095 ticks, and never a multiple of 256)";
            return false;
        }
        record.kind = RunLogRecord::present;
        record.ticks = static_cast<uint16_t>(ticks);
        return true;
    }
    at = text;
    if (startsWith(at, end, kRunLogEndLine) && at == end) {
        record.kind = RunLogRecord::end;
        return true;
    }
    at = text;
    if (startsWith(at, end, kRunLogPassLine) && at == end) {
        record.kind = RunLogRecord::pass;
        return true;
    }
    at = text;
    if (startsWith(at, end, kRunLogSceneWord) && startsWith(at, end, " ")) {
        uint64_t scene = 0;
        if (!number(at, end, scene) || at != end) return false;
        if (scene < 1 || scene > static_cast<uint64_t>(kSceneCount)) {
            what = "scene out of range (the scenes are 1 to 6)";
            return false;
        }
        record.kind = RunLogRecord::scene;
        record.ticks = static_cast<uint16_t>(scene);
        return true;
    }
    at = text;
    while (at != end && *at != ' ') ++at;
    UserInput input;
    if (parseUserInput(text, at, input) && runLogWritesInput(input)) {
        record.kind = RunLogRecord::input;
        record.event = input;
        record.pump = 1;
        if (at == end) return true;
        uint64_t pump = 0;
        if (!startsWith(at, end, " ") || !startsWith(at, end, kRunLogPumpWord) || !startsWith(at, end, " ") ||
            !number(at, end, pump) || at != end)
            return false;
        if (pump == 0) {
            what = "pump 0: pumps are counted from 1";
            return false;
        }
        if (pump == kBeyondCounts) {
            what = "pump number out of range (pumps are counted from 1 to 4294967295)";
            return false;
        }
        record.pump = static_cast<uint32_t>(pump);
        return true;
    }
    return false;
}

bool readRunLog(const char* path, RunLog& log, char* error, int errorSize) {
    const size_t size = static_cast<size_t>(errorSize);
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        std::snprintf(error, size, "tic-capture: --replay %s: %s", echoed(path).text, std::strerror(errno));
        return false;
    }
    log = RunLog{};
    log.path = path;
    auto fail = [&](uint32_t line, const char* what) {
        std::snprintf(error, size, "tic-capture: %s:%u: %s", echoed(path).text, line, what);
        std::fclose(file);
        return false;
    };
    char text[256];
    uint32_t line = 0;
    bool ended = false;
    bool version2 = false;
    for (;;) {
        // One line, refused when it does not fit: no line of a log is long.
        size_t length = 0;
        int c = 0;
        while ((c = std::fgetc(file)) != EOF && c != '\n') {
            if (length == sizeof text) return fail(line + 1, "line too long");
            if (c == '\0') return fail(line + 1, "not text (a NUL byte)");
            text[length++] = static_cast<char>(c);
        }
        if (std::ferror(file)) {
            std::snprintf(error, size, "tic-capture: --replay %s: %s", echoed(path).text, std::strerror(errno));
            std::fclose(file);
            return false;
        }
        if (c == EOF && length == 0) break;
        ++line;
        // A last line without its line feed is where the recording was cut
        // (it may be the start of a longer line): the run is cut there.
        // Only the end line is whole without it, as no line is longer.
        if (c == EOF && line > 1 && !ended && text[0] != '#' &&
            !(length == std::strlen(kRunLogEndLine) && std::memcmp(text, kRunLogEndLine, length) == 0) &&
            beginsSomeLine(text, text + length)) {
            log.cutInLine = line;
            break;
        }
        if (line == 1) {
            while (length > 0 && text[length - 1] == '\r') --length;
            const std::string header(text, length);
            if (header != kRunLogHeader && header != kRunLogHeader2) {
                static char what[160];
                std::snprintf(what, sizeof what,
                              "not a run log of a version this reads (the first line must be \"%s\" or \"%s\")",
                              kRunLogHeader, kRunLogHeader2);
                return fail(1, what);
            }
            version2 = header == kRunLogHeader2;
            continue;
        }
        RunLogRecord record;
        const char* what = nullptr;
        if (!parseRunLogLine(text, length, record, what)) {
            if (what == nullptr) continue;  // blank or a comment
            return fail(line, what);
        }
        if (ended) return fail(line, "a line after the end line");
        if ((record.kind == RunLogRecord::scene || record.kind == RunLogRecord::pass) && !version2)
            return fail(line, "a line of version 2 in a log of version 1");
        if (record.kind == RunLogRecord::scene) {
            if (!log.records.empty()) return fail(line, "the scene line must come first, right after the first line");
            log.startScene = static_cast<uint8_t>(record.ticks);
        }
        if (record.kind == RunLogRecord::pass) ++log.passes;
        // Far more than a whole run of presents and held keys makes.
        if (log.records.size() == kMostRunLogRecords) return fail(line, "more lines than a run can have");
        record.line = line;
        if (record.kind == RunLogRecord::present) ++log.presents;
        if (record.kind == RunLogRecord::end) ended = true;
        log.records.push_back(record);
        if (c == EOF) break;
    }
    std::fclose(file);
    if (line == 0) {
        std::snprintf(error, size, "tic-capture: %s:1: empty (a run log begins \"%s\")", echoed(path).text, kRunLogHeader);
        return false;
    }
    log.cut = !ended;
    return true;
}

// --- the replay, in the run ---

namespace {

// Points at the caller's log, which must stay alive and unchanged until the run ends.
const RunLog* replayed;
void (*misfit)(const char* line);
void (*cutHere)();
size_t next;       // the record the run has to meet next
bool nextQueued;   // it is an input, and is in the queue

[[noreturn]] void refuse(uint32_t line, const char* what) {
    static char message[4400];
    std::snprintf(message, sizeof message, "tic-capture: %s:%u: %s", echoed(replayed->path.c_str()).text, line, what);
    misfit(message);
    std::_Exit(2);  // misfit does not return
}

// Where the run is, for a message: "after present N" or "before the first present".
const char* placeOf(uint32_t presents) {
    // One buffer for all calls, so a message can hold only one such place at a time.
    static char place[64];
    if (presents == 0) return "before the first present";
    std::snprintf(place, sizeof place, "after present %u", presents);
    return place;
}

// Never past a pass: the end card and the next pass's title cards swap
// buffers too, and must not take the wait of the next pass's first present.
void armFrom(size_t index) {
    for (size_t i = index; i < replayed->records.size(); ++i) {
        if (replayed->records[i].kind == RunLogRecord::pass) return;
        if (replayed->records[i].kind != RunLogRecord::present) continue;
        headlessArmNextWait(uint32_t{replayed->records[i].ticks} * kTickMilliseconds);
        return;
    }
}

// The queue is looked at: the next logged input goes in when its pump runs.
void feed() {
    if (next >= replayed->records.size() || nextQueued) return;
    const RunLogRecord& record = replayed->records[next];
    if (record.kind != RunLogRecord::input || record.pump != runLogPosition().pump) return;
    if (!headlessQueueEvent(record.event)) refuse(record.line, "the queue is full");
    nextQueued = true;
}

// A line the host's recorder wrote in this run, against the log.
void compare(const char* text, int32_t length) {
    RunLogRecord seen;
    const char* what = nullptr;
    if (!parseRunLogLine(text, static_cast<size_t>(length), seen, what)) return;  // the first line
    const RunLogPosition position = runLogPosition();
    char reason[256];
    if (next == replayed->records.size()) {
        // Only a cut log runs out before the run ends; a complete one ends
        // with the end line, which the run met.
        if (seen.kind == RunLogRecord::present) cutHere();
        if (seen.kind == RunLogRecord::end) return;
        const uint32_t last = replayed->records.empty() ? 1 : replayed->records.back().line;
        refuse(last, "the run handled an input the log does not have");
    }
    const RunLogRecord& expected = replayed->records[next];
    const bool same = seen.kind == expected.kind &&
                      (seen.kind != RunLogRecord::present || seen.ticks == expected.ticks) &&
                      (seen.kind != RunLogRecord::scene || seen.ticks == expected.ticks) &&
                      (seen.kind != RunLogRecord::input || (seen.event == expected.event && seen.pump == expected.pump));
    if (same) {
        ++next;
        nextQueued = false;
        if (seen.kind == RunLogRecord::present) armFrom(next);
        // The pass's first read starts the clock; the armed wait is its first present's.
        if (seen.kind == RunLogRecord::pass) {
            headlessRestartClockReads();
            armFrom(next);
        }
        return;
    }
    switch (expected.kind) {
    case RunLogRecord::present:
        if (seen.kind == RunLogRecord::end) {
            std::snprintf(reason, sizeof reason, "more presents than the run makes: it ends %s",
                          placeOf(position.presents));
        } else if (seen.kind == RunLogRecord::present) {
            std::snprintf(reason, sizeof reason,
                          "present %u: below this present's minimum of %u ticks (present %u of the run)",
                          static_cast<unsigned>(expected.ticks), static_cast<unsigned>(position.minimumTicks),
                          position.presents);
        } else {
            std::snprintf(reason, sizeof reason, "the run handled an input here, %s", placeOf(position.presents));
        }
        break;
    case RunLogRecord::input:
        if (seen.kind == RunLogRecord::present) {
            std::snprintf(reason, sizeof reason, "no pump %u %s: the run begins %u there", expected.pump,
                          placeOf(position.presents - 1), position.pumpsBegun);
        } else if (seen.kind == RunLogRecord::end) {
            std::snprintf(reason, sizeof reason, "an input after the run has ended (%s)", placeOf(position.presents));
        } else {
            std::snprintf(reason, sizeof reason, "the window cannot take this input here (%s, pump %u)",
                          placeOf(position.presents), expected.pump);
        }
        break;
    case RunLogRecord::end:
        std::snprintf(reason, sizeof reason, "the run does not end here: it goes on %s",
                      seen.kind == RunLogRecord::present ? "to another present" : "with an input");
        break;
    case RunLogRecord::scene:
    case RunLogRecord::pass:
        std::snprintf(reason, sizeof reason, "the run does not %s here (%s)",
                      expected.kind == RunLogRecord::scene ? "start at this scene" : "begin another pass",
                      placeOf(position.presents));
        break;
    }
    refuse(expected.line, reason);
}

}  // namespace

void startReplay(const RunLog& log, void (*onMisfit)(const char* line), void (*onCut)()) {
    replayed = &log;
    misfit = onMisfit;
    cutHere = onCut;
    next = 0;
    nextQueued = false;
    HeadlessObservers observers = headlessObservers();
    observers.input = feed;
    headlessObserve(observers);
    runLogObserver = compare;
    armFrom(0);
}
