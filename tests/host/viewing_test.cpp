// Viewing on today's screens, on the headless backend: where the picture
// goes in a client area of any size, the keys that toggle full screen (and
// the Alt keys that must not act as their plain keys), and the software
// picture at a pixel zoom.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/state.h"
#include "host/host.h"
#include "host/platform.h"
#include "platform/emulated/window_system.h"
#include "platform/headless/headless.h"
#include "tests/support/card_text.h"
#include "tests/support/headless_host.h"

namespace {

PlatformWindow window() { return static_cast<PlatformWindow>(state.mainWindow); }

// A size of the client area, and of its pixels where the screen is denser.
struct ClientSize {
    int32_t width, height, drawableWidth, drawableHeight;
};

void resize(const ClientSize& size) {
    emulatedResizeClient(size.width, size.height, size.drawableWidth > 0 ? size.drawableWidth : size.width,
                         size.drawableHeight > 0 ? size.drawableHeight : size.height);
}

void showCard(Card card) {
    state.CardSelector = card;
    platformInvalidate(window(), false);
    pumpMessages();
}

}  // namespace

// Sizes of today's screens and windows, worked out by hand.
TEST(PictureLayout, LargestWholeMultipleCentredOrShrunkAt16To10) {
    const struct {
        int32_t width, height;
        int32_t x, y, pictureWidth, pictureHeight, scale;
        float zoomX, zoomY;
        bool fills;
    } cases[] = {
        {640, 400, 0, 0, 640, 400, 2, 1.0f, 1.0f, true},              // the default window
        {1920, 1080, 160, 40, 1600, 1000, 5, 2.5f, 2.5f, false},      // 1080p
        {3840, 2160, 320, 80, 3200, 2000, 10, 5.0f, 5.0f, false},     // 4K
        {1366, 768, 203, 84, 960, 600, 3, 1.5f, 1.5f, false},         // odd margin: one more pixel right
        {2560, 1440, 160, 20, 2240, 1400, 7, 3.5f, 3.5f, false},      // 1440p: the height allows 7
        {1280, 800, 0, 0, 1280, 800, 4, 2.0f, 2.0f, true},
        {800, 600, 80, 100, 640, 400, 2, 1.0f, 1.0f, false},
        {321, 201, 0, 0, 320, 200, 1, 0.5f, 0.5f, false},             // the odd pixel stays above and right
        {300, 180, 6, 0, 288, 180, 0, 0.45f, 0.45f, false},           // below 1x, limited by the height
        {301, 400, 0, 106, 300, 188, 0, 0.46875f, 0.47f, false},      // below 1x, an odd width: an even picture
        {160, 400, 0, 150, 160, 100, 0, 0.25f, 0.25f, false},         // below 1x, limited by the width
        {0, 0, 0, 0, 0, 0, 0, 0.0f, 0.0f, true},                      // minimised
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const PictureLayout layout = pictureLayout(c.width, c.height);
        EXPECT_EQ(layout.x, c.x);
        EXPECT_EQ(layout.y, c.y);
        EXPECT_EQ(layout.width, c.pictureWidth);
        EXPECT_EQ(layout.height, c.pictureHeight);
        EXPECT_EQ(layout.scale, c.scale);
        EXPECT_FLOAT_EQ(layout.zoomX, c.zoomX);
        EXPECT_FLOAT_EQ(layout.zoomY, c.zoomY);
        EXPECT_EQ(layout.fillsDrawable, c.fills);
    }
}

// The default window's viewport is the whole client area and the zoom is
// never set: every call as without scaling.
TEST(PictureLayout, TheDefaultWindowKeepsTheWholeClientAreaAtZoomOne) {
    startHeadlessHost();
    const HeadlessViewport viewport = headlessViewport();
    EXPECT_EQ(viewport.x, 0);
    EXPECT_EQ(viewport.y, 0);
    EXPECT_EQ(viewport.width, kClientWidth);
    EXPECT_EQ(viewport.height, kClientHeight);
    EXPECT_TRUE(shownLayout.fillsDrawable);
}

