// One line on stderr, rewritten in place, for long runs: what the run is at,
// how much video has been written and the real time since the start. Real
// time comes from a clock of its own, never from the demo's virtual one.
#pragma once
#include <cstdint>

// Presents of a whole run without keys at --frame-ms 0; the capture tests
// hold it to a real run.
extern const uint32_t kWholeRunPresents;

struct ProgressState {
    uint32_t presents;
    uint8_t scene;         // currentScene
    uint64_t videoFrames;  // 0 when no video is written
    bool video;
};

// expectedPresents 0: unknown, only the count is shown. Nothing is ever
// written unless shown is true.
void startProgress(bool shown, uint32_t expectedPresents);
// Rewrites the line, at most ten times a second.
void updateProgress(const ProgressState& progress);
// Rewrites the line now with a note (such as "finishing the video").
void noteProgress(const ProgressState& progress, const char* note);
// The last line, ended with a newline; nothing after it.
void endProgress(const ProgressState& progress);
// Formats the line (without the leading "\r"); for tests.
int formatProgressLine(char* out, int size, const ProgressState& progress, uint32_t expectedPresents,
                       double elapsedSeconds, const char* note);
