// tic-capture's own output work (encoding, writing; the hash lines have
// threads of their own: hash_lines.h) on a second thread, so that the
// demo's sequence on the main thread does not wait for it. The main thread
// fills a job per present or card with copies of what the job needs; the
// worker does the jobs one by one, in the order handed over (the commit
// step of work_pool.h), so the bytes out are the same as if written on
// the spot.
#pragma once
#include <cstdint>

#include "core/state.h"
#include "platform/headless/headless.h"
#include "programs/capture/work_pool.h"

struct OutputJob {
    enum class Kind : uint8_t { present, card } kind;
    uint32_t present;      // presents so far, this one included
    uint8_t scene;         // the stage of the sequence at the time
    uint32_t sceneIndex;   // a present's number within its scene, from 1
    uint16_t ticks;        // a present's ticks
    uint32_t card;         // a card's number, from 1
    bool png;              // image as a PNG (present-NNNNN.png or card-K.png)
    uint32_t videoFrames;  // image as this many video frames
    // --refresh: the picture held so far written this many times, then
    // the image held in its place (holdImage) or nothing more held.
    uint32_t framesOfHeld;
    bool holdImage;
    uint8_t image[kClientImageBytes];  // what the window showed (when a PNG of it or the video needs it)
    // A present's PNG, and its video frame in 4:2:0, from its frame and
    // palette instead of the image.
    bool indexedPng;
    bool videoFromFrame;
    uint8_t frame[kFrameBytes];
    uint8_t palette[kPaletteBytes];
};

// Starts the worker, which hands each job to process. Before any job.
// False when the thread cannot be had.
bool startOutputWorker(OutputResult (*process)(const OutputJob& job));
bool outputWorkerRunning();
// A free job to fill, waiting for one while all are in use; null when the
// worker has stopped on a failure.
OutputJob* claimOutputJob();
// Hands the claimed job to the worker.
void submitOutputJob();
// Waits for every job handed over (drain) or only the one in hand (not),
// and ends the worker. The first failure, or written. Safe to call again.
OutputResult endOutputWorker(bool drain);
