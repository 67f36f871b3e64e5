// Scene 4: the landscape embossed with the live Julia image; it draws with
// what scene 3's setup left (terrain reset, bounded mode, Julia mode).
#pragma once
#include "sequence/sequence.h"

extern const Scene embossedScene;
