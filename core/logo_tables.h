// The logo "Tic": block letters T, I and C drawn as closed outlines, their
// tops on row 30 of the fire field. Each letter's start column sits under
// the spark at the moment its arc ignites that letter.
#pragma once
#include <array>
#include <cstdint>

constexpr int kLogoLetters = 3;
constexpr int kLogoPoints = 23;

// Per letter: start column S, first target F, letterLow, letterHigh.
// Head 0 walks down from F to letterLow, head 1 up from F + 1 to letterHigh;
// both end on the same corner, so each outline closes.
constexpr std::array<std::array<uint8_t, 4>, kLogoLetters> kLetterTable = {{
    {30, 4, 0, 8},      // T
    {71, 11, 9, 13},    // I
    {129, 16, 14, 22},  // C
}};

// Outline points, column then row, the letters' runs one after another.
constexpr std::array<std::array<uint8_t, 2>, kLogoPoints> kLogoOutline = {{
    // T: bar columns 16..60, rows 30..39; stem columns 34..43 down to row 78.
    {43, 78}, {34, 78}, {34, 39}, {16, 39}, {16, 30},
    {60, 30}, {60, 39}, {43, 39}, {43, 78},
    // I: columns 70..79, rows 30..78.
    {79, 78}, {70, 78}, {70, 30}, {79, 30}, {79, 78},
    // C: columns 90..134, rows 30..78; arms 9 rows deep, back 9 columns wide.
    {134, 78}, {90, 78}, {90, 30}, {134, 30}, {134, 39},
    {99, 39}, {99, 69}, {134, 69}, {134, 78},
}};
