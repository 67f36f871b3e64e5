// The two ends of scene 2 that the benchmarks and the kernel checker time:
// its first frame (the setup's pixel size and rectangle) and its last (the
// view at its widest, the interior rectangle empty).
#pragma once
#include "core/state.h"
#include "effects/fractal/escape_fractal.h"
#include "tests/support/fresh_state.h"

// Scene 2's setup from a fresh state: the first frame's view.
inline void setupFirstZoomFrame() {
    resetStateForTest();
    buildSquareTable();
    selectMandelbrotMode();
}

// The last view scene 2 draws.
inline void setupLastZoomFrame() {
    setupFirstZoomFrame();
    state.fractalPixelSize = 9797;
    state.interiorLeft = 182;
    state.interiorRight = 147;
    state.interiorTop = 100;
    state.interiorBottom = 99;
}
