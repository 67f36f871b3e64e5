#include "programs/capture/output_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
mode_t creationMask = 022;
// The temporary names being written, for discardOutputFilesNow: a signal
// may arrive on any thread at any moment.
std::atomic<const char*> openTemporaries[kOpenOutputFiles];

void describe(char* error, int errorSize, const char* path, int code) {
    std::snprintf(error, static_cast<size_t>(errorSize), "tic-capture: cannot write %s: %s", path,
                  std::strerror(code));
}
}  // namespace

void prepareOutputFiles() {
    creationMask = umask(0);
    umask(creationMask);
}

bool checkOutputFolder(const char* folder, char* error, int errorSize) {
    struct stat info;
    int code = 0;
    if (stat(folder, &info) != 0) code = errno;
    else if (!S_ISDIR(info.st_mode)) code = ENOTDIR;
    if (code == 0) {
        // Permissions, a read-only disk, a full inode table: only making a
        // file there tells.
        char probe[kPathBytes];
        if (std::snprintf(probe, sizeof probe, "%s/.tic-capture-XXXXXX", folder) >= static_cast<int>(sizeof probe)) {
            code = ENAMETOOLONG;
        } else {
            const int fd = mkstemp(probe);
            if (fd < 0) {
                code = errno;
            } else {
                close(fd);
                unlink(probe);
            }
        }
    }
    if (code == 0) return true;
    std::snprintf(error, static_cast<size_t>(errorSize), "tic-capture: cannot write files into %s: %s", folder,
                  std::strerror(code));
    return false;
}

int createOutputFile(OutputFile& file, const char* finalPath, char* error, int errorSize) {
    file.slot = -1;
    const int length = std::snprintf(file.finalPath, sizeof file.finalPath, "%s", finalPath);
    const int temporaryLength = std::snprintf(file.temporaryPath, sizeof file.temporaryPath, "%s%s.part-XXXXXX",
                                              finalPath[0] == '-' ? "./" : "", finalPath);
    if (length >= kPathBytes || temporaryLength >= kPathBytes) {
        describe(error, errorSize, finalPath, ENAMETOOLONG);
        return -1;
    }
    for (int slot = 0; slot < kOpenOutputFiles && file.slot < 0; ++slot) {
        const char* expected = nullptr;
        // Claimed before the file exists, so that no moment has it unlisted.
        if (openTemporaries[slot].compare_exchange_strong(expected, file.temporaryPath)) file.slot = slot;
    }
    if (file.slot < 0) {
        describe(error, errorSize, finalPath, EMFILE);
        return -1;
    }
    const int fd = mkstemp(file.temporaryPath);
    if (fd < 0) {
        const int code = errno;
        openTemporaries[file.slot] = nullptr;
        file.slot = -1;
        describe(error, errorSize, finalPath, code);
        return -1;
    }
    // mkstemp makes the file for its owner alone; the finished file gets
    // what any new file would.
    fchmod(fd, 0666 & ~creationMask);
    return fd;
}

bool completeOutputFile(OutputFile& file, char* error, int errorSize) {
    if (file.slot < 0) return false;
    const bool renamed = std::rename(file.temporaryPath, file.finalPath) == 0;
    const int code = errno;
    if (!renamed) unlink(file.temporaryPath);
    openTemporaries[file.slot] = nullptr;
    file.slot = -1;
    if (!renamed) describe(error, errorSize, file.finalPath, code);
    return renamed;
}

void discardOutputFile(OutputFile& file) {
    if (file.slot < 0) return;
    unlink(file.temporaryPath);
    openTemporaries[file.slot] = nullptr;
    file.slot = -1;
}

void discardOutputFilesNow() {
    for (std::atomic<const char*>& temporary : openTemporaries)
        if (const char* path = temporary.exchange(nullptr)) unlink(path);
}
