// The start-up tables, which have no fast paths: initCore (almost all of it
// the NoiseTable fill), the plasma generator and the ripple tables.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "core/state.h"
#include "effects/ripple/ripple.h"
#include "effects/terrain/terrain.h"
#include "setups/fresh_state.h"

namespace {

void initCoreNoiseTable(benchmark::State& run) {
    static uint8_t* const arena = static_cast<uint8_t*>(std::calloc(kWorkArenaSize, 1));
    for (auto _ : run) {
        initCore(arena);
        benchmark::ClobberMemory();
    }
    resetStateForTest();  // back on the shared arena for the cases after this one
}
BENCHMARK(initCoreNoiseTable)->Unit(benchmark::kMicrosecond);

// The generator needs a cleared map; the clearing is not timed.
void plasmaTerrain(benchmark::State& run) {
    resetStateForTest();
    resetTerrain();
    for (auto _ : run) {
        run.PauseTiming();
        std::memset(state.HeightMap, 0, kHeightMapBytes);
        run.ResumeTiming();
        generatePlasmaTerrain();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(plasmaTerrain)->Unit(benchmark::kMicrosecond);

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
