// The ripple landscape: a fractal-textured surface in perspective on which
// rings of waves run outward from a centre in the middle distance.
#pragma once
#include <cstdint>

#include "core/cpu_features.h"
#include "core/work_arena.h"

// --- tables ---
constexpr int kRippleColumns = 160;        // each also draws its mirror column
// Rows of the RippleDistanceTable: depths 79..253 by 2, then 255..510 by 3.
constexpr int kDistanceTableRows = 174;
constexpr int kDampedWaveEntries = 4096;
// Entry k of the RootTable is round(sqrt(kRootScale * k)) = round(163 sqrt(k)).
constexpr uint32_t kRootScale = 163 * 163;
// The DampedWaveTable's sine advances 1/163 radian per entry.
constexpr double kWaveStretch = 163.0;

// Squared sideways distance of every column at every depth of the surface.
void buildDistanceTable();
// Scaled squared distance from the centre to a WaveHistory index.
void buildRootTable();
// One falling sine: the wave train fed in at the centre.
void buildDampedWaveTable();
// Blue 1..21, green 22..42, red 43..63, each from 63 down to 3; else black.
void buildRipplePalette();

// The scene's setup up to its first frame: the three tables, wavePhase and
// rippleLaps cleared, the ripple palette.
void prepareRippleScene();

// --- renderer ---
constexpr uint8_t kSkyColour = 15;
constexpr int kSkyRows = 50;
constexpr int kHorizonRow = 18;
constexpr int kEyeHeight = 16384;  // wave units above the still surface
// The surface's 173 lines near to far: the forward coordinate z from -175
// by 2 up to -1, then from 2 by 3 up to 254; the depth from the eye is
// z + 254. Line i reads row i of the RippleDistanceTable.
struct RippleLine {
    int32_t z = -175;
    uint16_t depth = 79;
    bool more() const { return z != 257; }
    void next() {
        depth = static_cast<uint16_t>(depth + 2);
        z += 2;
        if (z >= 0) {
            ++depth;
            ++z;
        }
    }
};

// Draws the surface near to far into the FrameBuffer, then the sky band, by
// the active set.
void renderRipples();
// The renderer as written: line by line, column by column, span by span.
void renderRipplesReference();
using RippleKernel = void (*)();
// The form that runs for a set: its own, or the fastest one below it.
RippleKernel rippleKernel(InstructionSet set);
// ceil(2^32 / depth) for depth 2..65535: (n * it) >> 32, in 64 bits, is
// n div depth for every 16-bit n, a multiply in place of a division.
uint32_t rippleDepthReciprocal(uint16_t depth);
// The fast paths divide by a line's depth in single precision, many at once:
// (n + 1/2) times the rounded 1 / depth, truncated, is n div depth for every
// 16-bit n and every depth a line has (a test tries them all). The half
// keeps each product at least 1/1016 from an integer; rounding moves it by
// less than 1/10,000, so any offset well inside 0..1 would do, and 0 or 1
// would not.
inline float rippleInverseDepth(uint16_t depth) { return 1.0f / static_cast<float>(depth); }
// n + 1/2, exact in single precision: the fast paths tabulate it per frame.
inline float rippleRaisedHalf(uint16_t n) { return static_cast<float>(n) + 0.5f; }
inline uint32_t rippleQuotient(uint16_t n, float inverseDepth) {
    return static_cast<uint32_t>(rippleRaisedHalf(n) * inverseDepth);
}
// Column groups at once: the same bytes.
void renderRipplesSse2();
void renderRipplesAvx2();

// --- scene ---
constexpr int kWaveFeed = 32;          // values moved in per step
constexpr uint16_t kWaveTrainEnd = 2048;  // last DampedWaveTable entry fed
constexpr uint16_t kWavePhaseWrap = 9000;
constexpr uint16_t kRippleSceneLaps = 3;

// WaveHistory moves 32 entries outward; entries 0..31 keep their values.
void scrollWaveHistory();
// The next 32 train values (or zeros past the train) into entries 31..0.
void feedWaveHistory();
// Scroll, feed, advance wavePhase; true once the third lap is done.
bool stepRipples();
