// The logo "Tic": outline points and the letter entries the tracer walks.
// Placeholder until the fire scene lands; the tracer relies on the layout
// rules checked by the logo table test.
#pragma once
#include <array>
#include <cstdint>

constexpr int kLogoLetters = 3;
constexpr int kLogoPoints = 23;

// Per letter: start column S, first target F, letterLow, letterHigh.
constexpr std::array<std::array<uint8_t, 4>, kLogoLetters> kLetterTable = {};

// Outline points, column then row, the letters' runs one after another.
constexpr std::array<std::array<uint8_t, 2>, kLogoPoints> kLogoOutline = {};
