#include "programs/capture/hash_pool.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <initializer_list>
#include <thread>
#include <vector>

namespace {

// 16 slots of 64,768 bytes, about 1 MB: every thread has a present in hand
// while the main thread fills the next. With pictures (768,000 bytes at
// the window's size) 8, about 6.5 MB.
constexpr uint32_t kSlots = 16;
constexpr uint32_t kPictureSlots = 8;
constexpr int kMostThreads = 8;
// Longer than the demo takes for a present, so that a thread waiting for
// the next one seldom sleeps; a sleeping thread costs its waker a system call.
constexpr std::chrono::microseconds kSpin{200};

HashJob slots[kSlots];
uint32_t slotsInUse = kSlots;
std::vector<uint8_t> pictures;  // allocated at the start
void (*prepareJob)(HashJob&);
OutputResult (*printJob)(const HashJob&);
std::vector<std::thread> threads;

// Counted from the start; job n is in slot n % kSlots, which is free again
// once printed > n. Only the main thread hands over.
std::atomic<uint32_t> handedOver, taken, printed;
std::atomic<bool> stopping, dropping;
std::atomic<OutputResult> firstFailure;
// Bumped after every change above; a thread that has spun long enough
// sleeps on it, and is woken only when it says it sleeps.
std::atomic<uint32_t> wake, sleepers;
bool spins;  // not on one core, where a spinning thread only delays the others

// The cores this process may run on (taskset, a container's limit), not
// all the machine has.
unsigned usableCores() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(CPU_COUNT(&set));
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : cores;
}

void cpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

void changed() {
    wake.fetch_add(1);
    if (sleepers.load() != 0) wake.notify_all();
}

template <typename Ready>
void waitFor(Ready ready) {
    if (ready()) return;
    if (spins) {
        const auto until = std::chrono::steady_clock::now() + kSpin;
        do {
            for (int i = 0; i < 64; ++i) {
                if (ready()) return;
                cpuRelax();
            }
        } while (std::chrono::steady_clock::now() < until);
    }
    // The sleeper counts itself before it looks again: a change made after
    // that look is followed by a notify.
    sleepers.fetch_add(1);
    for (;;) {
        const uint32_t seen = wake.load();
        if (ready()) break;
        wake.wait(seen);
    }
    sleepers.fetch_sub(1);
}

void hashLoop() {
    // Interruptions are handled on the main thread.
    sigset_t interruptions;
    sigemptyset(&interruptions);
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&interruptions, signalNumber);
    pthread_sigmask(SIG_BLOCK, &interruptions, nullptr);
    for (;;) {
        uint32_t next = 0;
        waitFor([&] {
            next = taken.load();
            return next != handedOver.load() || stopping.load() || dropping.load();
        });
        if (dropping.load()) return;
        if (next == handedOver.load()) {
            if (stopping.load()) return;  // all handed over are taken
            continue;
        }
        if (!taken.compare_exchange_weak(next, next + 1)) continue;  // another thread took it
        HashJob& job = slots[next % slotsInUse];
        prepareJob(job);
        waitFor([&] { return printed.load() == next || dropping.load(); });
        if (dropping.load()) return;
        const OutputResult result = printJob(job);
        if (result != OutputResult::written) {
            firstFailure.store(result);
            dropping.store(true);
            changed();
            return;
        }
        printed.store(next + 1);
        changed();
    }
}

}  // namespace

int defaultHashThreads() {
    const unsigned cores = usableCores();
    return cores < 3 ? 1 : static_cast<int>(cores - 1 < 4 ? cores - 1 : 4);
}

void startHashPool(int count, uint32_t pictureBytes, void (*prepare)(HashJob& job),
                   OutputResult (*print)(const HashJob& job)) {
    if (count > kMostThreads) count = kMostThreads;
    if (count < 1) count = 1;
    prepareJob = prepare;
    printJob = print;
    handedOver = taken = printed = 0;
    stopping = dropping = false;
    firstFailure = OutputResult::written;
    spins = usableCores() > 1;
    slotsInUse = pictureBytes != 0 ? kPictureSlots : kSlots;
    pictures.assign(static_cast<size_t>(pictureBytes) * slotsInUse, 0);
    for (uint32_t i = 0; i < kSlots; ++i)
        slots[i].picture = pictureBytes != 0 && i < slotsInUse ? &pictures[static_cast<size_t>(i) * pictureBytes] : nullptr;
    for (int i = 0; i < count; ++i) threads.emplace_back(hashLoop);
}

bool hashPoolRunning() { return !threads.empty(); }

HashJob* claimHashJob() {
    const uint32_t next = handedOver.load();
    waitFor([&] { return next - printed.load() < slotsInUse || dropping.load(); });
    if (dropping.load()) return nullptr;
    return &slots[next % slotsInUse];
}

void submitHashJob() {
    handedOver.fetch_add(1);
    changed();
}

OutputResult endHashPool(bool drain) {
    if (!threads.empty()) {
        if (!drain) dropping.store(true);
        stopping.store(true);
        changed();
        for (std::thread& thread : threads) thread.join();
        threads.clear();
    }
    return firstFailure.load();
}
