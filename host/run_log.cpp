// The recorder: a line per present and per input the window procedure
// handles, formatted into a fixed buffer and handed to the platform's log
// file at once, in one write. It never reads the clock and allocates nothing.
#include <cstdio>
#include <cstring>

#include "host/host.h"

void (*runLogObserver)(const char* line, int32_t length) = nullptr;
bool runLogFailureToldByTool = false;

// In UserInput's order.
static constexpr const char* kUserInputWords[kUserInputCount] = {"enter", "esc", "other", "close", "space", "p", "s"};

const char* userInputWord(UserInput input) { return kUserInputWords[static_cast<int>(input)]; }

bool parseUserInput(const char* begin, const char* end, UserInput& input) {
    const size_t length = static_cast<size_t>(end - begin);
    for (int i = 0; i < kUserInputCount; ++i) {
        if (std::strlen(kUserInputWords[i]) != length || std::memcmp(begin, kUserInputWords[i], length) != 0) continue;
        input = static_cast<UserInput>(i);
        return true;
    }
    return false;
}

namespace {
bool recording;
bool fileOpen;
const char* filePath;
uint32_t wholeBytes;  // the file's bytes up to the end of its last whole line
char failure[256];
bool ownClosePending;
RunLogPosition position;

// Told once: the first failure ends the recording.
void noteFailure(const char* reason, bool midRun) {
    std::snprintf(failure, sizeof failure, "%s", reason);
    if (runLogFailureToldByTool) return;
    char what[sizeof failure + 160];
    std::snprintf(what, sizeof what, "cannot write the run log %s: %s%s", echoed(filePath).text, reason,
                  midRun ? " (the rest of the run is not recorded)" : "");
    platformReportFailure(what);
}

// Cut back to the last whole line, so that a replay of the file sees the
// run cut there rather than a line it cannot read.
void stopRecording(const char* reason) {
    platformTruncateLogFile(wholeBytes);
    char ignored[8];
    platformCloseLogFile(ignored, sizeof ignored);
    fileOpen = false;
    noteFailure(reason, true);
}

struct Line {
    char text[kRunLogLineBytes + 1];
    int32_t length = 0;

    void add(const char* word) {
        while (*word != '\0' && length < kRunLogLineBytes) text[length++] = *word++;
    }
    void add(uint32_t number) {
        char digits[10];
        int count = 0;
        do digits[count++] = static_cast<char>('0' + number % 10); while ((number /= 10) != 0);
        while (count > 0 && length < kRunLogLineBytes) text[length++] = digits[--count];
    }
    void write() {
        if (!recording) return;
        if (runLogObserver != nullptr) runLogObserver(text, length);
        if (!fileOpen) return;
        text[length] = '\n';
        char reason[sizeof failure];
        if (!platformAppendLogFile(text, length + 1, reason, sizeof reason)) return stopRecording(reason);
        wholeBytes += static_cast<uint32_t>(length + 1);
    }
};
}  // namespace

bool startRunLog(const char* path, char* reason, int32_t reasonSize) {
    failure[0] = '\0';
    wholeBytes = 0;
    if (path != nullptr && !platformCreateLogFile(path, reason, reasonSize)) return false;
    fileOpen = path != nullptr;
    filePath = path;
    recording = true;
    return true;
}

const char* runLogFailure() { return failure[0] != '\0' ? failure : nullptr; }

void runLogBegin(uint8_t startScene, bool looping) {
    Line header;
    header.add(startScene != 0 || looping ? kRunLogHeader2 : kRunLogHeader);
    header.write();
    if (startScene == 0) return;
    Line line;
    line.add(kRunLogSceneWord);
    line.add(" ");
    line.add(startScene);
    line.write();
}

void runLogPass() {
    Line line;
    line.add(kRunLogPassLine);
    line.write();
}

RunLogPosition runLogPosition() { return position; }

void runLogPresent(uint16_t ticks, uint8_t minimumTicks) {
    ++position.presents;
    position.minimumTicks = minimumTicks;
    Line line;
    line.add(kRunLogPresentWord);
    line.add(" ");
    line.add(ticks);
    // Written while the position still counts the pumps before it, so that
    // whoever watches the lines can say how many there were.
    line.write();
    position.pumpsBegun = 0;
}

uint32_t runLogPumpBegins() {
    const uint32_t interrupted = position.pump;
    position.pump = ++position.pumpsBegun;
    return interrupted;
}

void runLogPumpEnds(uint32_t interrupted) { position.pump = interrupted; }

void runLogOwnClosePosted() { ownClosePending = true; }

void runLogInput(UserInput input) {
    // Posted messages are handed out first, and the host's close destroys
    // the window: the first close after it is posted is it.
    if (input == UserInput::close && ownClosePending) {
        ownClosePending = false;
        return;
    }
    Line line;
    line.add(userInputWord(input));
    if (position.pump != 1) {
        line.add(" ");
        line.add(kRunLogPumpWord);
        line.add(" ");
        line.add(position.pump);
    }
    line.write();
}

void runLogEnd() {
    if (!recording) return;
    Line line;
    line.add(kRunLogEndLine);
    line.write();
    recording = false;
    if (!fileOpen) return;
    fileOpen = false;
    char reason[sizeof failure];
    if (!platformCloseLogFile(reason, sizeof reason)) noteFailure(reason, false);
}
