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
    2, setupZoomScene, renderEscapeFractal, 1, 4, false, stepZoom,
};
