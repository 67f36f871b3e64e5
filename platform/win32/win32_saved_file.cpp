// A file the viewer asked for, in the current folder, with WriteFile; the
// full name for the line that says where it went.
#include "platform/win32/win32.h"

namespace {
HANDLE savedFile = INVALID_HANDLE_VALUE;
char savedName[MAX_PATH + 1];

void sayWhy(char* reason, int32_t reasonSize) {
    win32DescribeError(GetLastError(), reason, static_cast<DWORD>(reasonSize));
}
}  // namespace

// Keeps the name, cut to MAX_PATH characters if longer, because closing and abandoning have only
// this copy to work from. An existing file of that name is emptied, and share mode 0 keeps others
// from opening it until the handle is closed.
bool platformOpenSaved(const char* name, char* reason, int32_t reasonSize) {
    lstrcpynA(savedName, name, sizeof savedName);
    savedFile = CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (savedFile != INVALID_HANDLE_VALUE) return true;
    sayWhy(reason, reasonSize);
    return false;
}

// A short write counts as failure too. The handle stays open either way, so platformAbandonSaved
// can still close it and remove the partial file.
bool platformWriteSaved(const uint8_t* bytes, uint32_t length, char* reason, int32_t reasonSize) {
    DWORD written = 0;
    if (WriteFile(savedFile, bytes, length, &written, nullptr) && written == length) return true;
    sayWhy(reason, reasonSize);
    return false;
}

bool platformCloseSaved(char* where, int32_t whereSize, char* reason, int32_t reasonSize) {
    const BOOL closed = CloseHandle(savedFile);
    savedFile = INVALID_HANDLE_VALUE;
    if (!closed) {
        sayWhy(reason, reasonSize);
        DeleteFileA(savedName);
        return false;
    }
    // Zero means the path could not be resolved; the name as given is then reported instead.
    if (GetFullPathNameA(savedName, static_cast<DWORD>(whereSize), where, nullptr) == 0) lstrcpynA(where, savedName, whereSize);
    return true;
}

void platformAbandonSaved() {
    if (savedFile != INVALID_HANDLE_VALUE) CloseHandle(savedFile);
    savedFile = INVALID_HANDLE_VALUE;
    // Must follow the close: the handle shares no delete access, so deletion would fail while it
    // is open.
    DeleteFileA(savedName);
}
