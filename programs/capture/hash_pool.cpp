#include "programs/capture/hash_pool.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>

#include <atomic>
#include <condition_variable>
#include <initializer_list>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// 16 slots of 64,768 bytes, about 1 MB: every thread has a present in hand
// while the main thread fills the next. With pictures (768,000 bytes at
// the window's size) 8, about 6.5 MB.
constexpr uint32_t kSlots = 16;
constexpr uint32_t kPictureSlots = 8;
constexpr int kMostThreads = 8;

HashJob slots[kSlots];
bool hashed[kSlots];  // prepared, its line not yet printed
uint32_t slotsInUse = kSlots;
std::vector<uint8_t> pictures;  // allocated at the start
void (*prepareJob)(HashJob&);
OutputResult (*printJob)(const HashJob&);
std::vector<std::thread> threads;

// Counted from the start; job n is in slot n % slotsInUse, which is free
// again once printed > n. Only the main thread hands over, and it takes the
// lock only to wake a thread or to wait for a slot: handedOver, printed,
// idleThreads and dropping are atomics it reads without it (each written
// under the lock, but handedOver, which only the main thread writes).
std::mutex lock;
std::condition_variable jobWaiting;  // a thread with nothing to hash waits here
std::condition_variable slotFree;    // the main thread, with every slot in use
std::atomic<uint32_t> handedOver, printed;
uint32_t taken;                        // under the lock
std::atomic<uint32_t> idleThreads;     // waiting on jobWaiting, or about to
bool mainWaits;                        // under the lock
bool stopping;                         // under the lock
std::atomic<bool> dropping;
OutputResult firstFailure;             // under the lock

// The cores this process may run on (taskset, a container's limit), not
// all the machine has.
unsigned usableCores() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(CPU_COUNT(&set));
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : cores;
}

// Whichever thread finishes the job that is next in line prints it, and
// any after it that are finished too: no thread waits for its turn.
// Holding the lock.
void printFinished() {
    while (!dropping && printed != taken && hashed[printed % slotsInUse]) {
        hashed[printed % slotsInUse] = false;
        const OutputResult result = printJob(slots[printed % slotsInUse]);
        if (result != OutputResult::written) {
            firstFailure = result;
            dropping = true;
            jobWaiting.notify_all();
            slotFree.notify_one();
            return;
        }
        // Released: the main thread may refill the slot once it sees this.
        printed.fetch_add(1, std::memory_order_release);
        if (mainWaits) slotFree.notify_one();
    }
}

void hashLoop() {
    // Interruptions are handled on the main thread.
    sigset_t interruptions;
    sigemptyset(&interruptions);
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&interruptions, signalNumber);
    pthread_sigmask(SIG_BLOCK, &interruptions, nullptr);
    std::unique_lock<std::mutex> held(lock);
    for (;;) {
        // Counted idle before looking again: the main thread, which hands a
        // job over before it reads the count, either sees this thread idle
        // and wakes it, or is seen to have handed the job over.
        for (;;) {
            idleThreads.fetch_add(1);
            if (taken != handedOver.load() || stopping || dropping) break;
            jobWaiting.wait(held);
            idleThreads.fetch_sub(1);
        }
        idleThreads.fetch_sub(1);
        if (dropping || taken == handedOver) return;  // dropped, or all handed over are taken
        HashJob& job = slots[taken % slotsInUse];
        const uint32_t mine = taken++;
        held.unlock();
        prepareJob(job);
        held.lock();
        hashed[mine % slotsInUse] = true;
        printFinished();
    }
}

}  // namespace

int defaultHashThreads() {
    const unsigned cores = usableCores();
    return cores < 3 ? 1 : static_cast<int>(cores - 1 < 4 ? cores - 1 : 4);
}

bool startHashPool(int count, uint32_t pictureBytes, void (*prepare)(HashJob& job),
                   OutputResult (*print)(const HashJob& job)) {
    if (count > kMostThreads) count = kMostThreads;
    if (count < 1) count = 1;
    prepareJob = prepare;
    printJob = print;
    handedOver = printed = idleThreads = 0;
    taken = 0;
    mainWaits = stopping = dropping = false;
    firstFailure = OutputResult::written;
    slotsInUse = pictureBytes != 0 ? kPictureSlots : kSlots;
    for (bool& flag : hashed) flag = false;
    try {
        pictures.assign(static_cast<size_t>(pictureBytes) * slotsInUse, 0);
        threads.reserve(static_cast<size_t>(count));
        for (uint32_t i = 0; i < kSlots; ++i)
            slots[i].picture =
                pictureBytes != 0 && i < slotsInUse ? &pictures[static_cast<size_t>(i) * pictureBytes] : nullptr;
        for (int i = 0; i < count; ++i) threads.emplace_back(hashLoop);
    } catch (const std::exception&) {
        endHashPool(false);
        return false;
    }
    return true;
}

bool hashPoolRunning() { return !threads.empty(); }

HashJob* claimHashJob() {
    const uint32_t next = handedOver.load(std::memory_order_relaxed);
    auto free = [next] { return next - printed.load(std::memory_order_acquire) < slotsInUse || dropping.load(); };
    if (!free()) {
        std::unique_lock<std::mutex> held(lock);
        mainWaits = true;
        slotFree.wait(held, free);
        mainWaits = false;
    }
    if (dropping.load()) return nullptr;
    return &slots[next % slotsInUse];
}

void submitHashJob() {
    handedOver.fetch_add(1);  // sequentially consistent, before the count of idle threads is read
    if (idleThreads.load() != 0) {
        std::lock_guard<std::mutex> held(lock);
        jobWaiting.notify_one();
    }
}

OutputResult endHashPool(bool drain) {
    if (!threads.empty()) {
        {
            std::lock_guard<std::mutex> held(lock);
            if (!drain) dropping = true;
            stopping = true;
            jobWaiting.notify_all();
        }
        for (std::thread& thread : threads) thread.join();
        threads.clear();
    }
    std::lock_guard<std::mutex> held(lock);
    return firstFailure;
}
