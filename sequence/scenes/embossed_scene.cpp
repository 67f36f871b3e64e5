#include "sequence/scenes/embossed_scene.h"

#include "core/state.h"
#include "effects/fractal/embossed_terrain.h"

namespace {
// Scene 3 cut short leaves a smaller pixel size; start the same either way.
void setupEmbossedScene() { state.fractalPixelSize = kEmbossedPixelSize; }
}  // namespace

const Scene embossedScene = {
    .setup = setupEmbossedScene,
    .draw = renderEmbossedTerrain,
    .step = stepJuliaPath,
    .number = 4,
    .minimumTicks = 1,
    .stepDivisor = 5,
    .measuringFrame = true,
};
