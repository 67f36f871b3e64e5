/*
 * Plays a run log twice: first in a forked child that makes a trial of it, then in the real run.
 * checkReplay reads the log and forks; the child sends any misfit line back through a pipe, and
 * its exit code gives the verdict. Both runs pass through startCaptureRunLog and then
 * startCaptureReplay, in that order, since the replay compares the lines the recorder writes.
 * After the real run, noteReplayEnd and recordingWritten report on a cut log and a failed
 * recording.
 */
#include "programs/capture/replay_run.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
// Stays false in the trial, which leaves stopCut before setting it.
bool stoppedCut;
// Zero or more marks this process as the trial; startCaptureReplay sets it from the options.
int trialMisfitFd = -1;

// The trial run: the line goes to the parent, which says it.
[[noreturn]] void tellMisfit(const char* line) {
    const size_t length = std::strlen(line);
    // A write may take only part of the line, so the rest is sent again from done.
    for (size_t done = 0; done < length;) {
        const ssize_t written = write(trialMisfitFd, line + done, length - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) break;
        done += static_cast<size_t>(written);
    }
    // Code 2 together with a line is what checkReplay takes as a misfit.
    std::_Exit(2);
}

// A cut log ran out and the run goes on to another present: the replay
// ends here, with every output complete, as the demo's own end would.
[[noreturn]] void stopCut() {
    // A cut log that played to its last record passes the trial.
    if (trialMisfitFd >= 0) std::_Exit(0);
    stoppedCut = true;
    platformExitProcess(0);
}
}  // namespace

// Names only the first clash in the chain: with both --key and --loop given, the message says
// --key.
bool replayOptionsFit(const CaptureOptions& options, char* error, int errorSize) {
    const char* other = options.frameCostGiven ? "--frame-ms" : options.eventCount > 0 ? "--key"
                        : options.failure != HeadlessFailure::none ? "--fail"
                        : options.refresh.numerator != 0                   ? "--refresh"
                        : options.startScene != 0                  ? "--scene"
                        : options.passesGiven                      ? "--loop"
                                                                   : nullptr;
    if (other == nullptr) return true;
    std::snprintf(error, static_cast<size_t>(errorSize),
                  "tic-capture: --replay plays the logged run, %s would make another: use one or the other", other);
    return false;
}

// Returns 0 when the log plays through, 2 when the log is at fault and 1 when the check itself
// could not be made. options keeps a pointer to log, so log must outlive the run.
int checkReplay(CaptureOptions& options, RunLog& log, char* error, int errorSize) {
    if (!readRunLog(options.replayPath, log, error, errorSize)) return 2;
    options.replayLog = &log;
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        std::snprintf(error, static_cast<size_t>(errorSize), "tic-capture: --replay: cannot check the log: %s",
                      std::strerror(errno));
        return 1;
    }
    // Output still buffered at the fork would be copied into the child and could appear twice.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        std::snprintf(error, static_cast<size_t>(errorSize), "tic-capture: --replay: cannot check the log: %s",
                      std::strerror(errno));
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        return 1;
    }
    if (child == 0) {
        close(pipeEnds[0]);
        // Fresh options rather than a copy, so the real run's output options do not carry over.
        static CaptureOptions trial;
        trial.quiet = true;
        trial.replayPath = options.replayPath;
        trial.replayLog = &log;
        trial.misfitFd = pipeEnds[1];
        char reason[4400];
        if (!startCaptureRunLog(trial, reason, sizeof reason)) std::_Exit(1);
        // The child has to end in this call; returning would take it into the parent's code below.
        runCapture(trial);
    }
    // While the parent holds this end open, its read would never see end of file.
    close(pipeEnds[1]);
    char line[4400];
    size_t length = 0;
    for (;;) {
        const ssize_t got = read(pipeEnds[0], line + length, sizeof line - 1 - length);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        length += static_cast<size_t>(got);
        if (length == sizeof line - 1) break;
    }
    line[length] = '\0';
    close(pipeEnds[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return 0;
    // Code 2 without a line has no reason to show, so it falls through to the general failure.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 2 && length > 0) {
        std::snprintf(error, static_cast<size_t>(errorSize), "%s", line);
        return 2;
    }
    std::snprintf(error, static_cast<size_t>(errorSize), "tic-capture: --replay %s: the trial run failed (%s %d)",
                  echoed(options.replayPath).text, WIFEXITED(status) ? "exit code" : "signal",
                  WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status));
    return 1;
}

// A replay needs the recorder even when no recording was asked for, as its lines are what the log
// is checked against.
bool startCaptureRunLog(const CaptureOptions& options, char* error, int errorSize) {
    if (options.recordPath == nullptr && options.replayLog == nullptr) return true;
    char reason[256];
    // A failed write is told at the end, with the exit code it gives.
    runLogFailureToldByTool = true;
    if (startRunLog(options.recordPath, reason, sizeof reason)) return true;
    std::snprintf(error, static_cast<size_t>(errorSize), "tic-capture: --record %s: %s", echoed(options.recordPath).text, reason);
    return false;
}

void startCaptureReplay(const CaptureOptions& options, void (*onMisfit)(const char* line)) {
    if (options.replayLog == nullptr) return;
    trialMisfitFd = options.misfitFd;
    startReplay(*options.replayLog, trialMisfitFd >= 0 ? tellMisfit : onMisfit, stopCut);
}

bool replayStoppedCut() { return stoppedCut; }

void noteReplayEnd(const CaptureOptions& options, uint32_t presents) {
    // The trial run says nothing: the real one says it.
    if (options.replayLog == nullptr || !options.replayLog->cut || options.misfitFd >= 0) return;
    char why[80] = "no end line";
    if (options.replayLog->cutInLine != 0)
        std::snprintf(why, sizeof why, "line %u ends without its line feed", options.replayLog->cutInLine);
    // A log without an end line can still reach the run's own end; stoppedCut is then false and
    // the words "up to its last present" are left out.
    std::fprintf(stderr, "tic-capture: %s: the log is cut (%s: the recorded run was killed); replayed %s%u present%s\n",
                 options.replayPath, why, stoppedCut ? "up to its last present, " : "", presents, presents == 1 ? "" : "s");
}

// Meant for after the run, as a write can fail at any point in it; without --record a failure is
// ignored.
bool recordingWritten(const CaptureOptions& options, char* error, int errorSize) {
    const char* failure = runLogFailure();
    if (options.recordPath == nullptr || failure == nullptr) return true;
    std::snprintf(error, static_cast<size_t>(errorSize), "tic-capture: --record %s: cannot write: %s",
                  echoed(options.recordPath).text, failure);
    return false;
}
