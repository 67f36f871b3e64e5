// The voxel renderer against the model of tests/terrain/voxel_model.h at
// every heading, in both modes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/state.h"
#include "effects/terrain/terrain.h"
#include "setups/fresh_state.h"
#include "tests/terrain/voxel_model.h"

namespace {

uint32_t nextRandom(uint32_t& x) {
    x = x * 1664525u + 1013904223u;
    return x >> 8;
}

// Heights in runs along the rows, so that spans of one row and of many occur.
void fillMap(uint32_t& x, int low, int high) {
    for (uint32_t i = 0; i < kHeightMapBytes;) {
        const uint8_t h = static_cast<uint8_t>(low + static_cast<int>(nextRandom(x) % static_cast<uint32_t>(high - low + 1)));
        for (uint32_t run = 1 + nextRandom(x) % 6; run > 0 && i < kHeightMapBytes; --run) state.HeightMap[i++] = h;
    }
}

}  // namespace

TEST(VoxelTerrain, MatchesTheLineByLineModelAtEveryHeading) {
    resetStateForTest();
    resetTerrain();
    uint32_t x = 12345;
    for (VoxelMode mode : {wrapping, bounded}) {
        for (int heading = 0; heading < 360; ++heading) {
            state.voxelMode = mode;
            state.viewHeading = static_cast<uint16_t>(heading);
            // Anywhere on the map, the window's edges and corners included;
            // every tenth view from the map's first row, with negative rows.
            state.viewX = static_cast<uint16_t>(nextRandom(x));
            state.viewY = static_cast<uint16_t>(heading % 10 == 0 ? 0 : nextRandom(x));
            if (heading % 45 == 0) {
                fillMap(x, heading % 90 == 0 ? 0 : 128, 255);
            }
            for (int i = 0; i < kFrameBytes; ++i) state.FrameBuffer[i] = static_cast<uint8_t>(nextRandom(x));
            const std::vector<uint8_t> before(state.FrameBuffer, state.FrameBuffer + kFrameBytes);
            const VoxelModelFrame expected = voxelModelFrame(before);

            renderVoxelTerrain();
            const std::vector<uint8_t> pixels(state.FrameBuffer, state.FrameBuffer + kFrameBytes);
            const std::vector<uint8_t> tops(state.VoxelYBuffer, state.VoxelYBuffer + kVoxelPairs);
            ASSERT_EQ(tops, expected.tops) << "mode " << int(mode) << " heading " << heading;
            int differing = 0;
            for (size_t i = 0; i < pixels.size(); ++i) differing += pixels[i] != expected.pixels[i];
            ASSERT_EQ(differing, 0) << "mode " << int(mode) << " heading " << heading;
        }
    }
}

// The farthest line at full height reaches the highest level there is,
// 231 + 31; on flat ground its span is row 0 alone, and it must still get it.
TEST(VoxelTerrain, TheFarthestLineAtFullHeightTopsTheFrame) {
    for (VoxelMode mode : {wrapping, bounded}) {
        resetStateForTest();
        resetTerrain();
        state.voxelMode = mode;
        state.viewX = 128;
        state.viewY = mode == wrapping ? 128 : 8;  // bounded: line 231 is map row 139, inside
        const int farRow = (state.viewY - 100 + kVoxelLines - 1) & 255;
        std::memset(state.HeightMap + farRow * 256, 255, 256);
        std::memset(state.FrameBuffer, 0xEE, kFrameBytes);
        const std::vector<uint8_t> before(state.FrameBuffer, state.FrameBuffer + kFrameBytes);
        const VoxelModelFrame expected = voxelModelFrame(before);
        ASSERT_EQ(expected.pixels[0 * kFrameWidth + 100], 31);
        renderVoxelTerrain();
        const std::vector<uint8_t> pixels(state.FrameBuffer, state.FrameBuffer + kFrameBytes);
        EXPECT_EQ(pixels, expected.pixels) << "mode " << int(mode);
    }
}
