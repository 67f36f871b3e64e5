// The one worker pool under tic-capture's outputs, in-process: ordered
// commits whatever order the preparing ends in, slots never handed out
// while in use, a failure that stops the rest, and threads that sleep.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "programs/capture/work_pool.h"

namespace {

constexpr uint32_t kJobs = 401;  // not a whole number of batches

// What the steps see, by slot: the job the submitter put there.
WorkPool pool;
uint32_t slotJob[WorkPool::kMostSlots];
std::atomic<bool> slotInUse[WorkPool::kMostSlots];
std::atomic<uint32_t> preparedJobs, reusedWhileInUse;
std::vector<uint32_t> commitOrder;  // written by one committer at a time
uint32_t failAtJob = UINT32_MAX;

// Later jobs finish first now and then, so that commits must wait for them.
OutputResult prepare(uint32_t slot) {
    if (slotInUse[slot].exchange(true)) reusedWhileInUse.fetch_add(1);
    if (slotJob[slot] % 7 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
    preparedJobs.fetch_add(1);
    return OutputResult::written;
}

OutputResult commit(uint32_t slot) {
    commitOrder.push_back(slotJob[slot]);
    slotInUse[slot] = false;
    return slotJob[slot] == failAtJob ? OutputResult::failed : OutputResult::written;
}

uint32_t batchLimit = 1;
std::atomic<uint32_t> oversizedBatches;

// The slots from first round the ring, as a batched pool hands them out.
OutputResult prepareBatch(uint32_t first, uint32_t count) {
    if (count == 0 || count > batchLimit) oversizedBatches.fetch_add(1);
    for (uint32_t i = 0; i < count; ++i) prepare((first + i) % pool.slots);
    return OutputResult::written;
}

// Without a commit the slot is free once prepared.
OutputResult prepareAlone(uint32_t slot) {
    const OutputResult result = prepare(slot);
    slotInUse[slot] = false;
    return result;
}

void reset() {
    for (auto& flag : slotInUse) flag = false;
    preparedJobs = reusedWhileInUse = 0;
    commitOrder.clear();
    commitOrder.reserve(kJobs);
    failAtJob = UINT32_MAX;
    oversizedBatches = 0;
}

// Hands jobs 0 .. count-1 over; the number handed over before a claim failed.
uint32_t submitJobs(uint32_t count) {
    for (uint32_t job = 0; job < count; ++job) {
        const int32_t slot = claimWorkSlot(pool);
        if (slot < 0) return job;
        slotJob[slot] = job;
        submitWork(pool);
    }
    return count;
}

// batch 0: one slot at a time (startWorkPool); otherwise the most a thread
// takes at once (startBatchedWorkPool), and the backlog at which the
// submitter wakes one.
struct Shape {
    int threads;
    uint32_t slots, batch, backlog;
};
const Shape kShapes[] = {{1, 1, 0, 0},   {1, 4, 0, 0},    {2, 3, 0, 0},   {4, 16, 0, 0},   {8, 8, 0, 0},
                         {8, 16, 0, 0},  {1, 16, 16, 16}, {2, 8, 3, 3},   {4, 64, 16, 16}, {8, 64, 8, 8},
                         {4, 64, 8, 40}, {2, 8, 3, 7},    {1, 16, 4, 16}, {3, 64, 8, 64}};

bool start(const Shape& shape, WorkPool::Step commitStep) {
    batchLimit = shape.batch;
    return shape.batch == 0 ? startWorkPool(pool, shape.threads, shape.slots, prepare, commitStep)
                            : startBatchedWorkPool(pool, shape.threads, shape.slots, prepareBatch, shape.batch,
                                                   shape.backlog, commitStep);
}

TEST(WorkPool, CommitsInTheOrderHandedOverWhateverOrderThePreparingEnds) {
    for (const auto& shape : kShapes) {
        reset();
        ASSERT_TRUE(start(shape, commit));
        EXPECT_EQ(submitJobs(kJobs), kJobs);
        EXPECT_EQ(endWorkPool(pool, true), OutputResult::written);
        EXPECT_FALSE(workPoolRunning(pool));
        ASSERT_EQ(commitOrder.size(), kJobs) << shape.threads << " threads, " << shape.slots << " slots";
        for (uint32_t i = 0; i < kJobs; ++i) ASSERT_EQ(commitOrder[i], i) << shape.threads << " threads";
        EXPECT_EQ(reusedWhileInUse, 0u) << shape.threads << " threads, " << shape.slots << " slots";
        EXPECT_EQ(oversizedBatches, 0u) << shape.batch;
    }
}

// Fewer jobs than a batch, and the pool ending: none is left behind.
TEST(WorkPool, JobsShortOfABatchAreDoneAtTheEnd) {
    for (const auto& shape : kShapes) {
        reset();
        ASSERT_TRUE(start(shape, commit));
        EXPECT_EQ(submitJobs(3), 3u);
        EXPECT_EQ(endWorkPool(pool, true), OutputResult::written);
        EXPECT_EQ(commitOrder, (std::vector<uint32_t>{0, 1, 2})) << shape.threads << " threads, " << shape.batch;
    }
}

TEST(WorkPool, WithoutACommitEverySlotIsPreparedOnceAndFreedWhenDone) {
    for (const auto& shape : kShapes) {
        reset();
        ASSERT_TRUE(startWorkPool(pool, shape.threads, shape.slots, prepareAlone, nullptr));
        EXPECT_EQ(submitJobs(kJobs), kJobs);
        EXPECT_EQ(endWorkPool(pool, true), OutputResult::written);
        EXPECT_EQ(preparedJobs, kJobs) << shape.threads << " threads";
        EXPECT_EQ(reusedWhileInUse, 0u) << shape.threads << " threads, " << shape.slots << " slots";
    }
}

// The job that fails is the last committed; the submitter is told, and the
// failure names its slot.
TEST(WorkPool, AFailedCommitStopsTheRestAndIsReported) {
    for (const auto& shape : kShapes) {
        reset();
        failAtJob = 50;
        ASSERT_TRUE(start(shape, commit));
        const uint32_t handed = submitJobs(kJobs);
        EXPECT_LT(handed, kJobs) << "claims go on after a failure";
        EXPECT_EQ(endWorkPool(pool, true), OutputResult::failed);
        EXPECT_EQ(slotJob[pool.failedSlot], 50u);
        ASSERT_EQ(commitOrder.size(), 51u) << shape.threads << " threads";
        EXPECT_EQ(commitOrder.back(), 50u);
        EXPECT_EQ(endWorkPool(pool, true), OutputResult::failed) << "ending again";
    }
}

// The submitter wakes a thread once the backlog waits, whatever it saw of
// the threads' progress before, and not only when the pool ends or the ring
// is full: the jobs are prepared while the pool runs on.
TEST(WorkPool, AThreadIsWokenOnceTheBacklogWaits) {
    for (uint32_t round = 0; round < 20; ++round) {
        reset();
        batchLimit = 4;
        ASSERT_TRUE(startBatchedWorkPool(pool, 2, 64, prepareBatch, 4, 12, commit));
        // Rounds of 12 jobs: each round's wake-up comes from the last one.
        for (uint32_t wave = 0; wave < 4; ++wave) {
            for (uint32_t job = 0; job < 12; ++job) {
                const int32_t slot = claimWorkSlot(pool);
                ASSERT_GE(slot, 0);
                slotJob[slot] = wave * 12 + job + 1;  // no job sleeps in prepare
                submitWork(pool);
            }
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
            while (preparedJobs.load() < 12 * (wave + 1) && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (preparedJobs.load() != 12 * (wave + 1)) {
                endWorkPool(pool, true);
                FAIL() << "round " << round << ", wave " << wave << ": " << preparedJobs.load() << " jobs prepared";
            }
        }
        EXPECT_EQ(endWorkPool(pool, true), OutputResult::written);
        EXPECT_EQ(oversizedBatches, 0u);
    }
}

// Eight threads with nothing to do for a third of a second: sleeping, they
// take next to no CPU; spinning, they would take more than two seconds.
TEST(WorkPool, IdleThreadsSleep) {
    reset();
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    ASSERT_TRUE(startWorkPool(pool, 8, 16, prepare, commit));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(submitJobs(1), 1u);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(endWorkPool(pool, true), OutputResult::written);
    getrusage(RUSAGE_SELF, &after);
    auto micros = [](const timeval& t) { return static_cast<int64_t>(t.tv_sec) * 1000000 + t.tv_usec; };
    const int64_t cpu =
        micros(after.ru_utime) - micros(before.ru_utime) + micros(after.ru_stime) - micros(before.ru_stime);
    EXPECT_LT(cpu, 100000) << "microseconds of CPU while idle";
}

// taskset's mask, not the machine's cores, is what the threads may use.
TEST(WorkPool, UsableCoresFollowTheAffinityMask) {
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(usableCores(), CPU_COUNT(&all));
    int first = 0;
    while (!CPU_ISSET(first, &all)) ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    const int cores = usableCores();
    const int threads = defaultWorkThreads(4);
    ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(cores, 1);
    EXPECT_EQ(threads, 1);
}

}  // namespace
