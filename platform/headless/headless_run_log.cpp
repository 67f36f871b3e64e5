// The run log's file on the C library's streams, so that the backend builds
// wherever the headless backend does (the Windows kernel checker too).
// Unbuffered: each line the host hands over is one write(2) on POSIX, and
// nothing is held back in a buffer to be written after a truncation.
#include <cerrno>
#include <cstdio>
#include <cstring>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "host/platform.h"

namespace {
std::FILE* logFile;

void describe(int code, char* reason, int32_t reasonSize) {
    std::snprintf(reason, static_cast<size_t>(reasonSize), "%s", std::strerror(code != 0 ? code : EIO));
}
}  // namespace

bool platformCreateLogFile(const char* path, char* reason, int32_t reasonSize) {
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) {
        describe(errno, reason, reasonSize);
        return false;
    }
    std::setvbuf(file, nullptr, _IONBF, 0);
    logFile = file;
    return true;
}

bool platformAppendLogFile(const char* bytes, int32_t length, char* reason, int32_t reasonSize) {
    const size_t size = length < 0 ? 0 : static_cast<size_t>(length);
    errno = 0;
    if (logFile != nullptr && std::fwrite(bytes, 1, size, logFile) == size) return true;
    describe(errno, reason, reasonSize);
    return false;
}

bool platformTruncateLogFile(uint32_t size) {
    if (logFile == nullptr) return false;
#ifdef _WIN32
    return _chsize_s(_fileno(logFile), size) == 0;
#else
    return ftruncate(fileno(logFile), static_cast<off_t>(size)) == 0;
#endif
}

bool platformCloseLogFile(char* reason, int32_t reasonSize) {
    if (logFile == nullptr) return true;
    errno = 0;
    const bool closed = std::fclose(logFile) == 0;
    logFile = nullptr;
    if (!closed) describe(errno, reason, reasonSize);
    return closed;
}
