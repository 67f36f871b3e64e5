#include "programs/capture/hash_lines.h"

#include <cstddef>

#include <exception>
#include <vector>

namespace {

// 32 slots of 64,768 bytes, about 2 MB: every thread has a few presents in
// hand while the main thread fills the next. With pictures (768,000 bytes at
// the window's size) 8, about 6.5 MB.
constexpr uint32_t kSlots = WorkPool::kMostSlots;
constexpr uint32_t kPictureSlots = 8;

WorkPool pool;
HashJob slots[kSlots];
uint32_t slotsInUse = kSlots;
std::vector<uint8_t> pictures;  // taken at the start
void (*prepareJobs)(HashJob* const*, int);
OutputResult (*printJob)(const HashJob&);

OutputResult prepareSlots(uint32_t first, uint32_t count) {
    HashJob* jobs[kHashBatch];
    for (uint32_t i = 0; i < count; ++i) jobs[i] = &slots[(first + i) % slotsInUse];
    prepareJobs(jobs, static_cast<int>(count));
    return OutputResult::written;
}

OutputResult printSlot(uint32_t slot) { return printJob(slots[slot]); }

}  // namespace

bool startHashLines(int threads, uint32_t pictureBytes, void (*prepare)(HashJob* const* jobs, int count),
                    OutputResult (*print)(const HashJob& job)) {
    prepareJobs = prepare;
    printJob = print;
    slotsInUse = pictureBytes != 0 ? kPictureSlots : kSlots;
    try {
        pictures.assign(static_cast<size_t>(pictureBytes) * slotsInUse, 0);
    } catch (const std::exception&) {
        return false;
    }
    for (uint32_t i = 0; i < kSlots; ++i)
        slots[i].picture =
            pictureBytes != 0 && i < slotsInUse ? &pictures[static_cast<size_t>(i) * pictureBytes] : nullptr;
    return startBatchedWorkPool(pool, threads, slotsInUse, prepareSlots, kHashBatch, printSlot);
}

bool hashLinesRunning() { return workPoolRunning(pool); }

HashJob* claimHashJob() {
    const int32_t slot = claimWorkSlot(pool);
    return slot < 0 ? nullptr : &slots[slot];
}

void submitHashJob() { submitWork(pool); }

OutputResult endHashLines(bool drain) { return endWorkPool(pool, drain); }
