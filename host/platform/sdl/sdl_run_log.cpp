// The run log as a file, a write(2) per line: a killed run leaves every
// line up to the last present.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/platform.h"

namespace {
// Negative while nothing is recorded; writing and closing then return at once.
int logFile = -1;
char logPath[4096];

// Complains once: with logFile back at -1 the later lines are dropped silently. The code arrives
// as a value because fprintf and close may change errno.
void stopOnFailure(int code) {
    std::fprintf(stderr, "%s: cannot write the run log %s: %s (the rest of the run is not recorded)\n", kDemoProgramName, logPath,
                 std::strerror(code));
    close(logFile);
    logFile = -1;
}
}  // namespace

bool platformOpenRunLog(const char* path, char* reason, int32_t reasonSize) {
    if (path == nullptr) return true;
    const int file = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (file < 0) {
        std::snprintf(reason, static_cast<size_t>(reasonSize), "%s", std::strerror(errno));
        return false;
    }
    logFile = file;
    std::snprintf(logPath, sizeof logPath, "%s", path);
    return true;
}

void platformWriteRunLog(const char* line, int32_t length) {
    if (logFile < 0) return;
    char text[256];
    // A negative length counts as 0 and a long line is cut to 255 bytes, which keeps a byte for
    // the line feed: length 300 sends 256 bytes.
    const size_t size = length < 0 ? 0 : static_cast<size_t>(length) < sizeof text - 1 ? static_cast<size_t>(length) : sizeof text - 1;
    std::memcpy(text, line, size);
    text[size] = '\n';
    // A write may take only part of the line; done marks where the next one begins.
    for (size_t done = 0; done < size + 1;) {
        const ssize_t written = write(logFile, text + done, size + 1 - done);
        if (written < 0 && errno == EINTR) continue;
        // A write that takes nothing sets no errno, so it is reported as a full disk.
        if (written <= 0) return stopOnFailure(written < 0 ? errno : ENOSPC);
        done += static_cast<size_t>(written);
    }
}

void platformCloseRunLog() {
    if (logFile < 0) return;
    if (close(logFile) != 0) std::fprintf(stderr, "%s: cannot write the run log %s: %s\n", kDemoProgramName, logPath,
                                     std::strerror(errno));
    logFile = -1;
}
