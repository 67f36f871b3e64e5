// The run log as a file, a WriteFile per line: a killed run leaves every
// line up to the last present.
#include <cstdio>

#include "host/platform/win32/win32.h"

// Writes the system's text for the code into out, without the line break and full stop that end
// it, so that it fits inside a longer line: "Access is denied." and its line break become "Access
// is denied". When the system has no text for the code, or the text does not fit, out gets the
// number instead.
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
char logPath[MAX_PATH + 1];

// Callers pass the code in because the calls made here may replace the thread's last error.
// Dropping the handle makes later lines return at once, so the failure is reported once.
void stopOnFailure(DWORD code) {
    char reason[160];
    win32DescribeError(code, reason, sizeof reason);
    char what[MAX_PATH + 240];
    std::snprintf(what, sizeof what, "cannot write the run log %s: %s (the rest of the run is not recorded)", logPath,
                  reason);
    platformReportFailure(what);
    CloseHandle(logFile);
    logFile = INVALID_HANDLE_VALUE;
}
}  // namespace

bool platformOpenRunLog(const char* path, char* reason, int32_t reasonSize) {
    if (path == nullptr) return true;
    // Others may read it while it grows.
    const HANDLE file = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        win32DescribeError(GetLastError(), reason, static_cast<DWORD>(reasonSize));
        return false;
    }
    logFile = file;
    std::snprintf(logPath, sizeof logPath, "%s", path);
    return true;
}

void platformWriteRunLog(const char* line, int32_t length) {
    if (logFile == INVALID_HANDLE_VALUE) return;
    // The same bytes on every system: lines end in a line feed alone.
    char text[256];
    // Cut to 255 bytes, which leaves room for the line feed; a negative length gives an empty
    // line.
    DWORD size = length < 0 ? 0 : static_cast<DWORD>(length) < sizeof text - 1 ? static_cast<DWORD>(length) : sizeof text - 1;
    for (DWORD i = 0; i < size; ++i) text[i] = line[i];
    text[size++] = '\n';
    DWORD written = 0;
    if (!WriteFile(logFile, text, size, &written, nullptr)) return stopOnFailure(GetLastError());
    // WriteFile can succeed with fewer bytes than asked, which is taken as a full disk and also
    // ends the log.
    if (written != size) stopOnFailure(ERROR_DISK_FULL);
}

void platformCloseRunLog() {
    if (logFile == INVALID_HANDLE_VALUE) return;
    CloseHandle(logFile);
    logFile = INVALID_HANDLE_VALUE;
}
