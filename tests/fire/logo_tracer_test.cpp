/*
 * Checks the tracer, which lays a letter's outline as segments, and drawLogo, which feeds noise
 * words into the cells of those segments. Two heads leave a common start cell and stretch their
 * segments by one cell a step, opening a new segment at each corner until both reach the ends of
 * the letter's run of points. The tests either write SegmentList and segmentCount by hand and
 * draw, or request a letter, step the tracer and read the segments back. All of it goes through
 * the global state, and segments pile up from letter to letter until the next reset.
 */
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <utility>

#include "core/state.h"
#include "effects/fire/fire.h"
#include "setups/fresh_state.h"

namespace {

uint16_t& cell(int c, int r) { return state.FireBuffer[r * kFireColumns + c]; }

// Distinct noise words, so each fed cell tells which word it got.
void markNoiseTable() {
    // Words run from 1000 to 33767, so none is zero and nonZeroCells counts every cell that was
    // fed.
    for (int i = 0; i < kNoiseTableWords; ++i) state.NoiseTable[i] = static_cast<uint16_t>(1000 + i);
}

// Segments are numbered from 1, as headSegment holds them, while the list is indexed from 0.
// Writing a segment does not put it in use; the caller must set segmentCount as well.
void setSegment(int n, int16_t x0, int16_t y0, int16_t x1, int16_t y1) {
    int16_t* s = state.SegmentList[n - 1];
    s[0] = x0, s[1] = y0, s[2] = x1, s[3] = y1;
}

std::array<int16_t, 4> segmentEnds(int n) {
    const int16_t* s = state.SegmentList[n - 1];
    return {s[0], s[1], s[2], s[3]};
}

int nonZeroCells() {
    int count = 0;
    for (int i = 0; i < kFireColumns * kFireRows; ++i) count += state.FireBuffer[i] != 0;
    return count;
}

// Requests letter n as the spark does on ignition.
void requestLetter(uint8_t n) {
    // The request makes the next stepTracer a start step that only places the heads. segmentCount
    // is left as it is, so a new letter is added after those already traced.
    state.tracerIdle = 0;
    state.letterRequest = 1;
    state.letterNumber = n;
}

// A small letter of our own in place of the logo: points and one entry.
void useLetter(uint8_t start, uint8_t first, uint8_t low, uint8_t high,
               std::initializer_list<std::array<uint8_t, 2>> points) {
    int i = 0;
    // Only the first points and entry 0 are replaced, so tests that use this must request letter
    // 1. The indices first, low and high refer to the points passed here.
    for (const auto& p : points) state.LogoOutline[i++] = p;
    state.LetterTable[0] = {start, first, low, high};
}

}  // namespace

TEST(DrawLogo, NoSegmentsWritesNothingAndKeepsTheCursor) {
    resetStateForTest();
    state.noiseCursor = 40;
    // The reset leaves segmentCount at 0, so drawLogo must go by the count and not by what the
    // list holds.
    setSegment(1, 10, 10, 20, 10);  // present in the list but not in use
    drawLogo();
    EXPECT_EQ(state.noiseCursor, 40);
    EXPECT_EQ(nonZeroCells(), 0);
}

TEST(DrawLogo, HorizontalStrokeGoesLeftToRightWhateverTheEndOrder) {
    resetStateForTest();
    markNoiseTable();
    setSegment(1, 95, 12, 88, 12);
    state.segmentCount = 1;
    drawLogo();
    // The ends are given right to left, yet the first word must land in column 88. Eight cells use
    // 16 bytes of noise.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(cell(88 + i, 12), 1000 + i) << i;
    EXPECT_EQ(state.noiseCursor, 16);
    EXPECT_EQ(nonZeroCells(), 8);
}

TEST(DrawLogo, VerticalStrokeGoesTopToBottomAndAPointIsOneCell) {
    resetStateForTest();
    markNoiseTable();
    setSegment(1, 7, 60, 7, 55);
    // Equal ends still make one cell. This matters for a letter just started or a corner just
    // turned, whose segment has both ends in the same place.
    setSegment(2, 120, 44, 120, 44);
    state.segmentCount = 2;
    drawLogo();
    for (int i = 0; i < 6; ++i) EXPECT_EQ(cell(7, 55 + i), 1000 + i) << i;
    EXPECT_EQ(cell(120, 44), 1006);
    EXPECT_EQ(state.noiseCursor, 14);
    EXPECT_EQ(nonZeroCells(), 7);
}

