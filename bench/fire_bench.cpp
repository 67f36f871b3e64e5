// Scene 1's drawing: the fire step on a field that the scene has been
// feeding for a few hundred steps.
#include <benchmark/benchmark.h>

#include <cstring>

#include "core/state.h"
#include "effects/fire/fire.h"
#include "tests/support/fresh_state.h"

namespace {

constexpr int kWarmSteps = 300;
// The timed steps cool the field; put the burning one back this often.
constexpr int kStepsPerRestore = 16;
constexpr int kFireBytes = kFireColumns * kFireRows * 2;

void stepFireBurning(benchmark::State& run) {
    resetStateForTest();
    buildFirePalette();
    // One step per frame, as frames of one tick run the scene.
    for (int i = 0; i < kWarmSteps; ++i) {
        stepFire();
        stepFireScene();
    }
    static uint16_t burning[kFireColumns * kFireRows];
    std::memcpy(burning, state.FireBuffer, kFireBytes);

    int sinceRestore = 0;
    for (auto _ : run) {
        if (sinceRestore == kStepsPerRestore) {
            run.PauseTiming();
            std::memcpy(state.FireBuffer, burning, kFireBytes);
            sinceRestore = 0;
            run.ResumeTiming();
        }
        stepFire();
        benchmark::ClobberMemory();
        ++sinceRestore;
    }
}
BENCHMARK(stepFireBurning)->Unit(benchmark::kMicrosecond);

}  // namespace
