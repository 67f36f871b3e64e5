/*
 * Shows full-window text cards in two halves linked by state.CardSelector. The show functions
 * select a card, invalidate the window, pump messages and sleep; the draw functions put the text
 * up and reset the selector to none.
 */
#include "core/state.h"
#include "host/host.h"

static constexpr uint32_t kCardTextColor = 0xC0C0C0;  // light grey
static constexpr uint32_t kCardBackgroundColor = 0;   // black

static void clearAndSwap() {
    platformClearPicture();
    platformShowPicture();
}

static void setCardColors() { platformSetTextColors(kCardTextColor, kCardBackgroundColor); }

void drawGroupCard() {
    clearAndSwap();
    setCardColors();
    platformDrawText(270, 150, groupName(), kGroupNameLength);
    state.CardSelector = Card::none;
}

void drawPresentsCard() {
    // Draws over the group card, in the colours set for the group card.
    platformDrawText(280, 200, presentsText(), kPresentsLength);
    state.CardSelector = Card::none;
}

void drawEndCard() {
    clearAndSwap();
    setCardColors();
    platformDrawText(0, 0, creditLine(), kCreditLineLength);
    platformDrawText(20, 16, versionLine(), kVersionLineLength);
    state.CardSelector = Card::none;
}

// The selector is set before the pump, so messages handled there already see the card; the sleep
// then holds the picture.
static void showCard(Card card, uint32_t milliseconds) {
    state.CardSelector = card;
    platformInvalidate(static_cast<PlatformWindow>(state.mainWindow), false);
    pumpMessages();
    platformSleep(milliseconds);
}

// The group card must come first: the presents card neither clears the picture nor sets colours.
void showTitleCards() {
    showCard(Card::group, kTitleCardMilliseconds);
    showCard(Card::presents, kTitleCardMilliseconds);
}

void showEndCard() { showCard(Card::end, kEndCardMilliseconds); }
