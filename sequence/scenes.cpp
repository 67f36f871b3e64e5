// The scene table: which scenes play, in order. Each scene's record lives
// beside its setup in sequence/scenes/.
#include "sequence/sequence.h"
#include "sequence/scenes/fire_scene.h"
#include "sequence/scenes/zoom_scene.h"
#include "sequence/scenes/julia_scene.h"
#include "sequence/scenes/embossed_scene.h"
#include "sequence/scenes/orbit_scene.h"
#include "sequence/scenes/ripple_scene.h"

const Scene* const kScenes[] = {&fireScene, &zoomScene, &juliaScene, &embossedScene, &orbitScene, &rippleScene};
const int kSceneCount = 6;
