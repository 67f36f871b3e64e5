// An independent model of the voxel renderer for its tests: the landscape
// drawn near to far, right to left, each visible span row by row, with the
// sample positions multiplied out rather than stepped.
#pragma once
#include <cstdint>
#include <vector>

struct VoxelModelFrame {
    std::vector<uint8_t> pixels;  // the FrameBuffer
    std::vector<uint8_t> tops;    // the VoxelYBuffer
};

// The frame that renderVoxelTerrain should leave, drawn over the FrameBuffer
// contents before, from the view, mode, SinCosTable and HeightMap in state.
VoxelModelFrame voxelModelFrame(const std::vector<uint8_t>& before);
