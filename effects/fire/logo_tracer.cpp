/*
 * Draws letters as growing lines of fire. A letter opens with one segment shared by two heads,
 * which walk the outline points in opposite directions, one cell a step; at each turn a head
 * leaves its segment behind and opens a new one. stepTracer sets tracerIdle once both heads stand
 * on their last points. Finished segments stay in the list, so drawLogo keeps feeding them.
 */
#include "core/state.h"
#include "effects/fire/fire.h"

namespace {

int16_t add16(int16_t a, int16_t b) {
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint16_t>(a) + static_cast<uint16_t>(b)));
}

int16_t sign(int a) { return static_cast<int16_t>((a > 0) - (a < 0)); }

// Segment n (1-based) of the list.
int16_t* segment(uint8_t n) { return state.SegmentList[n - 1]; }

// Head 0 moves end 0 of its segment, head 1 end 1.
int16_t* headPosition(int h) { return segment(state.headSegment[h]) + 2 * h; }

uint8_t openSegment(int16_t column, int16_t row) {
    ++state.segmentCount;
    int16_t* ends = segment(state.segmentCount);
    ends[0] = ends[2] = column;
    ends[1] = ends[3] = row;
    return state.segmentCount;
}

// Both heads share this first segment, head 0 pulling its end left and head 1 right, so point F
// has to lie left of the start column and F + 1 right of it, both on row 30.
void startLetter() {
    state.letterRequest = 0;
    const std::array<uint8_t, 4>& letter = state.LetterTable[state.letterNumber - 1];
    const uint8_t start = letter[0], first = letter[1];
    const uint8_t n = openSegment(start, static_cast<int16_t>(kLetterStartRow));
    state.headSegment[0] = state.headSegment[1] = n;
    state.headTarget[0] = first;
    state.headTarget[1] = static_cast<uint8_t>(first + 1);
    state.letterLow = letter[2];
    state.letterHigh = letter[3];
    state.headDelta[0][0] = -1;
    state.headDelta[0][1] = 0;
    state.headDelta[1][0] = 1;
    state.headDelta[1][1] = 0;
}

}  // namespace

uint8_t advanceHead(int h) {
    const uint8_t p = state.headTarget[h];
    const int16_t* position = headPosition(h);
    const int16_t x = position[0], y = position[1];
    // A turn needs an exact hit on the point, which one-cell moves along a shared row or column
    // cannot jump over.
    if (x != state.LogoOutline[p][0] || y != state.LogoOutline[p][1]) return 0;

    // With its delta at zero a finished head stays on its last point and returns 1 again each step
    // until the other is done too.
    state.headDelta[h][0] = state.headDelta[h][1] = 0;
    if (h == 0 && p <= state.letterLow) return 1;
    if (p >= state.letterHigh) return 1;

    const uint8_t next = h == 0 ? static_cast<uint8_t>(p - 1) : static_cast<uint8_t>(p + 1);
    state.headTarget[h] = next;
    state.headDelta[h][0] = sign(state.LogoOutline[next][0] - x);
    state.headDelta[h][1] = sign(state.LogoOutline[next][1] - y);
    state.headSegment[h] = openSegment(x, y);
    return 0;
}

void stepTracer() {
    if (state.letterRequest == 1) {
        startLetter();  // nothing moves in the step a letter starts
        return;
    }
    for (int h = 0; h < 2; ++h) {
        int16_t* position = headPosition(h);
        position[0] = add16(position[0], state.headDelta[h][0]);
        position[1] = add16(position[1], state.headDelta[h][1]);
    }
    // Head 0 first: when both turn in one step, its segment is numbered lower.
    const uint8_t f0 = advanceHead(0);
    const uint8_t f1 = advanceHead(1);
    state.tracerIdle = f0 == 1 && f1 == 1 ? 1 : 0;
}

void drawLogo() {
    for (int n = 1; n <= state.segmentCount; ++n) {
        const int16_t* ends = state.SegmentList[n - 1];
        const int16_t x0 = ends[0], y0 = ends[1], x1 = ends[2], y1 = ends[3];
        // The row comes from end 0 alone, so segments must be level or upright. A corner belongs
        // to two segments and takes two noise words; the later one stays.
        if (x0 != x1) {
            const int last = x0 < x1 ? x1 : x0;
            for (int x = x0 < x1 ? x0 : x1; x <= last; ++x)
                feedCell(static_cast<uint16_t>(x), static_cast<uint16_t>(y0));
        } else {
            // Also the one-cell segment whose ends coincide.
            const int last = y0 < y1 ? y1 : y0;
            for (int y = y0 < y1 ? y0 : y1; y <= last; ++y)
                feedCell(static_cast<uint16_t>(x0), static_cast<uint16_t>(y));
        }
    }
}
