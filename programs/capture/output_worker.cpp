#include "programs/capture/output_worker.h"

#include <pthread.h>
#include <signal.h>

#include <condition_variable>
#include <initializer_list>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

// Enough to let the main thread run ahead of a slow write without making
// the run wait for memory: the jobs' images are touched only when written.
constexpr uint32_t kJobs = 4;
OutputJob jobs[kJobs];

OutputResult (*processJob)(const OutputJob&);
std::thread worker;
std::mutex lock;
std::condition_variable changed;
uint32_t handedOver;  // jobs submitted, counted from the start
uint32_t finished;    // jobs done (or dropped on a failure)
bool stopping;        // no more jobs will come
bool dropping;        // the rest need not be done
OutputResult firstFailure = OutputResult::written;

void work() {
    // Interruptions are handled on the main thread: the handler waits for
    // an output file being made here, so it must not run here.
    sigset_t interruptions;
    sigemptyset(&interruptions);
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&interruptions, signalNumber);
    pthread_sigmask(SIG_BLOCK, &interruptions, nullptr);
    for (;;) {
        uint32_t next;
        {
            std::unique_lock<std::mutex> held(lock);
            changed.wait(held, [] { return finished < handedOver || stopping; });
            if (finished == handedOver || dropping) return;
            next = finished;
        }
        const OutputResult result = processJob(jobs[next % kJobs]);
        std::lock_guard<std::mutex> held(lock);
        ++finished;
        if (result != OutputResult::written) {
            firstFailure = result;
            dropping = true;
            changed.notify_all();
            return;
        }
        changed.notify_all();
    }
}

}  // namespace

bool startOutputWorker(OutputResult (*process)(const OutputJob& job)) {
    processJob = process;
    handedOver = finished = 0;
    stopping = dropping = false;
    firstFailure = OutputResult::written;
    try {
        worker = std::thread(work);
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

bool outputWorkerRunning() { return worker.joinable(); }

OutputJob* claimOutputJob() {
    std::unique_lock<std::mutex> held(lock);
    changed.wait(held, [] { return handedOver - finished < kJobs || dropping; });
    if (dropping) return nullptr;
    return &jobs[handedOver % kJobs];
}

void submitOutputJob() {
    std::lock_guard<std::mutex> held(lock);
    ++handedOver;
    changed.notify_all();
}

OutputResult endOutputWorker(bool drain) {
    if (worker.joinable()) {
        {
            std::lock_guard<std::mutex> held(lock);
            stopping = true;
            if (!drain) dropping = true;
            changed.notify_all();
        }
        worker.join();
    }
    return firstFailure;
}
