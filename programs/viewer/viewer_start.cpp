/*
 * Turns a command line into calls of the handlers in a program's option table, and reports what
 * cannot be accepted in one line. The functions share one convention: -1 means go on, and a value
 * of 0 or more is the exit code the caller must end with.
 */
#include "programs/viewer/viewer_start.h"

#include <cstdio>
#include <cstring>

#include "host/host.h"

int refuseArgument(const char* what, const char* argument, const char* lookHere) {
    char line[kEchoedBytes + 240];
    std::snprintf(line, sizeof line, "%s \"%s\" (%s)", what, echoed(argument).text, lookHere);
    platformReportFailure(line);
    return 2;
}

int startRequestedRunLog(const char* path) {
    if (path == nullptr) return -1;
    char reason[256];
    if (startRunLog(path, reason, sizeof reason)) return -1;
    char what[kEchoedBytes + sizeof reason + 64];
    std::snprintf(what, sizeof what, "cannot write the run log %s: %s", echoed(path).text, reason);
    platformReportFailure(what);
    return 1;
}

int applyViewerOptions(int argc, char** argv, const ViewerOption* options, int optionCount, const char* lookHere) {
    constexpr int kMostOptions = 32;
    bool given[kMostOptions] = {};
    for (int i = 1; i < argc; ++i) {
        int chosen = -1;
        // Only the first 32 table entries are looked at, since given has one flag for each.
        for (int k = 0; k < optionCount && k < kMostOptions; ++k)
            if (std::strcmp(argv[i], options[k].name) == 0) chosen = k;
        if (chosen < 0) return refuseArgument("unknown argument", argv[i], lookHere);
        if (given[chosen]) return refuseArgument("given twice:", argv[i], lookHere);
        given[chosen] = true;
        const char* value = nullptr;
        if (options[chosen].takesValue) {
            if (i + 1 == argc) return refuseArgument("no value after", argv[i], lookHere);
            // Steps over the value, so a word after such an option is never matched as an option
            // itself.
            value = argv[++i];
        }
        const int exitCode = options[chosen].apply(value);
        if (exitCode >= 0) return exitCode;
    }
    return -1;
}
