// The scene table: which scenes play, in order. Each scene's record lives
// beside its setup in core/scenes/.
#include "core/sequence.h"

// Placeholder entry so the table is never empty; scenes are added as they land.
const Scene* const kScenes[] = {nullptr};
const int kSceneCount = 0;
