// The run log's file: a write(2) per line, so that a killed run leaves
// every line up to the last present.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/platform.h"

namespace {
int logFile = -1;

void describe(int code, char* reason, int32_t reasonSize) {
    std::snprintf(reason, static_cast<size_t>(reasonSize), "%s", std::strerror(code));
}
}  // namespace

bool platformCreateLogFile(const char* path, char* reason, int32_t reasonSize) {
    // Past a file-size limit (ulimit -f) a write fails with EFBIG, which ends
    // the recording, instead of killing the run.
    signal(SIGXFSZ, SIG_IGN);
    const int file = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (file < 0) {
        describe(errno, reason, reasonSize);
        return false;
    }
    logFile = file;
    return true;
}

bool platformAppendLogFile(const char* bytes, int32_t length, char* reason, int32_t reasonSize) {
    const size_t size = length < 0 ? 0 : static_cast<size_t>(length);
    for (size_t done = 0; done < size;) {
        const ssize_t written = write(logFile, bytes + done, size - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            describe(written < 0 ? errno : ENOSPC, reason, reasonSize);
            return false;
        }
        done += static_cast<size_t>(written);
    }
    return true;
}

bool platformTruncateLogFile(uint32_t size) { return ftruncate(logFile, static_cast<off_t>(size)) == 0; }

bool platformCloseLogFile(char* reason, int32_t reasonSize) {
    if (logFile < 0) return true;
    const bool closed = close(logFile) == 0;
    if (!closed) describe(errno, reason, reasonSize);
    logFile = -1;
    return closed;
}
