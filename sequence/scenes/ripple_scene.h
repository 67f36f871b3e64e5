// Scene 6: the fractal-textured landscape with its trains of circular waves.
#pragma once
#include "sequence/sequence.h"

extern const Scene rippleScene;

// Tables, counters and palette, then the first (flat) frame, presented.
void setupRippleScene();
