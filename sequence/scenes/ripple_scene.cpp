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
static void computeTextureFadeAndSetupRipples() {
    uint8_t* const secondHalf = computeFractalTextureHalf(state.FractalTexture);
    computeFractalTextureHalf(secondHalf);
    fadeOutPalette();
    setupRippleScene();
}

const Scene rippleScene = {
    .setup = computeTextureFadeAndSetupRipples,
    .draw = renderRipples,
    .step = stepRipples,
    .number = 6,
    .minimumTicks = 1,
    .stepDivisor = 4,
    .measuringFrame = false,
};
