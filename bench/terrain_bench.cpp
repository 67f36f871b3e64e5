// The voxel landscape over the plasma map in wrapping mode (scene 5), over
// the embossed patch in bounded mode (scene 4's second stage), and the plasma
// generator itself.
#include <benchmark/benchmark.h>

#include <cstring>

#include "core/state.h"
#include "effects/fractal/embossed_terrain.h"
#include "effects/fractal/escape_fractal.h"
#include "effects/terrain/terrain.h"
#include "tests/support/fresh_state.h"

namespace {

void voxelWrapping(benchmark::State& run) {
    resetStateForTest();
    resetTerrain();
    generatePlasmaTerrain();
    state.viewHeading = static_cast<uint16_t>(run.range(0));
    for (auto _ : run) {
        renderVoxelTerrain();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(voxelWrapping)->ArgName("heading")->Arg(0)->Arg(45)->Arg(135)->Unit(benchmark::kMicrosecond);

// Scene 4's state after one frame: the patch holds the Julia relief.
void voxelBounded(benchmark::State& run) {
    resetStateForTest();
    buildSquareTable();
    resetTerrain();
    state.voxelMode = bounded;
    selectJuliaMode();
    state.fractalPixelSize = kEmbossedPixelSize;
    renderEmbossedTerrain();
    for (auto _ : run) {
        renderVoxelTerrain();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(voxelBounded)->Unit(benchmark::kMicrosecond);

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

}  // namespace
