#include "sequence/scenes/orbit_scene.h"

#include "core/state.h"
#include "effects/terrain/terrain.h"

namespace {
void setupOrbitScene() {
    resetTerrain();
    generatePlasmaTerrain();  // selects wrapping mode
    state.orbitLaps = 0;
}
}  // namespace

// Drawing with a present of at least 2 ticks: the terrain frame.
const Scene orbitScene = {
    .setup = setupOrbitScene,
    .draw = renderVoxelTerrain,
    .step = stepOrbit,
    .number = 5,
    .minimumTicks = 2,
    .stepDivisor = 4,
    .measuringFrame = true,
};
