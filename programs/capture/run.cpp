// The run: observers on every present, every card's sleep and the end of
// the process. Nothing here reads or moves the virtual clock, so no output
// option can change a tick or a hash. The observers copy what the outputs
// need into a job; the output worker encodes and writes it, in order, and
// the hash threads hash and print the lines, in order.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "sequence/sequence.h"
#include "core/state.h"
#include "host/host.h"
#include "programs/capture/capture.h"
#include "core/fnv1a.h"
#include "programs/capture/hash_lines.h"
#include "programs/capture/output_files.h"
#include "programs/capture/output_worker.h"
#include "programs/capture/png_threads.h"
#include "programs/capture/png_writer.h"
#include "programs/capture/progress.h"
#include "programs/capture/replay_run.h"
#include "programs/capture/video_clock.h"
#include "programs/capture/video_writer.h"

namespace {

const CaptureOptions* options;
// A scripted key s, which reads the picture on screen: known once, at the start.
bool screenshotKeys;
uint32_t presentCount;
uint8_t lastScene;
uint32_t sceneIndex;
uint32_t cardCount;
bool progressShown;
char error[kPathBytes + 256];
char workerError[kPathBytes + 256];  // the worker's failure, read once it has ended
char lineError[256];                 // the hash lines' failure, read once their threads have ended
std::vector<uint8_t> scaledPicture;  // the worker's picture at --scale/--size, made before the run
PngScratch pngScratch;               // the worker's, when it writes the PNGs itself

ProgressState progressNow() {
    return ProgressState{presentCount, currentScene, videoFramesWritten(), options->videoPath != nullptr};
}

// Ends the run on an output failure: every output taken down, the reason,
// then the exit line.
[[noreturn]] void failCapture(const char* reason, int code = 1) {
    endHashLines(false);
    endOutputWorker(false);
    char ignored[kPathBytes + 256];
    endPngThreads(false, ignored, sizeof ignored);  // the PNGs being written are finished, the rest dropped
    abandonVideo();
    endProgress(progressNow());
    std::fprintf(stderr, "%s\n", reason);
    if (options->linesOut()) std::printf("exit %d\n", code);
    std::fflush(nullptr);
    std::_Exit(code);
}

// The trial run found the log to fit; this one cannot leave it, but if it
// did, it says where.
[[noreturn]] void failReplay(const char* line) { failCapture(line, 2); }

// Standard output failed under the hash lines. A reader that has gone away
// (a pipe into `head`) ends the run quietly, as command-line tools end.
[[noreturn]] void failHashLines(int code) {
    if (code == EPIPE) {
        endHashLines(false);
        endOutputWorker(false);
        char ignored[kPathBytes + 256];
        endPngThreads(false, ignored, sizeof ignored);
        abandonVideo();
        signal(SIGPIPE, SIG_DFL);
        raise(SIGPIPE);
    }
    char reason[256];
    std::snprintf(reason, sizeof reason, "tic-capture: cannot write the hash lines to standard output: %s",
                  std::strerror(code));
    failCapture(reason);
}

// --- the video's clock: the frame at which each picture begins in a video
// of the whole run, for the options given as times ---

uint64_t clockFrames;  // without --refresh: the whole run's frames so far
bool clockStarted;
uint64_t clockOrigin;  // with --refresh: the refresh of the first picture

// A picture that begins at refresh (with --refresh) or at the frames so far.
uint64_t pictureStart(uint64_t refresh) {
    if (options->refresh.numerator == 0) return clockFrames;
    if (!clockStarted) clockStarted = true, clockOrigin = refresh;
    return refresh - clockOrigin;
}

uint64_t frameAt(uint32_t milliseconds) { return videoFrameAt(milliseconds, options->videoRate()); }

bool fromReached(uint32_t present, uint64_t start) {
    return options->fromIsTime ? start >= frameAt(options->from) : present >= options->from;
}

bool toNotPassed(uint32_t present, uint64_t start) {
    return options->toIsTime ? start <= frameAt(options->to) : present <= options->to;
}

bool inRange(uint32_t present, uint64_t start) { return fromReached(present, start) && toNotPassed(present, start); }

bool pngWanted(uint32_t present, uint64_t start) {
    if (options->pngAtCount == 0) return inRange(present, start);
    for (int i = 0; i < options->pngAtCount; ++i)
        if (!options->pngAtIsTime[i] && options->pngAt[i] == present) return true;
    return false;
}

// --png-at TIME: what was on screen at each time's frame, once known.
enum class Shown : uint8_t { pending, present, card };
Shown shownAt[CaptureOptions::kMaxPngAt];
// The picture begun last. With --refresh its end is known only when the
// next begins, so a present that a pending time may fall on keeps its
// image until then.
struct LatestPicture {
    bool isPresent;
    uint64_t start;
    uint32_t present, sceneIndex;
    uint8_t scene;
    bool pngDone, imageKept;
} latest;
std::vector<uint8_t> keptImage;  // --refresh with times: made before the run
uint64_t clockEnd;               // the frames of the whole run, at its end

void submitKeptPng();

// The pending times before start fall on the picture begun last.
void resolveTimesBefore(uint64_t start) {
    for (int i = 0; i < options->pngAtCount; ++i) {
        if (shownAt[i] != Shown::pending || frameAt(options->pngAt[i]) >= start) continue;
        shownAt[i] = latest.isPresent ? Shown::present : Shown::card;
        if (latest.isPresent && !latest.pngDone && latest.imageKept) submitKeptPng();
        latest.pngDone = latest.pngDone || latest.isPresent;
    }
}

// A picture begins at start for frames frames (0: not known yet). True
// when it is a present that a time falls on, whose PNG is to be written now.
bool beginPicture(uint64_t start, bool isPresent, uint64_t frames) {
    if (!options->anyPngAtTime() || options->pngDirectory == nullptr) return false;
    resolveTimesBefore(start);
    latest = LatestPicture{isPresent, start, presentCount, sceneIndex, currentScene, false, false};
    bool pendingAfter = false;
    for (int i = 0; i < options->pngAtCount; ++i) {
        if (shownAt[i] != Shown::pending) continue;
        const uint64_t frame = frameAt(options->pngAt[i]);
        if (frame >= start && frame < start + frames) {
            shownAt[i] = isPresent ? Shown::present : Shown::card;
            latest.pngDone = latest.pngDone || isPresent;
        } else if (frame >= start) {
            pendingAfter = true;
        }
    }
    if (isPresent && pendingAfter && frames == 0) {
        headlessCopyWindowImage(keptImage.data());
        latest.imageKept = true;
    }
    return latest.pngDone;
}

void queueEventsFor(uint32_t present) {
    // Cannot fail within kMaxEvents; checked all the same, as a lost key
    // would change the run.
    if (!queueScriptedEvents(options->events, static_cast<size_t>(options->eventCount), present))
        failCapture("tic-capture: --key: more events than the headless backend can hold");
}

// --- on the hash threads ---

// The frames and palettes side by side: the same hashes as one by one.
void hashJobs(HashJob* const* jobs, int count) {
    if (options->hashes) {
        const uint8_t* frames[kHashBatch] = {};
        const uint8_t* palettes[kHashBatch] = {};
        uint64_t frameHashes[kHashBatch], paletteHashes[kHashBatch];
        for (int i = 0; i < count; ++i) frames[i] = jobs[i]->frame, palettes[i] = jobs[i]->palette;
        for (int at = 0; at < count; at += kFnvLanes) {
            const int lanes = count - at < kFnvLanes ? count - at : kFnvLanes;
            fnv1a64Lanes(frames + at, lanes, kFrameBytes, frameHashes + at);
            fnv1a64Lanes(palettes + at, lanes, kPaletteBytes, paletteHashes + at);
        }
        for (int i = 0; i < count; ++i) jobs[i]->frameHash = frameHashes[i], jobs[i]->paletteHash = paletteHashes[i];
    }
    for (int i = 0; i < count; ++i)
        if (jobs[i]->picture != nullptr) jobs[i]->pictureHash = fnv1a64Words(jobs[i]->picture, kPresentImageBytes);
}

OutputResult writeHashLine(const HashJob& job) {
    int written = 0;
    if (options->hashes)
        written = std::printf("present %u scene %u index %u ticks %u frame %016llx palette %016llx\n", job.present,
                              static_cast<unsigned>(job.scene), job.sceneIndex, static_cast<unsigned>(job.ticks),
                              static_cast<unsigned long long>(job.frameHash),
                              static_cast<unsigned long long>(job.paletteHash));
    if (options->pictureHashes && written >= 0)
        written = std::printf("present %u picture %016llx\n", job.present,
                              static_cast<unsigned long long>(job.pictureHash));
    if (written >= 0 && !std::ferror(stdout)) return OutputResult::written;
    const int code = errno;
    if (code == EPIPE) return OutputResult::readerGone;
    std::snprintf(lineError, sizeof lineError, "tic-capture: cannot write the hash lines to standard output: %s",
                  std::strerror(code));
    return OutputResult::failed;
}

// --- on the output worker ---

OutputResult failWith(const char* reason) {
    std::snprintf(workerError, sizeof workerError, "%s", reason);
    return OutputResult::failed;
}

OutputResult writeJob(const OutputJob& job) {
    char reason[kPathBytes + 256];
    const OutputSize& size = options->outputSize;
    const uint8_t* picture = job.image;
    if (job.png && !job.indexedPng && !size.asWindow()) {
        scaleWindowImage(job.image, size, scaledPicture.data());
        picture = scaledPicture.data();
    }
    if (job.png) {
        char path[kPathBytes];
        if (job.kind == OutputJob::Kind::present)
            formatPresentPngPath(path, sizeof path, options->pngDirectory, job.present);
        else
            formatCardPngPath(path, sizeof path, options->cardPngDirectory, job.card);
        bool handed;
        if (job.indexedPng)
            handed = pngThreadsRunning()
                         ? submitIndexedPng(path, job.frame, job.palette, reason, sizeof reason)
                         : writeIndexedPng(path, job.frame, job.palette, size, pngScratch, reason, sizeof reason);
        else
            handed = pngThreadsRunning()
                         ? submitPng(path, picture, reason, sizeof reason)
                         : writePng(path, picture, size.width, size.height, pngScratch, reason, sizeof reason);
        if (!handed) return failWith(reason);
    }
    if (job.videoFrames > 0) {
        if (job.videoFromFrame)
            holdVideoFrameOf(job.frame, job.palette);
        else
            holdVideoFrame(job.image);
        if (!repeatHeldVideoFrame(job.videoFrames, reason, sizeof reason)) return failWith(reason);
    }
    if (job.framesOfHeld > 0 && !repeatHeldVideoFrame(job.framesOfHeld, reason, sizeof reason))
        return failWith(reason);
    if (job.holdImage) {
        if (job.videoFromFrame)
            holdVideoFrameOf(job.frame, job.palette);
        else
            holdVideoFrame(job.image);
    }
    updateProgress(ProgressState{job.present, job.scene, videoFramesWritten(), options->videoPath != nullptr});
    return OutputResult::written;
}

// --- on the main thread ---

// The worker stopped on a failure: the run ends with it.
[[noreturn]] void failFromWorker() {
    const OutputResult result = endOutputWorker(false);
    if (result == OutputResult::readerGone) failHashLines(EPIPE);
    failCapture(workerError);
}

[[noreturn]] void failFromHashLines() {
    if (endHashLines(false) == OutputResult::readerGone) failHashLines(EPIPE);
    failCapture(lineError);
}

// A job for the worker, with what every job carries; null when there is
// nothing to write and nothing to show.
// --refresh: the refresh from which the held picture shows; none held when
// the last picture was not filmed.
bool pictureHeld;
uint64_t heldSince;

OutputJob* jobFor(OutputJob::Kind kind, bool png, uint32_t videoFrames, bool filmed = false,
                  uint64_t shownFrom = 0) {
    // With --refresh a picture's frames are known only when the next one
    // shows: each job writes the held picture's, then holds its own.
    uint32_t framesOfHeld = 0;
    const bool refreshed = options->refresh.numerator != 0 && videoIsOpen();
    if (refreshed) {
        framesOfHeld = pictureHeld ? static_cast<uint32_t>(shownFrom - heldSince) : 0;
        pictureHeld = filmed;
        heldSince = shownFrom;
        videoFrames = 0;
    }
    const bool hold = refreshed && filmed;
    if (!outputWorkerRunning() || (!png && videoFrames == 0 && framesOfHeld == 0 && !hold &&
                                   !progressShown))
        return nullptr;
    OutputJob* job = claimOutputJob();
    if (job == nullptr) failFromWorker();
    job->kind = kind;
    job->present = presentCount;
    job->scene = currentScene;
    job->sceneIndex = sceneIndex;
    job->card = cardCount;
    job->png = png;
    job->videoFrames = videoFrames;
    job->framesOfHeld = framesOfHeld;
    job->holdImage = hold;
    // A present's PNG is made from its frame and palette, which the window
    // image shows as they stand; only the window image is costly to copy,
    // and it is rendered only here.
    job->indexedPng = png && kind == OutputJob::Kind::present;
    const bool filming = videoFrames > 0 || hold;
    job->videoFromFrame = filming && kind == OutputJob::Kind::present && videoTakesFrames();
    if (job->indexedPng || job->videoFromFrame) {
        std::memcpy(job->frame, state.FrameBuffer, kFrameBytes);
        std::memcpy(job->palette, state.Palette, kPaletteBytes);
    }
    if ((png && !job->indexedPng) || (filming && !job->videoFromFrame)) headlessCopyWindowImage(job->image);
    return job;
}

// The present whose end a time waited for, from the image it kept.
void submitKeptPng() {
    OutputJob* job = claimOutputJob();
    if (job == nullptr) failFromWorker();
    job->kind = OutputJob::Kind::present;
    job->present = latest.present;
    job->scene = latest.scene;
    job->sceneIndex = latest.sceneIndex;
    job->ticks = 0;
    job->card = cardCount;
    job->png = true;
    job->videoFrames = 0;
    job->framesOfHeld = 0;
    job->holdImage = false;
    job->indexedPng = false;
    job->videoFromFrame = false;
    std::memcpy(job->image, keptImage.data(), sizeof job->image);
    submitOutputJob();
}

// Whether an output reads the picture of the present about to be made:
// when none does, the host skips its expansion.
bool nextPictureWanted() {
    const uint32_t next = presentCount + 1;
    // A present's PNG is made from its frame and palette, not the picture;
    // a still by time with --refresh keeps the picture of its present.
    // A screenshot key reads the picture on screen.
    if (options->pictureHashes || !keptImage.empty() || screenshotKeys) return true;
    if (!videoIsOpen()) return false;
    // A range of times is known to hold a present only once it is made.
    return options->fromIsTime || options->toIsTime || (next >= options->from && next <= options->to);
}

// True once every output asked for is complete: the rest of the demo would
// be run for nothing. A run with no outputs, and one whose every present
// is read (hash lines, a run log, a replay, card PNGs), plays to the end.
bool nothingMoreWanted() {
    if (options->linesOut() || options->recordPath != nullptr || options->replayPath != nullptr ||
        options->cardPngDirectory != nullptr || screenshotKeys)
        return false;
    if (options->pngDirectory == nullptr && !videoIsOpen()) return false;
    if (options->pngDirectory != nullptr) {
        if (options->pngAtCount == 0 && presentCount < options->to) return false;
        for (int i = 0; i < options->pngAtCount; ++i)
            if (options->pngAt[i] > presentCount) return false;
    }
    // With --refresh the last picture's frames are known once the next one shows.
    if (videoIsOpen() && (presentCount < options->to || pictureHeld)) return false;
    return true;
}

void onExit(int exitCode);

void endWhenDone() {
    if (!nothingMoreWanted()) return;
    onExit(0);
    std::fflush(nullptr);
    std::_Exit(0);
}

void onPresent(uint16_t ticks) {
    ++presentCount;
    if (currentScene != lastScene) lastScene = currentScene, sceneIndex = 0;
    ++sceneIndex;
    // The frame stays on screen for the ticks its present waited; with
    // --refresh, from the refresh at which its swap ended until the next
    // picture.
    const bool refreshed = options->refresh.numerator != 0;
    const uint64_t start = pictureStart(headlessLastSwapRefresh());
    const bool shownAtTime = beginPicture(start, true, refreshed ? 0 : ticks);
    if (!refreshed) clockFrames += ticks;
    const bool png = options->pngDirectory != nullptr && (pngWanted(presentCount, start) || shownAtTime);
    const uint32_t videoFrames = videoIsOpen() && inRange(presentCount, start) ? ticks : 0;
    // With --refresh, from the refresh at which its swap ended.
    if (OutputJob* job = jobFor(OutputJob::Kind::present, png, videoFrames, videoFrames > 0, headlessLastSwapRefresh())) {
        job->ticks = ticks;
        submitOutputJob();
    }
    if (hashLinesRunning()) {
        HashJob* line = claimHashJob();
        if (line == nullptr) failFromHashLines();
        line->present = presentCount;
        line->scene = currentScene;
        line->sceneIndex = sceneIndex;
        line->ticks = ticks;
        // Copied: the PresentImage is rewritten by the next present.
        if (line->picture != nullptr) std::memcpy(line->picture, state.PresentImage, kPresentImageBytes);
        if (options->hashes) {
            std::memcpy(line->frame, state.FrameBuffer, kFrameBytes);
            std::memcpy(line->palette, state.Palette, kPaletteBytes);
        }
        submitHashJob();
    }
    queueEventsFor(presentCount);
    endWhenDone();
}

// Only the cards sleep; the window shows the card for the whole sleep.
void onSleep(uint32_t milliseconds) {
    ++cardCount;
    // The cards after present P (P = 0: the title cards) are written when
    // from <= P + 1 and P < to: a range from 1 opens with the title cards,
    // one that ends after the last present closes with the end card.
    // With times, a card is in the range when it begins there.
    const uint64_t refresh = headlessRefreshesBefore(headlessNow() - milliseconds);
    const uint64_t start = pictureStart(refresh);
    const uint32_t frames = (milliseconds + kTickMilliseconds / 2) / kTickMilliseconds;
    const bool refreshed = options->refresh.numerator != 0;
    beginPicture(start, false, refreshed ? 0 : frames);
    if (!refreshed) clockFrames += frames;
    const bool fromOk = options->fromIsTime ? start >= frameAt(options->from) : presentCount + 1 >= options->from;
    const bool toOk = options->toIsTime ? start <= frameAt(options->to) : presentCount < options->to;
    const bool filmed = videoIsOpen() && fromOk && toOk;
    const uint32_t videoFrames = filmed ? frames : 0;
    // With --refresh, from the first refresh of its sleep.
    if (jobFor(OutputJob::Kind::card, options->cardPngDirectory != nullptr, videoFrames, filmed, refresh) != nullptr)
        submitOutputJob();
    endWhenDone();
}

// A present that --from or --png-at names and the run never reached: an
// output that was asked for and not written. False when there is none.
bool presentPastTheEnd(char* reason, int size) {
    const char* plural = presentCount == 1 ? "" : "s";
    const FrameRate rate = options->videoRate();
    char lasted[32];
    formatVideoTime(lasted, sizeof lasted, clockEnd * 1000 * rate.denominator / rate.numerator);
    if (options->pngDirectory != nullptr)
        for (int i = 0; i < options->pngAtCount; ++i) {
            char time[32];
            formatVideoTime(time, sizeof time, options->pngAt[i]);
            if (options->pngAtIsTime[i] && shownAt[i] == Shown::card) {
                std::snprintf(reason, static_cast<size_t>(size),
                              "tic-capture: --png-at %s: a card is on screen then, not a present (--card-png "
                              "writes the cards)",
                              time);
                return true;
            }
            if (options->pngAtIsTime[i] && shownAt[i] != Shown::present) {
                std::snprintf(reason, static_cast<size_t>(size),
                              "tic-capture: --png-at %s lies past the end of the run, whose video lasts %s", time,
                              lasted);
                return true;
            }
            if (!options->pngAtIsTime[i] && options->pngAt[i] > presentCount) {
                std::snprintf(reason, static_cast<size_t>(size),
                              "tic-capture: --png-at %u lies past the end of the run, which had %u present%s",
                              options->pngAt[i], presentCount, plural);
                return true;
            }
        }
    const bool rangeWritten =
        (options->pngDirectory != nullptr && options->pngAtCount == 0) || options->videoPath != nullptr;
    if (rangeWritten && options->fromIsTime && frameAt(options->from) >= clockEnd) {
        char time[32];
        formatVideoTime(time, sizeof time, options->from);
        std::snprintf(reason, static_cast<size_t>(size),
                      "tic-capture: --from %s lies past the end of the run, whose video lasts %s", time, lasted);
        return true;
    }
    if (rangeWritten && options->fromGiven && !options->fromIsTime && options->from > presentCount) {
        std::snprintf(reason, static_cast<size_t>(size),
                      "tic-capture: --from %u lies past the end of the run, which had %u present%s", options->from,
                      presentCount, plural);
        return true;
    }
    // An mp4 with no stream, or a webm that players reject, is no video.
    if (videoIsOpen() && videoFramesWritten() == 0) {
        std::snprintf(reason, static_cast<size_t>(size),
                      "tic-capture: --video %s: the run ended before anything was shown: there is nothing to film",
                      options->videoPath);
        return true;
    }
    return false;
}

// Every output is complete and in place before the exit line, which is
// the last thing written.
void onExit(int exitCode) {
    clockEnd = pictureStart(headlessRefreshesBefore(headlessNow()));
    resolveTimesBefore(clockEnd);
    // The picture held shows until the end.
    if (options->refresh.numerator != 0 && pictureHeld) {
        if (jobFor(OutputJob::Kind::card, false, 0, false, headlessRefreshesBefore(headlessNow())) != nullptr)
            submitOutputJob();
    }
    // Every job handed over is written first.
    if (endHashLines(true) != OutputResult::written) failFromHashLines();
    if (endOutputWorker(true) != OutputResult::written) failFromWorker();
    if (!endPngThreads(true, error, sizeof error)) failCapture(error);
    if (exitCode != 0) {
        abandonVideo();  // the demo failed: no output of it is complete
    } else if (presentPastTheEnd(error, sizeof error) || !recordingWritten(*options, error, sizeof error)) {
        failCapture(error);
    }
    // The hash lines so far must be out before the video is put in place.
    if (options->linesOut() && std::fflush(stdout) != 0) failHashLines(errno);
    if (videoIsOpen()) {
        noteProgress(progressNow(), "finishing the video");
        if (!closeVideo(error, sizeof error)) failCapture(error);
    }
    endProgress(progressNow());
    noteReplayEnd(*options, presentCount);
    if (options->linesOut()) {
        // A replay stopped at the end of a cut log: the demo did not end.
        const int written = replayStoppedCut() ? std::printf("cut\n") : std::printf("exit %d\n", exitCode);
        if (written < 0 || std::fflush(stdout) != 0) failHashLines(errno);
    }
}

// A known total only for the run it was counted on.
uint32_t expectedPresents(const CaptureOptions& captureOptions) {
    if (captureOptions.replayLog != nullptr) return captureOptions.replayLog->presents;
    const bool wholeRun = captureOptions.eventCount == 0 && captureOptions.frameCostMs == 0 &&
                          captureOptions.refresh.numerator == 0 && captureOptions.startScene == 0 &&
                          captureOptions.failure == HeadlessFailure::none;
    return wholeRun ? kWholeRunPresents * captureOptions.passes : 0;
}

// Every buffer the run needs is taken before the first present: a run
// starts with all it needs or is refused, with nothing written.
[[noreturn]] void refuseForMemory(const char* what, uint64_t bytes) {
    char reason[256];
    const OutputSize& size = options->outputSize;
    std::snprintf(reason, sizeof reason, "tic-capture: not enough memory for %s at %dx%d (%.1f MB)", what, size.width,
                  size.height, static_cast<double>(bytes) / 1e6);
    failCapture(reason);
}

void takeOutputMemory() {
    const OutputSize& size = options->outputSize;
    const bool pngs = options->pngDirectory != nullptr || options->cardPngDirectory != nullptr;
    if (!pngs) return;
    // The video converts from the window image itself; only PNGs need the scaled picture.
    if (!size.asWindow()) {
        try {
            scaledPicture.assign(size.imageBytes(), 0);
        } catch (const std::bad_alloc&) {
            refuseForMemory("the scaled picture", size.imageBytes());
        }
    }
    const int threads =
        options->pngThreads != 0 ? static_cast<int>(options->pngThreads) : defaultWorkThreads(kDefaultPngThreads);
    if (threads > 1) {
        if (!startPngThreads(threads, size)) refuseForMemory("the PNG threads", pngThreadsBytes(threads, size));
    } else if (!preparePngScratch(pngScratch, size.width, size.height)) {
        refuseForMemory("the PNG encoder", pngScratchBytes(size.width, size.height));
    }
}

}  // namespace

