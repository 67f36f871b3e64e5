/*
 * Pins the random generator to exact draws and states, then checks its output range and its step
 * arithmetic. The randomSpread tests share the global state, so each resets it and sets its own
 * seed before drawing.
 */
#include <gtest/gtest.h>

#include <initializer_list>

#include "core/random.h"
#include "core/state.h"
#include "setups/fresh_state.h"

TEST(RandomSpread, NoiseSeedGivesTheListedFirstDraws) {
    resetStateForTest();
    state.rngState = kNoiseSeed;
    // Range 1 allows just -1 and 0, as the upper bound is excluded.
    const int16_t expected[8] = {-1, 0, 0, 0, -1, 0, 0, -1};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(randomSpread(1), expected[i]) << "draw " << i;
        if (i == 0) {
            EXPECT_EQ(state.rngState, 706275742u);
        }
    }
}

TEST(RandomSpread, PlasmaSeedFirstDraw) {
    resetStateForTest();
    state.rngState = kPlasmaSeed;
    EXPECT_EQ(randomSpread(853), 95);
    EXPECT_EQ(state.rngState, 1193436523u);
}

TEST(RandomSpread, RangeZeroReturnsZeroAndStillAdvances) {
    resetStateForTest();
    state.rngState = kPlasmaSeed;
    EXPECT_EQ(randomSpread(0), 0);
    // Same state as after the draw with range 853: the advance does not depend on the range.
    EXPECT_EQ(state.rngState, 1193436523u);
}

TEST(RandomSpread, ResultsStayInsideTheHalfOpenRange) {
    resetStateForTest();
    state.rngState = 1;
    for (uint16_t range : std::initializer_list<uint16_t>{1, 2, 6, 853, 32767}) {
        for (int i = 0; i < 20000; ++i) {
            const int v = randomSpread(range);
            ASSERT_GE(v, -static_cast<int>(range));
            ASSERT_LT(v, static_cast<int>(range));
        }
    }
}

// 2147483647 / 16807 is 127773, so the states around it straddle the point where Schrage's
// quotient goes from 0 to 1.
TEST(ParkMiller, SchrageMatches64BitArithmetic) {
    // The edges of the valid range and a walk through many states.
    for (uint32_t s : {1u, 2u, 127772u, 127773u, 127774u, 0x3FFFFFFFu, 0x40000000u, 2147483645u, 2147483646u})
        EXPECT_EQ(parkMillerStep(s), static_cast<uint32_t>(16807ull * s % 2147483647ull)) << s;
    uint32_t s = 0x12345678;
    for (int i = 0; i < 1000000; ++i) {
        const uint32_t expected = static_cast<uint32_t>(16807ull * s % 2147483647ull);
        ASSERT_EQ(parkMillerStep(s), expected) << s;
        // The jump below ends in % 2147483646 + 1 to stay within 1 to 2147483646; zero would map
        // to itself forever.
        s = expected;
        // Jump around as well, so the walk is not only one orbit's prefix.
        if (i % 1000 == 999) s = (s ^ (static_cast<uint32_t>(i) * 2654435761u)) % 2147483646u + 1;
    }
}
