#pragma once
#include <cstdint>

// Writes an RGB image (top row first) as a PNG, under a temporary name that
// becomes path once the file is complete. On failure nothing is left under
// either name, and error holds one line naming the file and the reason.
bool writePng(const char* path, const uint8_t* rgb, int width, int height, char* error, int errorSize);

// False in a build without libpng (TIC_PNG=OFF, as the cross builds for other
// machines are): there writePng fails and --png and --card-png are refused.
bool pngWritable();
