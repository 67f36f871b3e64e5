/*
 * Pins the arithmetic of the two steppers that move the fractal scenes from frame to frame,
 * without rendering anything. Each call changes the global state and returns true when its
 * sequence has ended, so the tests check both the fields and the exact call that reports the end.
 */
#include <gtest/gtest.h>

#include "core/state.h"
#include "effects/fractal/zoom_julia.h"
#include "setups/fresh_state.h"

TEST(ZoomStep, StateAfterGivenNumbersOfSteps) {
    // The steps left are 132 minus the steps taken, as in 132 - 22 = 110. From step 83 the left
    // edge lies past the right one (165 and 164), which makes the rectangle empty, and from 100 to
    // 132 the edges stay put.
    const struct { int steps; uint16_t n; uint32_t pixelSize; int16_t left, right, top, bottom; } rows[] = {
        {1, 131, 195, 24, 305, -18, 217},     {2, 130, 201, 28, 301, -16, 215},
        {5, 127, 219, 39, 290, -10, 209},     {22, 110, 358, 90, 239, 24, 175},
        {23, 109, 369, 92, 237, 26, 173},     {40, 92, 610, 122, 207, 56, 143},
        {80, 52, 2052, 162, 167, 96, 103},    {82, 50, 2182, 164, 165, 98, 101},
        {83, 49, 2250, 165, 164, 99, 100},    {100, 32, 3785, 182, 147, 100, 99},
        {131, 1, 9797, 182, 147, 100, 99},    {132, 0, 10103, 182, 147, 100, 99},
    };
    resetStateForTest();
    int done = 0;
    for (const auto& row : rows) {
        // The count of steps done carries over from row to row, so one run passes through all the
        // rows; they must stay in ascending order.
        for (; done < row.steps; ++done) ASSERT_EQ(stepZoom(), done + 1 == 132) << "step " << done + 1;
        SCOPED_TRACE(row.steps);
        EXPECT_EQ(state.zoomStepsLeft, row.n);
        EXPECT_EQ(state.fractalPixelSize, row.pixelSize);
        EXPECT_EQ(state.interiorLeft, row.left);
        EXPECT_EQ(state.interiorRight, row.right);
        EXPECT_EQ(state.interiorTop, row.top);
        EXPECT_EQ(state.interiorBottom, row.bottom);
    }
}

TEST(ZoomStep, PixelSizeGrowsInItsLow16BitsOnly) {
    resetStateForTest();
    // 0xFFF0 + 0x7FF is 0x107EF; the carry is dropped and the upper word keeps its 3.
    state.fractalPixelSize = 0x0003FFF0;  // low word + 0x7FF wraps past 65,536
    stepZoom();
    EXPECT_EQ(state.fractalPixelSize, 0x000307EFu);
}

TEST(JuliaWidening, GrowsBy20AndEndsOnReaching678) {
    resetStateForTest();
    state.fractalPixelSize = 178;
    for (int step = 1; step <= 25; ++step) {
        ASSERT_EQ(stepJuliaWidening(), step == 25) << "step " << step;
        ASSERT_EQ(state.fractalPixelSize, 178u + 20u * step);
    }
    // 670 + 20 is 690, which skips 678, so a test for equality would never end the widening.
    state.fractalPixelSize = 670;  // past 678 without meeting it still ends
    EXPECT_TRUE(stepJuliaWidening());
    state.fractalPixelSize = 100;
    EXPECT_FALSE(stepJuliaWidening());
}
