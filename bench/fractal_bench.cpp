// The escape-time renderer at the ends of scenes 2 and 3 and in scene 4, the
// embossed landscape, and the floating-point texture computed before scene 6.
#include <benchmark/benchmark.h>

#include "core/state.h"
#include "effects/fractal/embossed_terrain.h"
#include "effects/fractal/escape_fractal.h"
#include "effects/fractal/fractal_texture.h"
#include "effects/terrain/terrain.h"
#include "tests/support/fresh_state.h"
#include "tests/support/zoom_frames.h"

namespace {

void renderFrames(benchmark::State& run) {
    for (auto _ : run) {
        renderEscapeFractal();
        benchmark::ClobberMemory();
    }
}


void mandelbrotFirstFrame(benchmark::State& run) {
    setupFirstZoomFrame();
    renderFrames(run);
}
BENCHMARK(mandelbrotFirstFrame)->Unit(benchmark::kMicrosecond);

// The last frame scene 2 draws: the view at its widest, the rectangle empty.
void mandelbrotLastFrame(benchmark::State& run) {
    setupLastZoomFrame();
    renderFrames(run);
}
BENCHMARK(mandelbrotLastFrame)->Unit(benchmark::kMicrosecond);

// Scene 3's setup after scene 2's.
void setupJulia() {
    setupFirstZoomFrame();
    resetTerrain();
    state.voxelMode = bounded;
    selectJuliaMode();
}

void juliaFirstFrame(benchmark::State& run) {
    setupJulia();
    renderFrames(run);
}
BENCHMARK(juliaFirstFrame)->Unit(benchmark::kMicrosecond);

// The pixel size scene 3 ends at and scene 4 draws with.
void juliaEmbossedSize(benchmark::State& run) {
    setupJulia();
    state.fractalPixelSize = kEmbossedPixelSize;
    renderFrames(run);
}
BENCHMARK(juliaEmbossedSize)->Unit(benchmark::kMicrosecond);

void embossedTerrainFrame(benchmark::State& run) {
    setupJulia();
    state.fractalPixelSize = kEmbossedPixelSize;
    for (auto _ : run) {
        renderEmbossedTerrain();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(embossedTerrainFrame)->Unit(benchmark::kMicrosecond);

// Both halves, from the first row each time.
void fractalTextureBothHalves(benchmark::State& run) {
    resetStateForTest();
    for (auto _ : run) {
        state.textureImCounter = 9901;
        uint8_t* const secondHalf = computeFractalTextureHalf(state.FractalTexture);
        computeFractalTextureHalf(secondHalf);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(fractalTextureBothHalves)->Unit(benchmark::kMicrosecond);

}  // namespace
