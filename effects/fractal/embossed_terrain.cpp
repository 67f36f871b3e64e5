/*
 * Turns the fractal image into relief: the frame is rendered, sampled into the height map and then
 * drawn over by the landscape, so the sampling has to come in between. stepJuliaPath moves the
 * constant for the next image.
 */
#include "effects/fractal/embossed_terrain.h"

#include "core/state.h"
#include "effects/fractal/escape_fractal.h"
#include "effects/terrain/terrain.h"

void renderEmbossedTerrain() {
    renderEscapeFractal();
    // One pixel of every 2 x 2 block of the central 256 x 200 pixels; the
    // colour indices serve as heights unchanged.
    constexpr int kFirstColumn = kFrameWidth / 2 - kBoundedColumns;
    uint8_t* patchRow = state.HeightMap + kBoundedTopRow * kHeightMapSide + kBoundedLeftColumn;
    const uint8_t* imageRow = state.FrameBuffer + kFirstColumn;
    for (int j = 0; j < kBoundedRows; ++j, patchRow += kHeightMapSide, imageRow += 2 * kFrameWidth)
        for (int i = 0; i < kBoundedColumns; ++i) patchRow[i] = imageRow[2 * i];
    renderVoxelTerrain();
}

bool stepJuliaPath() {
    state.juliaRe += state.juliaReStep;
    state.juliaIm += state.juliaImStep;
    state.pathStepsLeft = static_cast<uint16_t>(state.pathStepsLeft - 1);
    // Only rows 1 to 7 are loaded here, so row 0 must be in place beforehand; after true the index
    // stays at 7 and the count at 0.
    if (state.pathStepsLeft == 0) {
        const uint8_t row = static_cast<uint8_t>((state.juliaPathIndex + 1) % kJuliaPathRows);
        if (row == 0) return true;
        state.juliaPathIndex = row;
        state.juliaReStep = state.JuliaPath[row][0];
        state.juliaImStep = state.JuliaPath[row][1];
        state.pathStepsLeft = static_cast<uint16_t>(state.JuliaPath[row][2]);
    }
    turnViewHeading();
    return false;
}
