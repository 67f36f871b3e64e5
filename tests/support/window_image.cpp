#include "tests/support/window_image.h"

#include "host/platform/headless/headless.h"

const uint8_t* windowPixel(int x, int y) { return headlessWindowImage() + (y * kClientWidth + x) * 3; }

bool hasCardText(int x, int y, int width, int height) {
    for (int j = y; j < y + height; ++j)
        for (int i = x; i < x + width; ++i) {
            const uint8_t* p = windowPixel(i, j);
            if (p[0] == 192 && p[1] == 192 && p[2] == 192) return true;
        }
    return false;
}
