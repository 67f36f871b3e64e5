/*
 * Throws a spark from the floor in arcs and lets the early arcs light the letters. On the floor
 * stepSpark waits until tracerIdle is set, then launches; in flight it draws, ignites and moves.
 * Ignition clears tracerIdle, which holds back the next launch until the tracer has finished.
 */
#include "core/state.h"
#include "effects/fire/fire.h"

namespace {

uint16_t add16(uint16_t a, int16_t b) {
    return static_cast<uint16_t>(a + static_cast<uint16_t>(b));
}

void launchSpark() {
    ++state.bounceCount;
    const uint8_t n = state.bounceCount;
    state.sparkX = kSparkLaunchX;
    state.sparkY = kSparkLaunchY;
    state.sparkVY = n >= kFirstShortLaunch && n <= kLastShortLaunch ? kSparkShortLaunchVY : kSparkLaunchVY;
    // Later launches keep the last drift.
    if (n >= 1 && n <= kDriftLaunches) state.sparkVX = state.SparkDriftTable[n - 1];
}

void drawSparkBlock() {
    // The limits keep the 3 x 3 block on rows up to 97 and columns up to 159; an x that wrapped
    // below 0 is large and fails too.
    if (state.sparkY >= kSparkDrawLimitY || state.sparkX >= kSparkDrawLimitX) return;
    const uint16_t row = static_cast<uint16_t>(state.sparkY >> 8);
    const uint16_t column = static_cast<uint16_t>(state.sparkX >> 8);
    for (uint16_t r = 0; r < kSparkBlockCells; ++r)
        for (uint16_t c = 0; c < kSparkBlockCells; ++c)
            feedCell(static_cast<uint16_t>(column + c), static_cast<uint16_t>(row + r));
}

void igniteOnTheWayDown() {
    if (state.sparkY > kSparkIgnitionY && state.sparkVY > 0 && state.tracerIdle == 1) {
        state.tracerIdle = 0;
        state.letterRequest = 1;
        ++state.letterNumber;
    }
}

}  // namespace

void stepSpark() {
    if (state.sparkY >= kSparkFloorY) {
        // On the floor it waits, unseen, for the letter being traced.
        if (state.tracerIdle != 0) launchSpark();
        return;
    }
    // Drawing and ignition see the position from before this step's move.
    if (state.bounceCount <= kDriftLaunches) {
        drawSparkBlock();
        igniteOnTheWayDown();
    }
    // The move uses the old speed: a full launch first goes from 25088 to 24288, row 94.9, and
    // only then slows to -785.
    state.sparkX = add16(state.sparkX, state.sparkVX);
    state.sparkY = add16(state.sparkY, state.sparkVY);
    state.sparkVY = static_cast<int16_t>(add16(static_cast<uint16_t>(state.sparkVY), kSparkGravity));
}
