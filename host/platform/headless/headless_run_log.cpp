// The run log as a file, every line handed to the system as it is written
// (one write(2) on POSIX), and every line handed to the tool that watches
// them (a replay compares them with its log). The C library's streams, so
// that the backend builds wherever the headless backend does (the Windows
// kernel checker too); the stream's buffer is ours, so nothing is
// allocated after the log is opened.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/platform.h"
#include "host/platform/headless/headless.h"

void (*headlessRunLogObserver)(const char* line, int32_t length) = nullptr;

namespace {
std::FILE* logFile;
char logBuffer[512];
int failure;  // errno of the first write that failed; the file is closed then

void stop(int code) {
    if (failure == 0) failure = code != 0 ? code : EIO;
    std::fclose(logFile);
    logFile = nullptr;
}
}  // namespace

int headlessRunLogFailure() { return failure; }

bool platformOpenRunLog(const char* path, char* reason, int32_t reasonSize) {
    failure = 0;
    if (path == nullptr) return true;
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) {
        std::snprintf(reason, static_cast<size_t>(reasonSize), "%s", std::strerror(errno));
        return false;
    }
    std::setvbuf(file, logBuffer, _IOFBF, sizeof logBuffer);
    logFile = file;
    return true;
}

void platformWriteRunLog(const char* line, int32_t length) {
    if (headlessRunLogObserver != nullptr) headlessRunLogObserver(line, length);
    if (logFile == nullptr) return;
    const size_t size = length < 0 ? 0 : static_cast<size_t>(length);
    errno = 0;
    if (std::fwrite(line, 1, size, logFile) != size || std::fputc('\n', logFile) == EOF || std::fflush(logFile) != 0)
        stop(errno);
}

void platformCloseRunLog() {
    if (logFile == nullptr) return;
    errno = 0;
    if (std::fclose(logFile) != 0 && failure == 0) failure = errno != 0 ? errno : EIO;
    logFile = nullptr;
}
