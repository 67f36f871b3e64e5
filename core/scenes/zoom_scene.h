// Scene 2: the Mandelbrot view widening from inside the set.
#pragma once
#include "core/sequence.h"

extern const Scene zoomScene;
