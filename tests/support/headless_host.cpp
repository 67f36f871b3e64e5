/*
 * Resets the state and then the backend, creates the window, and last starts the tick clock.
 */
#include "tests/support/headless_host.h"

#include "core/state.h"
#include "host/host.h"
#include "setups/fresh_state.h"

void startHeadlessHost(const HeadlessConfig& config) {
    resetStateForTest();
    headlessReset(config);
    presentObserver = nullptr;
    createMainWindow();
    state.tickLastTime = platformMilliseconds();
}
