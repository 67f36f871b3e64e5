#include "sequence/scenes/ripple_scene.h"

#include "core/state.h"
#include "effects/fractal/fractal_texture.h"
#include "effects/ripple/ripple.h"
#include "host/host.h"

void setupRippleScene() {
    prepareRippleScene();
    renderRipples();
    presentFrame(1);  // its tick count drives nothing
}

// The texture is computed while the last frame of scene 5 stays on screen,
// then that frame fades out (unless scene 5 was cut short).
static void setupRippleLandscape() {
    uint8_t* const secondHalf = computeFractalTextureHalf(state.FractalTexture);
    computeFractalTextureHalf(secondHalf);
    fadeOutPalette();
    setupRippleScene();
}

const Scene rippleScene = {
    .number = 6,
    .setup = setupRippleLandscape,
    .draw = renderRipples,
    .minimumTicks = 1,
    .stepDivisor = 4,
    .measuringFrame = false,
    .step = stepRipples,
};
