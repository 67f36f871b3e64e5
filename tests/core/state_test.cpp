#include <gtest/gtest.h>

#include <cstring>

#include "core/state.h"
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

TEST(InitCore, ZeroedStateIsZeroAndInitialisedStateHoldsItsValues) {
    resetStateForTest();
    // Dirty the zeroed part, then start again: initCore must clear it.
    state.Palette[5] = 7;
    state.SkipFlag = 1;
    state.CardSelector = 3;
    state.tickAccumulator = 99;
    state.sparkX = 1;
    uint8_t* arena = state.WorkArena;
    initCore(arena);
    for (uint8_t component : state.Palette) ASSERT_EQ(component, 0);
    EXPECT_EQ(state.SkipFlag, 0);
    EXPECT_EQ(state.CardSelector, 0);
    EXPECT_EQ(state.tickAccumulator, 0);
    EXPECT_EQ(state.sparkX, 0);

    EXPECT_EQ(state.fractalPixelSize, 190u);
    EXPECT_EQ(state.juliaRe, -158000);
    EXPECT_EQ(state.juliaReStep, 1000);
    EXPECT_EQ(state.textureImCounter, 9901);
    EXPECT_EQ(state.textureScale, 32768);
    EXPECT_EQ(state.textureBailout, 4);
    EXPECT_EQ(state.SparkDriftTable[0], -100);
    EXPECT_EQ(state.SparkDriftTable[1], 30);
    EXPECT_EQ(state.SparkDriftTable[2], 225);
    EXPECT_EQ(state.JuliaPath[5][1], -1000);
    EXPECT_EQ(state.JuliaPath[7][2], 500);
    EXPECT_EQ(state.sparkY, 25600);
    EXPECT_EQ(state.zoomStepsLeft, 132);
    EXPECT_EQ(state.interiorLeft, 20);
    EXPECT_EQ(state.interiorRight, 309);
    EXPECT_EQ(state.interiorTop, -20);
    EXPECT_EQ(state.interiorBottom, 219);
    EXPECT_EQ(state.pathStepsLeft, 67);
    EXPECT_EQ(state.viewX, 128);
    EXPECT_EQ(state.viewY, 128);
    EXPECT_EQ(state.tracerIdle, 1);
    EXPECT_STREQ(state.ClassName, "Asm");
    EXPECT_STREQ(state.WindowTitle, "Tic");
}

TEST(CardTexts, CountsAndGroupNameAtTheEndOfTheCreditLine) {
    resetStateForTest();
    EXPECT_EQ(std::strlen(state.CardTexts), static_cast<size_t>(kCardTextsLength));
    EXPECT_EQ(std::string(groupName(), kGroupNameLength), "QUORVANTIS");
    EXPECT_EQ(std::string(presentsText(), kPresentsLength), "presents");
    EXPECT_EQ(std::string(versionLine(), kVersionLineLength), "2002 win32 OpenGL version");
    EXPECT_EQ(groupName() + kGroupNameLength, creditLine() + kCreditLineLength);
}

TEST(WorkArena, SlotsSitAtTheirOffsetsAndReadAsZero) {
    resetStateForTest();
    uint8_t* base = state.WorkArena;
    EXPECT_EQ(state.PresentImage - base, 65536);
    EXPECT_EQ(state.HeightMap - base, 851968);
    EXPECT_EQ(state.FractalTexture - base, 917504);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(state.NoiseTable) - base, 983040);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(state.SquareTable) - base, 1048576);
    EXPECT_EQ(state.RippleWaveBlock - base, 1100592);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(state.RootTable) - state.RippleWaveBlock, 16444);
    EXPECT_EQ(state.RippleYBuffer - state.RippleWaveBlock, 21510);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(state.RippleDistanceTable) - base, 1122272);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(state.FireBuffer) - base, 1177952);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(state.DampedWaveTable) - base, 1209952);
    // Everything but the noise table reads as zero before its owner writes it.
    const uint8_t* noise = reinterpret_cast<uint8_t*>(state.NoiseTable);
    for (uint32_t i = 0; i < kWorkArenaSize; ++i) {
        if (base + i >= noise && base + i < noise + 2 * kNoiseTableWords) continue;
        ASSERT_EQ(base[i], 0) << "byte " << i;
    }
}
