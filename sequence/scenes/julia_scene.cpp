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
    3, setupJuliaScene, renderEscapeFractal, 1, 3, false, stepJuliaWidening,
};
