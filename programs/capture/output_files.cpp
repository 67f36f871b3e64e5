#include "programs/capture/output_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
mode_t creationMask = 022;
// The temporary names being written, for discardOutputFilesNow, which a
// signal handler calls while another thread may be making a file: it says
// that no more may be made, waits for a file being made to be listed, then
// removes every listed one.
std::atomic<const char*> openTemporaries[kOpenOutputFiles];
std::atomic<bool> discarding{false};
std::atomic<int> beingMade{0};

void describe(char* error, int errorSize, const char* path, int code) {
    std::snprintf(error, static_cast<size_t>(errorSize), "tic-capture: cannot write %s: %s", path,
                  std::strerror(code));
}

int makeTemporary(OutputFile& file, const char* finalPath, char* error, int errorSize);

// "./" before a name that starts with '-', which ffmpeg would take for an option.
const char* guardOf(const char* path) { return path[0] == '-' ? "./" : ""; }

int openInPlace(OutputFile& file, const char* finalPath, char* error, int errorSize, bool wantDescriptor) {
    const int length = std::snprintf(file.finalPath, sizeof file.finalPath, "%s", finalPath);
    const int guardedLength =
        std::snprintf(file.temporaryPath, sizeof file.temporaryPath, "%s%s", guardOf(finalPath), finalPath);
    if (length >= kPathBytes || guardedLength >= kPathBytes) {
        describe(error, errorSize, finalPath, ENAMETOOLONG);
        return -1;
    }
    file.inPlace = true;
    if (!wantDescriptor) return 0;
    // Not truncated: a FIFO or a device has nothing to cut, and opening
    // waits for a FIFO's reader.
    const int fd = open(finalPath, O_WRONLY | O_CLOEXEC);
    if (fd < 0) describe(error, errorSize, finalPath, errno);
    return fd;
}
// The folder and every missing parent, as mkdir -p makes them. 0 or the
// first failure's errno.
int makeFolders(const char* folder) {
    char path[kPathBytes];
    if (std::snprintf(path, sizeof path, "%s", folder) >= static_cast<int>(sizeof path)) return ENAMETOOLONG;
    for (char* at = path + 1;; ++at) {
        if (*at != '/' && *at != '\0') continue;
        const char kept = *at;
        *at = '\0';
        if (mkdir(path, 0777) != 0 && errno != EEXIST) return errno;
        *at = kept;
        if (kept == '\0') return 0;
    }
}
}  // namespace

void prepareOutputFiles() {
    creationMask = umask(0);
    umask(creationMask);
}

bool checkOutputFolder(const char* folder, char* error, int errorSize) {
    struct stat info;
    int code = 0;
    if (stat(folder, &info) != 0) {
        code = errno;
        if (code == ENOENT) code = makeFolders(folder);
        if (code == 0 && stat(folder, &info) != 0) code = errno;
    }
    if (code == 0 && !S_ISDIR(info.st_mode)) code = ENOTDIR;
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

int createOutputFile(OutputFile& file, const char* finalPath, char* error, int errorSize, bool wantDescriptor) {
    file.slot = -1;
    file.inPlace = false;
    struct stat info;
    if (stat(finalPath, &info) == 0 && !S_ISREG(info.st_mode)) {
        if (S_ISDIR(info.st_mode)) {
            describe(error, errorSize, finalPath, EISDIR);
            return -1;
        }
        return openInPlace(file, finalPath, error, errorSize, wantDescriptor);
    }
    // Marked before looking at discarding, which is set before beingMade is
    // read: either this sees it, or the handler waits for this file.
    beingMade.fetch_add(1);
    if (discarding.load()) {
        beingMade.fetch_sub(1);
        describe(error, errorSize, finalPath, EINTR);
        return -1;
    }
    const int fd = makeTemporary(file, finalPath, error, errorSize);
    beingMade.fetch_sub(1);
    if (fd >= 0 && !wantDescriptor) {
        close(fd);
        return 0;
    }
    return fd;
}

namespace {
int makeTemporary(OutputFile& file, const char* finalPath, char* error, int errorSize) {
    const int length = std::snprintf(file.finalPath, sizeof file.finalPath, "%s", finalPath);
    // The last component keeps at most what leaves room for the suffix.
    const char* slash = std::strrchr(finalPath, '/');
    const size_t folderLength = slash != nullptr ? static_cast<size_t>(slash + 1 - finalPath) : 0;
    const size_t nameLength = std::strlen(finalPath + folderLength);
    const size_t kept = std::min(nameLength, static_cast<size_t>(NAME_MAX - kTemporarySuffixBytes));
    const int temporaryLength =
        std::snprintf(file.temporaryPath, sizeof file.temporaryPath, "%s%.*s.part-XXXXXX", guardOf(finalPath),
                      static_cast<int>(folderLength + kept), finalPath);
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
}  // namespace

bool completeOutputFile(OutputFile& file, char* error, int errorSize) {
    if (file.inPlace) return true;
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
    discarding.store(true);
    // Files are made on the output worker, which never runs this handler;
    // making one takes microseconds.
    while (beingMade.load() != 0) {
    }
    for (std::atomic<const char*>& temporary : openTemporaries)
        if (const char* path = temporary.exchange(nullptr)) unlink(path);
}
