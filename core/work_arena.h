// The one block that holds every large buffer and table at a fixed offset.
#pragma once
#include <cstdint>

constexpr uint32_t kWorkArenaSize = 1218144;

// Slot offsets, in address order; each slot starts where the previous ends.
constexpr uint32_t kFrameBufferOffset = 0;
constexpr uint32_t kPresentImageOffset = 65536;
constexpr uint32_t kHeightMapOffset = 851968;
constexpr uint32_t kFractalTextureOffset = 917504;
constexpr uint32_t kNoiseTableOffset = 983040;
constexpr uint32_t kSquareTableOffset = 1048576;
constexpr uint32_t kRippleWaveBlockOffset = 1100592;
constexpr uint32_t kRippleDistanceTableOffset = 1122272;
constexpr uint32_t kFireBufferOffset = 1177952;
constexpr uint32_t kDampedWaveTableOffset = 1209952;
constexpr uint32_t kDampedWaveTableSize = 8192;
static_assert(kDampedWaveTableOffset + kDampedWaveTableSize == kWorkArenaSize);

// Inside the ripple block: wave history, root table, ripple column buffer.
constexpr uint32_t kWaveHistoryEntries = 8222;
constexpr uint32_t kRootTableByteOffset = 16444;
constexpr uint32_t kRootTableEntries = 2533;
constexpr uint32_t kRippleYBufferByteOffset = 21510;

// The FrameBuffer: 320 x 200 palette indices, top row first.
constexpr int kFrameWidth = 320;
constexpr int kFrameHeight = 200;
constexpr int kFrameBytes = kFrameWidth * kFrameHeight;

// The PresentImage: four 320 x 200 RGB quadrants, bottom row first.
constexpr int kQuadrantBytes = kFrameWidth * kFrameHeight * 3;
constexpr int kPresentImageBytes = 4 * kQuadrantBytes;

constexpr int kNoiseTableWords = 32768;
constexpr int kPaletteBytes = 768;
