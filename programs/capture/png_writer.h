#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

#include "programs/capture/output_size.h"

// Memory taken once and left untouched until used, so that a buffer the
// run may need counts against the address space from the start and
// against the resident set only once written.
struct Untouched {
    std::unique_ptr<uint8_t[]> bytes;
    size_t size = 0;
    uint8_t* data() const { return bytes.get(); }
    // False when the memory cannot be had.
    bool take(size_t count) {
        bytes.reset(new (std::nothrow) uint8_t[count]);
        size = bytes != nullptr ? count : 0;
        return bytes != nullptr;
    }
};

// What one encoder needs for the pictures of one size, taken before the run
// so that no PNG waits for memory (or fails for want of it) mid-run: the
// palette indices and an arena for libpng's and zlib's own memory.
struct PngScratch {
    Untouched indices;
    Untouched arena;
    size_t arenaUsed = 0;
    Untouched buffer;  // the file's bytes on their way out
    size_t buffered = 0;
};
// The bytes preparePngScratch takes for a size.
uint64_t pngScratchBytes(int width, int height);
// False when the memory cannot be had.
bool preparePngScratch(PngScratch& scratch, int width, int height);

// Writes an RGB image (top row first) as a PNG, under a temporary name that
// becomes path once the file is complete. On failure nothing is left under
// either name, and error holds one line naming the file and the reason.
bool writePng(const char* path, const uint8_t* rgb, int width, int height, PngScratch& scratch, char* error,
              int errorSize);
// The same with scratch memory taken for this picture alone (tools that
// write a PNG now and then).
bool writePng(const char* path, const uint8_t* rgb, int width, int height, char* error, int errorSize);

// False in a build without libpng (TIC_PNG=OFF, as the cross builds for other
// machines are): there writePng fails and --png and --card-png are refused.
bool pngWritable();
// A present's picture from the FrameBuffer (kFrameBytes) and the Palette
// (kPaletteBytes) at the size, without the RGB picture or a reverse lookup:
// the pixels and the palette of writePng on the scaled window image.
bool writeIndexedPng(const char* path, const uint8_t* frame, const uint8_t* palette, const OutputSize& size,
                     PngScratch& scratch, char* error, int errorSize);
