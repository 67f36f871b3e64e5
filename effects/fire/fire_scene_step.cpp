#include "core/state.h"
#include "effects/fire/fire.h"

bool stepFireScene() {
    // The spark first: a letter it ignites is started and drawn in the same step.
    stepSpark();
    if (state.tracerIdle != 1) stepTracer();
    if (state.bounceCount < kBlinkFromLaunch || state.bounceCount % 2 == 0) drawLogo();
    return state.bounceCount >= kFireSceneLaunches;
}
