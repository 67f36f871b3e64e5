/*
 * Keeps a one-line progress display on stderr. startProgress resets the state and starts the
 * clock; updateProgress and noteProgress go through show, which formats, pads and writes the line;
 * endProgress adds the newline and silences later calls until the next start. The state has no
 * lock, so calls must not overlap: the run makes them from its output worker while that is
 * running, and from the main thread before and after.
 */
#include "programs/capture/progress.h"

#include <chrono>
#include <cstdio>
#include <cstring>

#include "programs/capture/frame_rate.h"
#include "sequence/scene_table.h"

const uint32_t kWholeRunPresents = 3433;

namespace {
using Clock = std::chrono::steady_clock;
bool shown;
bool ended;
uint32_t expected;
Clock::time_point startTime;
Clock::time_point lastShown;
int lastLength;
constexpr std::chrono::milliseconds kInterval{100};

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void show(const ProgressState& progress, const char* note, bool last) {
    char line[256];
    line[0] = '\r';
    // The carriage return takes the first byte, so the text starts at line + 1. The length
    // returned is that of the uncut text and can exceed the buffer; the limit of 254 keeps the
    // write to bytes that were stored, without the NUL.
    int length = 1 + formatProgressLine(line + 1, sizeof line - 2, progress, expected, secondsSince(startTime), note);
    if (length > static_cast<int>(sizeof line) - 2) length = sizeof line - 2;
    const int visible = length - 1;
    // Blank what is left of a longer previous line.
    int padding = lastLength > visible ? lastLength - visible : 0;
    // Blanks are not counted: after 60 characters, a line of 52 is followed by eight spaces, and
    // the next one has only 52 to cover.
    lastLength = visible;
    std::fwrite(line, 1, static_cast<size_t>(length), stderr);
    for (; padding > 0; --padding) std::fputc(' ', stderr);
    if (last) std::fputc('\n', stderr);
    std::fflush(stderr);
    lastShown = Clock::now();
}
}  // namespace

int formatProgressLine(char* out, int size, const ProgressState& progress, uint32_t expectedPresents,
                       double elapsedSeconds, const char* note) {
    char where[32];
    if (progress.scene == kTitleCardsScene)
        std::snprintf(where, sizeof where, "title cards");
    else if (progress.scene <= kSceneCount)
        std::snprintf(where, sizeof where, "scene %u of %d", static_cast<unsigned>(progress.scene), kSceneCount);
    else
        std::snprintf(where, sizeof where, "final fade and end card");
    // The percentage rounds down, so 1716 of 3433 shows 49%; 100ull makes the product 64 bits
    // wide, so it cannot overflow.
    char count[64];
    // A total that the run has outgrown is no longer worth showing.
    if (expectedPresents != 0 && progress.presents <= expectedPresents)
        std::snprintf(count, sizeof count, "present %u of %u (%u%%)", progress.presents, expectedPresents,
                      static_cast<unsigned>(100ull * progress.presents / expectedPresents));
    else
        std::snprintf(count, sizeof count, "present %u", progress.presents);
    char video[64] = "";
    if (progress.video) {
        const FrameRate rate = videoFrameRate();
        const double seconds = static_cast<double>(progress.videoFrames) * rate.denominator / rate.numerator;
        std::snprintf(video, sizeof video, ", video %.1f s", seconds);
    }
    return std::snprintf(out, static_cast<size_t>(size), "tic-capture: %s, %s%s, %.1f s elapsed%s%s", where, count,
                         video, elapsedSeconds, note != nullptr ? ", " : "", note != nullptr ? note : "");
}

void startProgress(bool showIt, uint32_t expectedPresents) {
    shown = showIt;
    ended = false;
    expected = expectedPresents;
    startTime = Clock::now();
    // One interval in the past, so that the first update is shown at once.
    lastShown = startTime - kInterval;
    lastLength = 0;
}

void updateProgress(const ProgressState& progress) {
    if (!shown || ended || Clock::now() - lastShown < kInterval) return;
    show(progress, nullptr, false);
}

void noteProgress(const ProgressState& progress, const char* note) {
    if (shown && !ended) show(progress, note, false);
}

void endProgress(const ProgressState& progress) {
    if (!shown || ended) return;
    show(progress, nullptr, true);
    ended = true;
}
