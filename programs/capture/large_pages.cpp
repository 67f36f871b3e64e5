#include "programs/capture/large_pages.h"

#include <sys/mman.h>

#include <cstdint>

namespace {
constexpr size_t kLargePage = size_t{2} << 20;
constexpr size_t kSmallPage = 4096;

size_t roundedUp(size_t bytes, size_t unit) { return (bytes + unit - 1) / unit * unit; }

// The kernel backs only whole aligned 2 MB stretches with large pages: the
// mapping starts on a boundary (a large page longer than asked, trimmed)
// and ends on one where that adds little (the hash ring's 4,148,224 bytes
// become two large pages, 46 kB more); otherwise what is asked beyond the
// last whole large page stays in small pages.
size_t mappedLength(size_t bytes) {
    const size_t whole = roundedUp(bytes, kLargePage);
    return whole - bytes <= bytes / 8 ? whole : roundedUp(bytes, kSmallPage);
}

}  // namespace

void* takeLargePages(size_t bytes) {
    if (bytes == 0) return nullptr;
    const size_t length = mappedLength(bytes);
    void* mapped = mmap(nullptr, length + kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<uintptr_t>(mapped);
    const uintptr_t aligned = roundedUp(start, kLargePage);
    // The large page asked for beyond the length, less what went before.
    const size_t before = aligned - start, after = kLargePage - before;
    if (before > 0) munmap(mapped, before);
    if (after > 0) munmap(reinterpret_cast<void*>(aligned + length), after);
    void* memory = reinterpret_cast<void*>(aligned);
    // Advice only: without it (no huge pages in this kernel) the memory is the same.
    (void)madvise(memory, length, MADV_HUGEPAGE);
    return memory;
}

void giveBackLargePages(void* memory, size_t bytes) {
    if (memory != nullptr) munmap(memory, mappedLength(bytes));
}
