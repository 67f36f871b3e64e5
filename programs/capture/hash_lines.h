// The hash lines on several threads (work_pool.h). Hashing a present's
// frame takes longer than the demo takes to make it, so the presents are
// hashed side by side: the main thread copies each into a ring of slots,
// any thread hashes it, and the lines are printed strictly in present
// order.
#pragma once
#include <cstdint>

#include "core/state.h"
#include "core/fnv1a.h"
#include "programs/capture/work_pool.h"

constexpr int kHashBatch = kFnvLanes;  // a thread's take: one frame a lane
// The default's most threads: four keep up with the demo, more only wait.
constexpr int kDefaultHashThreads = 4;

struct HashJob {
    uint32_t present;
    uint8_t scene;
    uint32_t sceneIndex;
    uint16_t ticks;
    uint64_t frameHash, paletteHash, pictureHash;  // set by prepare
    uint8_t frame[kFrameBytes];
    uint8_t palette[kPaletteBytes];
    uint8_t* picture;  // pictureBytes of startHashLines; null when none
};

// Starts the threads: prepare runs on any of them, in any order, on up to
// kHashBatch jobs at once (the frames hashed side by side, faster than one
// by one); print runs on one at a time, in the order the jobs were handed
// over. With
// pictureBytes, each slot has a picture of that size too (and the ring
// fewer slots, as pictures are large). Call while the main thread is the
// only one (ffmpeg is forked before). False, with nothing running, when
// the memory or the threads cannot be had.
bool startHashLines(int threads, uint32_t pictureBytes, void (*prepare)(HashJob* const* jobs, int count),
                    OutputResult (*print)(const HashJob& job));
bool hashLinesRunning();
// A free slot to fill, waiting for one while all are in use; null when a
// print has failed (no more jobs are taken then).
HashJob* claimHashJob();
// Hands the claimed slot over.
void submitHashJob();
// Waits for every job handed over (drain) or only the line being printed
// (not), and ends the threads. The first failure, or written. Safe to call
// again.
OutputResult endHashLines(bool drain);
