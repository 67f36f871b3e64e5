/*
 * Puts the shared state into its starting condition, for the first run and each replay, by laying
 * typed pointers over one caller-supplied block and drawing the noise from a fixed seed, so every
 * pass gets identical noise.
 */
#include "core/state.h"

#include <cstring>

#include "core/random.h"

DemoState state;

static void fillNoiseTable() {
    // 0 where the draw is -1, 100 where it is 0: one draw per word.
    for (int i = 0; i < kNoiseTableWords; ++i)
        state.NoiseTable[i] = randomSpread(1) == -1 ? 0 : 100;
}

void initCore(uint8_t* workArena) {
    // Assigning through the base reference leaves the InitialisedState fields untouched.
    static_cast<ZeroedState&>(state) = ZeroedState{};

    uint8_t* a = workArena;
    state.WorkArena = a;
    state.FrameBuffer = a + kFrameBufferOffset;
    state.PresentImage = a + kPresentImageOffset;
    state.HeightMap = a + kHeightMapOffset;
    state.FractalTexture = a + kFractalTextureOffset;
    state.NoiseTable = reinterpret_cast<uint16_t*>(a + kNoiseTableOffset);
    state.SquareTable = reinterpret_cast<int32_t*>(a + kSquareTableOffset);
    state.RippleWaveBlock = a + kRippleWaveBlockOffset;
    state.WaveHistory = reinterpret_cast<int16_t*>(state.RippleWaveBlock);
    // Offsets here count from the ripple block, so the table starts at arena byte 1100592 + 16444
    // = 1117036.
    state.RootTable = reinterpret_cast<uint16_t*>(state.RippleWaveBlock + kRootTableByteOffset);
    state.RippleYBuffer = state.RippleWaveBlock + kRippleYBufferByteOffset;
    state.RippleDistanceTable = reinterpret_cast<uint16_t*>(a + kRippleDistanceTableOffset);
    state.FireBuffer = reinterpret_cast<uint16_t*>(a + kFireBufferOffset);
    state.DampedWaveTable = reinterpret_cast<int16_t*>(a + kDampedWaveTableOffset);

    // Must follow the zeroing, which clears rngState, and precede the fill, which draws from it.
    state.rngState = kNoiseSeed;
    fillNoiseTable();
}

void restartCore() {
    // Saved first, because the reset below nulls the only stored arena pointer.
    uint8_t* const arena = state.WorkArena;
    void* const mainWindow = state.mainWindow;
    const bool pictureOpen = state.pictureOpen;
    state = DemoState{};
    std::memset(arena, 0, kWorkArenaSize);
    initCore(arena);
    // Restored only now, since initCore zeroes both fields again.
    state.mainWindow = mainWindow;
    state.pictureOpen = pictureOpen;
}
