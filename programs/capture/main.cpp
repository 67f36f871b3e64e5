#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "core/cpu_features.h"
#include "programs/capture/capture.h"
#include "programs/capture/ffmpeg_pipe.h"
#include "programs/capture/output_files.h"
#include "programs/capture/replay_run.h"
#include "programs/capture/same_file.h"
#include "programs/capture/video_writer.h"

namespace {
// A command line that cannot run: one line, and the exit line that readers
// of --hashes wait for.
int refuse(const CaptureOptions& options, const char* message, int code) {
    std::fprintf(stderr, "%s\n", message);
    if (options.linesOut()) std::printf("exit %d\n", code);
    return code;
}

// Descriptors 0, 1 and 2 that the caller left closed are opened on
// /dev/null, before anything else is opened: otherwise the first file or
// pipe we open would take a standard stream's number, and the hash lines
// would go into the video or ffmpeg would read nothing. Returns a bit per
// descriptor that was closed.
unsigned openClosedStandardStreams() {
    unsigned closed = 0;
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
        closed |= 1u << fd;
        // The lowest free number: this one, as those below it are open.
        if (open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY) != fd) return closed;
    }
    return closed;
}

// Interrupted (Ctrl-C, kill): ffmpeg stopped and the temporary files
// removed, then ended by the signal as if we had not caught it.
void onInterrupt(int signalNumber) {
    // Kept for whatever the signal interrupted, should the raised signal be
    // delivered only once this returns (as under the thread sanitizer).
    const int interruptedErrno = errno;
    abandonVideoNow();
    discardOutputFilesNow();
    signal(signalNumber, SIG_DFL);
    raise(signalNumber);
    errno = interruptedErrno;
}

void catchInterruptions() {
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction action{};
        // A signal ignored by whoever started us (nohup) stays ignored.
        if (sigaction(signalNumber, nullptr, &action) != 0 || action.sa_handler == SIG_IGN) continue;
        action = {};
        action.sa_handler = onInterrupt;
        sigemptyset(&action.sa_mask);
        sigaction(signalNumber, &action, nullptr);
    }
}

// What was asked for on standard output could not all be written.
int failStandardOutput(const char* what, int code) {
    std::fprintf(stderr, "tic-capture: cannot write %s to standard output: %s\n", what, std::strerror(code));
    return 1;
}
}  // namespace

int main(int argc, char** argv) {
    const unsigned closedStreams = openClosedStandardStreams();
    // A write to a pipe whose reader has gone fails with EPIPE instead of
    // killing us, so that the outputs can be taken down first.
    signal(SIGPIPE, SIG_IGN);
    // Past a file-size limit (ulimit -f) a write fails with EFBIG instead of
    // killing us, and takes the path of every other write that fails.
    signal(SIGXFSZ, SIG_IGN);
    prepareOutputFiles();

    static CaptureOptions options;
    char error[4200];
    if (!parseCaptureOptions(argc, argv, options, error, sizeof error)) {
        // The hash readers need the exit line even when the options are bad.
        for (int i = 1; i < argc; ++i)
            if (std::strcmp(argv[i], "--hashes") == 0 || std::strcmp(argv[i], "--picture-hashes") == 0)
                options.hashes = true;
        return refuse(options, error, 2);
    }
    const bool stdoutClosed = (closedStreams & 2u) != 0;
    if (options.help) {
        if (stdoutClosed) return failStandardOutput("the help", EBADF);
        printCaptureHelp(stdout);
        if (std::fflush(stdout) != 0 || std::ferror(stdout)) return failStandardOutput("the help", errno);
        return 0;
    }
    if (options.version) {
        if (stdoutClosed) return failStandardOutput("the version", EBADF);
        char why[kIsaMessageBytes];
        if (!chooseInstructionSet(why)) {
            std::snprintf(error, sizeof error, "tic-capture: %s", why);
            return refuse(options, error, 1);
        }
        printCaptureVersion(stdout);
        if (std::fflush(stdout) != 0 || std::ferror(stdout)) return failStandardOutput("the version", errno);
        return 0;
    }
    if (!outputsWriteDistinctFiles(options, error, sizeof error)) return refuse(options, error, 2);
    if (options.linesOut() && stdoutClosed) return failStandardOutput("the hash lines", EBADF);
    // A log that does not fit is refused before anything is written.
    static RunLog replayLog;
    if (options.replayPath != nullptr)
        if (const int code = checkReplay(options, replayLog, error, sizeof error); code != 0)
            return refuse(options, error, code);
    // Every output's folder is looked at before the run, so that a long
    // capture cannot fail at its first file.
    for (const char* folder : {options.pngDirectory, options.cardPngDirectory})
        if (folder != nullptr && !checkOutputFolder(folder, error, sizeof error)) return refuse(options, error, 1);
    if (options.videoPath != nullptr) {
        if (videoFormatNeedsFfmpeg(options.videoFormat) && !programOnPath("ffmpeg")) {
            std::snprintf(error, sizeof error,
                          "tic-capture: writing %s video needs the ffmpeg program, which is not on PATH",
                          videoFormatExtension(options.videoFormat));
            // An output that cannot be written, not a bad command line.
            return refuse(options, error, 1);
        }
        const FrameRate rate = options.videoRate();
        if (!openVideo(options.videoPath, options.videoFormat, options.outputSize, rate, error, sizeof error)) return refuse(options, error, 1);
    }
    if (!startCaptureRunLog(options, error, sizeof error)) {
        abandonVideo();
        return refuse(options, error, 1);
    }
    // A run that keeps nothing is most often a first try.
    const bool writes = options.linesOut() || options.pngDirectory != nullptr ||
                        options.cardPngDirectory != nullptr || options.videoPath != nullptr ||
                        options.recordPath != nullptr || options.keysTakeScreenshots();
    if (!writes && !options.quiet)
        std::fprintf(stderr, "tic-capture: played the run and wrote nothing: --video tic.mp4 makes a video of it "
                             "(--help lists the outputs)\n");
    catchInterruptions();
    runCapture(options);
}