TEST(DrawLogo, SegmentsInOrderAndSharedCellsWrittenOncePerStroke) {
    resetStateForTest();
    markNoiseTable();
    setSegment(1, 30, 40, 33, 40);  // 4 cells
    setSegment(2, 33, 40, 33, 42);  // 3 cells, the first shared
    state.segmentCount = 2;
    drawLogo();
    EXPECT_EQ(cell(30, 40), 1000);
    // The first stroke puts words 1000..1003 in columns 30..33; the second begins with 1004 on the
    // shared corner. A shared cell therefore uses two words, and 4 + 3 cells move the cursor by
    // 14.
    EXPECT_EQ(cell(33, 40), 1004);  // rewritten by the second stroke
    EXPECT_EQ(cell(33, 42), 1006);
    EXPECT_EQ(state.noiseCursor, 14);
}

TEST(StepTracer, StartingALetterMakesOneCellAndMovesNothing) {
    resetStateForTest();
    const auto& entry = state.LetterTable[0];
    const int16_t s = entry[0];
    requestLetter(1);
    stepTracer();
    EXPECT_EQ(state.letterRequest, 0);
    EXPECT_EQ(state.tracerIdle, 0);
    EXPECT_EQ(state.segmentCount, 1);
    EXPECT_EQ(state.headSegment[0], 1);
    EXPECT_EQ(state.headSegment[1], 1);
    // Head 0 will go down the point list and head 1 up it, so their first targets are neighbours
    // in the list.
    EXPECT_EQ(state.headTarget[0], entry[1]);
    EXPECT_EQ(state.headTarget[1], entry[1] + 1);
    EXPECT_EQ(state.letterLow, entry[2]);
    EXPECT_EQ(state.letterHigh, entry[3]);
    // Head 0 moves the first end of the segment and head 1 the second; here both still stand on
    // the start cell.
    EXPECT_EQ(segmentEnds(1), (std::array<int16_t, 4>{s, 30, s, 30}));
    EXPECT_EQ(state.headDelta[0][0], -1);
    EXPECT_EQ(state.headDelta[0][1], 0);
    EXPECT_EQ(state.headDelta[1][0], 1);
    EXPECT_EQ(state.headDelta[1][1], 0);

    stepTracer();
    EXPECT_EQ(segmentEnds(1), (std::array<int16_t, 4>{static_cast<int16_t>(s - 1), 30,
                                                      static_cast<int16_t>(s + 1), 30}));
    EXPECT_EQ(state.segmentCount, 1);
}

TEST(StepTracer, HeadZeroTurnsAtItsFirstTargetWhileHeadOneGoesOn) {
    resetStateForTest();
    // Start at 15; F = (10, 30), then down to (10, 40). Head 1: (25, 30), then down.
    useLetter(15, 1, 0, 3, {{{10, 40}}, {{10, 30}}, {{25, 30}}, {{25, 45}}});
    requestLetter(1);
    stepTracer();
    // Five moves take head 0 from column 15 to its corner at column 10 and head 1 to column 20,
    // five short of its own.
    for (int i = 0; i < 5; ++i) stepTracer();
    EXPECT_EQ(state.segmentCount, 2);
    EXPECT_EQ(state.headSegment[0], 2);
    EXPECT_EQ(state.headSegment[1], 1);
    // Having met point 1, head 0 now aims at point 0, straight below, so its delta becomes (0, 1).
    EXPECT_EQ(state.headTarget[0], 0);
    EXPECT_EQ(state.headDelta[0][0], 0);
    EXPECT_EQ(state.headDelta[0][1], 1);
    EXPECT_EQ(segmentEnds(2), (std::array<int16_t, 4>{10, 30, 10, 30}));
    stepTracer();
    EXPECT_EQ(segmentEnds(1), (std::array<int16_t, 4>{10, 30, 21, 30}));
    // Head 0 keeps moving the first end in its new segment too, so the second end stays behind on
    // the corner.
    EXPECT_EQ(segmentEnds(2), (std::array<int16_t, 4>{10, 31, 10, 30}));
}

TEST(StepTracer, HeadsTurningInOneStepNumberHeadZerosSegmentFirst) {
    resetStateForTest();
    useLetter(15, 1, 0, 3, {{{10, 36}}, {{10, 30}}, {{20, 30}}, {{20, 36}}});
    requestLetter(1);
    // One start step and five moves: both targets are five cells from the start, so both heads
    // turn in the same step.
    for (int i = 0; i < 6; ++i) stepTracer();
    EXPECT_EQ(state.segmentCount, 3);
    EXPECT_EQ(state.headSegment[0], 2);
    EXPECT_EQ(state.headSegment[1], 3);
    EXPECT_EQ(segmentEnds(2), (std::array<int16_t, 4>{10, 30, 10, 30}));
    EXPECT_EQ(segmentEnds(3), (std::array<int16_t, 4>{20, 30, 20, 30}));
}

