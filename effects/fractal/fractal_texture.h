// The floating-point Mandelbrot picture that textures the ripple landscape:
// 256 x 256 texels of 1 (inside) up to 64 (escaped at once), in two halves.
#pragma once
#include <cstdint>

#include "core/cpu_features.h"

constexpr int kFractalTextureSide = 256;
constexpr int kFractalTextureBytes = kFractalTextureSide * kFractalTextureSide;
constexpr int kFractalTextureHalfRows = 128;
constexpr int kFractalTextureHalfBytes = kFractalTextureHalfRows * kFractalTextureSide;
// Numerator of the real part at the left edge of every row.
constexpr int32_t kTextureReStart = -23693;
constexpr int kTextureIterations = 63;

// Computes 128 rows from the row textureImCounter designates, writing them
// from textureWritePosition on; returns the position after them. The
// counters carry over, so the second call continues where the first ended.
// By the active set.
uint8_t* computeFractalTextureHalf(uint8_t* textureWritePosition);
// The procedure as written, one texel after another.
uint8_t* computeFractalTextureHalfReference(uint8_t* textureWritePosition);
// Texels of a row side by side in double lanes, the same operations in the
// same order per texel: the same bytes.
uint8_t* computeFractalTextureHalfSse2(uint8_t* textureWritePosition);
uint8_t* computeFractalTextureHalfAvx2(uint8_t* textureWritePosition);
using FractalTextureKernel = uint8_t* (*)(uint8_t* textureWritePosition);
// The form that runs for a set: its own, or the fastest one below it.
FractalTextureKernel fractalTextureKernel(InstructionSet set);
