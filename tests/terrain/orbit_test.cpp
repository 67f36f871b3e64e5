#include <gtest/gtest.h>

#include "core/state.h"
#include "effects/terrain/terrain.h"
#include "setups/fresh_state.h"

TEST(Orbit, StateAfterOneLapAndAtTheEnd) {
    resetStateForTest();
    resetTerrain();
    state.orbitLaps = 0;
    for (int i = 1; i <= 540; ++i) {
        const bool ended = stepOrbit();
        ASSERT_EQ(ended, i == 540) << "step " << i;
        if (i == 180) {
            EXPECT_EQ(state.viewHeading, 0);
            EXPECT_EQ(state.orbitLaps, 1);
            EXPECT_EQ(state.viewX, 488);
            EXPECT_EQ(state.viewY, 668);
        }
        if (i == 179) {
            EXPECT_EQ(state.viewHeading, 358);
            EXPECT_EQ(state.orbitLaps, 0);
        }
    }
    EXPECT_EQ(state.viewHeading, 0);
    EXPECT_EQ(state.orbitLaps, 3);
    EXPECT_EQ(state.viewX, 1208);
    EXPECT_EQ(state.viewY, 1748);
}

TEST(Orbit, ViewPointWrapsAt65536) {
    resetStateForTest();
    state.orbitLaps = 0;
    state.viewX = 65535;
    state.viewY = 65534;
    stepOrbit();
    EXPECT_EQ(state.viewX, 1);
    EXPECT_EQ(state.viewY, 1);
}

TEST(Heading, TurnsTwoDegreesAndWrapsFrom358To0) {
    resetStateForTest();
    state.viewHeading = 356;
    EXPECT_FALSE(turnViewHeading());
    EXPECT_EQ(state.viewHeading, 358);
    EXPECT_TRUE(turnViewHeading());
    EXPECT_EQ(state.viewHeading, 0);
}
