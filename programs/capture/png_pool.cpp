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

#include "programs/capture/output_files.h"
#include "programs/capture/png_writer.h"

namespace {

struct Slot {
    char path[kPathBytes];
    Untouched rgb;  // taken at the start, for the run's size
    PngScratch scratch;
    int width, height;
    bool busy;  // handed over and not yet written
};

constexpr int kMostThreads = 8;
std::vector<std::thread> threads;
std::vector<Slot> slots;  // one per thread: each picture copy is 768 kB at the default size
uint64_t slotImageBytes;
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
            writePng(slot->path, slot->rgb.data(), slot->width, slot->height, slot->scratch, reason, sizeof reason);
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

bool startPngPool(int count, int width, int height) {
    if (count > kMostThreads) count = kMostThreads;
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

uint64_t pngPoolBytes(int count, int width, int height) {
    if (count > kMostThreads) count = kMostThreads;
    return static_cast<uint64_t>(count) *
           (static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 3 + pngScratchBytes(width, height));
}

bool pngPoolRunning() { return !threads.empty(); }

bool submitPng(const char* path, const uint8_t* rgb, int width, int height, char* error, int errorSize) {
    std::unique_lock<std::mutex> held(lock);
    // A slot is free once the PNG it held is written, not only taken: the
    // PNGs are written in any order.
    changed.wait(held, [] { return !slots[handedOver % slots.size()].busy || failed; });
    if (failed) {
        std::snprintf(error, static_cast<size_t>(errorSize), "%s", failure);
        return false;
    }
    Slot& slot = slots[handedOver % slots.size()];
    held.unlock();
    // Only this thread hands over, and no encoder reads a slot not yet handed over.
    std::snprintf(slot.path, sizeof slot.path, "%s", path);
    std::memcpy(slot.rgb.data(), rgb, static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    slot.width = width;
    slot.height = height;
    held.lock();
    slot.busy = true;
    ++handedOver;
    changed.notify_all();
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