TEST(StepTracer, LetterWithLowAtTheFirstTargetFinishesHeadZeroAtOnce) {
    resetStateForTest();
    // Open letter: head 0 stops on F = (10, 30); head 1 goes on to (20, 40).
    useLetter(15, 0, 0, 2, {{{10, 30}}, {{20, 30}}, {{20, 40}}});
    requestLetter(1);
    stepTracer();
    for (int i = 0; i < 5; ++i) stepTracer();
    // Both reached their first target: only head 1 opened a segment.
    EXPECT_EQ(state.segmentCount, 2);
    EXPECT_EQ(state.headSegment[0], 1);
    // Head 0 met the point that is also the letter's low end, so it stops with a zero delta and
    // keeps segment 1 instead of opening a new one.
    EXPECT_EQ(state.headDelta[0][0], 0);
    EXPECT_EQ(state.headDelta[0][1], 0);
    // Head 1 needs five moves to (20, 30) and ten more to (20, 40). The tracer must stay busy
    // through move 14, although head 0 has long stopped.
    for (int step = 6; step < 15; ++step) {
        stepTracer();
        ASSERT_EQ(state.tracerIdle, 0) << step;
    }
    stepTracer();  // head 1 reaches (20, 40) in the 15th step
    EXPECT_EQ(state.tracerIdle, 1);
    EXPECT_EQ(state.segmentCount, 2);
    EXPECT_EQ(segmentEnds(1), (std::array<int16_t, 4>{10, 30, 20, 30}));
    EXPECT_EQ(segmentEnds(2), (std::array<int16_t, 4>{20, 30, 20, 40}));
}

TEST(StepTracer, FinishedHeadsStayPutAndStayFinished) {
    resetStateForTest();
    useLetter(15, 0, 0, 2, {{{10, 30}}, {{20, 30}}, {{20, 40}}});
    requestLetter(1);
    // The start step and 15 moves complete the letter, so the three steps that follow find nothing
    // left to do.
    for (int i = 0; i < 16; ++i) stepTracer();
    ASSERT_EQ(state.tracerIdle, 1);
    const auto before = std::make_pair(segmentEnds(1), segmentEnds(2));
    for (int i = 0; i < 3; ++i) {
        stepTracer();
        EXPECT_EQ(state.tracerIdle, 1);
    }
    EXPECT_EQ(std::make_pair(segmentEnds(1), segmentEnds(2)), before);
    EXPECT_EQ(state.segmentCount, 2);
}

TEST(StepTracer, TheThreeLettersLayExactlyTheirOutlines) {
    resetStateForTest();
    // Every cell of every outline edge, from the tables.
    std::set<std::pair<int, int>> outline;
    for (const auto& letter : state.LetterTable)
        for (int p = letter[2]; p < letter[3]; ++p) {
            const auto a = state.LogoOutline[p], b = state.LogoOutline[p + 1];
            // A stroke varies in one coordinate only, so one of the two loops runs once. The set
            // keeps a corner shared by two strokes as a single cell.
            for (int c = std::min(a[0], b[0]); c <= std::max(a[0], b[0]); ++c)
                for (int r = std::min(a[1], b[1]); r <= std::max(a[1], b[1]); ++r) outline.insert({c, r});
        }
    int expectedSegments = 0;
    for (uint8_t n = 1; n <= kLogoLetters; ++n) {
        requestLetter(n);
        int steps = 0;
        // The start step counts here as well. The bound turns a letter that never finishes into a
        // failure instead of an endless loop.
        do {
            stepTracer();
            ASSERT_LT(++steps, 1000);
        } while (state.tracerIdle == 0);
        const auto& letter = state.LetterTable[n - 1];
        // No reset happens between letters, so the expected count is a running total.
        expectedSegments += letter[3] - letter[2];
        EXPECT_EQ(state.segmentCount, expectedSegments) << "letter " << int(n);
        // Both heads end on their last points.
        const auto low = state.LogoOutline[letter[2]], high = state.LogoOutline[letter[3]];
        // Head 0 ends on the low point with the first end of its last segment, head 1 on the high
        // point with the second end of its own.
        EXPECT_EQ(state.SegmentList[state.headSegment[0] - 1][0], low[0]);
        EXPECT_EQ(state.SegmentList[state.headSegment[0] - 1][1], low[1]);
        EXPECT_EQ(state.SegmentList[state.headSegment[1] - 1][2], high[0]);
        EXPECT_EQ(state.SegmentList[state.headSegment[1] - 1][3], high[1]);
    }
    EXPECT_LE(state.segmentCount, kSegmentCapacity);

    // Drawing the list touches exactly the outline cells.
    std::fill(state.NoiseTable, state.NoiseTable + kNoiseTableWords, 100);
    drawLogo();
    std::set<std::pair<int, int>> drawn;
    for (int r = 0; r < kFireRows; ++r)
        for (int c = 0; c < kFireColumns; ++c)
            if (cell(c, r) != 0) drawn.insert({c, r});
    EXPECT_EQ(drawn, outline);
}
