// tic-capture's worker threads, one shape for every output: a single
// thread (the submitter) fills a slot of a ring and hands it over; any of
// the pool's threads prepares it, side by side and in any order; then, in a
// pool with a commit step, the slots are committed one at a time in the
// order handed over, by whichever thread finished the one next in line, so
// that what comes out is what a single thread would have written. Without
// a commit step (files whose bytes depend on their slot alone) a slot is
// free again once prepared.
//
// A thread with nothing to do sleeps on a condition variable, and the
// submitter waits on one for a free slot: nothing spins. The submitter
// takes the lock only to wake a sleeping thread or to wait. The slots'
// contents are the caller's, taken before the start; the pool allocates
// nothing.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

// How a step ended: done, or not (the pool takes no more jobs then).
enum class OutputResult : uint8_t { written, failed, readerGone };

struct WorkPool {
    static constexpr int kMostThreads = 16;
    static constexpr uint32_t kMostSlots = 64;
    // A step on a slot's contents, by the slot's number.
    using Step = OutputResult (*)(uint32_t slot);
    // Prepares count slots at once: first, then those after it round the
    // ring (a step that does several side by side faster than one by one).
    using BatchStep = OutputResult (*)(uint32_t first, uint32_t count);

    Step prepare = nullptr;  // null: nothing to do but commit
    Step commit = nullptr;   // null: no ordered step
    // With it, in place of prepare: a thread takes batch jobs at once, and
    // is woken for that many; fewer only when the submitter waits for a
    // slot or the pool is ending.
    BatchStep prepareBatch = nullptr;
    uint32_t batch = 1;
    // With it: when every thread sleeps, the submitter wakes one only once
    // this many jobs wait (at least a batch): a wake-up costs the submitter
    // a system call, and a thread woken for several batches takes them all
    // and wakes the others itself.
    uint32_t backlog = 1;
    uint32_t takenSeen = 0;  // the submitter's last look at taken: never above it
    uint32_t slots = 0;
    int threadCount = 0;
    std::thread threads[kMostThreads];

    std::mutex lock;
    std::condition_variable jobWaiting;  // a thread with nothing to prepare
    std::condition_variable slotFree;    // the submitter, with every slot in use
    // Counted from the start; job n is in slot n % slots. handedOver is
    // written by the submitter alone; busy[s] is set by it and cleared,
    // released, when slot s is free again.
    std::atomic<uint32_t> handedOver{0};
    std::atomic<bool> busy[kMostSlots] = {};
    std::atomic<uint32_t> idleThreads{0};  // waiting on jobWaiting, or about to
    std::atomic<bool> dropping{false};     // a step failed, or the rest need not be done
    // Written under the lock; the submitter reads it without, to tell
    // whether a whole batch waits.
    std::atomic<uint32_t> taken{0};
    // Under the lock.
    uint32_t committed = 0;
    bool prepared[kMostSlots] = {};
    bool committing = false, stopping = false, submitterWaits = false;
    OutputResult firstFailure = OutputResult::written;
    uint32_t failedSlot = 0;
};

// Starts threads (1 to kMostThreads) over slots (1 to kMostSlots), with
// the interruptions (SIGINT, SIGTERM, SIGHUP) blocked in them: those are
// handled on the main thread. Call while the pool is not running. False,
// with nothing running, when a thread cannot be had.
bool startWorkPool(WorkPool& pool, int threads, uint32_t slots, WorkPool::Step prepare, WorkPool::Step commit);
// The same with a batch step (and a commit step or none), a thread woken
// by the submitter only once backlog jobs wait.
bool startBatchedWorkPool(WorkPool& pool, int threads, uint32_t slots, WorkPool::BatchStep prepare, uint32_t batch,
                          uint32_t backlog, WorkPool::Step commit);
bool workPoolRunning(const WorkPool& pool);
// The number of a free slot to fill, waiting for one while all are in
// use; -1 once a step has failed.
int32_t claimWorkSlot(WorkPool& pool);
// Hands the slot claimed last over.
void submitWork(WorkPool& pool);
// Waits for every job handed over (drain) or only those in hand (not), and
// ends the threads. The first failure, or written; failedSlot names its
// slot. Safe to call again.
OutputResult endWorkPool(WorkPool& pool, bool drain);

// The cores this process may run on (taskset, a container's limit), not
// all the machine has; at least 1.
int usableCores();
// The threads for a pool when none are asked for: the cores but one, at
// most `most`; one on two cores or fewer.
int defaultWorkThreads(int most);
