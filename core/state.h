// DemoState: every scalar, small table, text and the Palette of the demo.
//
// Two parts: the initialised part starts with the listed values and is never
// reset (scenes keep what earlier ones left); the zeroed part is set to zero
// by initCore. Effects read and write the fields directly.
#pragma once
#include <array>
#include <cstdint>

#include "core/logo_tables.h"
#include "core/work_arena.h"

enum FractalMode : uint8_t { mandelbrot = 0, julia = 1 };
enum VoxelMode : uint8_t { bounded = 0, wrapping = 1 };

// Card texts, stored one after another; each is drawn with its own count.
constexpr int kCreditLineLength = 31;
constexpr int kGroupNameLength = 10;
constexpr int kPresentsLength = 8;
constexpr int kVersionLineLength = 25;
constexpr int kCardTextsLength = kCreditLineLength + kPresentsLength + kVersionLineLength;

struct InitialisedState {
    uint32_t fractalPixelSize = 190;
    int32_t juliaRe = -158000;
    int32_t juliaReStep = 1000;
    int32_t textureImCounter = 9901;
    int32_t textureScale = 32768;
    int32_t textureBailout = 4;
    std::array<std::array<uint8_t, 4>, kLogoLetters> LetterTable = kLetterTable;
    int16_t SparkDriftTable[3] = {-100, 30, 225};
    // Rows: real step, imaginary step (16.16), steps the row lasts.
    int16_t JuliaPath[8][3] = {
        {1000, 0, 67},  {1000, 1000, 25}, {1000, 0, 18},  {1000, 1000, 35},
        {1000, 0, 10},  {1000, -1000, 15}, {1000, 0, 16}, {0, -1000, 500},
    };
    uint16_t sparkY = 25600;
    // The counters of scenes 2, 5 and 6 start alike; scenes 5 and 6 set
    // theirs before use, so only the zoom's starting value is ever read.
    uint16_t zoomStepsLeft = 132;
    uint16_t orbitLaps = 132;
    uint16_t wavePhase = 132;
    int16_t interiorLeft = 20;
    int16_t interiorRight = 309;
    int16_t interiorTop = -20;
    int16_t interiorBottom = 219;
    uint16_t pathStepsLeft = 67;
    uint16_t viewX = 128;
    uint16_t rippleLaps = 128;  // set by the ripple scene's setup before use
    uint16_t viewY = 128;
    uint8_t tracerIdle = 1;
    std::array<std::array<uint8_t, 2>, kLogoPoints> LogoOutline = kLogoOutline;
    // Credit line (ending in the group name), "presents", the version line.
    char CardTexts[kCardTextsLength + 1] =
        "Written and coded by QUORVANTIS"
        "presents"
        "2002 win32 OpenGL version";
    char ClassName[4] = "Asm";
    char WindowTitle[4] = "Tic";
};

// The text card the window's next paint draws, if any.
enum class Card : uint8_t { none, group, presents, end };

struct ZeroedState {
    uint32_t rngState;

    // WorkArena slot bases.
    uint8_t* WorkArena;
    uint8_t* FrameBuffer;
    uint8_t* PresentImage;
    uint8_t* HeightMap;
    uint8_t* FractalTexture;
    uint16_t* NoiseTable;
    int32_t* SquareTable;
    uint8_t* RippleWaveBlock;
    int16_t* WaveHistory;      // inside RippleWaveBlock
    uint16_t* RootTable;       // inside RippleWaveBlock
    uint8_t* RippleYBuffer;    // inside RippleWaveBlock
    uint16_t* RippleDistanceTable;
    uint16_t* FireBuffer;
    int16_t* DampedWaveTable;

    int32_t juliaIm;
    int32_t juliaImStep;
    int32_t textureReCounter;
    FractalMode fractalMode;
    VoxelMode voxelMode;

    // The display host's window (opaque here), and whether its create
    // message has opened the picture: the size message tests it.
    void* mainWindow;
    bool pictureOpen;
    uint32_t tickLastTime;
    uint16_t tickAccumulator;

    int16_t SinCosTable[360][2];  // sine, cosine
    int16_t SegmentList[20][4];   // end 0 column, row; end 1 column, row
    int16_t headDelta[2][2];      // per head: column step, row step
    uint16_t sparkX;
    int16_t sparkVX;
    int16_t sparkVY;
    uint16_t noiseCursor;
    uint16_t viewHeading;
    uint8_t firstFrameTicks;
    uint8_t juliaPathIndex;
    uint8_t VoxelYBuffer[160];
    uint8_t Palette[kPaletteBytes];
    uint8_t headTarget[2];
    uint8_t letterLow;
    uint8_t letterHigh;
    uint8_t headSegment[2];
    uint8_t letterRequest;
    uint8_t segmentCount;
    uint8_t bounceCount;
    uint8_t letterNumber;
    uint8_t SkipFlag;
    Card CardSelector;
};

struct DemoState : InitialisedState, ZeroedState {};

extern DemoState state;

// Card text views into CardTexts.
inline const char* creditLine() { return state.CardTexts; }
inline const char* groupName() { return state.CardTexts + kCreditLineLength - kGroupNameLength; }
inline const char* presentsText() { return state.CardTexts + kCreditLineLength; }
inline const char* versionLine() { return state.CardTexts + kCreditLineLength + kPresentsLength; }

// Startup: zero the zeroed part, record the slots of the given zero-filled
// WorkArena block (kWorkArenaSize bytes), seed the generator, fill the
// NoiseTable. The block comes from the platform; the host releases it.
void initCore(uint8_t* workArena);
// Another pass of the demo in the same process: the whole DemoState back to
// its startup values (the initialised part too), the same arena zero-filled
// again and initCore run on it. The host's window handles are kept.
void restartCore();
