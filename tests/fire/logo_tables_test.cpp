// The logo tables must keep the layout the tracer relies on without checks.
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/state.h"
#include "effects/fire/fire.h"
#include "tests/fire/logo_paths.h"
#include "setups/fresh_state.h"

namespace {

// Where the spark's block stands when arc n (1..3) ignites its letter: the
// launch constants and the drift table played forward, one move per step,
// up to the first step that starts below row 30 while falling.
struct Block {
    int column, row;
};
Block ignitionBlock(int arc) {
    uint16_t x = kSparkLaunchX, y = kSparkLaunchY;
    int16_t vy = kSparkLaunchVY;
    // Read from a newly made initial state, not the live one, so the result does not depend on
    // what a test has done to the global.
    const int16_t vx = InitialisedState{}.SparkDriftTable[arc - 1];
    // Both conditions are needed: the spark also starts below row 30, but rising, and must not
    // count as ignited there.
    while (!(y > kSparkIgnitionY && vy > 0)) {
        x = static_cast<uint16_t>(x + vx);
        y = static_cast<uint16_t>(y + vy);
        vy = static_cast<int16_t>(vy + kSparkGravity);
    }
    // Positions carry 8 fraction bits. Arc 1 stops at x = 7560, y = 7733, which gives column 29,
    // row 30.
    return {x >> 8, y >> 8};
}

}  // namespace

TEST(LogoTables, StateStartsWithTheTables) {
    resetStateForTest();
    // The tracer walks the copies in the state while the path counts use the constants, so the two
    // must agree.
    EXPECT_EQ(state.LetterTable, kLetterTable);
    EXPECT_EQ(state.LogoOutline, kLogoOutline);
}

TEST(LogoTables, FirstTargetsStraddleTheStartOnRow30) {
    for (const auto& e : kLetterTable) {
        const auto& left = kLogoOutline[e[1]];
        const auto& right = kLogoOutline[e[1] + 1];
        // Both heads set off along row 30, head 0 to the left and head 1 to the right, so a target
        // on another row or on the wrong side would never be met.
        EXPECT_EQ(left[1], kLetterStartRow);
        EXPECT_EQ(right[1], kLetterStartRow);
        EXPECT_LT(left[0], e[0]);
        EXPECT_GT(right[0], e[0]);
    }
}

TEST(LogoTables, StrokesAreHorizontalOrVertical) {
    for (const auto& e : kLetterTable)
        for (int p = e[2]; p < e[3]; ++p) {
            const auto& a = kLogoOutline[p];
            const auto& b = kLogoOutline[p + 1];
            // A sum of 0 would be a repeated point and 2 a diagonal.
            EXPECT_EQ((a[0] != b[0]) + (a[1] != b[1]), 1) << "points " << p << ", " << p + 1;
        }
}

TEST(LogoTables, RunsAreOrderedConsecutiveAndFitTheSegmentList) {
    int next = 0, segments = 0;
    for (const auto& e : kLetterTable) {
        EXPECT_EQ(e[2], next);  // each run follows the one before
        // Both first targets, e[1] and e[1] + 1, must lie within the letter's run.
        EXPECT_LE(e[2], e[1]);
        EXPECT_LE(e[1] + 1, e[3]);
        // A run of n + 1 points has n strokes; the one between the two first targets is shared by
        // both heads.
        segments += e[3] - e[2];
        next = e[3] + 1;
    }
    EXPECT_LE(next, kLogoPoints);
    EXPECT_LE(segments, kSegmentCapacity);
    // T, I and C as closed outlines: 8 + 4 + 8 corners.
    EXPECT_EQ(segments, 20);
}

TEST(LogoTables, OutlinesCloseAndLieInsideTheFieldLeftToRight) {
    // Starting at -1 lets the first letter begin in column 0.
    int previousRight = -1;
    for (const auto& e : kLetterTable) {
        EXPECT_EQ(kLogoOutline[e[2]], kLogoOutline[e[3]]);
        int left = 255, right = 0;
        for (int p = e[2]; p <= e[3]; ++p) {
            EXPECT_LT(kLogoOutline[p][0], kFireColumns);
            EXPECT_LT(kLogoOutline[p][1], kFireRows);
            left = std::min<int>(left, kLogoOutline[p][0]);
            right = std::max<int>(right, kLogoOutline[p][0]);
        }
        EXPECT_GT(left, previousRight);  // no overlap, in order
        previousRight = right;
    }
}

TEST(LogoTables, EveryLetterTakesAtLeast30Steps) {
    // An undisturbed high arc lasts 110 steps and ignition comes at its step 79. A letter of 30
    // steps or more therefore finishes no earlier than step 109, so its completion sets the next
    // launch, not the landing.
    for (int letter = 0; letter < kLogoLetters; ++letter)
        EXPECT_GE(tracingSteps(letter), 30) << "letter " << letter + 1;
}

TEST(LogoTables, EachStartCellIsAtOrBesideTheIgnitingSparksBlock) {
    for (int arc = 1; arc <= kLogoLetters; ++arc) {
        const Block block = ignitionBlock(arc);
        const int start = kLetterTable[arc - 1][0];
        EXPECT_GE(start, block.column - 1) << "letter " << arc;
        // One column of slack on either side; the row, checked below, gets none.
        EXPECT_LE(start, block.column + kSparkBlockCells) << "letter " << arc;
        EXPECT_GE(kLetterStartRow, block.row) << "letter " << arc;
        EXPECT_LT(kLetterStartRow, block.row + kSparkBlockCells) << "letter " << arc;
    }
}

TEST(LogoTables, TracerCompletesEachLetterInItsLongerPath) {
    resetStateForTest();
    for (uint8_t n = 1; n <= kLogoLetters; ++n) {
        state.tracerIdle = 0;
        state.letterRequest = 1;
        state.letterNumber = n;
        stepTracer();  // the start step
        int steps = 0;
        // The bound ends the loop if a head misses its target, and the count below then fails.
        while (state.tracerIdle == 0 && steps < 1000) {
            stepTracer();
            ++steps;
        }
        EXPECT_EQ(steps, tracingSteps(n - 1)) << "letter " << int(n);
    }
}
