// Helper of scripts/test-wine: looks at the demo's window from the X side.
//   x11-probe close WINDOW          send WM_DELETE_WINDOW, as a window manager's close does
//   x11-probe classify CLIENT.xwd   name what a 640 x 400 client-area screenshot shows
//   x11-probe png IN.xwd OUT.png    convert a screenshot
// Exit code 0 on success, 1 on failure, 2 on bad usage.
#include <X11/Xlib.h>
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;  // top row first
    const uint8_t* at(int x, int y) const { return &rgb[3 * (static_cast<size_t>(y) * width + x)]; }
};

uint32_t readBig32(const uint8_t* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

int lowestBit(uint32_t mask) {
    int shift = 0;
    while (mask != 0 && (mask & 1) == 0) mask >>= 1, ++shift;
    return shift;
}

// A ZPixmap TrueColor or DirectColor dump as xwd writes it (8-bit channels,
// 24 or 32 bits per pixel). A DirectColor channel indexes the dumped colormap.
bool readXwd(const char* path, Image& image) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (data.size() < 100) return false;
    uint32_t h[25];
    for (int i = 0; i < 25; ++i) h[i] = readBig32(&data[4 * i]);
    const uint32_t headerSize = h[0], version = h[1], format = h[2], width = h[4], height = h[5];
    const uint32_t byteOrder = h[7], bitsPerPixel = h[11], bytesPerLine = h[12], visualClass = h[13];
    const uint32_t masks[3] = {h[14], h[15], h[16]};
    const uint32_t colors = h[19];
    const bool direct = visualClass == 5;
    if (version != 7 || format != 2 || (visualClass != 4 && !direct) || (bitsPerPixel != 24 && bitsPerPixel != 32) ||
        (direct && colors < 256)) {
        std::fprintf(stderr, "x11-probe: %s: not a 24/32-bit TrueColor or DirectColor ZPixmap dump\n", path);
        return false;
    }
    const size_t pixelsAt = headerSize + static_cast<size_t>(colors) * 12;
    if (data.size() < pixelsAt + static_cast<size_t>(bytesPerLine) * height) return false;
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    image.rgb.assign(static_cast<size_t>(width) * height * 3, 0);
    const uint32_t bytes = bitsPerPixel / 8;
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* row = &data[pixelsAt + static_cast<size_t>(y) * bytesPerLine];
        for (uint32_t x = 0; x < width; ++x) {
            uint32_t pixel = 0;
            for (uint32_t b = 0; b < bytes; ++b) {
                const uint32_t byte = row[x * bytes + b];
                pixel |= byteOrder == 0 ? byte << (8 * b) : byte << (8 * (bytes - 1 - b));
            }
            uint8_t* out = &image.rgb[3 * (static_cast<size_t>(y) * width + x)];
            for (int c = 0; c < 3; ++c) {
                const uint32_t value = (pixel & masks[c]) >> lowestBit(masks[c]);
                // XWDColor: pixel (4 bytes), then red, green, blue (2 bytes each, big-endian).
                const uint8_t* entry = &data[headerSize + static_cast<size_t>(value & 0xFF) * 12];
                out[c] = direct ? entry[4 + 2 * c] : static_cast<uint8_t>(value);
            }
        }
    }
    return true;
}

bool writePng(const char* path, const Image& image) {
    FILE* file = std::fopen(path, "wb");
    if (file == nullptr) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y) png_write_row(png, image.at(0, y));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
}

// Card text is drawn in 0xC0C0C0 on black.
bool isCardGrey(const uint8_t* p) { return p[0] == 192 && p[1] == 192 && p[2] == 192; }

int greyIn(const Image& image, int x0, int y0, int x1, int y1) {
    int count = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) count += isCardGrey(image.at(x, y));
    return count;
}

// Names the picture: background (the class brush before the first card),
// black, group (the group name at (270, 150)), presents (and the word at
// (280, 200)), end (the two end-card lines from the top-left corner, no
// group name in the middle) or frame (anything else: a presented frame).
int classify(const char* path) {
    Image image;
    if (!readXwd(path, image)) return 1;
    if (image.width != 640 || image.height != 400) {
        std::fprintf(stderr, "x11-probe: client area is %dx%d, not 640x400\n", image.width, image.height);
        return 1;
    }
    bool greyscale = true, uniform = true;
    int cardGrey = 0;
    const uint8_t* first = image.at(0, 0);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const uint8_t* p = image.at(x, y);
            if (p[0] != p[1] || p[1] != p[2]) greyscale = false;
            if (std::memcmp(p, first, 3) != 0) uniform = false;
            cardGrey += isCardGrey(p);
        }
    }
    const int group = greyIn(image, 260, 140, 400, 180);
    const int presents = greyIn(image, 270, 195, 400, 230);
    const int end = greyIn(image, 0, 0, 640, 40);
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
    Image image;
    if (!readXwd(from, image)) return 1;
    if (!writePng(to, image)) {
        std::fprintf(stderr, "x11-probe: cannot write %s\n", to);
        return 1;
    }
    return 0;
}

int closeWindow(const char* id) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "x11-probe: cannot open the display\n");
        return 1;
    }
    const Window window = static_cast<Window>(std::strtoul(id, nullptr, 0));
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const Status sent = XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
    XCloseDisplay(display);
    return sent != 0 ? 0 : 1;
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
