#include "programs/capture/png_pool.h"

#include <pthread.h>
#include <signal.h>

#include <condition_variable>
#include <initializer_list>
#include <new>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "core/work_arena.h"
#include "programs/capture/output_files.h"
#include "programs/capture/png_writer.h"

namespace {

struct Slot {
    char path[kPathBytes];
    Untouched rgb;  // taken at the start, for the run's size
    bool indexed;   // the frame and palette below instead of rgb
    uint8_t frame[kFrameBytes];
    uint8_t palette[kPaletteBytes];
    PngScratch scratch;
    bool busy;  // handed over and not yet written
};

constexpr int kMostThreads = 8;
std::vector<std::thread> threads;
std::vector<Slot> slots;  // one per thread: each picture copy is 768 kB at the default size
uint64_t slotImageBytes;
OutputSize size;  // of every picture
std::mutex lock;
std::condition_variable changed;
uint64_t handedOver, taken;  // counted from the start; slot = count % size
bool stopping, dropping, failed;
char failure[kPathBytes + 256];

void encodeLoop() {
    for (;;) {
        Slot* slot;
        {
            std::unique_lock<std::mutex> held(lock);
            changed.wait(held, [] { return taken < handedOver || stopping; });
            if (taken == handedOver || dropping) return;
            slot = &slots[taken++ % slots.size()];
        }
        char reason[kPathBytes + 256];
        const bool written =
            slot->indexed
                ? writeIndexedPng(slot->path, slot->frame, slot->palette, size, slot->scratch, reason, sizeof reason)
                : writePng(slot->path, slot->rgb.data(), size.width, size.height, slot->scratch, reason, sizeof reason);
        std::lock_guard<std::mutex> held(lock);
        slot->busy = false;
        if (!written && !failed) {
            failed = true;
            std::snprintf(failure, sizeof failure, "%s", reason);
        }
        changed.notify_all();
    }
}

}  // namespace

int defaultPngThreads() {
    const unsigned cores = std::thread::hardware_concurrency();
    return cores < 2 ? 1 : static_cast<int>(cores - 1 < 4 ? cores - 1 : 4);
}

bool startPngPool(int count, const OutputSize& pictureSize) {
    if (count > kMostThreads) count = kMostThreads;
    size = pictureSize;
    const int width = size.width, height = size.height;
    handedOver = taken = 0;
    stopping = dropping = failed = false;
    slotImageBytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 3;
    // Interruptions are handled on the main thread: the threads start with
    // them blocked.
    sigset_t interruptions, before;
    sigemptyset(&interruptions);
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&interruptions, signalNumber);
    pthread_sigmask(SIG_BLOCK, &interruptions, &before);
    bool started = true;
    try {
        slots.resize(static_cast<size_t>(count));
        for (Slot& slot : slots) {
            slot.busy = false;
            if (!slot.rgb.take(slotImageBytes) || !preparePngScratch(slot.scratch, width, height))
                throw std::bad_alloc();
        }
        threads.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) threads.emplace_back(encodeLoop);
    } catch (const std::exception&) {
        started = false;
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (!started) {
        char ignored[8];
        endPngPool(false, ignored, sizeof ignored);
        slots.clear();
    }
    return started;
}

uint64_t pngPoolBytes(int count, const OutputSize& pictureSize) {
    if (count > kMostThreads) count = kMostThreads;
    return static_cast<uint64_t>(count) *
           (pictureSize.imageBytes() + pngScratchBytes(pictureSize.width, pictureSize.height));
}

bool pngPoolRunning() { return !threads.empty(); }

namespace {
// A free slot, waiting for one; null with the first failure's line when a
// PNG has failed. A slot is free once the PNG it held is written, not only
// taken: the PNGs are written in any order.
Slot* freeSlot(char* error, int errorSize) {
    std::unique_lock<std::mutex> held(lock);
    changed.wait(held, [] { return !slots[handedOver % slots.size()].busy || failed; });
    if (failed) {
        std::snprintf(error, static_cast<size_t>(errorSize), "%s", failure);
        return nullptr;
    }
    return &slots[handedOver % slots.size()];
}

void handOver(Slot& slot) {
    std::lock_guard<std::mutex> held(lock);
    slot.busy = true;
    ++handedOver;
    changed.notify_all();
}
}  // namespace

// Only this thread hands over, and no encoder reads a slot not yet handed over.
bool submitPng(const char* path, const uint8_t* rgb, char* error, int errorSize) {
    Slot* slot = freeSlot(error, errorSize);
    if (slot == nullptr) return false;
    std::snprintf(slot->path, sizeof slot->path, "%s", path);
    std::memcpy(slot->rgb.data(), rgb, slotImageBytes);
    slot->indexed = false;
    handOver(*slot);
    return true;
}

bool submitIndexedPng(const char* path, const uint8_t* frame, const uint8_t* palette, char* error, int errorSize) {
    Slot* slot = freeSlot(error, errorSize);
    if (slot == nullptr) return false;
    std::snprintf(slot->path, sizeof slot->path, "%s", path);
    std::memcpy(slot->frame, frame, kFrameBytes);
    std::memcpy(slot->palette, palette, kPaletteBytes);
    slot->indexed = true;
    handOver(*slot);
    return true;
}

bool endPngPool(bool drain, char* error, int errorSize) {
    if (!threads.empty()) {
        {
            std::lock_guard<std::mutex> held(lock);
            stopping = true;
            if (!drain) dropping = true;
            changed.notify_all();
        }
        for (std::thread& thread : threads) thread.join();
        threads.clear();
    }
    if (!failed) return true;
    std::snprintf(error, static_cast<size_t>(errorSize), "%s", failure);
    return false;
}
