/*
 * Builds the square table and selects Mandelbrot mode before the shared loop draws; 8 ticks give
 * up to 8 / 4 + 1 = 3 steps.
 */
#include "sequence/scenes/zoom_scene.h"

#include "effects/fractal/escape_fractal.h"
#include "effects/fractal/zoom_julia.h"

namespace {
void setupZoomScene() {
    buildSquareTable();
    selectMandelbrotMode();
}
}  // namespace

const Scene zoomScene = {
    .setup = setupZoomScene,
    .draw = renderEscapeFractal,
    .step = stepZoom,
    .number = 2,
    .minimumTicks = 1,
    .stepDivisor = 4,
    .measuringFrame = false,
};
