#include "programs/capture/hash_lines.h"

#include <cstddef>

#include "programs/capture/large_pages.h"

namespace {

// 64 slots of 64,768 bytes, about 4 MB: every thread has a few batches in
// hand while the main thread fills the next. With pictures (768,000 bytes
// at the window's size) 4, about 3.3 MB.
constexpr uint32_t kSlots = WorkPool::kMostSlots;
constexpr uint32_t kPictureSlots = 4;
// The backlog at which the main thread wakes a thread, when all sleep: most
// of the ring, leaving it room to go on while the first batches are hashed.
constexpr uint32_t kWakeBacklog = kSlots * 5 / 8;

WorkPool pool;
HashJob* slots;  // slotsInUse of them, taken at the start
uint32_t slotsTaken;
uint8_t* pictures;
size_t pictureRingBytes;
uint32_t slotsInUse = kSlots;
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
    // Only the slots in use: a large page is resident whole once touched.
    giveBackLargePages(slots, sizeof(HashJob) * slotsTaken);
    slotsTaken = slotsInUse;
    slots = static_cast<HashJob*>(takeLargePages(sizeof(HashJob) * slotsTaken));
    giveBackLargePages(pictures, pictureRingBytes);
    pictureRingBytes = static_cast<size_t>(pictureBytes) * slotsInUse;
    pictures = pictureBytes != 0 ? static_cast<uint8_t*>(takeLargePages(pictureRingBytes)) : nullptr;
    if (slots == nullptr || (pictureBytes != 0 && pictures == nullptr)) return false;
    for (uint32_t i = 0; i < slotsInUse; ++i)
        slots[i].picture = pictures != nullptr ? pictures + static_cast<size_t>(i) * pictureBytes : nullptr;
    // A picture's digest is long enough for each to go to a thread of its own.
    const uint32_t batch = pictures != nullptr ? 1 : kHashBatch;
    return startBatchedWorkPool(pool, threads, slotsInUse, prepareSlots, batch, pictures != nullptr ? 1 : kWakeBacklog,
                                printSlot);
}

bool hashLinesRunning() { return workPoolRunning(pool); }

HashJob* claimHashJob() {
    const int32_t slot = claimWorkSlot(pool);
    return slot < 0 ? nullptr : &slots[slot];
}

void submitHashJob() { submitWork(pool); }

OutputResult endHashLines(bool drain) { return endWorkPool(pool, drain); }
