#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/state.h"
#include "host/host.h"
#include "platform/emulated/window_system.h"
#include "tests/support/headless_host.h"

namespace {
PlatformWindow window() { return static_cast<PlatformWindow>(state.mainWindow); }

// Messages the window procedure passed on to the default procedure.
int passedOn;
void countPassedOn(uint32_t) { ++passedOn; }
}  // namespace

TEST(WindowProcedure, EnterSetsSkipFlagAndKeepsItSet) {
    startHeadlessHost();
    EXPECT_EQ(windowProcedure(window(), msgKeyDown, keyEnter, 0), 0);
    EXPECT_EQ(state.SkipFlag, 1);
    // A second Enter must leave the flag at 1: the key sets it and does not toggle it.
    EXPECT_EQ(windowProcedure(window(), msgKeyDown, keyEnter, 0), 0);
    EXPECT_EQ(state.SkipFlag, 1);
}

TEST(WindowProcedure, OtherKeysChangeNothing) {
    startHeadlessHost();
    for (uint32_t key : {static_cast<uint32_t>(keySpace), 65u, 0u, 255u}) {
        EXPECT_EQ(windowProcedure(window(), msgKeyDown, key, 0), 0);
        EXPECT_EQ(state.SkipFlag, 0);
        EXPECT_EQ(state.CardSelector, Card::none);
        EXPECT_TRUE(emulatedWindowAlive());
    }
    PlatformMessage message;
    EXPECT_FALSE(platformPeekMessage(message)) << "a key must not post anything";
}

TEST(WindowProcedure, CreateSetsTheViewportToTheClientArea) {
    startHeadlessHost();
    const HeadlessViewport viewport = headlessViewport();
    EXPECT_EQ(viewport.width, kClientWidth);
    EXPECT_EQ(viewport.height, kClientHeight);
}

TEST(WindowProcedure, SizeResetsTheViewportOnlyOnceThePictureIsOpen) {
    startHeadlessHost();
    platformPlacePicture(PictureLayout{0, 0, 1, 1, 1, 1, 0, false});
    state.pictureOpen = false;
    windowProcedure(window(), msgSize, 0, 0);
    EXPECT_EQ(headlessViewport().width, 1) << "size before the picture must do nothing";
    state.pictureOpen = true;
    windowProcedure(window(), msgSize, 0, 0);
    EXPECT_EQ(headlessViewport().width, kClientWidth);
    EXPECT_EQ(headlessViewport().height, kClientHeight);
}

TEST(WindowProcedure, PaintWithNoCardDrawsNothingButValidates) {
    startHeadlessHost();
    pumpMessages();  // the first paint, left by show/update, if any
    const uint8_t before = headlessWindowImage()[0];
    platformInvalidate(window(), false);
    pumpMessages();
    EXPECT_EQ(headlessWindowImage()[0], before);
    PlatformMessage message;
    EXPECT_FALSE(platformPeekMessage(message)) << "the paint request must be gone";
}

TEST(WindowProcedure, FirstPaintShowsTheClassBackground) {
    startHeadlessHost();
    // createMainWindow's update sends the first paint straight to the
    // procedure; its erase fills the client area with the mid grey.
    const uint8_t* p = headlessWindowImage() + (kClientHeight / 2 * kClientWidth + kClientWidth / 2) * 3;
    EXPECT_EQ(p[0], 128);
    EXPECT_EQ(p[1], 128);
    EXPECT_EQ(p[2], 128);
}

// The default procedure answers activation with 0 as well, so the answer
// alone cannot tell whether the window procedure handled it.
TEST(WindowProcedure, ActivateAppIsAnsweredWithZeroWithoutTheDefaultProcedure) {
    HeadlessConfig config;
    config.observers.passedOn = countPassedOn;
    startHeadlessHost(config);
    const struct {
        uint32_t message;
        int timesPassedOn;
    } cases[] = {{msgActivateApp, 0}, {msgChar, 1}, {msgKeyUp, 1}};
    for (const auto& c : cases) {
        passedOn = 0;
        EXPECT_EQ(windowProcedure(window(), c.message, 1, 0), 0) << c.message;
        EXPECT_EQ(passedOn, c.timesPassedOn) << c.message;
    }
}

// TIC_VSYNC is read once, as the window is made, and reaches the backend as
// the swap interval the picture opens with; a value that means nothing
// stops the start with one line and exit code 1.
TEST(WindowProcedure, TicVsyncIsTheSwapIntervalThePictureOpensWith) {
    const struct {
        const char* value;  // null: unset
        SwapInterval interval;
    } cases[] = {
        {nullptr, SwapInterval::driverDefault},
        {"", SwapInterval::driverDefault},
        {"0", SwapInterval::off},
        {"1", SwapInterval::on},
    };
    for (const auto& c : cases) {
        if (c.value != nullptr)
            setenv("TIC_VSYNC", c.value, 1);
        else
            unsetenv("TIC_VSYNC");
        startHeadlessHost();
        EXPECT_EQ(headlessSwapInterval(), c.interval) << (c.value != nullptr ? c.value : "unset");
    }
    unsetenv("TIC_VSYNC");
    for (const char* value : {"2", "01", "on", " 1"}) {
        const std::string line = std::string("^tic-capture: cannot create the window: TIC_VSYNC is \"") + value +
                                 "\": it must be 0 \\(no vertical sync\\) or 1 \\(vertical sync\\)\n$";
        EXPECT_EXIT(
            {
                setenv("TIC_VSYNC", value, 1);
                startHeadlessHost();
                std::_Exit(3);
            },
            testing::ExitedWithCode(1), line)
            << value;
    }
}

TEST(WindowProcedure, CloseRequestDestroysThenQuits) {
    startHeadlessHost();
    // The statement runs in a child process, so the exit inside pumpMessages ends that child and
    // not the test program.
    EXPECT_EXIT(
        {
            emulatedQueueCloseRequest();
            pumpMessages();
        },
        testing::ExitedWithCode(0), "");
}
