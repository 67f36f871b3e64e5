/*
 * Reads the headless window's image as rows of kClientWidth pixels, three bytes each.
 */
#include "tests/support/window_image.h"

#include "platform/headless/headless.h"

const uint8_t* windowPixel(int x, int y) { return headlessWindowImage() + (y * kClientWidth + x) * 3; }

bool hasCardText(const TextBox& box) { return hasCardTextIn(headlessWindowImage(), box); }
