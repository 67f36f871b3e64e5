// Helper of tests/wine/wine-check: looks at the demo's window from the X side.
//   x11-probe close WINDOW          send WM_DELETE_WINDOW, as a window manager's close does
//   x11-probe index DIR FIRST LAST  the frames of presents FIRST..LAST, from
//                                   DIR/present-NNNNN.png as tic-capture --png
//                                   writes them: one line "HASH PRESENT" each
//   x11-probe match INDEX CLIENT.xwd...
//                                   each screenshot shows, at the largest whole
//                                   multiple of the 320 x 200 frame that fits and
//                                   centred on black, the frame of one present of
//                                   the index, the screenshots' presents in order
//   x11-probe settled CLIENT.xwd    the area around the picture is black: the
//                                   program has presented since the window's
//                                   size changed (until then the system shows
//                                   what it shows in the newly exposed area)
// Exit code 0 on success, 1 on failure, 2 on bad usage.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <png.h>

#include "host/platform.h"
#include "tests/x11/scaled_picture.h"
#include "tests/x11/x11_probe.h"

namespace {

// A screenshot file as xwd wrote it.
bool readXwd(const char* path, Screenshot& image) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string error;
    if (parseXwd(data, image, error)) return true;
    std::fprintf(stderr, "x11-probe: %s: %s\n", path, error.c_str());
    return false;
}

// A 640 x 400 window image of tic-capture's, read back.
bool readPng(const std::string& path, Screenshot& image) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) {
        std::fprintf(stderr, "x11-probe: %s: %s\n", path.c_str(), png.message);
        return false;
    }
    png.format = PNG_FORMAT_RGB;
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    image.rgb.assign(PNG_IMAGE_SIZE(png), 0);
    if (!png_image_finish_read(&png, nullptr, image.rgb.data(), 0, nullptr)) {
        std::fprintf(stderr, "x11-probe: %s: %s\n", path.c_str(), png.message);
        return false;
    }
    return true;
}

constexpr int kFrameColumns = kClientWidth / 2, kFrameRows = kClientHeight / 2;

// The frame's 320 x 200 colours from a picture whose frame pixels are
// scale x scale blocks from (left, top); empty (and a reason) where a block
// is not one colour.
std::vector<uint8_t> framePixels(const Screenshot& image, int scale, int left, int top, std::string& reason) {
    std::vector<uint8_t> frame(static_cast<size_t>(kFrameColumns) * kFrameRows * 3);
    for (int y = 0; y < kFrameRows; ++y) {
        for (int x = 0; x < kFrameColumns; ++x) {
            const uint8_t* corner = image.pixel(left + x * scale, top + y * scale);
            for (int dy = 0; dy < scale; ++dy) {
                for (int dx = 0; dx < scale; ++dx) {
                    if (std::memcmp(image.pixel(left + x * scale + dx, top + y * scale + dy), corner, 3) == 0) continue;
                    reason = "frame pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is not one colour";
                    return {};
                }
            }
            std::memcpy(frame.data() + (static_cast<size_t>(y) * kFrameColumns + x) * 3, corner, 3);
        }
    }
    return frame;
}

uint64_t bytesHash(const std::vector<uint8_t>& bytes) {
    uint64_t hash = 1469598103934665603u;
    for (uint8_t byte : bytes) hash = (hash ^ byte) * 1099511628211u;
    return hash;
}

// One line "HASH PRESENT" per present of FIRST..LAST: the hash of the frame
// that tic-capture's window image of it shows.
int index(const char* directory, int first, int last) {
    for (int present = first; present <= last; ++present) {
        char name[32];
        std::snprintf(name, sizeof name, "/present-%05d.png", present);
        Screenshot image;
        if (!readPng(std::string(directory) + name, image)) return 1;
        std::string reason;
        const std::vector<uint8_t> frame = framePixels(image, 2, 0, 0, reason);
        if (frame.empty()) {
            std::fprintf(stderr, "x11-probe: present %d: %s\n", present, reason.c_str());
            return 1;
        }
        std::printf("%016llx %d\n", static_cast<unsigned long long>(bytesHash(frame)), present);
    }
    return 0;
}

