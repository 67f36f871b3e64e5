/*
 * Follows the spark through its arcs, alone with stepSpark and within the whole scene with
 * stepFireScene. On the floor the spark waits for an idle tracer and is then launched again;
 * during the first three arcs it feeds a block of noise into the field and, once falling below row
 * 30, requests the next letter. Positions have 8 fraction bits, so x >> 8 and y >> 8 give the
 * cell. The whole-scene tests record each step and split the record at the launches, while the
 * others plant a spark in the global state, take steps and check what changed.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "core/state.h"
#include "effects/fire/fire.h"
#include "setups/fresh_state.h"

namespace {

uint16_t& cell(int c, int r) { return state.FireBuffer[r * kFireColumns + c]; }

void markNoiseTable() {
    for (int i = 0; i < kNoiseTableWords; ++i) state.NoiseTable[i] = static_cast<uint16_t>(1000 + i);
}

// One scene step as seen from outside: the spark before it, what it changed.
struct StepRecord {
    uint16_t x, y;    // before the step
    int16_t vy;       // before the step
    uint8_t bounce;   // after the step
    int fedWords;     // noise words used in the step
    bool ignited;     // letterNumber went up
    bool completed;   // tracerIdle went back to 1
    bool ended;       // stepFireScene's result
};

std::vector<StepRecord> runWholeScene() {
    std::vector<StepRecord> steps;
    // Expects a state just reset. The limit of 5000 steps ends the run if the scene never does;
    // the test of the arcs then fails on the last record.
    for (;;) {
        StepRecord r{state.sparkX, state.sparkY, state.sparkVY, 0, 0, false, false, false};
        const uint16_t cursor = state.noiseCursor;
        const uint8_t letter = state.letterNumber, idle = state.tracerIdle;
        r.ended = stepFireScene();
        r.bounce = state.bounceCount;
        // The cast to 16 bits comes before the division, so a cursor that wrapped in the step
        // still counts right: from 65530 to 14 is 20 bytes, or 10 words.
        r.fedWords = static_cast<uint16_t>(state.noiseCursor - cursor) / 2;
        r.ignited = state.letterNumber != letter;
        // True only in the step in which the tracer goes from busy to idle; in the ignition step
        // it goes the other way.
        r.completed = idle == 0 && state.tracerIdle == 1;
        steps.push_back(r);
        if (r.ended || steps.size() > 5000) return steps;
    }
}

// Index of the launch step of every arc, 1-based arcs in entries 1..18.
std::vector<size_t> launchSteps(const std::vector<StepRecord>& steps) {
    // The first entry is a filler, so that launches[n] is the launch of arc n.
    std::vector<size_t> launches(1, 0);
    uint8_t bounce = 0;
    for (size_t i = 0; i < steps.size(); ++i) {
        // The count is recorded after the step, so a change marks the launching step itself.
        if (steps[i].bounce != bounce) launches.push_back(i);
        bounce = steps[i].bounce;
    }
    return launches;
}

}  // namespace

TEST(StepSpark, FirstSceneStepLaunchesWithoutDrawingOrMoving) {
    resetStateForTest();
    EXPECT_FALSE(stepFireScene());
    EXPECT_EQ(state.bounceCount, 1);
    // 15360 is column 60 and 25088 is row 98, both with no fraction.
    EXPECT_EQ(state.sparkX, 15360);
    EXPECT_EQ(state.sparkY, 25088);
    EXPECT_EQ(state.sparkVX, -100);
    EXPECT_EQ(state.sparkVY, -800);
    EXPECT_EQ(state.noiseCursor, 0);
    EXPECT_EQ(state.segmentCount, 0);
    EXPECT_EQ(state.tracerIdle, 1);
}

TEST(StepSpark, FirstArcDrawsFromStepTwoOnRow94AndIgnitesInStep79) {
    resetStateForTest();
    markNoiseTable();
    stepFireScene();  // step 0: the launch
    stepFireScene();  // step 1: on row 98.0, below the drawing limit
    EXPECT_EQ(state.noiseCursor, 0);
    EXPECT_EQ(state.sparkY, 25088 - 800);
    EXPECT_EQ(state.sparkX, 15360 - 100);
    // The block is drawn where the spark stands before it moves. After one move that is x = 15260
    // and y = 24288, or column 59 and row 94.
    stepFireScene();  // step 2: the first block, at column 59, row 94
    EXPECT_EQ(state.noiseCursor, 18);
    // The nine words go in row by row, left to right.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(cell(59 + c, 94 + r), 1000 + 3 * r + c) << c << ", " << r;

    uint16_t highest = state.sparkY;
    for (int step = 3; step < 79; ++step) {
        stepFireScene();
        ASSERT_EQ(state.letterNumber, 0) << step;
        if (state.sparkY < highest) highest = state.sparkY;
    }
    // The speed rises by 15 a step, from -800 to -5 after 53 moves. Move 54 is therefore the last
    // upward one: 25088 - 54 * 800 + 15 * 1431 = 3353.
    EXPECT_EQ(highest, 3353);  // row 13.1 after 54 moves
    EXPECT_EQ(state.sparkY, 7733);
    EXPECT_EQ(state.sparkVY, 370);
    EXPECT_EQ(state.sparkX, 7560);
    const uint16_t word = state.noiseCursor / 2;
    stepFireScene();  // step 79: ignition, the letter starts and its first cell is drawn
    EXPECT_EQ(state.letterNumber, 1);
    EXPECT_EQ(state.segmentCount, 1);
    // Nine words for the spark's block and one for the letter's start cell. Steps 2 to 78 drew 77
    // blocks, so word is 693 here.
    EXPECT_EQ(state.noiseCursor / 2, word + 10);
    // The start cell is inside the block; the logo writes it after the spark.
    const int start = state.LetterTable[0][0];
    // The start cell gets the tenth word, 1702, over the one the block had put there, which fixes
    // the order of the two.
    EXPECT_EQ(cell(start, 30), 1000 + word + 9);
}

TEST(StepSpark, WholeSceneArcsAndIgnitions) {
    resetStateForTest();
    const std::vector<StepRecord> steps = runWholeScene();
    const std::vector<size_t> launches = launchSteps(steps);
    // The filler and 18 launches. The scene ends in the step of launch 18, so only 17 arcs are
    // played through.
    ASSERT_EQ(launches.size(), 19u);
    ASSERT_TRUE(steps.back().ended);
    EXPECT_EQ(launches[1], 0u);
    EXPECT_EQ(launches[18], steps.size() - 1);
    for (size_t i = 0; i + 1 < steps.size(); ++i) ASSERT_FALSE(steps[i].ended) << i;

    // Each of these arcs has made 78 moves by then, so only the drift differs: 15360 - 78 * 100 =
    // 7560, 15360 + 78 * 30 = 17700, 15360 + 78 * 225 = 32910.
    const uint16_t ignitionX[3] = {7560, 17700, 32910};
    int tracing = 0;
    for (int arc = 1; arc <= 17; ++arc) {
        const size_t begin = launches[arc], end = launches[arc + 1];
        int ignitions = 0, completions = 0;
        size_t ignitionAt = 0, completionAt = 0;
        for (size_t i = begin; i < end; ++i) {
            if (steps[i].ignited) ++ignitions, ignitionAt = i;
            if (steps[i].completed) ++completions, completionAt = i;
        }
        if (arc <= 3) {
            ASSERT_EQ(ignitions, 1) << arc;
            ASSERT_EQ(completions, 1) << arc;
            EXPECT_EQ(ignitionAt - begin, 79u) << arc;
            EXPECT_EQ(steps[ignitionAt].y, 7733) << arc;
            EXPECT_EQ(steps[ignitionAt].vy, 370) << arc;
            EXPECT_EQ(steps[ignitionAt].x, ignitionX[arc - 1]) << arc;
            // Launched again in the step after the letter completes.
            const size_t t = completionAt - ignitionAt;
            EXPECT_GE(t, 30u);
            EXPECT_EQ(end, completionAt + 1) << arc;
            // The launch step, 78 moving steps and the ignition step make 80; the t tracing steps
            // follow.
            EXPECT_EQ(end - begin, 80 + t) << arc;
            tracing += static_cast<int>(t);
        } else {
            EXPECT_EQ(ignitions, 0) << arc;
            // Launched at -100, the spark is back on the floor after 19 moves and goes up again in
            // step 20; at -800 it takes 109 moves.
            const size_t length = arc >= 6 && arc <= 16 ? 20 : 110;
            EXPECT_EQ(end - begin, length) << arc;
        }
    }
    // Three arcs of 80 before tracing, three of 110, eleven of 20 and the final launch step: 240 +
    // 330 + 220 + 1 = 791.
    EXPECT_EQ(steps.size(), static_cast<size_t>(791 + tracing));
}

TEST(StepSpark, LaunchVelocitiesByLaunchNumber) {
    struct Case {
        uint8_t launch;
        int16_t vy, vx;  // vx after the launch, from 1234 before it
    };
    const Case cases[] = {{1, -800, -100}, {2, -800, 30},   {3, -800, 225},  {4, -800, 1234}, {5, -800, 1234},
                          {6, -100, 1234}, {16, -100, 1234}, {17, -800, 1234}, {18, -800, 1234}};
    for (const Case& t : cases) {
        resetStateForTest();
        // The launch raises the count first and picks the speeds by the new number, so the count
        // is set one lower.
        state.bounceCount = static_cast<uint8_t>(t.launch - 1);
        // A value no launch sets, so the cases from launch 4 on show that the drift is left alone.
        state.sparkVX = 1234;
        state.sparkY = 25600 + 300;  // anywhere on or below the floor
        stepSpark();
        EXPECT_EQ(state.bounceCount, t.launch);
        EXPECT_EQ(state.sparkVY, t.vy) << int(t.launch);
        EXPECT_EQ(state.sparkVX, t.vx) << int(t.launch);
        EXPECT_EQ(state.sparkX, 15360);
        EXPECT_EQ(state.sparkY, 25088);
    }
}

TEST(StepSpark, OnTheFloorWithTheTracerBusyNothingChanges) {
    resetStateForTest();
    // Exactly on the floor, row 100, with the tracer busy: the spark must wait, without moving or
    // gaining speed.
    state.sparkY = 25600;
    state.tracerIdle = 0;
    state.bounceCount = 2;
    state.sparkX = 999;
    state.sparkVY = 420;
    std::vector<uint8_t> before(sizeof(DemoState));
    std::memcpy(before.data(), &state, sizeof(DemoState));
    for (int i = 0; i < 3; ++i) stepSpark();
    // Compares the whole state. A cell fed by mistake would show up at least in noiseCursor.
    EXPECT_EQ(std::memcmp(before.data(), &state, sizeof(DemoState)), 0);
}

TEST(StepSpark, DrawsAndIgnitesOnlyDuringTheFirstThreeArcs) {
    for (uint8_t bounce : std::initializer_list<uint8_t>{1, 3, 4, 5, 17}) {
        resetStateForTest();
        state.bounceCount = bounce;
        state.sparkX = 7560;
        state.sparkY = 7733;
        state.sparkVY = 370;
        state.sparkVX = 225;
        stepSpark();
        const bool early = bounce <= 3;
        // The spark is in a place and falling at a speed that would both draw and ignite, so the
        // arc number alone decides.
        EXPECT_EQ(state.noiseCursor, early ? 18 : 0) << int(bounce);
        EXPECT_EQ(state.letterRequest, early ? 1 : 0) << int(bounce);
        EXPECT_EQ(state.tracerIdle, early ? 0 : 1) << int(bounce);
        EXPECT_EQ(state.letterNumber, early ? 1 : 0) << int(bounce);
        // It moves either way.
        EXPECT_EQ(state.sparkX, 7560 + 225);
        EXPECT_EQ(state.sparkY, 7733 + 370);
        EXPECT_EQ(state.sparkVY, 370 + 15);
    }
}

TEST(StepSpark, IgnitionNeedsFallingBelowRow30AndAnIdleTracer) {
    struct Case {
        uint16_t y;
        int16_t vy;
        uint8_t idle;
        bool ignites;
    };
    // Row 30 begins at 7680, and the spark must be past it: 7681 ignites and 7680 does not. A
    // speed of 0 does not count as falling.
    const Case cases[] = {{7733, 370, 1, true}, {7681, 1, 1, true},  {7680, 370, 1, false},
                          {7733, 0, 1, false},  {7733, -15, 1, false}, {7733, 370, 0, false}};
    for (const Case& t : cases) {
        resetStateForTest();
        state.bounceCount = 2;
        state.letterNumber = 1;
        state.sparkX = 17700;
        state.sparkY = t.y;
        state.sparkVY = t.vy;
        state.tracerIdle = t.idle;
        stepSpark();
        EXPECT_EQ(state.letterRequest, t.ignites ? 1 : 0) << t.y << " " << t.vy << " " << int(t.idle);
        EXPECT_EQ(state.letterNumber, t.ignites ? 2 : 1);
    }
}

TEST(StepSpark, BlockIsDrawnOnlyAboveRow96AndLeftOfColumn158) {
    struct Case {
        uint16_t x, y;
        bool drawn;
    };
    // 40447 is still column 157, so the block ends in the last column, 159; from 40448 on it would
    // run into the next row. 24575 is still row 95, so the block reaches row 97, the last one the
    // fire step computes.
    const Case cases[] = {{40447, 24575, true}, {40448, 24575, false}, {40447, 24576, false}, {0, 0, true}};
    for (const Case& t : cases) {
        resetStateForTest();
        state.bounceCount = 1;
        state.sparkX = t.x;
        state.sparkY = t.y;
        // Rising, so no ignition mixes with the drawing under test.
        state.sparkVY = -800;
        std::fill(state.NoiseTable, state.NoiseTable + kNoiseTableWords, 100);
        stepSpark();
        EXPECT_EQ(state.noiseCursor, t.drawn ? 18 : 0) << t.x << ", " << t.y;
        if (t.drawn) {
            const int c = t.x >> 8, r = t.y >> 8;
            for (int dr = 0; dr < 3; ++dr)
                for (int dc = 0; dc < 3; ++dc) EXPECT_EQ(cell(c + dc, r + dr), 100);
        }
    }
}

TEST(FireSceneStep, LogoBlinksFromLaunchSixOnDrawnInEvenArcsOnly) {
    resetStateForTest();
    const std::vector<StepRecord> steps = runWholeScene();
    // From launch 4 on the spark feeds nothing, so any fed word is the logo's.
    for (const StepRecord& s : steps) {
        if (s.bounce < 4) continue;
        // The record holds the count after the step, so a launch step already belongs to its new
        // arc. Arcs 4 and 5 draw the logo in every step, 6 draws it, 7 does not.
        const bool drawn = s.bounce <= 5 || s.bounce % 2 == 0;
        ASSERT_EQ(s.fedWords > 0, drawn) << "arc " << int(s.bounce);
    }
    EXPECT_EQ(steps.back().bounce, 18);
    EXPECT_GT(steps.back().fedWords, 0);  // drawn in the last step, never shown
}
