// The orbit over the plasma landscape: turn on the spot while drifting.
#include "core/state.h"
#include "effects/terrain/terrain.h"

bool turnViewHeading() {
    state.viewHeading = static_cast<uint16_t>(state.viewHeading + kHeadingStep);
    if (state.viewHeading < kHeadingsPerTurn) return false;
    state.viewHeading = static_cast<uint16_t>(state.viewHeading - kHeadingsPerTurn);
    return true;
}

bool stepOrbit() {
    if (turnViewHeading()) ++state.orbitLaps;
    state.viewX = static_cast<uint16_t>(state.viewX + kOrbitDriftX);
    state.viewY = static_cast<uint16_t>(state.viewY + kOrbitDriftY);
    return state.orbitLaps == kOrbitLapsToEnd;
}