// Window pixels outside the picture's rectangle that are not black.
int litAroundPicture(const Screenshot& image, const PicturePlace& at) {
    int lit = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const bool inside = x >= at.x && x < at.x + at.width && y >= at.y && y < at.y + at.height;
            const uint8_t* p = image.pixel(x, y);
            lit += !inside && (p[0] | p[1] | p[2]) != 0;
        }
    return lit;
}

int settled(const char* path) {
    Screenshot image;
    if (!readXwd(path, image)) return 1;
    const PicturePlace at = expectedPlace(image.width, image.height);
    return at.scale >= 1 && litAroundPicture(image, at) == 0 ? 0 : 1;
}

int match(const char* indexPath, int shotCount, char** shots) {
    std::map<uint64_t, int> presentOf;  // the first present that shows a frame
    int first = 0, last = 0;
    FILE* in = std::fopen(indexPath, "r");
    if (in == nullptr) {
        std::fprintf(stderr, "x11-probe: %s: cannot be read\n", indexPath);
        return 1;
    }
    unsigned long long hash = 0;
    int present = 0;
    while (std::fscanf(in, "%llx %d", &hash, &present) == 2) {
        presentOf.emplace(hash, present);
        if (first == 0) first = present;
        last = present;
    }
    std::fclose(in);
    if (presentOf.empty()) {
        std::fprintf(stderr, "x11-probe: %s: no presents\n", indexPath);
        return 1;
    }
    int previous = first, failures = 0;
    for (int i = 0; i < shotCount; ++i) {
        Screenshot image;
        if (!readXwd(shots[i], image)) return 1;
        const PicturePlace at = expectedPlace(image.width, image.height);
        const int scale = at.scale, left = at.x, top = at.y;
        if (scale < 1) {
            std::printf("%s: FAIL: %dx%d holds no whole multiple of the frame\n", shots[i], image.width, image.height);
            ++failures;
            continue;
        }
        const int lit = litAroundPicture(image, at);
        std::string reason;
        const std::vector<uint8_t> frame = framePixels(image, scale, left, top, reason);
        const auto found = frame.empty() ? presentOf.end() : presentOf.find(bytesHash(frame));
        if (lit != 0) reason = std::to_string(lit) + " pixels around the picture are not black";
        else if (!frame.empty() && found == presentOf.end())
            reason = "the frame is none of presents " + std::to_string(first) + ".." + std::to_string(last);
        else if (!frame.empty() && found->second < previous)
            reason = "present " + std::to_string(found->second) + " after present " + std::to_string(previous);
        if (!reason.empty()) {
            std::printf("%s: FAIL: %dx%d, %dx at (%d, %d): %s\n", shots[i], image.width, image.height, scale, left,
                        top, reason.c_str());
            ++failures;
            continue;
        }
        previous = found->second;
        std::printf("%s: present %d, %dx at (%d, %d) in %dx%d\n", shots[i], previous, scale, left, top,
                    image.width, image.height);
    }
    return failures == 0 ? 0 : 1;
}

int closeWindow(const char* id) {
    return sendDeleteWindow(std::strtoul(id, nullptr, 0)) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "close" && argc == 3) return closeWindow(argv[2]);
    if (command == "index" && argc == 5) return index(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
    if (command == "match" && argc >= 4) return match(argv[2], argc - 3, argv + 3);
    if (command == "settled" && argc == 3) return settled(argv[2]);
    std::fprintf(stderr,
                 "usage: x11-probe close WINDOW |\n"
                 "       index DIR FIRST LAST | match INDEX CLIENT.xwd... | settled CLIENT.xwd\n");
    return 2;
}
