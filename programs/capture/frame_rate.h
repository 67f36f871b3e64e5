// The video's frame rate: one frame per tick, so 1000 / 16 = 125 / 2 frames
// a second, as a fraction in lowest terms.
#pragma once
#include <cstdint>
#include <numeric>

#include "host/host.h"

struct FrameRate {
    uint32_t numerator, denominator;
};

constexpr FrameRate videoFrameRate() {
    const uint32_t divisor = std::gcd(1000u, kTickMilliseconds);
    return FrameRate{1000u / divisor, kTickMilliseconds / divisor};
}
