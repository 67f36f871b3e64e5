// A PNG read back as RGB pixels, as the tests compare pictures.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The PNG's pixels, RGB, rows top first, and its size; empty when it cannot
// be read.
std::vector<uint8_t> pngPixels(const std::string& path, int& width, int& height);
