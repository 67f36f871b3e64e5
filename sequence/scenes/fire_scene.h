// Scene 1: the fire field, the bouncing spark and the logo it ignites.
#pragma once
#include "sequence/sequence.h"

extern const Scene fireScene;
