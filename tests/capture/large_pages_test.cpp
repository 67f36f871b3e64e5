// The rings' memory: aligned to a large page (or the kernel backs none of
// it with large pages), zeroed, writable to its last byte, given back.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "programs/capture/large_pages.h"

namespace {

TEST(LargePages, TakenMemoryStartsOnALargePageAndIsZeroedToItsEnd) {
    constexpr uintptr_t kLargePage = uintptr_t{2} << 20;
    // The hash ring, the picture ring, less than a page, and exactly two large pages.
    for (const size_t bytes : {size_t{64} * 64816, size_t{4} * 768000, size_t{100}, size_t{4} << 20}) {
        SCOPED_TRACE(bytes);
        auto* memory = static_cast<uint8_t*>(takeLargePages(bytes));
        ASSERT_NE(memory, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(memory) % kLargePage, 0u);
        size_t nonZero = 0;
        for (size_t i = 0; i < bytes; ++i) nonZero += memory[i] != 0;
        EXPECT_EQ(nonZero, 0u);
        std::memset(memory, 0xa5, bytes);
        EXPECT_EQ(memory[bytes - 1], 0xa5);
        giveBackLargePages(memory, bytes);
    }
    EXPECT_EQ(takeLargePages(0), nullptr);
    giveBackLargePages(nullptr, 100);
}

}  // namespace
