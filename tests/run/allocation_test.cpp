// From the start of the clock to the end card, a whole run allocates nothing.
//
// The test program replaces the C library's malloc family itself (glibc lets
// an executable define them), so every heap allocation is counted: ours, the
// C++ library's operator new and the C library's own (strdup, fopen, ...).
// Each forwards to glibc's allocator under its internal name.
#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "sequence/sequence.h"
#include "core/state.h"
#include "host/host.h"
#include "platform/headless/headless.h"
#include "setups/fresh_state.h"

namespace {
std::atomic<bool> counting{false};
std::atomic<unsigned long> allocations{0};

void count() {
    if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
}

bool powerOfTwo(size_t value) { return value != 0 && (value & (value - 1)) == 0; }
}  // namespace

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* block);

void* malloc(size_t size) {
    count();
    return __libc_malloc(size);
}
void* calloc(size_t count_, size_t size) {
    count();
    return __libc_calloc(count_, size);
}
void* realloc(void* block, size_t size) {
    count();
    return __libc_realloc(block, size);
}
void* reallocarray(void* block, size_t count_, size_t size) {
    size_t bytes;
    if (__builtin_mul_overflow(count_, size, &bytes)) {
        errno = ENOMEM;
        return nullptr;
    }
    return realloc(block, bytes);
}
void free(void* block) { __libc_free(block); }
void* memalign(size_t alignment, size_t size) {
    count();
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(size_t alignment, size_t size) { return memalign(alignment, size); }
int posix_memalign(void** out, size_t alignment, size_t size) {
    if (!powerOfTwo(alignment) || alignment % sizeof(void*) != 0) return EINVAL;
    void* block = memalign(alignment, size);
    if (block == nullptr) return ENOMEM;
    *out = block;
    return 0;
}
void* valloc(size_t size) { return memalign(4096, size); }
void* pvalloc(size_t size) { return memalign(4096, (size + 4095) & ~size_t{4095}); }
}

namespace {

void* volatile kept;  // volatile, so the compiler cannot drop a probe's allocation
template <typename T>
T* keep(T* block) {
    kept = block;
    return block;
}
int sleepsSeen;

void startCountingAfterTheTitleCards(uint32_t) {
    // The second sleep is the presents card's: the clock starts right after.
    if (++sleepsSeen == 2) counting = true;
}

void reportAtExit(int code) {
    counting = false;
    std::fprintf(stderr, "exit %d, allocations after start-up: %lu\n", code, allocations.load());
}

void runWholeDemoCounting(uint32_t frameCostMs, const char* recordPath = nullptr) {
    resetStateForTest();
    HeadlessConfig config;
    config.frameCostMs = frameCostMs;
    config.observers.sleep = startCountingAfterTheTitleCards;
    config.observers.exit = reportAtExit;
    headlessReset(config);
    // The count belongs to this run alone, whatever ran in this process before.
    counting = false;
    allocations = 0;
    sleepsSeen = 0;
    // Whatever the run prints, print once before counting so that the C
    // library's stream buffers are not counted.
    std::fprintf(stderr, "whole run, frame cost %u ms\n", frameCostMs);
    std::fflush(stderr);
    char reason[256];
    if (recordPath != nullptr && !startRunLog(recordPath, reason, sizeof reason)) std::_Exit(3);
    runDemo();
}

}  // namespace

// The counter sees every way a program reaches the heap, the C library's
// own allocations included.
TEST(Allocation, CountingSeesEveryKindOfAllocation) {
    const struct {
        const char* what;
        void (*allocate)();
    } kWays[] = {
        {"malloc", [] { free(keep(malloc(16))); }},
        {"calloc", [] { free(keep(calloc(4, 4))); }},
        {"realloc", [] { free(keep(realloc(nullptr, 16))); }},
        {"reallocarray", [] { free(keep(reallocarray(nullptr, 4, 4))); }},
        {"aligned_alloc", [] { free(keep(aligned_alloc(64, 64))); }},
        {"posix_memalign",
         [] {
             void* block = nullptr;
             if (posix_memalign(&block, 64, 64) == 0) free(keep(block));
         }},
        {"memalign", [] { free(keep(memalign(64, 64))); }},
        {"valloc", [] { free(keep(valloc(64))); }},
        {"operator new", [] { delete keep(new int(3)); }},
        {"a long std::string", [] { delete keep(new std::string(100, 'x')); }},
        {"strdup, inside the C library", [] { free(keep(strdup("inside libc"))); }},
        {"fopen, inside the C library",
         [] {
             if (std::FILE* file = keep(std::fopen("/dev/null", "r"))) std::fclose(file);
         }},
    };
    for (const auto& way : kWays) {
        allocations = 0;
        counting = true;
        way.allocate();
        counting = false;
        EXPECT_GE(allocations.load(), 1u) << way.what;
    }
    allocations = 0;
}

TEST(Allocation, WholeRunAllocatesNothingAfterStartUp) {
    // A count left over from another test must not reach the run.
    allocations = 7;
    EXPECT_EXIT(runWholeDemoCounting(0), testing::ExitedWithCode(0), "exit 0, allocations after start-up: 0\n");
    EXPECT_EXIT(runWholeDemoCounting(100), testing::ExitedWithCode(0), "exit 0, allocations after start-up: 0\n");
}

// Recording writes a line per present and per key from fixed buffers.
TEST(Allocation, ARecordedRunAllocatesNothingAfterStartUp) {
    char path[] = "/tmp/tic-allocation-run-log-XXXXXX";
    const int file = mkstemp(path);
    ASSERT_GE(file, 0);
    close(file);
    EXPECT_EXIT(runWholeDemoCounting(0, path), testing::ExitedWithCode(0), "exit 0, allocations after start-up: 0\n");
    EXPECT_EXIT(runWholeDemoCounting(100, path), testing::ExitedWithCode(0), "exit 0, allocations after start-up: 0\n");
    // The log is whole: its end line came after the counted run.
    std::FILE* log = std::fopen(path, "r");
    ASSERT_NE(log, nullptr);
    char line[64] = "", last[64] = "";
    int lines = 0;
    while (std::fgets(line, sizeof line, log) != nullptr) std::memcpy(last, line, sizeof line), ++lines;
    std::fclose(log);
    unlink(path);
    EXPECT_GT(lines, 1000);
    EXPECT_STREQ(last, "end\n");
}
