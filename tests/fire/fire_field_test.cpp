/*
 * Checks the fire step that averages the field and draws it, the palette ramps, and the feed that
 * copies noise words into cells. Each test resets the shared global state, plants its values,
 * makes its calls and reads back FireBuffer, FrameBuffer, Palette or noiseCursor. The field is one
 * flat array, and each computed cell covers a 2 by 2 block of pixels. One test runs stepFire
 * beside a model that reads from a copy, so an in-place pass that read an already replaced cell
 * would show up as a difference.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "core/state.h"
#include "effects/fire/fire.h"
#include "setups/fresh_state.h"

namespace {

// Returns a reference into the live field, so tests both plant and read cells through it. Neither
// index is range-checked.
uint16_t& cell(int c, int r) { return state.FireBuffer[r * kFireColumns + c]; }
uint8_t pixel(int x, int y) { return state.FrameBuffer[y * kFrameWidth + x]; }

// Expects every cell 0 except those listed.
struct CellValue {
    int c, r;
    uint16_t value;
};
void expectField(std::initializer_list<CellValue> nonZero) {
    std::vector<uint16_t> expected(kFireColumns * kFireRows, 0);
    for (const CellValue& v : nonZero) expected[v.r * kFireColumns + v.c] = v.value;
    for (int r = 0; r < kFireRows; ++r)
        for (int c = 0; c < kFireColumns; ++c)
            ASSERT_EQ(cell(c, r), expected[r * kFireColumns + c]) << "cell (" << c << ", " << r << ")";
}

// The fire step computed from a copy of the field, so order cannot matter.
void referenceStep(std::vector<uint16_t>& field, std::vector<uint8_t>& frame) {
    const std::vector<uint16_t> old = field;
    // Rows 98 and 99 are only sources. Row 97 reads both, and even its wrapped right neighbour at
    // c = 159, index 99 * 160, still lies inside the field.
    for (int k = 0; k < 98; ++k)
        for (int c = 0; c < 160; ++c) {
            const int right = (k + 1) * 160 + c + 1;  // runs on into row k + 2 at c = 159
            const int s = 2 * old[right] + old[(k + 1) * 160 + c] + old[(k + 2) * 160 + c];
            int v = s / 4;
            // Without the test for zero, a cold cell would become -1, which the cast to uint16_t
            // below turns into 65535.
            if (v > 0) v -= 1;
            field[k * 160 + c] = static_cast<uint16_t>(v);
            // Only the pixel is capped. The field keeps the full value, so a cell of 80 stays 80
            // for the next step.
            const uint8_t d = static_cast<uint8_t>(v > 79 ? 79 : v);
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) frame[(2 * k + dy) * 320 + 2 * c + dx] = d;
        }
}

}  // namespace

TEST(FireStep, AllZeroFieldStaysZeroAndDrawsRowsUpTo195Only) {
    resetStateForTest();
    // The marker shows which pixels the step leaves alone: 98 computed rows, two pixels high, end
    // at row 195.
    std::memset(state.FrameBuffer, 0xAB, kFrameBytes);
    stepFire();
    expectField({});
    for (int y = 0; y < kFrameHeight; ++y)
        for (int x = 0; x < kFrameWidth; ++x)
            ASSERT_EQ(pixel(x, y), y < 196 ? 0 : 0xAB) << x << ", " << y;
}

TEST(FireStep, SingleHotCellRisesAndLeansLeft) {
    resetStateForTest();
    cell(80, 50) = 100;
    stepFire();
    // The hot cell is the right neighbour of (79, 49), giving 200 / 4 - 1 = 49, and lies one and
    // two rows below (80, 49) and (80, 48), giving 100 / 4 - 1 = 24 in each. It goes out itself
    // because its own sources are zero.
    expectField({{79, 49, 49}, {80, 49, 24}, {80, 48, 24}});
    for (int y = 0; y < 196; ++y)
        for (int x = 0; x < kFrameWidth; ++x) {
            uint8_t want = 0;
            if ((x == 158 || x == 159) && (y == 98 || y == 99)) want = 49;
            if ((x == 160 || x == 161) && y >= 96 && y <= 99) want = 24;
            ASSERT_EQ(pixel(x, y), want) << x << ", " << y;
        }
}

TEST(FireStep, RightNeighbourOfTheLastColumnIsTheNextRowsFirstCell) {
    resetStateForTest();
    // In the flat array the cell after (159, 51) is (0, 52), so (159, 50) takes it with double
    // weight.
    cell(0, 52) = 100;
    stepFire();
    expectField({{159, 50, 49}, {0, 51, 24}, {0, 50, 24}});
}

TEST(FireStep, AverageLosesOneAndIsDrawnCappedAt79) {
    struct Case {
        uint16_t right, below, twoBelow;  // cell(c+1,k+1), cell(c,k+1), cell(c,k+2)
        uint16_t value;
        uint8_t drawn;
    };
    // The cases pin the rounding and the order of operations: 2, 2, 1 sums to 4 + 2 + 1 = 7, which
    // divides down to 1 and loses one to give 0, while 3, 1, 1 sums to 8 and gives 1.
    const Case cases[] = {
        {0, 0, 0, 0, 0},       {0, 7, 0, 0, 0},       {0, 4, 0, 0, 0},    {2, 2, 1, 0, 0},
        {0, 8, 0, 1, 1},       {3, 1, 1, 1, 1},       {1, 5, 4, 1, 1},    {0, 100, 100, 49, 49},
        {79, 79, 79, 78, 78},  {80, 80, 80, 79, 79},  {81, 81, 81, 80, 79}, {100, 100, 100, 99, 79},
    };
    for (const Case& t : cases) {
        resetStateForTest();
        cell(41, 21) = t.right;
        cell(40, 21) = t.below;
        cell(40, 22) = t.twoBelow;
        stepFire();
        EXPECT_EQ(cell(40, 20), t.value) << t.right << " " << t.below << " " << t.twoBelow;
        for (int dy = 0; dy < 2; ++dy)
            for (int dx = 0; dx < 2; ++dx) EXPECT_EQ(pixel(80 + dx, 40 + dy), t.drawn);
    }
}

TEST(FireStep, InPlacePassEqualsAStepFromACopyOverSeveralSteps) {
    resetStateForTest();
    std::mt19937 random(7);
    std::vector<uint16_t> field(kFireColumns * kFireRows);
    // The fixed seed repeats the same field on every run. About a third of the cells are forced to
    // 100 so that values above the drawing cap occur as well.
    for (uint16_t& v : field) v = random() % 3 == 0 ? 100 : static_cast<uint16_t>(random() % 101);
    std::memcpy(state.FireBuffer, field.data(), field.size() * 2);
    // The model starts from the real frame, so the pixel rows that neither side draws compare
    // equal.
    std::vector<uint8_t> frame(state.FrameBuffer, state.FrameBuffer + kFrameBytes);
    for (int step = 0; step < 5; ++step) {
        stepFire();
        referenceStep(field, frame);
        ASSERT_EQ(std::memcmp(state.FireBuffer, field.data(), field.size() * 2), 0) << step;
        ASSERT_EQ(std::memcmp(state.FrameBuffer, frame.data(), frame.size()), 0) << step;
    }
}

TEST(FirePalette, RampSamplesAndUntouchedUpperEntries) {
    resetStateForTest();
    // Marks the red of entry 80, just past the ramps, and the very last byte of the palette; both
    // must survive the build.
    state.Palette[3 * 80] = 9;
    state.Palette[3 * 255 + 2] = 11;
    buildFirePalette();
    struct Sample {
        int i;
        uint8_t r, g, b;
    };
    const Sample samples[] = {
        {0, 0, 0, 0},     {1, 0, 0, 2},     {7, 0, 0, 14},     {8, 0, 0, 24},    {9, 2, 0, 22},
        {15, 19, 0, 10},  {16, 21, 0, 0},   {31, 63, 0, 0},    {32, 63, 0, 0},   {33, 63, 2, 0},
        {44, 63, 32, 0},  {55, 63, 63, 0},  {56, 63, 63, 0},   {57, 63, 63, 2},  {79, 63, 63, 63},
    };
    for (const Sample& s : samples) {
        EXPECT_EQ(state.Palette[3 * s.i + 0], s.r) << s.i;
        EXPECT_EQ(state.Palette[3 * s.i + 1], s.g) << s.i;
        EXPECT_EQ(state.Palette[3 * s.i + 2], s.b) << s.i;
    }
    // The red ramp of entries 8..31 is floor(63 j / 23): 0, 2, 5, 8, 10, ...
    const uint8_t ramp[24] = {0,  2,  5,  8,  10, 13, 16, 19, 21, 24, 27, 30,
                              32, 35, 38, 41, 43, 46, 49, 52, 54, 57, 60, 63};
    // One ramp serves three colours in turn: red over 8..31, green over 32..55, blue over 56..79.
    // For j = 12, 63 * 12 / 23 rounds down to 32.
    for (int j = 0; j < 24; ++j) {
        EXPECT_EQ(state.Palette[3 * (8 + j)], ramp[j]) << j;
        EXPECT_EQ(state.Palette[3 * (32 + j) + 1], ramp[j]) << j;
        EXPECT_EQ(state.Palette[3 * (56 + j) + 2], ramp[j]) << j;
    }
    EXPECT_EQ(state.Palette[3 * 80], 9);
    EXPECT_EQ(state.Palette[3 * 255 + 2], 11);
    for (int i = 3 * 80 + 1; i < 3 * 255 + 2; ++i) ASSERT_EQ(state.Palette[i], 0) << i;
}

TEST(NoiseFeed, WalksTheTableInOrderAndWrapsAfter32768Cells) {
    resetStateForTest();
    // Distinct words make the order visible.
    for (int i = 0; i < kNoiseTableWords; ++i) state.NoiseTable[i] = static_cast<uint16_t>(i * 7 + 3);
    feedCell(5, 6);
    EXPECT_EQ(cell(5, 6), 3);
    // The cursor counts bytes, so each fed word moves it by 2.
    EXPECT_EQ(state.noiseCursor, 2);
    feedCell(159, 99);
    EXPECT_EQ(cell(159, 99), 10);
    EXPECT_EQ(state.noiseCursor, 4);
    // Two words are already used, so starting at 2 feeds exactly the rest of the table. Row 0 is
    // overwritten many times; the last word, 32767, lands in column 32767 % 160 = 127.
    for (int i = 2; i < kNoiseTableWords; ++i) feedCell(static_cast<uint16_t>(i % 160), 0);
    EXPECT_EQ(state.noiseCursor, 0);
    EXPECT_EQ(cell((kNoiseTableWords - 1) % 160, 0), static_cast<uint16_t>((kNoiseTableWords - 1) * 7 + 3));
    feedCell(0, 1);
    EXPECT_EQ(cell(0, 1), 3);  // the first word again
    EXPECT_EQ(state.noiseCursor, 2);
}

TEST(NoiseFeed, CursorAtTheLastWordWrapsToZero) {
    resetStateForTest();
    // Byte 65534 is word 32767, and the next advance of 2 reaches 65536, which is 0 in 16 bits.
    state.noiseCursor = 65534;
    feedCell(10, 10);
    EXPECT_EQ(cell(10, 10), state.NoiseTable[32767]);
    EXPECT_EQ(state.noiseCursor, 0);
}
