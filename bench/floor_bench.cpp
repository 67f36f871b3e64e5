// The floor: what the machine does with the bare minimum of a frame's memory
// traffic. F, the memset of the 768,000 bytes of the PresentImage, is the
// unit every other case is reported in.
#include <benchmark/benchmark.h>

#include <cstring>

#include "core/state.h"
#include "tests/support/fresh_state.h"

namespace {

void floorMemsetPresentImage(benchmark::State& run) {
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
BENCHMARK(floorMemsetPresentImage)->Unit(benchmark::kMicrosecond);

void floorMemcpyFrameBuffer(benchmark::State& run) {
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
BENCHMARK(floorMemcpyFrameBuffer)->Unit(benchmark::kMicrosecond);

// A loop of ordinary 8-byte stores over the same bytes: unlike memset, which
// can write whole cache lines without reading them, a loop that computes its
// bytes pays for every line it touches. The nearest any expansion can come.
void floorStoreLoopPresentImage(benchmark::State& run) {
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
BENCHMARK(floorStoreLoopPresentImage)->Unit(benchmark::kMicrosecond);

}  // namespace
