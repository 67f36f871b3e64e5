// tic-capture: the demo sequence on the headless backend, with a line per
// present, PNG frames, a video with the demo's own timing and scripted keys.
#pragma once
#include <cstdint>
#include <cstdio>

#include "platform/headless/headless.h"
#include "programs/capture/frame_rate.h"
#include "programs/capture/output_size.h"
#include "programs/capture/scripted_event.h"
#include "programs/capture/video_writer.h"

struct CaptureOptions {
    bool hashes = false;
    // A line per present with a digest of the 640 x 400 picture the window
    // shows (the PresentImage), after the hash line when both are asked for.
    bool pictureHashes = false;
    // Lines on standard output that end with the exit line.
    bool linesOut() const { return hashes || pictureHashes; }
    bool help = false;
    bool version = false;
    bool quiet = false;
    uint32_t frameCostMs = 0;
    // --refresh: a display with vertical sync at this rate; 0 / 1: none.
    FrameRate refresh{0, 1};
    // --scene, --loop: where the sequence starts (0: the whole run) and how
    // many passes it plays.
    uint8_t startScene = 0;
    uint32_t passes = 1;
    bool passesGiven = false;
    int32_t shotScale = 2;  // --shot-scale: the screenshot key's PNG
    HeadlessFailure failure = HeadlessFailure::none;
    // Those for present 0 all wait in the backend until the window exists.
    static constexpr int kMaxEvents = kHeadlessTimedEvents;
    ScriptedEvent events[kMaxEvents];
    int eventCount = 0;
    const char* pngDirectory = nullptr;
    // --from/--to: the presents that --png and --video write. Each is a
    // present's number or, when its IsTime is set, a time on the video's
    // clock in ms: the presents that begin at or after --from's, at or
    // before --to's.
    bool fromGiven = false, toGiven = false;
    uint32_t from = 1;
    uint32_t to = UINT32_MAX;
    bool fromIsTime = false, toIsTime = false;
    // --png-at: single presents for --png, in place of the range: a number,
    // or a time (ms) naming the present on screen then.
    static constexpr int kMaxPngAt = 64;
    uint32_t pngAt[kMaxPngAt];
    bool pngAtIsTime[kMaxPngAt];
    int pngAtCount = 0;
    bool anyPngAtTime() const {
        for (int i = 0; i < pngAtCount; ++i)
            if (pngAtIsTime[i]) return true;
        return false;
    }
    // Whether a scripted key s writes a screenshot (of the picture on screen).
    bool keysTakeScreenshots() const {
        for (int i = 0; i < eventCount; ++i)
            if (events[i].event == UserInput::s) return true;
        return false;
    }
    // The rate of the video's clock that the times are on.
    FrameRate videoRate() const { return refresh.numerator != 0 ? refresh : videoFrameRate(); }
    const char* cardPngDirectory = nullptr;
    uint32_t pngThreads = 0;   // --png-threads; 0: defaultWorkThreads()
    uint32_t hashThreads = 0;  // --hash-threads; 0: defaultWorkThreads()
    const char* videoPath = nullptr;
    VideoFormat videoFormat = VideoFormat::y4m;
    // --scale/--size: the size of the PNGs and the video.
    OutputSize outputSize;
    const char* sizeOption = nullptr;  // the one given, for messages
    // --record FILE, --replay FILE (programs/capture/replay.h).
    bool frameCostGiven = false;
    const char* recordPath = nullptr;
    const char* replayPath = nullptr;
    const struct RunLog* replayLog = nullptr;  // read before the run
    int misfitFd = -1;                         // the trial run before a replay: where a misfit is told
};

// The files that --png and --card-png write into their folders, as
// snprintf: FOLDER/present-NNNNN.png and FOLDER/card-K.png. The longest
// names add these many characters to the folder's (ten digits at most).
int formatPresentPngPath(char* out, int size, const char* folder, uint32_t present);
int formatCardPngPath(char* out, int size, const char* folder, uint32_t card);
constexpr int kLongestPresentPngName = sizeof "/present-4294967295.png" - 1;
constexpr int kLongestCardPngName = sizeof "/card-4294967295.png" - 1;

// Fills options from the command line. On a bad option or value, writes one
// line naming it into error (of errorSize bytes) and returns false.
bool parseCaptureOptions(int argc, char** argv, CaptureOptions& options, char* error, int errorSize);
void printCaptureHelp(std::FILE* out);
// "tic-capture VERSION", the version being the project's, then a line naming
// the instruction set the fast paths use (chosen first) and those the CPU runs.
void printCaptureVersion(std::FILE* out);

// Runs the whole sequence; never returns (the process ends with the demo).
// The video, if any, must already be open: its ffmpeg is forked before the
// output worker's thread starts.
[[noreturn]] void runCapture(const CaptureOptions& options);
