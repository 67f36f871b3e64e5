#include "programs/capture/work_pool.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>

#include <initializer_list>
#include <system_error>

namespace {

// Holding the lock. A failure drops the rest and wakes everyone waiting.
void noteFailure(WorkPool& pool, OutputResult result, uint32_t slot) {
    if (pool.firstFailure == OutputResult::written) {
        pool.firstFailure = result;
        pool.failedSlot = slot;
    }
    pool.dropping = true;
    pool.jobWaiting.notify_all();
    pool.slotFree.notify_one();
}

// Holding the lock. The slot may be refilled once the submitter sees this.
void freeSlot(WorkPool& pool, uint32_t slot) {
    pool.busy[slot].store(false, std::memory_order_release);
    if (pool.submitterWaits) pool.slotFree.notify_one();
}

// Holding the lock (held). The slots next in line that are prepared are
// committed in order; one thread at a time does it, the lock released
// meanwhile, and sees those that others finish while it commits.
void commitPrepared(WorkPool& pool, std::unique_lock<std::mutex>& held) {
    if (pool.committing) return;
    pool.committing = true;
    while (!pool.dropping && pool.committed != pool.taken.load() && pool.prepared[pool.committed % pool.slots]) {
        const uint32_t slot = pool.committed % pool.slots;
        pool.prepared[slot] = false;
        held.unlock();
        const OutputResult result = pool.commit(slot);
        held.lock();
        if (result != OutputResult::written) {
            noteFailure(pool, result, slot);
            break;
        }
        ++pool.committed;
        freeSlot(pool, slot);
    }
    pool.committing = false;
}

// Holding the lock: a whole batch waits, or any job while the submitter
// waits for a slot.
bool jobsToTake(const WorkPool& pool) {
    const uint32_t waiting = pool.handedOver.load() - pool.taken.load();
    return waiting >= pool.batch || (waiting > 0 && pool.submitterWaits);
}

void work(WorkPool* poolPointer) {
    WorkPool& pool = *poolPointer;
    std::unique_lock<std::mutex> held(pool.lock);
    for (;;) {
        // Counted idle before looking again: the submitter, which hands a
        // job over before it reads the count, either sees this thread idle
        // and wakes it, or is seen to have handed the job over.
        for (;;) {
            pool.idleThreads.fetch_add(1);
            if (jobsToTake(pool) || pool.stopping || pool.dropping) break;
            pool.jobWaiting.wait(held);
            pool.idleThreads.fetch_sub(1);
        }
        pool.idleThreads.fetch_sub(1);
        if (pool.dropping || pool.taken == pool.handedOver.load()) return;  // dropped, or all are taken
        const uint32_t waiting = pool.handedOver.load() - pool.taken.load();
        const uint32_t count = pool.prepareBatch != nullptr && waiting < pool.batch ? waiting : pool.batch;
        const uint32_t first = pool.taken % pool.slots;
        pool.taken.fetch_add(count);
        // Another batch waits: a sleeping thread takes it, woken here
        // rather than by the submitter, which wakes one only when none is
        // awake.
        if (jobsToTake(pool) && pool.idleThreads.load() != 0) pool.jobWaiting.notify_one();
        held.unlock();
        const OutputResult result = pool.prepareBatch != nullptr ? pool.prepareBatch(first, count)
                                    : pool.prepare != nullptr    ? pool.prepare(first)
                                                                 : OutputResult::written;
        held.lock();
        if (result != OutputResult::written) {
            noteFailure(pool, result, first);
            return;
        }
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t slot = (first + i) % pool.slots;
            if (pool.commit == nullptr)
                freeSlot(pool, slot);
            else
                pool.prepared[slot] = true;
        }
        if (pool.commit != nullptr) commitPrepared(pool, held);
    }
}

bool startThreads(WorkPool& pool, int threads, uint32_t slots, WorkPool::Step prepare, WorkPool::Step commit);

uint32_t slotsWithin(uint32_t slots) {
    return slots < 1 ? 1 : (slots > WorkPool::kMostSlots ? WorkPool::kMostSlots : slots);
}

}  // namespace

bool startWorkPool(WorkPool& pool, int threads, uint32_t slots, WorkPool::Step prepare, WorkPool::Step commit) {
    pool.prepareBatch = nullptr;
    pool.batch = pool.backlog = 1;
    return startThreads(pool, threads, slots, prepare, commit);
}

bool startBatchedWorkPool(WorkPool& pool, int threads, uint32_t slots, WorkPool::BatchStep prepare, uint32_t batch,
                          uint32_t backlog, WorkPool::Step commit) {
    pool.prepareBatch = prepare;
    const uint32_t most = slotsWithin(slots);
    pool.batch = batch < 1 ? 1 : (batch > most ? most : batch);
    pool.backlog = backlog < pool.batch ? pool.batch : (backlog > most ? most : backlog);
    return startThreads(pool, threads, slots, nullptr, commit);
}

