// Helper of scripts/test-wine: looks at the demo's window from the X side.
//   x11-probe close WINDOW          send WM_DELETE_WINDOW, as a window manager's close does
//   x11-probe classify CLIENT.xwd   name what a screenshot of the client area shows,
//                                   the card texts looked for at their places on
//                                   the picture at its scale
//   x11-probe png IN.xwd OUT.png    convert a screenshot
//   x11-probe index DIR FIRST LAST  the frames of presents FIRST..LAST, from
//                                   DIR/present-NNNNN.png as tic-capture --png
//                                   writes them: one line "HASH PRESENT" each
//   x11-probe match INDEX CLIENT.xwd...
//                                   each screenshot shows, at the largest whole
//                                   multiple of the 320 x 200 frame that fits and
//                                   centred on black, the frame of one present of
//                                   the index, the screenshots' presents in order
//   x11-probe icon WINDOW PNG...    the window's _NET_WM_ICON holds each PNG's
//                                   picture at its size (the icon the program
//                                   set, not Wine's default)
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

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <png.h>

#include "host/platform.h"
#include "programs/capture/png_writer.h"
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

// Card text is drawn in 0xC0C0C0 on black.
bool isCardGrey(const uint8_t* p) { return p[0] == 192 && p[1] == 192 && p[2] == 192; }

int greyIn(const Screenshot& image, int x0, int y0, int x1, int y1) {
    int count = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) count += isCardGrey(image.pixel(x, y));
    return count;
}

// Names the picture: background (the class brush before the first card),
// black, group (the group name at (270, 150)), presents (and the word at
// (280, 200)), end (the two end-card lines from the top-left corner, no
// group name in the middle) or frame (anything else: a presented frame).
// The picture's place in a client area: the largest whole multiple of the
// 320 x 200 frame that fits, centred; an odd pixel left over goes right and
// above, since OpenGL counts the viewport from the bottom left.
struct Placement {
    int scale, left, top;  // scale: window pixels per frame pixel, 0 if none fits
};
Placement placement(int width, int height) {
    const int scale = std::min(width / (kClientWidth / 2), height / (kClientHeight / 2));
    const int spareX = width - scale * kClientWidth / 2, spareY = height - scale * kClientHeight / 2;
    return Placement{scale, spareX / 2, spareY - spareY / 2};
}

// A box of the 640 x 400 picture, in the client area's pixels.
int greyInPicture(const Screenshot& image, const Placement& at, int x0, int y0, int x1, int y1) {
    const auto x = [&](int v) { return at.left + v * at.scale / 2; };
    const auto y = [&](int v) { return at.top + v * at.scale / 2; };
    return greyIn(image, x(x0), y(y0), x(x1), y(y1));
}

int classify(const char* path) {
    Screenshot image;
    if (!readXwd(path, image)) return 1;
    const Placement at = placement(image.width, image.height);
    if (at.scale < 1) {
        std::fprintf(stderr, "x11-probe: client area %dx%d holds no whole multiple of the frame\n", image.width,
                     image.height);
        return 1;
    }
    bool greyscale = true, uniform = true;
    int cardGrey = 0;
    const uint8_t* first = image.pixel(0, 0);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const uint8_t* p = image.pixel(x, y);
            if (p[0] != p[1] || p[1] != p[2]) greyscale = false;
            if (std::memcmp(p, first, 3) != 0) uniform = false;
            cardGrey += isCardGrey(p);
        }
    }
    // The boxes of the texts on the 640 x 400 picture, at its scale and place.
    const int group = greyInPicture(image, at, 260, 140, 400, 180);
    const int presents = greyInPicture(image, at, 270, 195, 400, 230);
    const int end = greyInPicture(image, at, 0, 0, kClientWidth, 40);
    const char* name = "frame";
    if (uniform) name = first[0] == 0 && first[1] == 0 && first[2] == 0 ? "black" : "background";
    else if (greyscale && end > 0 && group == 0 && presents == 0 && end == cardGrey) name = "end";
    else if (greyscale && group > 0 && presents > 0 && group + presents == cardGrey) name = "presents";
    else if (greyscale && group > 0 && group == cardGrey) name = "group";
    std::printf("%s grey=%d group=%d presents=%d end=%d first=%d,%d,%d\n", name, cardGrey, group, presents, end,
                first[0], first[1], first[2]);
    return 0;
}

int convert(const char* from, const char* to) {
    Screenshot image;
    if (!readXwd(from, image)) return 1;
    char reason[4400];
    if (!writePng(to, image.rgb.data(), image.width, image.height, reason, sizeof reason)) {
        std::fprintf(stderr, "x11-probe: %s\n", reason);
        return 1;
    }
    return 0;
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
int litAroundPicture(const Screenshot& image, const Placement& at) {
    int lit = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const bool inside = x >= at.left && x < at.left + at.scale * kFrameColumns && y >= at.top &&
                                y < at.top + at.scale * kFrameRows;
            const uint8_t* p = image.pixel(x, y);
            lit += !inside && (p[0] | p[1] | p[2]) != 0;
        }
    return lit;
}

