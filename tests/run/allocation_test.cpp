// From the start of the clock to the end card, a whole run allocates nothing.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <new>

#include "sequence/sequence.h"
#include "core/state.h"
#include "host/host.h"
#include "host/platform/headless/headless.h"
#include "tests/support/fresh_state.h"

namespace {
int* volatile probe;  // volatile, so the compiler cannot drop the probe's new
bool counting;
unsigned long allocations;
int sleepsSeen;
}  // namespace

// Our own code and the static libraries reach malloc through these wrappers
// (-Wl,--wrap); operator new is replaced outright.
extern "C" {
void* __real_malloc(size_t size);
void* __real_calloc(size_t count, size_t size);
void* __real_realloc(void* block, size_t size);
void __real_free(void* block);
void* __wrap_malloc(size_t size) {
    if (counting) ++allocations;
    return __real_malloc(size);
}
void* __wrap_calloc(size_t count, size_t size) {
    if (counting) ++allocations;
    return __real_calloc(count, size);
}
void* __wrap_realloc(void* block, size_t size) {
    if (counting) ++allocations;
    return __real_realloc(block, size);
}
void __wrap_free(void* block) { __real_free(block); }
}

void* operator new(size_t size) {
    if (counting) ++allocations;
    if (void* block = __real_malloc(size == 0 ? 1 : size)) return block;
    throw std::bad_alloc();
}
void* operator new[](size_t size) { return operator new(size); }
void operator delete(void* block) noexcept { __real_free(block); }
void operator delete[](void* block) noexcept { __real_free(block); }
void operator delete(void* block, size_t) noexcept { __real_free(block); }
void operator delete[](void* block, size_t) noexcept { __real_free(block); }

namespace {

void startCountingAfterTheTitleCards(uint32_t) {
    // The second sleep is the presents card's: the clock starts right after.
    if (++sleepsSeen == 2) counting = true;
}

void reportAtExit(int code) {
    counting = false;
    std::fprintf(stderr, "exit %d, allocations after start-up: %lu\n", code, allocations);
}

void runWholeDemoCounting(uint32_t frameCostMs) {
    resetStateForTest();
    HeadlessConfig config;
    config.frameCostMs = frameCostMs;
    headlessReset(config);
    headlessSleepObserver = startCountingAfterTheTitleCards;
    headlessExitObserver = reportAtExit;
    // Whatever the run prints, print once before counting so that the C
    // library's stream buffers are not counted.
    std::fprintf(stderr, "whole run, frame cost %u ms\n", frameCostMs);
    std::fflush(stderr);
    runDemo();
}

}  // namespace

TEST(Allocation, CountingSeesAnAllocation) {
    // The counter itself works: a plain new is seen.
    allocations = 0;
    counting = true;
    probe = new int(3);
    counting = false;
    delete probe;
    EXPECT_EQ(allocations, 1u);
}

TEST(Allocation, WholeRunAllocatesNothingAfterStartUp) {
    EXPECT_EXIT(runWholeDemoCounting(0), testing::ExitedWithCode(0), "exit 0, allocations after start-up: 0\n");
    EXPECT_EXIT(runWholeDemoCounting(100), testing::ExitedWithCode(0), "exit 0, allocations after start-up: 0\n");
}
