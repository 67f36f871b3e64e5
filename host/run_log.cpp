// The recorder: a line per present and per input the window procedure
// handles, formatted into a fixed buffer and handed to the platform at once.
// It never reads the clock and allocates nothing.
#include "host/host.h"

namespace {
bool recording;
bool ownClosePending;
RunLogPosition position;

struct Line {
    char text[kRunLogLineBytes];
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
    void write() const {
        if (recording) platformWriteRunLog(text, length);
    }
};
}  // namespace

bool startRunLog(const char* path, char* reason, int32_t reasonSize) {
    if (!platformOpenRunLog(path, reason, reasonSize)) return false;
    recording = true;
    return true;
}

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

void runLogInput(RunLogInput input) {
    // Posted messages are handed out first, and the host's close destroys
    // the window: the first close after it is posted is it.
    if (input == RunLogInput::close && ownClosePending) {
        ownClosePending = false;
        return;
    }
    Line line;
    line.add(kRunLogInputWords[static_cast<int>(input)]);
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
    platformCloseRunLog();
    recording = false;
}
