/*
 * The setups chain back to resetStateForTest, so calling one discards whatever state earlier calls
 * left; each then adds its own changes on top.
 */
#include "setups/scene_states.h"

#include "core/state.h"
#include "effects/fractal/embossed_terrain.h"
#include "effects/fractal/escape_fractal.h"
#include "effects/terrain/terrain.h"
#include "setups/fresh_state.h"

void setupFirstZoomFrame() {
    resetStateForTest();
    buildSquareTable();
    selectMandelbrotMode();
}

void setupLastZoomFrame() {
    setupFirstZoomFrame();
    state.fractalPixelSize = 9797;
    // Left 182 lies beyond right 147, and top 100 beyond bottom 99, which makes the rectangle
    // empty.
    state.interiorLeft = 182;
    state.interiorRight = 147;
    state.interiorTop = 100;
    state.interiorBottom = 99;
}

void setupFirstJuliaFrame() {
    setupFirstZoomFrame();
    resetTerrain();
    state.voxelMode = bounded;
    selectJuliaMode();
}

void setupEmbossedTerrain() {
    setupFirstJuliaFrame();
    state.fractalPixelSize = kEmbossedPixelSize;
}
