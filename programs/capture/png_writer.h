#pragma once
#include <cstdint>

// Writes an RGB image (top row first) as a PNG; false on failure.
bool writePng(const char* path, const uint8_t* rgb, int width, int height);
