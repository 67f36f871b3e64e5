#include "sequence/scenes/fire_scene.h"

#include "effects/fire/fire.h"

// One step per tick, the whole 16-bit count; the fire itself moves once per frame.
const Scene fireScene = {
    .number = 1,
    .setup = buildFirePalette,
    .draw = stepFire,
    .minimumTicks = 1,
    .stepDivisor = 0,
    .measuringFrame = false,
    .step = stepFireScene,
};
