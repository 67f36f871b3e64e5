#include <cstdio>
#include <cstring>

#include "programs/capture/capture.h"

int main(int argc, char** argv) {
    static CaptureOptions options;
    char error[512];
    if (!parseCaptureOptions(argc, argv, options, error, sizeof error)) {
        std::fprintf(stderr, "%s\n", error);
        for (int i = 1; i < argc; ++i)
            if (std::strcmp(argv[i], "--hashes") == 0) std::printf("exit 2\n");
        return 2;
    }
    if (options.help) {
        printCaptureHelp(stdout);
        return 0;
    }
    runCapture(options);
}
