// tic-capture: the demo sequence on the headless backend, with a line per
// present, PNG frames and scripted keys.
#pragma once
#include <cstdint>
#include <cstdio>

#include "host/platform/headless/headless.h"

struct ScriptedEvent {
    uint32_t present;  // enters the queue when this present returns; 0: at start
    HeadlessEvent event;
};

struct CaptureOptions {
    bool hashes = false;
    bool help = false;
    uint32_t frameCostMs = 0;
    HeadlessFailure failure = HeadlessFailure::none;
    static constexpr int kMaxEvents = 256;
    ScriptedEvent events[kMaxEvents];
    int eventCount = 0;
    const char* pngDirectory = nullptr;
    uint32_t pngFrom = 1;
    uint32_t pngTo = UINT32_MAX;
};

// Fills options from the command line. On a bad option or value, writes one
// line naming it into error (of errorSize bytes) and returns false.
bool parseCaptureOptions(int argc, char** argv, CaptureOptions& options, char* error, int errorSize);
void printCaptureHelp(std::FILE* out);

// 64-bit FNV-1a.
uint64_t fnv1a64(const uint8_t* bytes, uint32_t count);

// Writes a 640 x 400 RGB image (top row first) as a PNG; false on failure.
bool writePng(const char* path, const uint8_t* rgb, int width, int height);

// Runs the whole sequence; never returns (the process ends with the demo).
[[noreturn]] void runCapture(const CaptureOptions& options);