int settled(const char* path) {
    Screenshot image;
    if (!readXwd(path, image)) return 1;
    const Placement at = placement(image.width, image.height);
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
        const Placement at = placement(image.width, image.height);
        const int scale = at.scale, left = at.left, top = at.top;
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

// Each PNG's picture is one of the images of the window's _NET_WM_ICON:
// where the PNG is opaque, the colours within a few levels (the system may
// turn the icon's bitmaps into its own).
int icon(const char* id, int pngCount, char** pngs) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "x11-probe: no display\n");
        return 1;
    }
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom property = XInternAtom(display, "_NET_WM_ICON", False);
    const bool got = XGetWindowProperty(display, std::strtoul(id, nullptr, 0), property, 0, 1 << 22, False,
                                        XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
                     type == XA_CARDINAL && format == 32;
    // Format 32 comes as longs: width, height, then ARGB pixels, per image.
    std::vector<unsigned long> words;
    if (got) words.assign(reinterpret_cast<unsigned long*>(data), reinterpret_cast<unsigned long*>(data) + count);
    if (data != nullptr) XFree(data);
    XCloseDisplay(display);
    if (words.empty()) {
        std::printf("%s: FAIL: no _NET_WM_ICON\n", id);
        return 1;
    }
    int failures = 0;
    for (int i = 0; i < pngCount; ++i) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        std::vector<uint8_t> rgba;
        if (png_image_begin_read_from_file(&image, pngs[i])) {
            image.format = PNG_FORMAT_RGBA;
            rgba.resize(PNG_IMAGE_SIZE(image));
            if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) rgba.clear();
        }
        if (rgba.empty()) {
            std::fprintf(stderr, "x11-probe: %s: not a PNG\n", pngs[i]);
            return 1;
        }
        bool found = false;
        std::string sizes;
        for (size_t at = 0; at + 2 <= words.size();) {
            const unsigned long width = words[at], height = words[at + 1];
            const size_t pixels = static_cast<size_t>(width * height);
            if (at + 2 + pixels > words.size()) break;
            // Appended: GCC 12 at -O3 warns falsely (-Wrestrict) inside operator+.
            sizes.append(" ").append(std::to_string(width)).append("x").append(std::to_string(height));
            if (width == image.width && height == image.height) {
                size_t opaque = 0, close = 0;
                for (size_t p = 0; p < pixels; ++p) {
                    const uint8_t* want = &rgba[p * 4];
                    if (want[3] != 255) continue;
                    ++opaque;
                    const unsigned long argb = words[at + 2 + p];
                    const int got3[3] = {static_cast<int>((argb >> 16) & 0xff), static_cast<int>((argb >> 8) & 0xff),
                                         static_cast<int>(argb & 0xff)};
                    bool near = true;
                    for (int c = 0; c < 3; ++c) near = near && std::abs(got3[c] - want[c]) <= 8;
                    close += near;
                }
                found = found || (opaque > 0 && close * 100 >= opaque * 95);
            }
            at += 2 + pixels;
        }
        std::printf("%s: %s in _NET_WM_ICON (images:%s)\n", pngs[i], found ? "found" : "FAIL: not", sizes.c_str());
        failures += !found;
    }
    return failures == 0 ? 0 : 1;
}

// Two PNGs with the same pixels (whatever their encoding): 0.
int samePixels(const char* first, const char* second) {
    Screenshot a, b;
    if (!readPng(first, a) || !readPng(second, b)) return 1;
    if (a.width == b.width && a.height == b.height && a.rgb == b.rgb) return 0;
    std::fprintf(stderr, "x11-probe: %s (%dx%d) and %s (%dx%d) differ\n", first, a.width, a.height, second, b.width,
                 b.height);
    return 1;
}

int closeWindow(const char* id) {
    return sendDeleteWindow(std::strtoul(id, nullptr, 0)) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "close" && argc == 3) return closeWindow(argv[2]);
    if (command == "classify" && argc == 3) return classify(argv[2]);
    if (command == "png" && argc == 4) return convert(argv[2], argv[3]);
    if (command == "index" && argc == 5) return index(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
    if (command == "match" && argc >= 4) return match(argv[2], argc - 3, argv + 3);
    if (command == "settled" && argc == 3) return settled(argv[2]);
    if (command == "icon" && argc >= 4) return icon(argv[2], argc - 3, argv + 3);
    if (command == "same" && argc == 4) return samePixels(argv[2], argv[3]);
    std::fprintf(stderr,
                 "usage: x11-probe close WINDOW | classify CLIENT.xwd | png IN.xwd OUT.png |\n"
                 "       index DIR FIRST LAST | match INDEX CLIENT.xwd... | settled CLIENT.xwd |\n"
                 "       icon WINDOW PNG... | same A.png B.png\n");
    return 2;
}
