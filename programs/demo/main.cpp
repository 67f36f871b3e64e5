// tic-demo: the demo. Its one option records the run (see docs/run-log.md).
#include <cstdio>
#include <cstring>

#include "host/host.h"
#include "sequence/sequence.h"

int main(int argc, char** argv) {
    const char* recordPath = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--record") == 0 && i + 1 < argc && argv[i + 1][0] != '\0') {
            recordPath = argv[++i];
        } else {
            std::fprintf(stderr, "usage: tic-demo [--record FILE]\n");
            return 2;
        }
    }
    if (recordPath != nullptr) {
        char reason[256];
        if (!startRunLog(recordPath, reason, sizeof reason)) {
            char what[4400];
            std::snprintf(what, sizeof what, "cannot write the run log %s: %s", recordPath, reason);
            platformReportFailure(what);
            return 1;
        }
    }
    runDemo();
}
