#include <gtest/gtest.h>

#include <cstdio>

#include "sequence/sequence.h"
#include "core/state.h"
#include "host/host.h"
#include "setups/fresh_state.h"
#include "tests/support/headless_host.h"
#include "tests/support/window_image.h"

namespace {

uint32_t sleeps[8];
int sleepCount;
void recordSleep(uint32_t milliseconds) {
    if (sleepCount < 8) sleeps[sleepCount++] = milliseconds;
}

// Reported on stderr as the process ends, for the death tests to match.
void reportWindowAtExit(int exitCode) {
    std::fprintf(stderr, "code=%d sleeps=%d last=%u group=%d presents=%d credit=%d version=%d now=%u\n", exitCode,
                 sleepCount, sleepCount ? sleeps[sleepCount - 1] : 0, hasCardText(kGroupNameBox),
                 hasCardText(kPresentsBox), hasCardText(kCreditLineBox), hasCardText(kVersionLineBox),
                 headlessNow());
}

// A whole run with one event timed on the virtual clock.
void runDemoWith(uint32_t eventAt, UserInput event) {
    resetStateForTest();
    HeadlessConfig config;
    config.observers.sleep = recordSleep;
    config.observers.exit = reportWindowAtExit;
    headlessReset(config);
    EXPECT_TRUE(headlessQueueEventAt(eventAt, event));
    sleepCount = 0;
    runDemo();
}

}  // namespace

TEST(CardsInARun, EscDuringTheGroupCardsSleepShowsTheEndCardInsteadOfPresents) {
    // The Esc waits in the queue through the sleep; the presents card's pump
    // meets it before the paint request, so the end card is drawn instead.
    EXPECT_EXIT({ runDemoWith(1500, UserInput::esc); }, testing::ExitedWithCode(0),
                "code=0 sleeps=2 last=4000 group=0 presents=0 credit=1 version=1 now=70[0-9][0-9]\n");
}

TEST(CardsInARun, EscAtStartReplacesEvenTheGroupCard) {
    EXPECT_EXIT({ runDemoWith(0, UserInput::esc); }, testing::ExitedWithCode(0),
                "code=0 sleeps=1 last=4000 group=0 presents=0 credit=1 version=1");
}

TEST(CardsInARun, CloseDuringTheCardsEndsAtOnceWithoutTheEndCard) {
    EXPECT_EXIT({ runDemoWith(1000, UserInput::close); }, testing::ExitedWithCode(0),
                "code=0 sleeps=1 last=3000 group=1 presents=0 credit=0");
}
