// The hashes side by side are the hashes one by one: every lane count, a
// lane's bytes unlike its neighbours', lengths around the palette's and
// the frame's.
#include <gtest/gtest.h>

#include <vector>

#include "core/fnv1a.h"

namespace {

TEST(Fnv1a, SideBySideGivesEachLaneItsOwnHash) {
    std::vector<uint8_t> bytes(kFnvLanes * 64000u);
    uint32_t seed = 1;
    for (uint8_t& byte : bytes) byte = static_cast<uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24);
    // The published test value: FNV-1a 64 of "a".
    const uint8_t a = 'a';
    EXPECT_EQ(fnv1a64(&a, 1), 0xaf63dc4c8601ec8cull);
    for (const size_t length : {size_t{0}, size_t{1}, size_t{7}, size_t{768}, size_t{64000}}) {
        for (int lanes = 1; lanes <= kFnvLanes; ++lanes) {
            const uint8_t* inputs[kFnvLanes];
            for (int lane = 0; lane < lanes; ++lane) inputs[lane] = &bytes[static_cast<size_t>(lane) * length];
            uint64_t hashes[kFnvLanes] = {};
            fnv1a64Lanes(inputs, lanes, length, hashes);
            for (int lane = 0; lane < lanes; ++lane)
                EXPECT_EQ(hashes[lane], fnv1a64(inputs[lane], length))
                    << lanes << " lanes, lane " << lane << ", " << length << " bytes";
        }
    }
}

}  // namespace
