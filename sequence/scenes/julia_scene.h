// Scene 3: the widening Julia view; its setup prepares the landscape state
// that scene 4 draws with.
#pragma once
#include "sequence/sequence.h"

extern const Scene juliaScene;
