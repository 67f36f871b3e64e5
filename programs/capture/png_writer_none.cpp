// The PNG writer in a build without libpng: no scratch is needed, and every
// write fails with its one line.
#include <cstdio>

#include "programs/capture/png_writer.h"

namespace {
bool refuse(const char* path, char* error, int errorSize) {
    std::snprintf(error, static_cast<size_t>(errorSize), "tic-capture: %s: this build writes no PNG", path);
    return false;
}
}  // namespace

uint64_t pngScratchBytes(int, int) { return 0; }

bool preparePngScratch(PngScratch&, int, int) { return true; }

bool writePng(const char* path, const uint8_t*, int, int, PngScratch&, char* error, int errorSize) {
    return refuse(path, error, errorSize);
}

bool writePng(const char* path, const uint8_t*, int, int, char* error, int errorSize) {
    return refuse(path, error, errorSize);
}

bool writeIndexedPng(const char* path, const uint8_t*, const uint8_t*, const OutputSize&, PngScratch&, char* error,
                     int errorSize) {
    return refuse(path, error, errorSize);
}

bool pngWritable() { return false; }
