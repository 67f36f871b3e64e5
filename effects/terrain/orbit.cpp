// The orbit over the plasma landscape: turn on the spot while drifting.
#include "core/state.h"
#include "effects/terrain/terrain.h"

bool turnViewHeading() {
    state.viewHeading = static_cast<uint16_t>(state.viewHeading + 2);
    if (state.viewHeading < 360) return false;
    state.viewHeading = static_cast<uint16_t>(state.viewHeading - 360);
    return true;
}

bool stepOrbit() {
    if (turnViewHeading()) ++state.orbitLaps;
    state.viewX = static_cast<uint16_t>(state.viewX + 2);
    state.viewY = static_cast<uint16_t>(state.viewY + 3);
    return state.orbitLaps == kOrbitLapsToEnd;
}
