// Voxel terrain: the plasma height-map generator, the voxel landscape
// renderer with its terrain reset, and the orbit's update step.
#pragma once
#include <cstdint>

// --- plasma height map ---
void generatePlasmaTerrain();
void subdivideTerrain(uint16_t c1, uint16_t r1, uint16_t c2, uint16_t r2);
uint8_t displacedHeight(int16_t sum, uint16_t range, int16_t divisor);

// --- voxel landscape ---
// Clears the HeightMap, heading 0, builds the SinCosTable, terrain palette.
void resetTerrain();
void buildSinCosTable();
void renderVoxelTerrain();

// --- plasma orbit (scene 5) ---
// One update step; true when the third lap is complete.
bool stepOrbit();