namespace {
bool startThreads(WorkPool& pool, int threads, uint32_t slots, WorkPool::Step prepare, WorkPool::Step commit) {
    if (threads > WorkPool::kMostThreads) threads = WorkPool::kMostThreads;
    if (threads < 1) threads = 1;
    slots = slotsWithin(slots);
    pool.prepare = prepare;
    pool.commit = commit;
    pool.slots = slots;
    pool.handedOver = 0;
    pool.idleThreads = 0;
    pool.dropping = false;
    for (std::atomic<bool>& flag : pool.busy) flag = false;
    for (bool& flag : pool.prepared) flag = false;
    pool.taken = 0;
    pool.takenSeen = 0;
    pool.committed = 0;
    pool.committing = pool.stopping = pool.submitterWaits = false;
    pool.firstFailure = OutputResult::written;
    pool.failedSlot = 0;
    // The threads inherit the mask: blocked before they exist, so that no
    // interruption can reach one before it would have blocked it.
    sigset_t interruptions, before;
    sigemptyset(&interruptions);
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&interruptions, signalNumber);
    pthread_sigmask(SIG_BLOCK, &interruptions, &before);
    bool started = true;
    pool.threadCount = 0;
    try {
        for (; pool.threadCount < threads; ++pool.threadCount)
            pool.threads[pool.threadCount] = std::thread(work, &pool);
    } catch (const std::system_error&) {
        started = false;
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (!started) endWorkPool(pool, false);
    return started;
}
}  // namespace

bool workPoolRunning(const WorkPool& pool) { return pool.threadCount > 0; }

int32_t claimWorkSlot(WorkPool& pool) {
    const uint32_t slot = pool.handedOver.load(std::memory_order_relaxed) % pool.slots;
    auto free = [&pool, slot] { return !pool.busy[slot].load(std::memory_order_acquire) || pool.dropping.load(); };
    if (!free()) {
        std::unique_lock<std::mutex> held(pool.lock);
        pool.submitterWaits = true;
        // Less than a batch may be waiting, for which no thread was woken.
        if (pool.idleThreads.load() != 0 && pool.handedOver.load() != pool.taken.load()) pool.jobWaiting.notify_one();
        pool.slotFree.wait(held, free);
        pool.submitterWaits = false;
    }
    if (pool.dropping.load()) return -1;
    return static_cast<int32_t>(slot);
}

void submitWork(WorkPool& pool) {
    const uint32_t next = pool.handedOver.load(std::memory_order_relaxed);
    pool.busy[next % pool.slots].store(true, std::memory_order_relaxed);
    // Sequentially consistent, before the count of idle threads is read.
    // One job (a PNG) is long: a sleeping thread is woken for it. Batches
    // are short: a thread still awake takes the next when it looks again,
    // and wakes another if a second waits; only when all sleep is one woken
    // here, once the backlog waits. A taken count read late is low: a
    // wake-up too many, never one too few; so while even the last count
    // seen leaves less than the backlog waiting, no wake-up can be due, and
    // the counts the threads write are not read (each read is a cache line
    // taken from another core).
    const uint32_t handed = pool.handedOver.fetch_add(1) + 1;
    if (pool.prepareBatch != nullptr) {
        if (handed - pool.takenSeen < pool.backlog) return;
        pool.takenSeen = pool.taken.load();
        if (handed - pool.takenSeen < pool.backlog) return;
    }
    const uint32_t idle = pool.idleThreads.load();
    if (pool.prepareBatch == nullptr ? idle != 0 : idle == static_cast<uint32_t>(pool.threadCount)) {
        std::lock_guard<std::mutex> held(pool.lock);
        pool.jobWaiting.notify_one();
    }
}

OutputResult endWorkPool(WorkPool& pool, bool drain) {
    if (pool.threadCount > 0) {
        {
            std::lock_guard<std::mutex> held(pool.lock);
            if (!drain) pool.dropping = true;
            pool.stopping = true;
            pool.jobWaiting.notify_all();
        }
        for (int i = 0; i < pool.threadCount; ++i) pool.threads[i].join();
        pool.threadCount = 0;
    }
    std::lock_guard<std::mutex> held(pool.lock);
    return pool.firstFailure;
}

int usableCores() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : static_cast<int>(cores);
}

int defaultWorkThreads(int most) {
    const int cores = usableCores();
    return cores < 3 ? 1 : (cores - 1 < most ? cores - 1 : most);
}
