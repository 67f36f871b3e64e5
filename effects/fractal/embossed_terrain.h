// The embossed landscape: the live Julia image as the relief in the middle
// of the voxel landscape, while the Julia constant travels its path.
#pragma once
#include <cstdint>

// The pixel size the embossed landscape renders its Julia image at.
constexpr uint32_t kEmbossedPixelSize = 678;
constexpr int kJuliaPathRows = 8;

// The Julia image, its 128 x 100 sample into the EmbossPatch, the landscape
// drawn over the image.
void renderEmbossedTerrain();
// One step along the JuliaPath and a 2-degree turn; true when the path is
// used up (that last step does not turn).
bool stepJuliaPath();
