// The run log as a file, a write(2) per line, and every line handed to the
// tool that watches them (a replay compares them with its log).
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/platform.h"
#include "host/platform/headless/headless.h"

void (*headlessRunLogObserver)(const char* line, int32_t length) = nullptr;

namespace {
int logFile = -1;
int failure;  // errno of the first write that failed; the file is closed then
}  // namespace

int headlessRunLogFailure() { return failure; }

bool platformOpenRunLog(const char* path, char* reason, int32_t reasonSize) {
    failure = 0;
    if (path == nullptr) return true;
    const int file = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (file < 0) {
        std::snprintf(reason, static_cast<size_t>(reasonSize), "%s", std::strerror(errno));
        return false;
    }
    logFile = file;
    return true;
}

void platformWriteRunLog(const char* line, int32_t length) {
    if (headlessRunLogObserver != nullptr) headlessRunLogObserver(line, length);
    if (logFile < 0) return;
    char text[256];
    const size_t size = length < 0 ? 0 : static_cast<size_t>(length) < sizeof text - 1 ? static_cast<size_t>(length) : sizeof text - 1;
    std::memcpy(text, line, size);
    text[size] = '\n';
    for (size_t done = 0; done < size + 1;) {
        const ssize_t written = write(logFile, text + done, size + 1 - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            failure = written < 0 ? errno : ENOSPC;
            close(logFile);
            logFile = -1;
            return;
        }
        done += static_cast<size_t>(written);
    }
}

void platformCloseRunLog() {
    if (logFile < 0) return;
    if (close(logFile) != 0 && failure == 0) failure = errno;
    logFile = -1;
}
