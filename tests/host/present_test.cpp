#include <gtest/gtest.h>

#include <cstring>

#include "core/state.h"
#include "host/host.h"
#include "tests/support/headless_host.h"
#include "tests/support/window_image.h"

namespace {

// The RGB bytes of quadrant q, column x, row y counted from its bottom row.
const uint8_t* quadrantPixel(int q, int x, int y) {
    return state.PresentImage + q * kQuadrantBytes + (y * 320 + x) * 3;
}

}  // namespace

TEST(Expansion, CornersLandInTheirQuadrantsAndComponentsAreScaledBy4) {
    startHeadlessHost();
    state.Palette[3 * 7 + 0] = 63, state.Palette[3 * 7 + 1] = 1, state.Palette[3 * 7 + 2] = 32;
    state.Palette[3 * 9 + 0] = 2, state.Palette[3 * 9 + 1] = 63, state.Palette[3 * 9 + 2] = 0;
    state.FrameBuffer[0] = 7;                // (0, 0): top-left
    state.FrameBuffer[320 * 199 + 319] = 9;  // (319, 199): bottom-right
    expandHalfFrame(0);
    expandHalfFrame(1);
    for (int column : {0, 1})
        for (int row : {199, 198}) {
            const uint8_t* p = quadrantPixel(1, column, row);
            EXPECT_EQ(p[0], 252);
            EXPECT_EQ(p[1], 4);
            EXPECT_EQ(p[2], 128);
        }
    for (int column : {318, 319})
        for (int row : {1, 0}) {
            const uint8_t* p = quadrantPixel(2, column, row);
            EXPECT_EQ(p[0], 8);
            EXPECT_EQ(p[1], 252);
            EXPECT_EQ(p[2], 0);
        }
    // The block's neighbours stay black (index 0 is black at startup).
    EXPECT_EQ(quadrantPixel(1, 2, 199)[0], 0);
    EXPECT_EQ(quadrantPixel(1, 0, 197)[0], 0);
}

TEST(Expansion, EveryWindowPixelIsTheTwoByTwoBlockOfItsFramePixel) {
    startHeadlessHost();
    for (int i = 0; i < 256; ++i)
        for (int k = 0; k < 3; ++k) state.Palette[3 * i + k] = static_cast<uint8_t>((i * (k + 1) * 7) % 64);
    for (int i = 0; i < kFrameBytes; ++i) state.FrameBuffer[i] = static_cast<uint8_t>(i * 31 + i / 320);
    presentFrame(1);
    for (int y = 0; y < kClientHeight; ++y)
        for (int x = 0; x < kClientWidth; ++x) {
            const uint8_t index = state.FrameBuffer[(y / 2) * 320 + x / 2];
            const uint8_t* p = windowPixel(x, y);
            for (int k = 0; k < 3; ++k) ASSERT_EQ(p[k], 4 * state.Palette[3 * index + k]) << x << "," << y;
        }
}

struct WaitCase {
    uint32_t elapsedMs;  // since the previous present ended
    uint8_t minimumTicks;
    uint16_t ticks;      // returned
    uint32_t waitedMs;   // from the previous present's end to this one's last poll
};

class TickWait : public testing::TestWithParam<WaitCase> {};

TEST_P(TickWait, ReturnsTheTicksAndDropsTheRemainder) {
    const WaitCase c = GetParam();
    startHeadlessHost();
    const uint32_t previousEnd = headlessNow() - c.elapsedMs;
    state.tickLastTime = previousEnd;
    EXPECT_EQ(presentFrame(c.minimumTicks), c.ticks);
    EXPECT_EQ(state.tickLastTime - previousEnd, c.waitedMs);
    EXPECT_EQ(state.tickAccumulator, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, TickWait,
                         testing::Values(WaitCase{50, 1, 3, 50},     // first poll ends it; 2 ms dropped
                                         WaitCase{20, 2, 2, 32},     // waits on to 32 ms
                                         WaitCase{0, 1, 1, 16},      // a present always waits one tick
                                         WaitCase{4096, 1, 257, 4112},  // 256 ticks read as 0 in 8 bits
                                         WaitCase{4100, 2, 258, 4128}));

TEST(TickWait, OnlyTheLow16BitsOfElapsedCount) {
    startHeadlessHost();
    // 65,536 + 40 ms since the last poll: the accumulator sees 40.
    state.tickLastTime = headlessNow() - 65576u;
    EXPECT_EQ(presentFrame(1), 2);
}

// A display of 60 refreshes a second (refresh k at k * 1000 / 60 ms): a swap
// that starts at t ends at the first refresh after t, the clock moving on
// to it (rounded up to the ms); the refreshes before t number the first at
// or after it. Worked out by hand around the refreshes at 16.7, 33.3 and 50 ms.
TEST(DisplayRefresh, ASwapEndsAtTheFirstRefreshAfterItStartsAt60Hz) {
    const struct {
        uint32_t at;            // ms
        uint64_t before;        // refreshes before it
        uint64_t swapRefresh;   // the refresh a swap starting then ends at
        uint32_t swapEnd;       // the clock after that swap
    } cases[] = {
        {16, 1, 1, 17}, {17, 2, 2, 34}, {33, 2, 2, 34}, {34, 3, 3, 50},
        {49, 3, 3, 50}, {50, 3, 4, 67}, {51, 4, 4, 67}, {1000, 60, 61, 1017},
        {1001, 61, 61, 1017},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at);
        HeadlessConfig config;
        config.refreshes = 60;
        startHeadlessHost(config);
        ASSERT_LE(headlessNow(), c.at);
        platformSleep(c.at - headlessNow());
        ASSERT_EQ(headlessNow(), c.at);
        EXPECT_EQ(headlessRefreshesBefore(c.at), c.before);
        platformShowPicture();
        EXPECT_EQ(headlessLastSwapRefresh(), c.swapRefresh);
        EXPECT_EQ(headlessNow(), c.swapEnd);
    }
    HeadlessConfig config;
    config.refreshes = 60;
    headlessReset(config);
    for (const uint32_t at : {0u, 1u}) EXPECT_EQ(headlessRefreshesBefore(at), at) << at;
}
