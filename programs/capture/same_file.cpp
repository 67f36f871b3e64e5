/*
 * Compares the three single-file paths (replay, record, video) with one another, then with the
 * numbered PNG names that the two picture folders would receive. Each path is reduced to a Place
 * by asking the file system about its folder and itself, so different spellings of one existing
 * folder agree. The first clash found is described in error and ends the check; without a clash
 * error is left as it was.
 */
#include "programs/capture/same_file.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "programs/capture/output_files.h"

namespace {

// What a name points at: its folder (by device and inode where the folder
// exists, else by its text) and its last part; and the file itself where
// it exists, so that two names of one file (a link) are seen as one.
struct Place {
    bool folderKnown = false;
    dev_t folderDevice{};
    ino_t folderInode{};
    std::string folder;
    std::string name;
    bool fileKnown = false;
    dev_t fileDevice{};
    ino_t fileInode{};
};

Place folderPlace(const std::string& folder) {
    Place place;
    place.folder = folder;
    struct stat status{};
    if (stat(folder.c_str(), &status) == 0) {
        place.folderKnown = true;
        place.folderDevice = status.st_dev;
        place.folderInode = status.st_ino;
    }
    return place;
}

Place filePlace(const char* path) {
    const std::string text = path;
    const size_t slash = text.rfind('/');
    // The folder is what stands before the last slash: "out.y4m" gives ".", "/out.y4m" gives "/",
    // and "a/out.y4m" gives "a".
    Place place = folderPlace(slash == std::string::npos ? "." : slash == 0 ? "/" : text.substr(0, slash));
    place.name = slash == std::string::npos ? text : text.substr(slash + 1);
    struct stat status{};
    // A device takes whatever it is given (two outputs to /dev/null).
    if (stat(path, &status) == 0 && !S_ISCHR(status.st_mode)) {
        place.fileKnown = true;
        place.fileDevice = status.st_dev;
        place.fileInode = status.st_ino;
    }
    return place;
}

bool sameFolder(const Place& a, const Place& b) {
    // Inode numbers are unique only within one device, so both must agree.
    if (a.folderKnown && b.folderKnown) return a.folderDevice == b.folderDevice && a.folderInode == b.folderInode;
    return a.folder == b.folder;
}

bool sameFile(const Place& a, const Place& b) {
    // Two known identities decide alone, so a link under another name or in another folder still
    // matches. An output not yet created has none; then folder and last part must both agree.
    if (a.fileKnown && b.fileKnown) return a.fileDevice == b.fileDevice && a.fileInode == b.fileInode;
    return sameFolder(a, b) && a.name == b.name;
}

// Whether name is one that formatPresentPngPath or formatCardPngPath makes.
bool madeByPattern(const std::string& name, bool cards) {
    const char* prefix = cards ? "card-" : "present-";
    const size_t length = std::strlen(prefix);
    // The 5 is one digit and ".png", which also keeps the subtractions below from wrapping:
    // "card-7.png" has 10 characters, leaving 10 - 5 - 4 = 1 for the digits.
    if (name.compare(0, length, prefix) != 0 || name.size() < length + 5) return false;
    const std::string digits = name.substr(length, name.size() - length - 4);
    if (name.compare(name.size() - 4, 4, ".png") != 0 || digits.empty() || digits.size() > 10 ||
        digits.find_first_not_of("0123456789") != std::string::npos)
        return false;
    // At most ten digits get here, so stoull cannot throw; the range check then keeps the cast to
    // uint32_t from changing the number.
    const unsigned long long number = std::stoull(digits);
    if (number > UINT32_MAX) return false;
    char made[kPathBytes];
    if (cards)
        formatCardPngPath(made, sizeof made, "", static_cast<uint32_t>(number));
    else
        formatPresentPngPath(made, sizeof made, "", static_cast<uint32_t>(number));
    return name == made + 1;  // past the '/'
}

}  // namespace

bool outputsWriteDistinctFiles(const CaptureOptions& options, char* error, int errorSize) {
    const struct {
        const char* option;
        const char* path;
    } files[] = {{"--replay", options.replayPath}, {"--record", options.recordPath}, {"--video", options.videoPath}};
    const struct {
        const char* option;
        const char* folder;
        bool cards;
    } folders[] = {{"--png", options.pngDirectory, false}, {"--card-png", options.cardPngDirectory, true}};
    const size_t size = static_cast<size_t>(errorSize);
    for (size_t i = 0; i < sizeof files / sizeof files[0]; ++i) {
        if (files[i].path == nullptr) continue;
        const Place place = filePlace(files[i].path);
        // Starting at i + 1 meets each pair once and never compares a path with itself.
        for (size_t j = i + 1; j < sizeof files / sizeof files[0]; ++j) {
            if (files[j].path == nullptr || !sameFile(place, filePlace(files[j].path))) continue;
            std::snprintf(error, size, "tic-capture: %s %s and %s %s are one file: give each its own", files[i].option,
                          echoed(files[i].path).text, files[j].option, echoed(files[j].path).text);
            return false;
        }
        for (const auto& folder : folders) {
            // The name is tested first, so the folder is looked up only for a name the pattern
            // could make.
            if (folder.folder == nullptr || !madeByPattern(place.name, folder.cards) ||
                !sameFolder(place, folderPlace(folder.folder)))
                continue;
            std::snprintf(error, size, "tic-capture: %s %s is one of the files that %s %s writes: give each its own",
                          files[i].option, echoed(files[i].path).text, folder.option, echoed(folder.folder).text);
            return false;
        }
    }
    return true;
}
