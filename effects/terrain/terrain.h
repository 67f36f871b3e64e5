// Voxel terrain: the plasma height-map generator, the voxel landscape
// renderer with its terrain reset, and the orbit's update step.
#pragma once
#include <cstdint>

#include "core/cpu_features.h"

// --- height map ---
// 256 x 256 heights, row-major; both coordinates wrap at 256.
constexpr uint16_t kHeightMapSide = 256;
constexpr uint32_t kHeightMapBytes = 65536;

// --- plasma height map ---
// Every height the generator writes lies here; 0 marks a cell not set yet.
constexpr uint8_t kPlasmaLowest = 8;
constexpr uint8_t kPlasmaHighest = 255;

void generatePlasmaTerrain();
// One square and all its quarters, depth-first.
void subdivideTerrain(uint16_t c1, uint16_t r1, uint16_t c2, uint16_t r2);
// One square's own writes without the recursion: the four edge midpoints
// (each only into an empty cell) and the centre (always).
void splitTerrainSquare(uint16_t c1, uint16_t r1, uint16_t c2, uint16_t r2);
// (sum + randomSpread(range)) / divisor, truncated, clamped to 8..255.
uint8_t displacedHeight(int16_t sum, uint16_t range, int16_t divisor);

// --- voxel landscape ---
constexpr int kVoxelLines = 232;  // map lines per frame, near to far
constexpr int kVoxelPairs = 160;  // two-pixel screen columns
constexpr uint8_t kVoxelUntouched = 200;

// The bounded window: the only cells drawn in bounded mode, and the patch
// that the embossed landscape writes.
constexpr uint16_t kBoundedTopRow = 78;
constexpr uint16_t kBoundedRows = 100;
constexpr uint16_t kBoundedLeftColumn = 64;
constexpr uint16_t kBoundedColumns = 128;

// Terrain palette: entry 1 blue, entries 2..33 a ramp from green to white.
constexpr int kTerrainBlueEntry = 1;
constexpr int kTerrainRampFirst = 2;
constexpr int kTerrainRampEntries = 32;

// Clears the HeightMap, heading 0, builds the SinCosTable, terrain palette.
void resetTerrain();
void buildSinCosTable();
// Draws the landscape in the current mode, by the active set.
void renderVoxelTerrain();
// The renderer as written: near to far, right to left, span by span.
void renderVoxelTerrainReference();
// Row by row, the nearest line that reaches each pixel chosen for many pairs
// at once; the same bytes.
void renderVoxelTerrainSse2();
void renderVoxelTerrainAvx2();
using VoxelKernel = void (*)();
// The form that runs for a set: its own, or the fastest one below it.
VoxelKernel voxelKernel(InstructionSet set);
constexpr uint16_t kHeadingsPerTurn = 360;  // degrees, one SinCosTable entry each
constexpr uint16_t kHeadingStep = 2;        // degrees per step
// Turns viewHeading by 2 degrees; true when it wrapped past 359 to 0.
bool turnViewHeading();

// --- plasma orbit (scene 5) ---
constexpr uint16_t kOrbitLapsToEnd = 3;
// The view point's drift per step, in map columns and rows.
constexpr uint16_t kOrbitDriftX = 2;
constexpr uint16_t kOrbitDriftY = 3;
// One update step; true when the third lap is complete.
bool stepOrbit();
