// The scene table: which scenes play, in order, and the stages of the
// sequence as currentScene and the hash lines number them. Each scene's
// record lives beside its setup in sequence/scenes/.
#pragma once
#include <cstdint>
#include <iterator>

#include "sequence/sequence.h"
#include "sequence/scenes/embossed_scene.h"
#include "sequence/scenes/fire_scene.h"
#include "sequence/scenes/julia_scene.h"
#include "sequence/scenes/orbit_scene.h"
#include "sequence/scenes/ripple_scene.h"
#include "sequence/scenes/zoom_scene.h"

inline constexpr const Scene* kScenes[] = {&fireScene,     &zoomScene,  &juliaScene,
                                           &embossedScene, &orbitScene, &rippleScene};
inline constexpr int kSceneCount = static_cast<int>(std::size(kScenes));

// The stages: the title cards, the scenes by their numbers (1..kSceneCount),
// then the final fade and the end card.
inline constexpr uint8_t kTitleCardsScene = 0;
inline constexpr uint8_t kFinalFadeScene = kSceneCount + 1;
