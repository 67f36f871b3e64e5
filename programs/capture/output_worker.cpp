#include "programs/capture/output_worker.h"

namespace {

// Enough to let the main thread run ahead of a slow write without making
// the run wait for memory: the jobs' images are touched only when written.
constexpr uint32_t kJobs = 4;
OutputJob jobs[kJobs];
WorkPool pool;
OutputResult (*processJob)(const OutputJob&);

OutputResult processSlot(uint32_t slot) { return processJob(jobs[slot]); }

}  // namespace

bool startOutputWorker(OutputResult (*process)(const OutputJob& job)) {
    processJob = process;
    return startWorkPool(pool, 1, kJobs, nullptr, processSlot);
}

bool outputWorkerRunning() { return workPoolRunning(pool); }

OutputJob* claimOutputJob() {
    const int32_t slot = claimWorkSlot(pool);
    return slot < 0 ? nullptr : &jobs[slot];
}

void submitOutputJob() { submitWork(pool); }

OutputResult endOutputWorker(bool drain) { return endWorkPool(pool, drain); }
