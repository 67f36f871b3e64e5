#include "setups/fresh_state.h"

#include <cstdlib>
#include <cstring>

#include "core/state.h"

void resetStateForTest() {
    // One arena for the process, taken once and zeroed on every reset.
    static uint8_t* testArena = static_cast<uint8_t*>(std::calloc(kWorkArenaSize, 1));
    std::memset(testArena, 0, kWorkArenaSize);
    state = DemoState{};
    initCore(testArena);
}
