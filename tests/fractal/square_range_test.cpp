/*
 * Measures how far from zero the renderer reaches into the square table in each of the three
 * scenes and pins the peaks, all within the table's 6500. Each test replays the states its scene
 * draws, renders every one through the build that records its indices, and keeps the largest
 * magnitude. The recorder and the tests share one global, which has to be cleared before each
 * frame.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "core/state.h"
#include "effects/fractal/escape_fractal.h"
#include "effects/fractal/zoom_julia.h"
#include "tests/fractal/fractal_reference.h"
#include "tests/fractal/square_index_record.h"
#include "setups/fresh_state.h"

// The single definition behind the extern in square_index_record.h; the recording build raises it
// during a render.
int32_t largestSquareIndex = 0;

namespace {

// The recorder only ever raises the value, so without the reset a frame would report the peak of
// an earlier one.
int32_t largestIndexOfFrame() {
    largestSquareIndex = 0;
    renderEscapeFractalReference();  // the claims are about the table the procedure reads
    return largestSquareIndex;
}

}  // namespace

TEST(SquareTableRange, ZoomFramesPeakAt6178OnTheLastFrame) {
    resetStateForTest();
    buildSquareTable();
    selectMandelbrotMode();
    int32_t largest = 0;
    for (int steps = 0; steps <= 131; ++steps) {  // the states that can be drawn
        const int32_t frameLargest = largestIndexOfFrame();
        largest = std::max(largest, frameLargest);
        // The rectangle only ever covers blocks that would not escape.
        for (int r = 0; r < 100; r += 2)
            for (int c = 0; c < 320; c += 2) {
                // The rectangle is filled without regard to the escape count, so a covered block
                // with a count below 22 would be a visible error in the picture.
                if (!fractal_reference::insideInterior(c, r)) continue;
                ASSERT_EQ(fractal_reference::escapeCount(c, r), 22) << "step " << steps << " block " << c << ", " << r;
            }
        if (steps < 131) stepZoom();
    }
    EXPECT_EQ(state.fractalPixelSize, 9797u);
    // The loop does not step after its last frame, so this renders step 131 again. That its peak
    // equals the overall one shows that the zoom is widest at the end.
    EXPECT_EQ(largestIndexOfFrame(), 6178);
    EXPECT_EQ(largest, 6178);
}

TEST(SquareTableRange, JuliaFramesPeakAt4701) {
    resetStateForTest();
    buildSquareTable();
    selectJuliaMode();
    int32_t largest = 0;
    for (uint32_t size = 178; size <= 658; size += 20) {
        state.fractalPixelSize = size;
        largest = std::max(largest, largestIndexOfFrame());
    }
    EXPECT_EQ(largest, 4701);
}

TEST(SquareTableRange, EmbossedSceneFramesPeakAt5489) {
    // The constant walks the JuliaPath at pixel size 678; the state after
    // the last step is never drawn.
    resetStateForTest();
    buildSquareTable();
    selectJuliaMode();
    state.fractalPixelSize = 678;
    int32_t largest = largestIndexOfFrame();
    int steps = 0;
    for (const auto& row : state.JuliaPath) {
        for (int k = 0; k < row[2]; ++k) {
            state.juliaRe += row[0];
            state.juliaIm += row[1];
            // The start frame and those after steps 1 to 685 are rendered, 686 in all; the state
            // after step 686 is only checked for its constant below.
            if (++steps < 686) largest = std::max(largest, largestIndexOfFrame());
        }
    }
    EXPECT_EQ(steps, 686);
    EXPECT_EQ(state.juliaRe, 28000);
    EXPECT_EQ(state.juliaIm, -455000);
    EXPECT_EQ(largest, 5489);
}
