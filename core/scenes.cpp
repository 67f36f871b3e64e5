// The scene table: which scenes play, in order. Each scene's record lives
// beside its setup in core/scenes/.
#include "core/sequence.h"
#include "core/scenes/fire_scene.h"
#include "core/scenes/zoom_scene.h"
#include "core/scenes/julia_scene.h"
#include "core/scenes/embossed_scene.h"
#include "core/scenes/orbit_scene.h"
#include "core/scenes/ripple_scene.h"

const Scene* const kScenes[] = {&fireScene, &zoomScene, &juliaScene, &embossedScene, &orbitScene, &rippleScene};
const int kSceneCount = 6;
