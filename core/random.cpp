/*
 * Draws form one sequence through rngState: randomSpread advances it, then scales the new value. A
 * state of 0 would stay 0.
 */
#include "core/random.h"

#include "core/state.h"

uint32_t parkMillerStep(uint32_t current) {
    constexpr uint32_t kModulus = 0x7FFFFFFF;
    const uint32_t hi = current / 127773u;
    const uint32_t lo = current % 127773u;
    // Both products are below 2^31, so their difference fits in 32 signed bits.
    int32_t t = static_cast<int32_t>(16807u * lo) - static_cast<int32_t>(2836u * hi);
    if (t < 0) t += static_cast<int32_t>(kModulus);
    return static_cast<uint32_t>(t);
}

int16_t randomSpread(uint16_t range) {
    state.rngState = parkMillerStep(state.rngState);
    const uint16_t d = static_cast<uint16_t>(2u * range);
    // For range 1, d is 2: states below half the modulus give q 0, result -1; the others give 0.
    const uint64_t q = (static_cast<uint64_t>(state.rngState) * d) / 0x7FFFFFFFu;
    return static_cast<int16_t>(static_cast<uint16_t>(q - range));
}
