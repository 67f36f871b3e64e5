/*
 * Describes the Julia scene to the shared frame loop; with divisor 3, a present of 7 ticks is
 * followed by up to 7 / 3 + 1 = 3 widening steps.
 */
#include "sequence/scenes/julia_scene.h"

#include "core/state.h"
#include "effects/fractal/escape_fractal.h"
#include "effects/fractal/zoom_julia.h"
#include "effects/terrain/terrain.h"

namespace {
void setupJuliaScene() {
    resetTerrain();
    state.voxelMode = bounded;
    selectJuliaMode();
}
}  // namespace

const Scene juliaScene = {
    .setup = setupJuliaScene,
    .draw = renderEscapeFractal,
    .step = stepJuliaWidening,
    .number = 3,
    .minimumTicks = 1,
    .stepDivisor = 3,
    .measuringFrame = false,
};
