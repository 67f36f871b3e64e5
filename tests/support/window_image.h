// Looking at what the headless window shows.
#pragma once
#include <cstdint>

#include "tests/support/card_text.h"

// The RGB bytes of window pixel (x, y), counted from the top left.
const uint8_t* windowPixel(int x, int y);
// Whether any pixel of the box shows the card text's grey.
bool hasCardText(const TextBox& box);
