// The PresentImage expansion: both halves of the FrameBuffer through the
// Palette into 2 x 2 blocks, which is all presentFrame does besides the GL
// calls and the wait.
#include <benchmark/benchmark.h>

#include "core/state.h"
#include "effects/fire/fire.h"
#include "host/host.h"
#include "tests/support/fresh_state.h"

namespace {

void expandPresentImage(benchmark::State& run) {
    resetStateForTest();
    buildFirePalette();
    // Every index used, in no regular order: the lookup costs the same for
    // any picture, but the compiler must not see a constant one.
    uint32_t mix = 0x9E3779B9u;
    for (int i = 0; i < kFrameBytes; ++i) {
        mix = mix * 1664525u + 1013904223u;
        state.FrameBuffer[i] = static_cast<uint8_t>(mix >> 24);
    }
    for (auto _ : run) {
        expandHalfFrame(0);
        expandHalfFrame(1);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(expandPresentImage)->Unit(benchmark::kMicrosecond);

}  // namespace
