#include <gtest/gtest.h>

#include "core/state.h"
#include "host/host.h"
#include "tests/support/headless_host.h"
#include "tests/support/window_image.h"

namespace {

bool allBlack(int x, int y, int width, int height) {
    for (int j = y; j < y + height; ++j)
        for (int i = x; i < x + width; ++i) {
            const uint8_t* p = windowPixel(i, j);
            if (p[0] != 0 || p[1] != 0 || p[2] != 0) return false;
        }
    return true;
}

}  // namespace

TEST(Cards, TitleCardsShowTheGroupNameThenPresentsBelowIt) {
    startHeadlessHost();
    state.CardSelector = 1;
    platformInvalidate(static_cast<PlatformWindow>(state.mainWindow), false);
    pumpMessages();
    EXPECT_EQ(state.CardSelector, 0);
    EXPECT_TRUE(hasCardText(kGroupNameBox));
    EXPECT_FALSE(hasCardText(kPresentsBox));
    // Black around the text: the clear and swap came first.
    EXPECT_TRUE(allBlack(0, 0, kClientWidth, 140));

    state.CardSelector = 2;
    platformInvalidate(static_cast<PlatformWindow>(state.mainWindow), false);
    pumpMessages();
    EXPECT_TRUE(hasCardText(kGroupNameBox)) << "the group name stays";
    EXPECT_TRUE(hasCardText(kPresentsBox));
}

TEST(Cards, EndCardClearsAndDrawsTwoLines) {
    startHeadlessHost();
    state.CardSelector = 1;
    platformInvalidate(static_cast<PlatformWindow>(state.mainWindow), false);
    pumpMessages();
    state.CardSelector = 3;
    platformInvalidate(static_cast<PlatformWindow>(state.mainWindow), false);
    pumpMessages();
    EXPECT_TRUE(hasCardText(kCreditLineBox));
    EXPECT_TRUE(hasCardText(kVersionLineBox));
    EXPECT_TRUE(allBlack(0, 40, kClientWidth, kClientHeight - 40)) << "the group card is gone";
}

