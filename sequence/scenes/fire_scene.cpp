#include "sequence/scenes/fire_scene.h"

#include "effects/fire/fire.h"

// One step per tick, the whole 16-bit count; the fire itself moves once per frame.
const Scene fireScene = {
    .setup = buildFirePalette,
    .draw = stepFire,
    .step = stepFireScene,
    .number = 1,
    .minimumTicks = 1,
    .stepDivisor = 0,
    .measuringFrame = false,
};
