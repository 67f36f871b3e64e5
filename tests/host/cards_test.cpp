#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "core/state.h"
#include "host/host.h"
#include "platform/headless/headless.h"
#include "tests/support/card_text.h"
#include "tests/support/headless_host.h"

namespace {

struct CardText {
    TextBox box;
    const char* text;
};

// The whole client area as a card shows it: black, with these texts drawn
// by the software picture the backends that draw text themselves share.
std::vector<uint8_t> cardImage(std::initializer_list<CardText> texts) {
    std::vector<uint8_t> rgb(kClientImageBytes, 0);
    for (const CardText& t : texts) drawCardText(rgb.data(), RowOrder::topFirst, t.box, t.text);
    return rgb;
}

// The number of window pixels that differ from the expected image, and the
// first of them.
::testing::AssertionResult windowShows(const std::vector<uint8_t>& expected) {
    const uint8_t* shown = headlessWindowImage();
    int differing = 0, first = -1;
    for (int i = 0; i < kClientWidth * kClientHeight; ++i) {
        const uint8_t* a = shown + 3 * i;
        const uint8_t* b = expected.data() + 3 * i;
        if (a[0] == b[0] && a[1] == b[1] && a[2] == b[2]) continue;
        if (differing++ == 0) first = i;
    }
    if (differing == 0) return ::testing::AssertionSuccess();
    const uint8_t* a = shown + 3 * first;
    return ::testing::AssertionFailure() << differing << " pixels differ, the first at (" << first % kClientWidth << ", "
                                         << first / kClientWidth << "): shown " << int{a[0]} << "," << int{a[1]} << ","
                                         << int{a[2]} << ", expected " << int{expected[3 * static_cast<size_t>(first)]};
}

void showCard(Card card) {
    state.CardSelector = card;
    platformInvalidate(static_cast<PlatformWindow>(state.mainWindow), false);
    pumpMessages();
}

}  // namespace

TEST(Cards, TitleCardsShowTheGroupNameThenPresentsBelowIt) {
    startHeadlessHost();
    showCard(Card::group);
    EXPECT_EQ(state.CardSelector, Card::none);
    EXPECT_TRUE(windowShows(cardImage({{kGroupNameBox, groupName()}})));

    // The presents card adds its text and leaves the group name standing.
    showCard(Card::presents);
    EXPECT_EQ(state.CardSelector, Card::none);
    EXPECT_TRUE(windowShows(cardImage({{kGroupNameBox, groupName()}, {kPresentsBox, presentsText()}})));

    // A paint request with no card selected draws nothing.
    showCard(Card::none);
    EXPECT_TRUE(windowShows(cardImage({{kGroupNameBox, groupName()}, {kPresentsBox, presentsText()}})));
}

TEST(Cards, EndCardClearsAndDrawsTwoLines) {
    startHeadlessHost();
    showCard(Card::group);
    showCard(Card::end);
    EXPECT_EQ(state.CardSelector, Card::none);
    EXPECT_TRUE(windowShows(cardImage({{kCreditLineBox, creditLine()}, {kVersionLineBox, versionLine()}})))
        << "the group card is gone";
}
