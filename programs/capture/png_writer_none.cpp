// writePng in a build without libpng: every call fails with its one line.
#include <cstdio>

#include "programs/capture/png_writer.h"

bool writePng(const char* path, const uint8_t*, int, int, char* error, int errorSize) {
    std::snprintf(error, static_cast<size_t>(errorSize), "tic-capture: %s: this build writes no PNG", path);
    return false;
}

bool pngWritable() { return false; }
