#include "core/state.h"
#include "host/host.h"

static PlatformDevice windowDC() { return static_cast<PlatformDevice>(state.windowDC); }

static constexpr uint32_t kCardTextColor = 0xC0C0C0;  // light grey
static constexpr uint32_t kCardBackgroundColor = 0;   // black

static void clearAndSwap() {
    gfxClear(glColorBufferBit | glDepthBufferBit);
    platformSwapBuffers(windowDC());
}

static void setCardColors() {
    platformSetTextColor(windowDC(), kCardTextColor);
    platformSetBackgroundColor(windowDC(), kCardBackgroundColor);
}

void drawGroupCard() {
    clearAndSwap();
    setCardColors();
    platformTextOut(windowDC(), 270, 150, groupName(), kGroupNameLength);
    state.CardSelector = Card::none;
}

void drawPresentsCard() {
    // Draws over the group card, in the colours the device context still holds.
    platformTextOut(windowDC(), 280, 200, presentsText(), kPresentsLength);
    state.CardSelector = Card::none;
}

void drawEndCard() {
    clearAndSwap();
    setCardColors();
    platformTextOut(windowDC(), 0, 0, creditLine(), kCreditLineLength);
    platformTextOut(windowDC(), 20, 16, versionLine(), kVersionLineLength);
    state.CardSelector = Card::none;
}

static void showCard(Card card, uint32_t milliseconds) {
    state.CardSelector = card;
    platformInvalidate(static_cast<PlatformWindow>(state.mainWindow), false);
    pumpMessages();
    platformSleep(milliseconds);
}

void showTitleCards() {
    showCard(Card::group, kTitleCardMilliseconds);
    showCard(Card::presents, kTitleCardMilliseconds);
}

void showEndCard() { showCard(Card::end, kEndCardMilliseconds); }
