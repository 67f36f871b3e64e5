// The fixed-point escape-time renderer: Mandelbrot and Julia images in the
// upper half of the FrameBuffer, mirrored into the lower half.
#pragma once
#include <cstdint>

// Entries of the SquareTable: element kSquareTableCentre + i holds i * i.
constexpr int kSquareTableEntries = 13001;
constexpr int kSquareTableCentre = 6500;

// Fills the SquareTable by running sums of odd numbers.
void buildSquareTable();
// Mandelbrot mode with the interior rectangle; used by the zoom.
void selectMandelbrotMode();
// Julia mode; the constant comes from juliaRe and juliaIm.
void selectJuliaMode();
// Draws the whole FrameBuffer in the current mode.
void renderEscapeFractal();
