/*
 * Plays the demo from start to end: runDemo prepares memory, processor choice and window, then
 * repeats playSequence, which hands each scene of the table to runScene. The scenes share the
 * global state, so each one meets what the scene before it left. SkipFlag cuts a scene short and
 * also suppresses the palette fade.
 */
#include "sequence/sequence.h"

#include "core/cpu_features.h"
#include "core/state.h"
#include "host/host.h"
#include "sequence/scene_table.h"

uint8_t startScene = 0;
uint32_t passesToPlay = 1;

// Only the low byte of the count is used when there is a divisor: with 4, 9 ticks give 9 / 4 + 1 =
// 3 steps, and 0 ticks still give one.
uint16_t stepsForFrame(const Scene& scene, uint16_t ticks) {
    if (scene.stepDivisor == 0) return ticks;
    const uint8_t c = scene.measuringFrame ? state.firstFrameTicks : static_cast<uint8_t>(ticks);
    return static_cast<uint16_t>(c / scene.stepDivisor + 1);
}

void runScene(const Scene& scene) {
    scene.setup();
    if (scene.measuringFrame) {
        scene.draw();
        state.firstFrameTicks = static_cast<uint8_t>(presentFrame(scene.minimumTicks));
    }
    // Cleared only after the setup, because the ripple scene's setup calls fadeOutPalette, which
    // must still see whether the scene before was cut short.
    state.SkipFlag = 0;
    for (;;) {
        scene.draw();
        const uint16_t ticks = presentFrame(scene.minimumTicks);
        for (uint16_t n = stepsForFrame(scene, ticks); n > 0; --n)
            if (scene.step()) return;  // straight on to the next scene: no pump
        pumpMessages();
        if (state.SkipFlag != 0) return;
    }
}

void fadeOutPalette() {
    if (state.SkipFlag != 0) return;
    // No component exceeds 63, so 63 passes always end on black.
    for (int pass = 0; pass < 63; ++pass) {
        for (uint8_t& component : state.Palette)
            if (component != 0) --component;
        presentFrame(1);
    }
}

namespace {

// The scenes before the start scene, run to their ends with nothing shown
// and no key taken: the state the start scene's setup meets.
void computeScenesBefore(uint8_t scene) {
    presentsUnseen = true;
    // Relies on the number being in the table; nothing else ends this loop.
    for (int i = 0; kScenes[i]->number != scene; ++i) {
        currentScene = kScenes[i]->number;
        runScene(*kScenes[i]);
    }
    presentsUnseen = false;
}

void playSequence() {
    int first = 0;
    if (startScene == 0) {
        showTitleCards();
    } else {
        computeScenesBefore(startScene);
        // Scene numbers start at 1 and the table at 0, so scene 4 is entry 3.
        first = startScene - 1;
    }
    state.tickLastTime = platformMilliseconds();
    pumpMessages();

    for (int i = first; i < kSceneCount; ++i) {
        currentScene = kScenes[i]->number;
        runScene(*kScenes[i]);
    }

    currentScene = kFinalFadeScene;
    fadeOutPalette();
    showEndCard();
}

}  // namespace

void runDemo() {
    runLogBegin(startScene, passesToPlay != 1);
    uint8_t* arena = static_cast<uint8_t*>(platformObtainArena(kWorkArenaSize));
    if (arena == nullptr) failStartup("cannot obtain the work arena");
    initCore(arena);
    char why[kIsaMessageBytes];
    if (!chooseInstructionSet(why)) failStartup(why);
    char waitWhy[kPresenterWaitMessageBytes];
    if (!choosePresenterWait(waitWhy)) failStartup(waitWhy);
    createMainWindow();
    for (uint32_t pass = 1;; ++pass) {
        playSequence();
        if (pass == passesToPlay) break;
        restartCore();
        currentScene = kTitleCardsScene;
        runLogPass();
    }
    quitProgram();
}
