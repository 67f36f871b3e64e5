#include "programs/capture/png_threads.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <vector>

#include "core/state.h"
#include "programs/capture/output_files.h"
#include "programs/capture/png_writer.h"
#include "programs/capture/work_pool.h"

namespace {

struct Slot {
    char path[kPathBytes];
    Untouched rgb;  // taken at the start, for the run's size
    bool indexed;   // the frame and palette below instead of rgb
    uint8_t frame[kFrameBytes];
    uint8_t palette[kPaletteBytes];
    PngScratch scratch;
    char failure[kPathBytes + 256];  // why its PNG could not be written
};

WorkPool pool;
std::vector<Slot> slots;  // one per thread: each picture copy is 768 kB at the default size
uint64_t slotImageBytes;
OutputSize size;  // of every picture

// Written in any order: there is no ordered step.
OutputResult encodeSlot(uint32_t index) {
    Slot& slot = slots[index];
    const bool written = slot.indexed ? writeIndexedPng(slot.path, slot.frame, slot.palette, size, slot.scratch,
                                                        slot.failure, sizeof slot.failure)
                                      : writePng(slot.path, slot.rgb.data(), size.width, size.height, slot.scratch,
                                                 slot.failure, sizeof slot.failure);
    return written ? OutputResult::written : OutputResult::failed;
}

int clampedThreads(int count) {
    return count > WorkPool::kMostThreads ? WorkPool::kMostThreads : (count < 1 ? 1 : count);
}

void copyFailure(char* error, int errorSize) {
    std::snprintf(error, static_cast<size_t>(errorSize), "%s", slots[pool.failedSlot].failure);
}

// A free slot, waiting for one; null with the first failure's line when a
// PNG has failed.
Slot* freeSlot(const char* path, char* error, int errorSize) {
    const int32_t index = claimWorkSlot(pool);
    if (index < 0) {
        endWorkPool(pool, false);
        copyFailure(error, errorSize);
        return nullptr;
    }
    Slot& slot = slots[static_cast<size_t>(index)];
    std::snprintf(slot.path, sizeof slot.path, "%s", path);
    return &slot;
}

}  // namespace

bool startPngThreads(int count, const OutputSize& pictureSize) {
    count = clampedThreads(count);
    size = pictureSize;
    slotImageBytes = static_cast<uint64_t>(size.width) * static_cast<uint64_t>(size.height) * 3;
    try {
        slots.resize(static_cast<size_t>(count));
        for (Slot& slot : slots)
            if (!slot.rgb.take(slotImageBytes) || !preparePngScratch(slot.scratch, size.width, size.height))
                throw std::bad_alloc();
    } catch (const std::exception&) {
        slots.clear();
        return false;
    }
    if (startWorkPool(pool, count, static_cast<uint32_t>(count), encodeSlot, nullptr)) return true;
    slots.clear();
    return false;
}

uint64_t pngThreadsBytes(int count, const OutputSize& pictureSize) {
    return static_cast<uint64_t>(clampedThreads(count)) *
           (pictureSize.imageBytes() + pngScratchBytes(pictureSize.width, pictureSize.height));
}

bool pngThreadsRunning() { return workPoolRunning(pool); }

// Only the output worker hands over, and no encoder reads a slot not yet handed over.
bool submitPng(const char* path, const uint8_t* rgb, char* error, int errorSize) {
    Slot* slot = freeSlot(path, error, errorSize);
    if (slot == nullptr) return false;
    std::memcpy(slot->rgb.data(), rgb, slotImageBytes);
    slot->indexed = false;
    submitWork(pool);
    return true;
}

bool submitIndexedPng(const char* path, const uint8_t* frame, const uint8_t* palette, char* error, int errorSize) {
    Slot* slot = freeSlot(path, error, errorSize);
    if (slot == nullptr) return false;
    std::memcpy(slot->frame, frame, kFrameBytes);
    std::memcpy(slot->palette, palette, kPaletteBytes);
    slot->indexed = true;
    submitWork(pool);
    return true;
}

bool endPngThreads(bool drain, char* error, int errorSize) {
    if (endWorkPool(pool, drain) == OutputResult::written) return true;
    copyFailure(error, errorSize);
    return false;
}
