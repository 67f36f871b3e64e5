// The demo sequence: the scenes in their order, the frame loop they share,
// the steps-per-frame rule and the palette fade.
#pragma once
#include <cstdint>

#include "host/host.h"  // currentScene

// One scene of the sequence: what the shared frame loop runs.
struct Scene {
    void (*setup)();       // in order; may present (the ripple scene's does)
    void (*draw)();        // into the FrameBuffer, once per frame
    bool (*step)();        // one update step; true when the scene's end holds
    uint8_t number;        // its place in the scene table, from 1
    uint8_t minimumTicks;  // passed to presentFrame
    uint8_t stepDivisor;   // k; 0 means one step per tick, the whole count
    bool measuringFrame;   // one frame before the loop sets firstFrameTicks
};

// A viewer's choices, set before runDemo; the defaults are the demo itself.
// startScene 1..kSceneCount skips the cards and starts there, the scenes
// before it computed unseen so that its frames are a whole run's at minimum
// ticks; 0 plays the whole sequence.
extern uint8_t startScene;
// Passes of the sequence, each from a fresh state, frame for frame the
// first; 0 goes on until the viewer ends it.
extern uint32_t passesToPlay;

[[noreturn]] void runDemo();
void runScene(const Scene& scene);
// Number of update steps after a frame. ticks is presentFrame's count.
uint16_t stepsForFrame(const Scene& scene, uint16_t ticks);
void fadeOutPalette();
