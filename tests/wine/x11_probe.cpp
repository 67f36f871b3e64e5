// Helper of scripts/test-wine: looks at the demo's window from the X side.
//   x11-probe close WINDOW          send WM_DELETE_WINDOW, as a window manager's close does
//   x11-probe classify CLIENT.xwd   name what a screenshot of the client area shows
//   x11-probe png IN.xwd OUT.png    convert a screenshot
// Exit code 0 on success, 1 on failure, 2 on bad usage.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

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
int classify(const char* path) {
    Screenshot image;
    if (!readXwd(path, image)) return 1;
    if (image.width != kClientWidth || image.height != kClientHeight) {
        std::fprintf(stderr, "x11-probe: client area is %dx%d, not %dx%d\n", image.width, image.height, kClientWidth,
                     kClientHeight);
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
    const int group = greyIn(image, 260, 140, 400, 180);
    const int presents = greyIn(image, 270, 195, 400, 230);
    const int end = greyIn(image, 0, 0, kClientWidth, 40);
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

int closeWindow(const char* id) {
    return sendDeleteWindow(std::strtoul(id, nullptr, 0)) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "close" && argc == 3) return closeWindow(argv[2]);
    if (command == "classify" && argc == 3) return classify(argv[2]);
    if (command == "png" && argc == 4) return convert(argv[2], argv[3]);
    std::fprintf(stderr, "usage: x11-probe close WINDOW | classify CLIENT.xwd | png IN.xwd OUT.png\n");
    return 2;
}
