#include "effects/fractal/zoom_julia.h"

#include <cstdint>

#include "core/state.h"
#include "effects/fractal/embossed_terrain.h"

namespace {
constexpr uint32_t kJuliaWideningStep = 20;
// Below this many steps left the rectangle's sides close more slowly.
constexpr uint16_t kSlowSidesBelow = 110;
}  // namespace

bool stepZoom() {
    const uint16_t n = static_cast<uint16_t>(state.zoomStepsLeft - 1);
    state.zoomStepsLeft = n;

    // Grow by a 32nd, added in the low 16 bits only.
    uint16_t low = static_cast<uint16_t>(state.fractalPixelSize);
    low = static_cast<uint16_t>(low + (low >> 5));
    state.fractalPixelSize = (state.fractalPixelSize & 0xFFFF0000u) | low;

    const int16_t d = static_cast<int16_t>(n / 32);
    state.interiorLeft = static_cast<int16_t>(state.interiorLeft + d);
    state.interiorRight = static_cast<int16_t>(state.interiorRight - d);
    if (n < kSlowSidesBelow) {
        const int16_t h = static_cast<int16_t>(d / 2);
        state.interiorLeft = static_cast<int16_t>(state.interiorLeft - h);
        state.interiorRight = static_cast<int16_t>(state.interiorRight + h);
    }
    const int16_t q = static_cast<int16_t>(n / 48);
    state.interiorTop = static_cast<int16_t>(state.interiorTop + q);
    state.interiorBottom = static_cast<int16_t>(state.interiorBottom - q);
    return n == 0;
}

bool stepJuliaWidening() {
    state.fractalPixelSize += kJuliaWideningStep;
    // The Julia view widens until it reaches the size the embossed landscape uses.
    return state.fractalPixelSize >= kEmbossedPixelSize;
}
