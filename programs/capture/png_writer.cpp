#include "programs/capture/png_writer.h"

#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include "programs/capture/output_files.h"

namespace {

// libpng reports a failure by calling this and never returning; the message
// and the errno of the failed write are kept for the one line we print.
struct PngFailure {
    const char* message;
    int code;
};

void onPngError(png_structp png, png_const_charp message) {
    PngFailure* failure = static_cast<PngFailure*>(png_get_error_ptr(png));
    failure->code = errno;
    failure->message = message;
    png_longjmp(png, 1);
}

void onPngWarning(png_structp, png_const_charp) {}

// Every picture the demo shows has at most 256 colours (a palette of 256
// entries, or a card's two): those are written as indices into a palette of
// their colours, a third of the bytes to compress. The pixels are the same.
struct IndexedImage {
    std::vector<uint8_t> indices;
    png_color colours[256];
    int colourCount;
};

// False when the image has more than 256 colours.
bool indexColours(const uint8_t* rgb, size_t pixels, IndexedImage& out) {
    constexpr uint32_t kSlots = 1024;  // open addressing, at most a quarter full
    uint32_t keys[kSlots] = {};        // colour + 1; 0: empty
    uint8_t values[kSlots];
    out.indices.resize(pixels);
    out.colourCount = 0;
    uint32_t lastKey = 0;
    uint8_t lastIndex = 0;
    for (size_t i = 0; i < pixels; ++i) {
        const uint8_t* p = rgb + 3 * i;
        const uint32_t key = (uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16) + 1;
        if (key != lastKey) {
            uint32_t slot = (key * 2654435761u) >> 22;
            while (keys[slot] != 0 && keys[slot] != key) slot = (slot + 1) % kSlots;
            if (keys[slot] == 0) {
                if (out.colourCount == 256) return false;
                keys[slot] = key;
                values[slot] = static_cast<uint8_t>(out.colourCount);
                out.colours[out.colourCount++] = png_color{p[0], p[1], p[2]};
            }
            lastKey = key;
            lastIndex = values[slot];
        }
        out.indices[i] = lastIndex;
    }
    return true;
}

// The rows into file; false with the failure filled in.
bool encode(std::FILE* file, const uint8_t* rgb, int width, int height, PngFailure& failure) {
    // One per thread that writes PNGs, kept between its pictures.
    thread_local IndexedImage indexed;
    const bool palette = indexColours(rgb, static_cast<size_t>(width) * static_cast<size_t>(height), indexed);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, onPngError, onPngWarning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    bool ok = false;
    if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                     palette ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        if (palette) png_set_PLTE(png, info, indexed.colours, indexed.colourCount);
        png_write_info(png, info);
        const size_t rowBytes = static_cast<size_t>(width) * (palette ? 1 : 3);
        const uint8_t* rows = palette ? indexed.indices.data() : rgb;
        for (int y = 0; y < height; ++y) png_write_row(png, rows + static_cast<size_t>(y) * rowBytes);
        png_write_end(png, nullptr);
        ok = true;
    }
    if (png == nullptr || info == nullptr) failure = PngFailure{"out of memory", ENOMEM};
    png_destroy_write_struct(&png, &info);
    return ok;
}

}  // namespace

bool writePng(const char* path, const uint8_t* rgb, int width, int height, char* error, int errorSize) {
    OutputFile output;
    const int fd = createOutputFile(output, path, error, errorSize);
    if (fd < 0) return false;
    std::FILE* file = fdopen(fd, "wb");
    PngFailure failure{nullptr, 0};
    bool ok = false;
    if (file == nullptr) {
        failure.code = errno;
        close(fd);
    } else {
        errno = 0;
        ok = encode(file, rgb, width, height, failure);
        // The last bytes reach the disk only here.
        if (std::fflush(file) != 0 && ok) ok = false, failure.code = errno;
        if (std::fclose(file) != 0 && ok) ok = false, failure.code = errno;
    }
    if (!ok) {
        discardOutputFile(output);
        if (failure.code != 0)
            std::snprintf(error, static_cast<size_t>(errorSize), "tic-capture: cannot write %s: %s", path,
                          std::strerror(failure.code));
        else
            std::snprintf(error, static_cast<size_t>(errorSize), "tic-capture: cannot write %s: %s", path,
                          failure.message != nullptr ? failure.message : "the PNG encoder failed");
        return false;
    }
    return completeOutputFile(output, error, errorSize);
}

bool pngWritable() { return true; }
