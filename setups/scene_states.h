// The states the tests, the kernel checker and the benchmarks start scenes
// from, each written once: a scene's setup from a fresh state.
#pragma once

// Scene 2's first frame: the setup's pixel size and rectangle.
void setupFirstZoomFrame();
// The last view scene 2 draws: at its widest, the interior rectangle empty.
void setupLastZoomFrame();
// Scene 3's first frame: the terrain reset, bounded mode, the Julia mode.
void setupFirstJuliaFrame();
// What scenes 2 and 3 leave for the embossed landscape, with its own setup
// (scene 4's pixel size).
void setupEmbossedTerrain();
