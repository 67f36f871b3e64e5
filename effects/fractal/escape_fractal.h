// The fixed-point escape-time renderer: Mandelbrot and Julia images in the
// upper half of the FrameBuffer, mirrored into the lower half.
#pragma once
#include <cstdint>

#include "core/cpu_features.h"
#include "core/work_arena.h"

// Entries of the SquareTable: element kSquareTableCentre + i holds i * i.
constexpr int kSquareTableEntries = 13001;
constexpr int kSquareTableCentre = 6500;

// The real part of the Mandelbrot view's centre, 16.16.
constexpr int32_t mandelbrotCentreRe = -14000;
constexpr int kEscapeIterations = 21;
constexpr int32_t kEscapeRadiusSquared = 1 << 20;  // |z|^2 >= 16 in 16.16
// Blocks of 2 x 2 pixels over the upper half, which is all that is computed.
constexpr int kBlockColumns = kFrameWidth / 2;
constexpr int kBlockRows = kFrameHeight / 4;

// Fills the SquareTable by running sums of odd numbers.
void buildSquareTable();
// Mandelbrot mode with the interior rectangle; used by the zoom.
void selectMandelbrotMode();
// Julia mode; the constant comes from juliaRe and juliaIm.
void selectJuliaMode();
// Draws the whole FrameBuffer in the current mode, by the active set.
void renderEscapeFractal();
// The renderer as written, with its square table; the fast paths give the
// same bytes for every input whose squares the table holds.
void renderEscapeFractalReference();
// Blocks in groups of four or eight, squares by 16-bit multiply-adds.
void renderEscapeFractalSse2();
void renderEscapeFractalAvx2();
using EscapeFractalKernel = void (*)();
// The form that runs for a set: its own, or the fastest one below it.
EscapeFractalKernel escapeFractalKernel(InstructionSet set);
