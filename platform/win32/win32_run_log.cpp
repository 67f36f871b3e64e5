// The run log's file: a WriteFile per line, so that a killed run leaves
// every line up to the last present.
#include <cstdio>

#include "platform/win32/win32.h"

// The system's wording for an error code, without its line end.
void win32DescribeError(DWORD code, char* out, DWORD size) {
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                                        0, out, size, nullptr);
    if (length == 0) {
        std::snprintf(out, size, "error %lu", static_cast<unsigned long>(code));
        return;
    }
    DWORD end = length;
    while (end > 0 && (out[end - 1] == '\r' || out[end - 1] == '\n' || out[end - 1] == ' ' || out[end - 1] == '.'))
        --end;
    out[end] = '\0';
}

namespace {
HANDLE logFile = INVALID_HANDLE_VALUE;
}  // namespace

bool platformCreateLogFile(const char* path, char* reason, int32_t reasonSize) {
    // Others may read it while it grows; an older, longer log is emptied.
    const HANDLE file = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        win32DescribeError(GetLastError(), reason, static_cast<DWORD>(reasonSize));
        return false;
    }
    logFile = file;
    return true;
}

bool platformAppendLogFile(const char* bytes, int32_t length, char* reason, int32_t reasonSize) {
    const DWORD size = length < 0 ? 0 : static_cast<DWORD>(length);
    DWORD written = 0;
    if (!WriteFile(logFile, bytes, size, &written, nullptr)) {
        win32DescribeError(GetLastError(), reason, static_cast<DWORD>(reasonSize));
        return false;
    }
    if (written == size) return true;
    win32DescribeError(ERROR_DISK_FULL, reason, static_cast<DWORD>(reasonSize));
    return false;
}

bool platformTruncateLogFile(uint32_t size) {
    return SetFilePointerEx(logFile, win32LargeInteger(size), nullptr, FILE_BEGIN) && SetEndOfFile(logFile);
}

bool platformCloseLogFile(char* reason, int32_t reasonSize) {
    if (logFile == INVALID_HANDLE_VALUE) return true;
    const bool closed = CloseHandle(logFile) != 0;
    if (!closed) win32DescribeError(GetLastError(), reason, static_cast<DWORD>(reasonSize));
    logFile = INVALID_HANDLE_VALUE;
    return closed;
}
