#include "programs/viewer/viewer_start.h"

#include <cstdio>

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
