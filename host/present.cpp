#include <cstring>

#include "core/state.h"
#include "host/host.h"

void (*presentObserver)(uint16_t ticks) = nullptr;

// Half h (columns 160h .. 160h + 159) into its 320 x 400 half image, which is
// quadrants 2h and 2h + 1 stored one after another, bottom row first.
void expandHalfFrame(int half) {
    // The palette scaled to 8-bit intensities once, so the pixel loop only
    // copies. 4 * 63 = 252: the product is taken in 8 bits.
    uint8_t shown[256][3];
    for (int i = 0; i < 256; ++i)
        for (int k = 0; k < 3; ++k) shown[i][k] = static_cast<uint8_t>(4u * state.Palette[3 * i + k]);

    constexpr int kHalfRowBytes = 960;
    uint8_t* halfImage = state.PresentImage + half * 2 * kQuadrantBytes;
    const uint8_t* source = state.FrameBuffer + half * 160;
    for (int y = 0; y < kFrameHeight; ++y, source += kFrameWidth) {
        uint8_t* upper = halfImage + (399 - 2 * y) * kHalfRowBytes;
        uint8_t* out = upper;
        for (int x = 0; x < 160; ++x, out += 6) {
            const uint8_t* rgb = shown[source[x]];
            out[0] = rgb[0], out[1] = rgb[1], out[2] = rgb[2];
            out[3] = rgb[0], out[4] = rgb[1], out[5] = rgb[2];
        }
        std::memcpy(upper - kHalfRowBytes, upper, kHalfRowBytes);
    }
}

void drawQuadrants() {
    static const int32_t kRasterPositions[4][2] = {{-1, -1}, {-1, 0}, {0, -1}, {0, 0}};
    gfxPixelStore(glUnpackAlignment, 1);
    for (int q = 0; q < 4; ++q) {
        gfxRasterPos(kRasterPositions[q][0], kRasterPositions[q][1]);
        gfxDrawPixels(320, 200, glRGB, glUnsignedByte, state.PresentImage + q * kQuadrantBytes);
    }
    platformSwapBuffers(static_cast<PlatformDevice>(state.windowDC));
}

uint16_t presentFrame(uint8_t minimumTicks) {
    expandHalfFrame(0);
    expandHalfFrame(1);
    drawQuadrants();

    // Busy-wait on the millisecond clock: no sleep, no yield, no messages.
    uint16_t ticks;
    do {
        const uint32_t now = platformMilliseconds();
        const uint32_t elapsed = now - state.tickLastTime;
        state.tickLastTime = now;
        state.tickAccumulator = static_cast<uint16_t>(state.tickAccumulator + elapsed);
        ticks = static_cast<uint16_t>(state.tickAccumulator >> 4);
    } while (static_cast<uint8_t>(ticks) < minimumTicks);
    state.tickAccumulator = 0;  // the milliseconds beyond the last whole tick are dropped

    if (presentObserver != nullptr) presentObserver(ticks);
    return ticks;
}
