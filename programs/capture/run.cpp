// The run: observers on every present, every card's sleep and the end of
// the process. Nothing here reads or moves the virtual clock, so no output
// option can change a tick or a hash.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "sequence/sequence.h"
#include "core/state.h"
#include "host/host.h"
#include "programs/capture/capture.h"
#include "programs/capture/png_writer.h"
#include "programs/capture/progress.h"
#include "programs/capture/video_writer.h"

namespace {

const CaptureOptions* options;
uint32_t presentCount;
uint8_t lastScene;
uint32_t sceneIndex;
uint32_t cardCount;
char error[512];

ProgressState progressNow() {
    return ProgressState{presentCount, currentScene, videoFramesWritten(), options->videoPath != nullptr};
}

// Ends the run on an output failure: the reason, then the exit line.
[[noreturn]] void failCapture(const char* reason) {
    endProgress(progressNow());
    std::fprintf(stderr, "%s\n", reason);
    if (options->hashes) std::printf("exit 1\n");
    std::fflush(nullptr);
    std::_Exit(1);
}

void writePngOrFail(const char* path) {
    if (writePng(path, headlessWindowImage(), kClientWidth, kClientHeight)) return;
    char reason[4200];
    std::snprintf(reason, sizeof reason, "tic-capture: cannot write %s", path);
    failCapture(reason);
}

bool inRange(uint32_t present) { return present >= options->from && present <= options->to; }

bool pngWanted(uint32_t present) {
    if (options->pngAtCount == 0) return inRange(present);
    for (int i = 0; i < options->pngAtCount; ++i)
        if (options->pngAt[i] == present) return true;
    return false;
}

void writeVideoOrFail(uint32_t frames) {
    if (!writeVideoFrame(headlessWindowImage(), frames, error, sizeof error)) failCapture(error);
}

void queueEventsFor(uint32_t present) {
    for (int i = 0; i < options->eventCount; ++i)
        if (options->events[i].present == present) headlessQueueEvent(options->events[i].event);
}

void onPresent(uint16_t ticks) {
    ++presentCount;
    if (currentScene != lastScene) lastScene = currentScene, sceneIndex = 0;
    ++sceneIndex;
    if (options->hashes) {
        std::printf("present %u scene %u index %u ticks %u frame %016llx palette %016llx\n", presentCount,
                    static_cast<unsigned>(currentScene), sceneIndex, static_cast<unsigned>(ticks),
                    static_cast<unsigned long long>(fnv1a64(state.FrameBuffer, kFrameBytes)),
                    static_cast<unsigned long long>(fnv1a64(state.Palette, kPaletteBytes)));
    }
    if (options->pngDirectory != nullptr && pngWanted(presentCount)) {
        char path[4096];
        std::snprintf(path, sizeof path, "%s/present-%05u.png", options->pngDirectory, presentCount);
        writePngOrFail(path);
    }
    // The frame stays on screen for the ticks its present waited.
    if (videoIsOpen() && inRange(presentCount)) writeVideoOrFail(ticks);
    updateProgress(progressNow());
    queueEventsFor(presentCount);
}

// Only the cards sleep; the window shows the card for the whole sleep.
void onSleep(uint32_t milliseconds) {
    ++cardCount;
    if (options->cardPngDirectory != nullptr) {
        char path[4096];
        std::snprintf(path, sizeof path, "%s/card-%u.png", options->cardPngDirectory, cardCount);
        writePngOrFail(path);
    }
    // The cards after present P (P = 0: the title cards) are written when
    // from <= P + 1 and P < to: a range from 1 opens with the title cards,
    // one that ends after the last present closes with the end card.
    if (videoIsOpen() && presentCount + 1 >= options->from && presentCount < options->to)
        writeVideoOrFail((milliseconds + kTickMilliseconds / 2) / kTickMilliseconds);
    updateProgress(progressNow());
}

void onExit(int exitCode) {
    int code = exitCode;
    if (videoIsOpen()) {
        noteProgress(progressNow(), "finishing the video");
        if (!closeVideo(error, sizeof error)) {
            endProgress(progressNow());
            std::fprintf(stderr, "%s\n", error);
            code = 1;
        }
    }
    endProgress(progressNow());
    if (options->hashes) std::printf("exit %d\n", code);
    if (code != exitCode) {
        std::fflush(nullptr);
        std::_Exit(code);
    }
}

// A known total only for the run it was counted on.
uint32_t expectedPresents(const CaptureOptions& captureOptions) {
    const bool wholeRun = captureOptions.eventCount == 0 && captureOptions.frameCostMs == 0 &&
                          captureOptions.failure == HeadlessFailure::none;
    return wholeRun ? kWholeRunPresents : 0;
}

}  // namespace

uint64_t fnv1a64(const uint8_t* bytes, uint32_t count) {
    uint64_t hash = 0xcbf29ce484222325ull;
    for (uint32_t i = 0; i < count; ++i) {
        hash ^= bytes[i];
        hash *= 0x100000001b3ull;
    }
    return hash;
}

void runCapture(const CaptureOptions& captureOptions) {
    options = &captureOptions;
    // Hash lines on the same terminal are progress enough, and the two
    // would garble each other.
    const bool progressShown =
        !captureOptions.quiet && isatty(2) == 1 && !(captureOptions.hashes && isatty(1) == 1);
    startProgress(progressShown, expectedPresents(captureOptions));
    HeadlessConfig config;
    config.frameCostMs = captureOptions.frameCostMs;
    config.failure = captureOptions.failure;
    headlessReset(config);
    presentObserver = onPresent;
    headlessSleepObserver = onSleep;
    headlessExitObserver = onExit;
    queueEventsFor(0);  // in the queue from the start: the group card's pump meets it
    updateProgress(progressNow());
    runDemo();
}
