// Scene 6: the ripple landscape on a frame with rings, and its three tables.
#include <benchmark/benchmark.h>

#include "core/state.h"
#include "effects/fractal/fractal_texture.h"
#include "effects/ripple/ripple.h"
#include "tests/support/fresh_state.h"

namespace {

// About 100 steps in, the first train has spread over most of the surface.
constexpr int kStepsBeforeFrame = 100;

void rippleFrameWithRings(benchmark::State& run) {
    resetStateForTest();
    uint8_t* const secondHalf = computeFractalTextureHalf(state.FractalTexture);
    computeFractalTextureHalf(secondHalf);
    prepareRippleScene();
    for (int i = 0; i < kStepsBeforeFrame; ++i) stepRipples();
    for (auto _ : run) {
        renderRipples();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(rippleFrameWithRings)->Unit(benchmark::kMicrosecond);

void rippleTables(benchmark::State& run) {
    resetStateForTest();
    for (auto _ : run) {
        buildDistanceTable();
        buildRootTable();
        buildDampedWaveTable();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(rippleTables)->Unit(benchmark::kMicrosecond);

}  // namespace
