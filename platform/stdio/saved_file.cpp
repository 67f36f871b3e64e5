// A file the viewer asked for, with the C library, in the current folder;
// the full name for the line that says where it went. For the SDL and
// headless backends.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/platform.h"

namespace {
std::FILE* savedFile;
char savedName[256];

// The name with its folder, or the name where that cannot be had. The
// headless backend builds for Windows too (the kernel checker).
const char* fullName(const char* name) {
    static char full[4096];
#if defined(_WIN32)
    return _fullpath(full, name, sizeof full) != nullptr ? full : name;
#else
    static_assert(sizeof full >= PATH_MAX);
    return realpath(name, full) != nullptr ? full : name;
#endif
}

void sayWhy(char* reason, int32_t reasonSize, int code) {
    std::snprintf(reason, static_cast<size_t>(reasonSize), "%s", std::strerror(code != 0 ? code : EIO));
}
}  // namespace

bool platformOpenSaved(const char* name, char* reason, int32_t reasonSize) {
    std::snprintf(savedName, sizeof savedName, "%s", name);
    errno = 0;
    savedFile = std::fopen(name, "wb");
    if (savedFile != nullptr) return true;
    sayWhy(reason, reasonSize, errno);
    return false;
}

bool platformWriteSaved(const uint8_t* bytes, uint32_t length, char* reason, int32_t reasonSize) {
    errno = 0;
    if (savedFile != nullptr && std::fwrite(bytes, 1, length, savedFile) == length) return true;
    sayWhy(reason, reasonSize, errno);
    return false;
}

bool platformCloseSaved(char* where, int32_t whereSize, char* reason, int32_t reasonSize) {
    errno = 0;
    const bool closed = std::fclose(savedFile) == 0;
    savedFile = nullptr;
    if (!closed) {
        sayWhy(reason, reasonSize, errno);
        std::remove(savedName);
        return false;
    }
    std::snprintf(where, static_cast<size_t>(whereSize), "%s", fullName(savedName));
    return true;
}

void platformAbandonSaved() {
    if (savedFile != nullptr) std::fclose(savedFile);
    savedFile = nullptr;
    std::remove(savedName);
}
