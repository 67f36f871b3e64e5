// The fixed-point escape-time renderer: Mandelbrot and Julia images in the
// upper half of the FrameBuffer, mirrored into the lower half.
#pragma once
#include <cstdint>

#include "core/cpu_features.h"

// Entries of the SquareTable: element kSquareTableCentre + i holds i * i.
constexpr int kSquareTableEntries = 13001;
constexpr int kSquareTableCentre = 6500;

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
