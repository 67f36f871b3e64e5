#include <cstdio>
#include <cstdlib>

#include "core/sequence.h"
#include "core/state.h"
#include "host/host.h"
#include "programs/capture/capture.h"

namespace {

const CaptureOptions* options;
uint32_t presentCount;
uint8_t lastPart;
uint32_t partIndex;

void queueEventsFor(uint32_t present) {
    for (int i = 0; i < options->eventCount; ++i)
        if (options->events[i].present == present) headlessQueueEvent(options->events[i].event);
}

void onPresent(uint16_t ticks) {
    ++presentCount;
    if (sequencePart != lastPart) lastPart = sequencePart, partIndex = 0;
    ++partIndex;
    if (options->hashes) {
        std::printf("present %u scene %u index %u ticks %u frame %016llx palette %016llx\n", presentCount,
                    static_cast<unsigned>(sequencePart), partIndex, static_cast<unsigned>(ticks),
                    static_cast<unsigned long long>(fnv1a64(state.FrameBuffer, kFrameBytes)),
                    static_cast<unsigned long long>(fnv1a64(state.Palette, kPaletteBytes)));
    }
    if (options->pngDirectory != nullptr && presentCount >= options->pngFrom && presentCount <= options->pngTo) {
        char path[4096];
        std::snprintf(path, sizeof path, "%s/present-%05u.png", options->pngDirectory, presentCount);
        if (!writePng(path, headlessWindowImage(), kWindowWidth, kWindowHeight)) {
            std::fprintf(stderr, "tic-capture: cannot write %s\n", path);
            std::fflush(nullptr);
            std::_Exit(1);
        }
    }
    queueEventsFor(presentCount);
}

void onExit(int exitCode) {
    if (options->hashes) std::printf("exit %d\n", exitCode);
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
    HeadlessConfig config;
    config.frameCostMs = captureOptions.frameCostMs;
    config.failure = captureOptions.failure;
    headlessReset(config);
    presentObserver = onPresent;
    headlessExitObserver = onExit;
    queueEventsFor(0);
    runDemo();
}
