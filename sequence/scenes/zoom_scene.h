// Scene 2: the Mandelbrot view widening from inside the set.
#pragma once
#include "sequence/sequence.h"

extern const Scene zoomScene;
