/*
 * Exercises the emulated window system through the headless backend: which messages a window
 * hears, in what order they are retrieved, and when queued input enters. Messages reach
 * recordingProcedure either directly, during creation and destruction, or when a test peeks one
 * and dispatches it. The tests share heard and heardCount, which openWindow clears after resetting
 * the backend. Time moves on through platformSleep, so the timed cases do not depend on the real
 * clock.
 */
#include <gtest/gtest.h>

#include "core/state.h"
#include "host/platform.h"
#include "platform/emulated/window_system.h"
#include "platform/headless/headless.h"

namespace {

// A window procedure that records what it hears.
uint32_t heard[64];
// Stops at 64, the size of heard, so later messages are dropped instead of written past the end.
int heardCount;

// Records before it handles, so a message sent from inside the default procedure lands after the
// one that caused it.
intptr_t recordingProcedure(PlatformWindow window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (heardCount < 64) heard[heardCount++] = message;
    // The begin and end pair validates the window; without it the paint request would be retrieved
    // again and again.
    if (message == msgPaint) {
        platformBeginPaint(window);
        platformEndPaint(window);
        return 0;
    }
    return platformDefaultProcedure(window, message, wParam, lParam);
}

// The class has to be registered before a window can name it, and heardCount is cleared before
// creation so that the messages creation sends are counted.
PlatformWindow openWindow() {
    headlessReset(HeadlessConfig{});
    heardCount = 0;
    PlatformWindowClass windowClass{};
    windowClass.procedure = recordingProcedure;
    windowClass.className = "Test";
    platformRegisterClass(windowClass);
    PlatformNewWindow newWindow{};
    newWindow.className = "Test";
    // The outer size, frame included; the first test checks that it leaves a client area of
    // kClientWidth by kClientHeight.
    newWindow.width = 646;
    newWindow.height = 425;
    return platformCreateWindow(newWindow);
}

}  // namespace

TEST(WindowSystem, CreateSendsCreateThenSizeWithTheClientArea) {
    PlatformWindow window = openWindow();
    ASSERT_NE(window, nullptr);
    // Nothing has been peeked or dispatched yet: both messages were sent straight to the procedure
    // during creation.
    ASSERT_EQ(heardCount, 2);
    EXPECT_EQ(heard[0], msgCreate);
    EXPECT_EQ(heard[1], msgSize);
    const PlatformRect client = platformClientRect(window);
    EXPECT_EQ(client.right, kClientWidth);
    EXPECT_EQ(client.bottom, kClientHeight);
}

TEST(WindowSystem, RetrievalOrderIsPostedThenQuitThenInputThenPaint) {
    PlatformWindow window = openWindow();
    // Queued deliberately out of retrieval order, with the two posts and the two keys interleaved,
    // so that both the ranking of the kinds and first-in, first-out within a kind show.
    platformInvalidate(window, false);
    emulatedQueueKey(keyEnter);
    platformPostQuit(0);
    platformPostMessage(window, 0x400, 1, 0);
    emulatedQueueKey(keyEscape);
    platformPostMessage(window, 0x400, 2, 0);

    PlatformMessage m;
    ASSERT_TRUE(platformPeekMessage(m));
    EXPECT_EQ(m.message, 0x400u);
    EXPECT_EQ(m.wParam, 1u);
    ASSERT_TRUE(platformPeekMessage(m));
    EXPECT_EQ(m.message, 0x400u);
    EXPECT_EQ(m.wParam, 2u);
    // Quit comes back as an ordinary message with a true result, and it does not block the input
    // and paint behind it.
    ASSERT_TRUE(platformPeekMessage(m));
    EXPECT_EQ(m.message, msgQuit);
    ASSERT_TRUE(platformPeekMessage(m));
    EXPECT_EQ(m.message, msgKeyDown);
    EXPECT_EQ(m.wParam, keyEnter);
    ASSERT_TRUE(platformPeekMessage(m));
    EXPECT_EQ(m.message, msgKeyDown);
    EXPECT_EQ(m.wParam, keyEscape);
    ASSERT_TRUE(platformPeekMessage(m));
    EXPECT_EQ(m.message, msgPaint);
    // The paint request stays until something validates the window.
    ASSERT_TRUE(platformPeekMessage(m));
    EXPECT_EQ(m.message, msgPaint);
    platformDispatchMessage(m);
    EXPECT_FALSE(platformPeekMessage(m));
}

