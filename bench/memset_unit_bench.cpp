// M, the memset unit: what the machine does with the bare minimum of a
// frame's memory traffic, a memset of the 768,000 bytes of the PresentImage.
// Every other case is reported in it; a memcpy of one FrameBuffer and a loop
// of plain stores stand beside it.
#include <benchmark/benchmark.h>

#include <cstring>

#include "core/state.h"
#include "setups/fresh_state.h"

namespace {

void memsetUnitPresentImage(benchmark::State& run) {
    resetStateForTest();
    uint8_t* const target = state.PresentImage;
    uint8_t value = 0;
    for (auto _ : run) {
        benchmark::DoNotOptimize(target);
        std::memset(target, value++, kPresentImageBytes);
        benchmark::ClobberMemory();
    }
    run.SetBytesProcessed(static_cast<int64_t>(run.iterations()) * kPresentImageBytes);
}
BENCHMARK(memsetUnitPresentImage)->Unit(benchmark::kMicrosecond);

void memcpyFrameBuffer(benchmark::State& run) {
    resetStateForTest();
    const uint8_t* const source = state.FrameBuffer;
    uint8_t* const target = state.PresentImage;
    for (auto _ : run) {
        benchmark::DoNotOptimize(source);
        benchmark::DoNotOptimize(target);
        std::memcpy(target, source, kFrameBytes);
        benchmark::ClobberMemory();
    }
    run.SetBytesProcessed(static_cast<int64_t>(run.iterations()) * kFrameBytes);
}
BENCHMARK(memcpyFrameBuffer)->Unit(benchmark::kMicrosecond);

// A loop of ordinary 8-byte stores over the same bytes: unlike memset, which
// can write whole cache lines without reading them, a loop that computes its
// bytes pays for every line it touches. The nearest any expansion can come.
void storeLoopPresentImage(benchmark::State& run) {
    resetStateForTest();
    uint8_t* const target = state.PresentImage;
    uint64_t value = 0;
    for (auto _ : run) {
        benchmark::DoNotOptimize(target);
        for (int i = 0; i < kPresentImageBytes / 8; ++i) {
            const uint64_t word = value + static_cast<uint64_t>(i);
            std::memcpy(target + 8 * i, &word, 8);
        }
        ++value;
        benchmark::ClobberMemory();
    }
    run.SetBytesProcessed(static_cast<int64_t>(run.iterations()) * kPresentImageBytes);
}
BENCHMARK(storeLoopPresentImage)->Unit(benchmark::kMicrosecond);

}  // namespace
