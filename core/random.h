// The demo's one pseudo-random generator: Park-Miller minimal standard over
// rngState, scaled to a symmetric range. Each user seeds rngState itself.
#pragma once
#include <cstdint>

constexpr uint32_t kNoiseSeed = 0x12345678;
constexpr uint32_t kPlasmaSeed = 0x36041971;

// Advances rngState one step; returns a value in -range .. range - 1
// (0 for range 0).
int16_t randomSpread(uint16_t range);

// The generator's step alone, by Schrage's decomposition (no 64-bit product).
uint32_t parkMillerStep(uint32_t current);