TEST(WindowSystem, CloseDestroysAndNothingReachesTheDestroyedWindow) {
    PlatformWindow window = openWindow();
    emulatedQueueKey(keyEnter);
    platformPostMessage(window, msgClose, 0, 0);
    PlatformMessage m;
    ASSERT_TRUE(platformPeekMessage(m));
    ASSERT_EQ(m.message, msgClose);
    // Forgets the creation messages, so the count below covers this one dispatch: close, then the
    // destroy sent from within it.
    heardCount = 0;
    platformDispatchMessage(m);  // the default procedure destroys the window
    ASSERT_EQ(heardCount, 2);
    EXPECT_EQ(heard[0], msgClose);
    EXPECT_EQ(heard[1], msgDestroy);
    EXPECT_FALSE(emulatedWindowAlive());
    // The queued key belongs to a dead window: never retrieved or dispatched.
    platformInvalidate(window, false);
    EXPECT_FALSE(platformPeekMessage(m));
    // A message built by hand for the dead window skips the queue, so this tests the dispatch
    // itself; the count stays at 2.
    platformDispatchMessage(PlatformMessage{window, msgKeyDown, keyEnter, 0});
    EXPECT_EQ(heardCount, 2);
}

TEST(WindowSystem, TimedEventsEnterWhenTheClockReachesThem) {
    openWindow();
    // Queued with the later time first, so that order of time and order of queuing differ.
    ASSERT_TRUE(headlessQueueEventAt(10, UserInput::enter));
    ASSERT_TRUE(headlessQueueEventAt(5, UserInput::esc));
    PlatformMessage m;
    EXPECT_FALSE(platformPeekMessage(m));
    platformSleep(20);
    ASSERT_TRUE(platformPeekMessage(m));
    EXPECT_EQ(m.wParam, keyEscape) << "earlier time first";
    ASSERT_TRUE(platformPeekMessage(m));
    EXPECT_EQ(m.wParam, keyEnter);
}

// kHeadlessTimedEvents can wait at once, on the clock or for the window;
// one more is refused, not lost without a word.
TEST(WindowSystem, EventsWaitingInTheBackendAreRefusedPastItsCapacity) {
    // No window is opened and the clock is not moved here, so no event can leave the backend while
    // it fills up.
    const struct {
        const char* what;
        bool (*queue)();
    } kWays[] = {
        {"queued before the window exists", [] { return headlessQueueEvent(UserInput::other); }},
        {"timed on the clock", [] { return headlessQueueEventAt(100, UserInput::other); }},
    };
    for (const auto& way : kWays) {
        // Empties the backend again, since each way has to find the full capacity free.
        headlessReset(HeadlessConfig{});
        for (int i = 0; i < kHeadlessTimedEvents; ++i) ASSERT_TRUE(way.queue()) << way.what << " " << i;
        EXPECT_FALSE(way.queue()) << way.what;
    }
}

TEST(WindowSystem, AnEventThatEntersTheQueueFreesItsPlaceInTheBackend) {
    openWindow();
    for (int i = 0; i < kHeadlessTimedEvents; ++i) ASSERT_TRUE(headlessQueueEventAt(0, UserInput::other));
    // Events due at time 0 still hold their places until a peek moves them on.
    ASSERT_FALSE(headlessQueueEventAt(0, UserInput::other));
    PlatformMessage m;
    ASSERT_TRUE(platformPeekMessage(m));  // the first look lets every due event in
    EXPECT_TRUE(headlessQueueEventAt(0, UserInput::other));
}