// A client area smaller than the picture (the headless image is the
// default client area's size, so the resized client area is its lower
// left, where OpenGL counts from): 1x, centred, black around, and black
// again after the swap that hands over the other buffer.
TEST(PictureLayout, APresentIntoASmallerClientAreaIsTheFrameAt1xCentredOnBlack) {
    startHeadlessHost();
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c) state.Palette[3 * i + c] = static_cast<uint8_t>((i * (c + 1)) % 64 | 1);
    for (int i = 0; i < kFrameBytes; ++i) state.FrameBuffer[i] = static_cast<uint8_t>(i * 7 + i / 320);
    constexpr int32_t width = 500, height = 350;  // 1x: the frame at (90, 75) from the bottom left
    emulatedResizeClient(width, height);
    for (int present = 0; present < 2; ++present) {
        presentFrame(1);
        const uint8_t* image = headlessWindowImage();
        int wrong = 0;
        for (int32_t y = 0; y < height; ++y)      // client rows from the top
            for (int32_t x = 0; x < width; ++x) {
                const int32_t fromBottom = height - 1 - y;
                const uint8_t* p = image + ((kClientHeight - 1 - fromBottom) * kClientWidth + x) * 3;
                const int32_t fx = x - 90, fy = 199 - (fromBottom - 75);
                uint8_t wanted[3] = {0, 0, 0};
                if (fx >= 0 && fx < 320 && fy >= 0 && fy < 200) {
                    const uint8_t index = state.FrameBuffer[fy * 320 + fx];
                    for (int c = 0; c < 3; ++c) wanted[c] = static_cast<uint8_t>(4 * state.Palette[3 * index + c]);
                }
                if (std::memcmp(p, wanted, 3) != 0 && wrong++ == 0)
                    ADD_FAILURE() << "present " << present << ": pixel (" << x << ", " << y << ") is wrong";
            }
        EXPECT_EQ(wrong, 0) << "present " << present;
    }
}

