// How far the tracer's heads walk, counted from the logo tables alone: the
// tests of the tables and of the fire scene hold the tracer to these counts.
#pragma once
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/logo_tables.h"
#include "effects/fire/fire.h"

// Cells head 0 or 1 of a letter (0-based) walks from its start cell
// (S, kLetterStartRow) through its points to its last one.
inline int headPath(int letter, int head) {
    const auto& e = kLetterTable[static_cast<size_t>(letter)];
    int column = e[0], row = kLetterStartRow, cells = 0;
    const int first = head == 0 ? e[1] : e[1] + 1;
    const int last = head == 0 ? e[2] : e[3];
    const int direction = head == 0 ? -1 : 1;
    for (int p = first;; p += direction) {
        const std::array<uint8_t, 2>& point = kLogoOutline[static_cast<size_t>(p)];
        cells += std::abs(point[0] - column) + std::abs(point[1] - row);
        column = point[0];
        row = point[1];
        if (p == last) break;
    }
    return cells;
}

// Steps to trace a letter: the longer of its heads' walks.
inline int tracingSteps(int letter) { return std::max(headPath(letter, 0), headPath(letter, 1)); }