void runCapture(const CaptureOptions& captureOptions) {
    options = &captureOptions;
    screenshotKeys = captureOptions.keysTakeScreenshots();
    takeOutputMemory();
    // Hash lines on the same terminal are progress enough, and the two
    // would garble each other.
    progressShown = !captureOptions.quiet && isatty(2) == 1 && !(captureOptions.linesOut() && isatty(1) == 1);
    startProgress(progressShown, expectedPresents(captureOptions));
    HeadlessConfig config;
    config.frameCostMs = captureOptions.frameCostMs;
    config.refreshes = captureOptions.refresh.numerator;
    config.refreshSeconds = captureOptions.refresh.denominator;
    if (captureOptions.refresh.numerator != 0 && captureOptions.anyPngAtTime())
        keptImage.assign(kClientImageBytes, 0);
    config.failure = captureOptions.failure;
    config.observers.sleep = onSleep;
    config.observers.exit = onExit;
    headlessReset(config);
    presentObserver = onPresent;
    presentImageWanted = nextPictureWanted;
    // A replay plays what its log says the viewer chose.
    const RunLog* log = captureOptions.replayLog;
    shotScale = captureOptions.shotScale;
    startScene = log != nullptr ? log->startScene : captureOptions.startScene;
    passesToPlay = log != nullptr ? log->passes : captureOptions.passes;
    startCaptureReplay(captureOptions, failReplay);
    queueEventsFor(0);  // in the queue from the start: the group card's pump meets it
    updateProgress(progressNow());
    // After the video is open: ffmpeg is started (forked) while we have one thread.
    const bool outputs = captureOptions.pngDirectory != nullptr ||
                         captureOptions.cardPngDirectory != nullptr || videoIsOpen();
    if ((outputs || progressShown) && !startOutputWorker(writeJob)) failCapture("tic-capture: cannot start the output thread: not enough memory");
    if (captureOptions.linesOut() &&
        !startHashLines(captureOptions.hashThreads != 0 ? static_cast<int>(captureOptions.hashThreads)
                                                        : defaultWorkThreads(kDefaultHashThreads),
                        captureOptions.pictureHashes ? kPresentImageBytes : 0, hashJobs, writeHashLine))
        failCapture("tic-capture: cannot start the hash lines' threads: not enough memory");
    runDemo();
}