// What each key does, delivered as the system delivers it. Alt+Enter and
// F11 toggle full screen and cut no scene; Alt+Esc is not Esc; Alt+F4
// closes the window through the default procedure's close command.
TEST(ViewingKeys, AltKeysAsTheSystemDeliversThem) {
    const struct {
        const char* name;
        uint32_t key;
        bool alt;
        uint32_t message;  // as dispatched
        bool fullScreen, skip, closed;
    } cases[] = {
        {"Alt+Enter", keyEnter, true, msgSysKeyDown, true, false, false},
        {"F11", keyF11, false, msgKeyDown, true, false, false},
        {"Enter", keyEnter, false, msgKeyDown, false, true, false},
        {"Alt+Esc", keyEscape, true, msgSysKeyDown, false, false, false},
        {"Alt+F4", keyF4, true, msgSysKeyDown, false, false, true},
        {"F10", keyF10, false, msgSysKeyDown, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startHeadlessHost();
        pumpMessages();  // the first paint, if any
        static uint32_t dispatched;
        dispatched = 0;
        HeadlessObservers watch;
        watch.dispatch = [](const PlatformMessage& message) {
            if (dispatched == 0) dispatched = message.message;
        };
        headlessObserve(watch);
        emulatedQueueKey(c.key, c.alt);
        PlatformMessage message;
        ASSERT_TRUE(platformPeekMessage(message));
        platformDispatchMessage(message);
        headlessObserve(HeadlessObservers{});
        EXPECT_EQ(dispatched, c.message);
        EXPECT_EQ(platformIsFullScreen(window()), c.fullScreen);
        EXPECT_EQ(state.SkipFlag, c.skip ? 1 : 0);
        EXPECT_EQ(state.CardSelector, Card::none) << "no end card";
        EXPECT_EQ(emulatedWindowAlive(), !c.closed);
        if (c.closed) {
            // The destroy posted the quit message: the program ends at the next pump.
            ASSERT_TRUE(platformPeekMessage(message));
            EXPECT_EQ(message.message, msgQuit);
        } else {
            EXPECT_FALSE(platformPeekMessage(message)) << "nothing posted";
        }
    }
}

TEST(ViewingKeys, EachPressTogglesAndTheSizeChangeRedrawsTheFrame) {
    startHeadlessHost();
    pumpMessages();
    std::memset(state.FrameBuffer, 3, kFrameBytes);
    state.Palette[9] = 40;
    presentFrame(1);
    for (bool expected : {true, false, true}) {
        emulatedQueueKey(keyF11);
        pumpMessages();
        EXPECT_EQ(platformIsFullScreen(window()), expected);
    }
    // A size change erases the client area; the frame is drawn again over
    // the erase, at its new place.
    emulatedResizeClient(320, 200);
    pumpMessages();
    const uint8_t* image = headlessWindowImage();
    const uint8_t* lowerLeft = image + (kClientHeight - 1) * kClientWidth * 3;
    EXPECT_EQ(lowerLeft[0], 160) << "the frame, not the class background";
    EXPECT_EQ(state.SkipFlag, 0);
}

// After each size change the viewport is the picture's rectangle and a
// present covers exactly that rectangle, at the zoom of that size; the rest
// of the drawable is black. The headless image is the default client
// area's size: the lower left of a larger drawable.
TEST(PictureLayout, EverySizeChangeSetsTheViewportAndZoomOfItsLayout) {
    const struct {
        const char* name;
        std::vector<ClientSize> sizes;
    } cases[] = {
        {"below 1x, only the height's zoom changes", {{290, 400, 0, 0}, {300, 182, 0, 0}}},
        {"below 1x, only the width's zoom changes", {{300, 182, 0, 0}, {290, 400, 0, 0}, {292, 400, 0, 0}}},
        {"1x, 2x and back", {{321, 201, 0, 0}, {800, 600, 0, 0}, {640, 400, 0, 0}}},
        {"a denser screen: the pixels double, the client area stays", {{640, 400, 1280, 800}}},
        {"a denser screen and back", {{640, 400, 1280, 800}, {640, 400, 640, 400}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startHeadlessHost();
        pumpMessages();
        std::memset(state.FrameBuffer, 3, kFrameBytes);
        state.Palette[9] = 40;
        const uint8_t frame[3] = {160, 0, 0}, black[3] = {0, 0, 0};
        for (const ClientSize& size : c.sizes) {
            resize(size);
            pumpMessages();
            presentFrame(1);
            const int32_t width = size.drawableWidth > 0 ? size.drawableWidth : size.width;
            const int32_t height = size.drawableHeight > 0 ? size.drawableHeight : size.height;
            SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
            const PictureLayout layout = pictureLayout(width, height);
            const HeadlessViewport viewport = headlessViewport();
            EXPECT_EQ(viewport.x, layout.x);
            EXPECT_EQ(viewport.y, layout.y);
            EXPECT_EQ(viewport.width, layout.width);
            EXPECT_EQ(viewport.height, layout.height);
            const uint8_t* image = headlessWindowImage();
            int wrong = 0;
            for (int32_t fromBottom = 0; fromBottom < std::min(height, kClientHeight); ++fromBottom)
                for (int32_t x = 0; x < std::min(width, kClientWidth); ++x) {
                    const bool inside = x >= layout.x && x < layout.x + layout.width && fromBottom >= layout.y &&
                                        fromBottom < layout.y + layout.height;
                    const uint8_t* p = image + ((kClientHeight - 1 - fromBottom) * kClientWidth + x) * 3;
                    if (std::memcmp(p, inside ? frame : black, 3) != 0 && wrong++ == 0)
                        ADD_FAILURE() << "pixel (" << x << ", " << fromBottom << " from the bottom) is "
                                      << (inside ? "not the frame" : "not black");
                }
            EXPECT_EQ(wrong, 0);
        }
    }
}

// A size change erases the client area; what a card showed is drawn again,
// whether the change comes after the card or with the card's own paint, and
// whether or not the picture moves.
TEST(PictureLayout, ASizeChangeDrawsTheCardsAgain) {
    const struct {
        const char* name;
        std::vector<ClientSize> before;  // before the cards
        Card card;                       // the last card shown
        bool withThePaint;               // the size change arrives with that card's paint
        ClientSize size;
    } cases[] = {
        {"the group card, then a size change", {}, Card::group, false, {800, 600, 0, 0}},
        {"the presents card, then a size change", {}, Card::presents, false, {800, 600, 0, 0}},
        {"the presents card, then a pixel more beside the same picture",
         {{800, 600, 0, 0}},
         Card::presents,
         false,
         {801, 600, 0, 0}},
        {"a size change with the presents card's paint", {}, Card::presents, true, {800, 600, 0, 0}},
        {"a pixel more with the presents card's paint", {{800, 600, 0, 0}}, Card::presents, true, {801, 600, 0, 0}},
        {"the end card, then a size change", {}, Card::end, false, {800, 600, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startHeadlessHost();
        pumpMessages();
        for (const ClientSize& size : c.before) resize(size), pumpMessages();
        showCard(Card::group);
        if (c.card == Card::end) showCard(Card::end);
        if (c.card == Card::presents && c.withThePaint) {
            state.CardSelector = Card::presents;
            platformInvalidate(window(), false);
            resize(c.size);
            pumpMessages();
        } else {
            if (c.card == Card::presents) showCard(Card::presents);
            resize(c.size);
            pumpMessages();
        }
        const uint8_t* image = headlessWindowImage();
        EXPECT_EQ(hasCardTextIn(image, kGroupNameBox), c.card == Card::group || c.card == Card::presents)
            << "the group line";
        EXPECT_EQ(hasCardTextIn(image, kPresentsBox), c.card == Card::presents) << "the presents line";
        EXPECT_EQ(hasCardTextIn(image, kCreditLineBox), c.card == Card::end) << "the credit line";
        EXPECT_EQ(hasCardTextIn(image, kVersionLineBox), c.card == Card::end) << "the version line";
    }
}

// Storms of size changes and toggles arriving during one pump: the first
// of each is taken as it comes, the rest once when the pump ends, to the
// last size and the net state.
TEST(ViewingKeys, AStormInOnePumpIsTwoChangesAtMostToTheLastSizeAndTheNetState) {
    const struct {
        const char* what;
        uint32_t toggles, resizes;
        bool fullScreen;
        uint32_t switches, viewports;
    } kCases[] = {
        {"one toggle", 1, 0, true, 1, 0},
        {"two toggles", 2, 0, false, 2, 0},
        {"three toggles", 3, 0, true, 1, 0},
        {"1,001 toggles", 1001, 0, true, 1, 0},
        {"one size", 0, 1, false, 0, 1},
        {"2,000 sizes", 0, 2000, false, 0, 2},
        {"toggles and sizes mixed", 999, 999, true, 1, 2},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        startHeadlessHost();
        pumpMessages();
        std::memset(state.FrameBuffer, 3, kFrameBytes);
        state.Palette[9] = 40;
        presentFrame(1);
        static uint32_t toggles, resizes;
        toggles = c.toggles;
        resizes = c.resizes;
        // As the display delivers them, one of each at every look at the
        // queue while the pump runs. The last size is 1280 x 800.
        HeadlessObservers display;
        display.input = [] {
            if (toggles > 0) {
                --toggles;
                emulatedQueueKey(keyF11);
            }
            if (resizes > 0) {
                --resizes;
                const bool large = resizes % 2 == 0;
                emulatedResizeClient(large ? 1280 : 800, large ? 800 : 600);
            }
        };
        headlessObserve(display);
        const uint32_t setsBefore = headlessViewport().sets;
        pumpMessages();
        headlessObserve(HeadlessObservers{});
        EXPECT_EQ(platformIsFullScreen(window()), c.fullScreen);
        EXPECT_EQ(headlessFullScreenSwitches(), c.switches);
        const HeadlessViewport viewport = headlessViewport();
        EXPECT_EQ(viewport.sets - setsBefore, c.viewports);
        if (c.resizes > 0) {
            EXPECT_EQ(viewport.width, 1280) << "the last size";
        }
        const uint8_t* image = headlessWindowImage();
        EXPECT_EQ(image[(kClientHeight / 2 * kClientWidth + kClientWidth / 2) * 3], 160) << "the frame, drawn again";
    }
}
