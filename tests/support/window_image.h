// Looking at what the headless window shows.
#pragma once
#include <cstdint>

// The RGB bytes of window pixel (x, y), counted from the top left.
const uint8_t* windowPixel(int x, int y);
// Whether any pixel of the box is the card text's light grey (192, 192, 192).
bool hasCardText(int x, int y, int width, int height);
