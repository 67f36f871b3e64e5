// initCore on a zeroed arena: almost all of it is filling the NoiseTable.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "core/state.h"
#include "tests/support/fresh_state.h"

namespace {

void initCoreNoiseTable(benchmark::State& run) {
    static uint8_t* const arena = static_cast<uint8_t*>(std::calloc(kWorkArenaSize, 1));
    for (auto _ : run) {
        initCore(arena);
        benchmark::ClobberMemory();
    }
    resetStateForTest();  // back on the test arena for the cases after this one
}
BENCHMARK(initCoreNoiseTable)->Unit(benchmark::kMicrosecond);

}  // namespace
