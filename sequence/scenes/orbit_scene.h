// Scene 5: three turns over the endlessly repeating plasma landscape.
#pragma once
#include "sequence/sequence.h"

extern const Scene orbitScene;
