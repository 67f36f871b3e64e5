// The state block and the work arena: what initCore must do, and a layout
// in which no buffer overlaps another or runs past the arena. The values
// the state starts with are held by the whole-run digests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/state.h"
#include "effects/fire/fire.h"
#include "effects/fractal/escape_fractal.h"
#include "effects/fractal/fractal_texture.h"
#include "effects/ripple/ripple.h"
#include "effects/terrain/terrain.h"
#include "setups/fresh_state.h"

TEST(NoiseTable, FirstWordsAndCounts) {
    resetStateForTest();
    const uint16_t first[8] = {0, 100, 100, 100, 0, 100, 100, 0};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(state.NoiseTable[i], first[i]) << i;
    int hundreds = 0, zeros = 0;
    for (int i = 0; i < kNoiseTableWords; ++i) {
        if (state.NoiseTable[i] == 100) ++hundreds;
        if (state.NoiseTable[i] == 0) ++zeros;
    }
    EXPECT_EQ(hundreds, 16387);
    EXPECT_EQ(zeros, 16381);
}

TEST(InitCore, ClearsTheStateThatStartsAtZero) {
    resetStateForTest();
    // Dirty the zeroed part, then start again: initCore must clear it.
    state.Palette[5] = 7;
    state.SkipFlag = 1;
    state.CardSelector = Card::end;
    state.tickAccumulator = 99;
    state.sparkX = 1;
    uint8_t* arena = state.WorkArena;
    initCore(arena);
    for (uint8_t component : state.Palette) ASSERT_EQ(component, 0);
    EXPECT_EQ(state.SkipFlag, 0);
    EXPECT_EQ(state.CardSelector, Card::none);
    EXPECT_EQ(state.tickAccumulator, 0);
    EXPECT_EQ(state.sparkX, 0);
}

TEST(CardTexts, CountsAndGroupNameAtTheEndOfTheCreditLine) {
    resetStateForTest();
    EXPECT_EQ(std::strlen(state.CardTexts), static_cast<size_t>(kCardTextsLength));
    EXPECT_EQ(std::string(groupName(), kGroupNameLength), "QUORVANTIS");
    EXPECT_EQ(std::string(presentsText(), kPresentsLength), "presents");
    EXPECT_EQ(std::string(versionLine(), kVersionLineLength), "2002 win32 OpenGL version");
    EXPECT_EQ(groupName() + kGroupNameLength, creditLine() + kCreditLineLength);
}

// Every buffer in the arena with the bytes its users reach, from their own
// constants: inside the arena, aligned for its words, and clear of every
// other buffer, so that no offset can hand two users the same bytes.
TEST(WorkArena, NoBufferOverlapsAnotherOrRunsPastTheEnd) {
    resetStateForTest();
    struct Buffer {
        const char* name;
        const void* base;
        size_t bytes;
        size_t alignment;  // of its elements
    };
    std::vector<Buffer> buffers = {
        {"FrameBuffer", state.FrameBuffer, kFrameBytes, 1},
        {"PresentImage", state.PresentImage, kPresentImageBytes, 1},
        {"HeightMap", state.HeightMap, kHeightMapBytes, 1},
        {"FractalTexture", state.FractalTexture, kFractalTextureBytes, 1},
        {"NoiseTable", state.NoiseTable, kNoiseTableWords * sizeof(uint16_t), alignof(uint16_t)},
        {"SquareTable", state.SquareTable, kSquareTableEntries * sizeof(int32_t), alignof(int32_t)},
        {"WaveHistory", state.WaveHistory, kWaveHistoryEntries * sizeof(int16_t), alignof(int16_t)},
        {"RootTable", state.RootTable, kRootTableEntries * sizeof(uint16_t), alignof(uint16_t)},
        {"RippleYBuffer", state.RippleYBuffer, kRippleColumns, 1},
        {"RippleDistanceTable", state.RippleDistanceTable, kDistanceTableRows * kRippleColumns * sizeof(uint16_t),
         alignof(uint16_t)},
        {"FireBuffer", state.FireBuffer, kFireColumns * kFireRows * sizeof(uint16_t), alignof(uint16_t)},
        {"DampedWaveTable", state.DampedWaveTable, kDampedWaveEntries * sizeof(int16_t), alignof(int16_t)},
    };
    const auto offsetOf = [](const void* p) { return static_cast<size_t>(static_cast<const uint8_t*>(p) - state.WorkArena); };
    std::sort(buffers.begin(), buffers.end(), [&](const Buffer& a, const Buffer& b) { return offsetOf(a.base) < offsetOf(b.base); });
    size_t end = 0;
    const char* previous = "the arena's start";
    for (const Buffer& b : buffers) {
        const size_t at = offsetOf(b.base);
        EXPECT_GE(at, end) << b.name << " at " << at << " overlaps " << previous << ", which ends at " << end;
        EXPECT_EQ(at % b.alignment, 0u) << b.name << " at " << at;
        end = at + b.bytes;
        previous = b.name;
    }
    EXPECT_LE(end, kWorkArenaSize) << previous << " runs past the arena's end";
}

TEST(WorkArena, EverySlotReadsAsZeroBeforeItsOwnerWritesIt) {
    resetStateForTest();
    const uint8_t* base = state.WorkArena;
    // Everything but the noise table, which initCore fills.
    const uint8_t* noise = reinterpret_cast<uint8_t*>(state.NoiseTable);
    for (uint32_t i = 0; i < kWorkArenaSize; ++i) {
        if (base + i >= noise && base + i < noise + 2 * kNoiseTableWords) continue;
        ASSERT_EQ(base[i], 0) << "byte " << i;
    }
}
