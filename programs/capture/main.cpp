#include <cstdio>
#include <cstring>

#include "programs/capture/capture.h"
#include "programs/capture/video_writer.h"

namespace {
// A command line that cannot run: one line, and the exit line that readers
// of --hashes wait for.
int refuse(const CaptureOptions& options, const char* message, int code) {
    std::fprintf(stderr, "%s\n", message);
    if (options.hashes) std::printf("exit %d\n", code);
    return code;
}
}  // namespace

int main(int argc, char** argv) {
    static CaptureOptions options;
    char error[4200];
    if (!parseCaptureOptions(argc, argv, options, error, sizeof error)) {
        // The hash readers need the exit line even when the options are bad.
        for (int i = 1; i < argc; ++i)
            if (std::strcmp(argv[i], "--hashes") == 0) options.hashes = true;
        return refuse(options, error, 2);
    }
    if (options.help) {
        printCaptureHelp(stdout);
        return 0;
    }
    if (options.version) {
        printCaptureVersion(stdout);
        return 0;
    }
    if (options.videoPath != nullptr) {
        // Checked before the run, so that a long capture cannot fail at its end.
        if (videoFormatNeedsFfmpeg(options.videoFormat) && !programOnPath("ffmpeg")) {
            std::snprintf(error, sizeof error,
                          "tic-capture: writing %s video needs the ffmpeg program, which is not on PATH",
                          videoFormatExtension(options.videoFormat));
            return refuse(options, error, 2);
        }
        if (!openVideo(options.videoPath, options.videoFormat, error, sizeof error)) return refuse(options, error, 1);
    }
    runCapture(options);
}
