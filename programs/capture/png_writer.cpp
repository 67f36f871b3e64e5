#include "programs/capture/png_writer.h"

#include <png.h>
#include <zlib.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "core/work_arena.h"
#include "host/host.h"
#include "programs/capture/output_files.h"

namespace {

// libpng reports a failure by calling this and never returning; the message
// and the errno of the failed write are kept for the one line we print.
struct PngFailure {
    const char* message;
    int code;
};

// What libpng's callbacks reach: the failure, the file and the scratch.
struct Encoding {
    PngFailure failure;
    int fd;
    PngScratch* scratch;
};

void onPngError(png_structp png, png_const_charp message) {
    Encoding* encoding = static_cast<Encoding*>(png_get_error_ptr(png));
    if (encoding->failure.code == 0) encoding->failure.code = errno;
    encoding->failure.message = message;
    png_longjmp(png, 1);
}

void onPngWarning(png_structp, png_const_charp) {}

// libpng's and zlib's memory from the scratch's arena, given back all at
// once when the picture is written.
constexpr size_t kArenaAlignment = 16;
// zlib's window, hash chains and state and libpng's structures, 280 kB
// when measured, with room to spare.
constexpr uint64_t kArenaBaseBytes = 384 * 1024;
constexpr int kZlibMemoryLevel = 6;  // zlib's default is 8

constexpr size_t kPngBufferBytes = 64 * 1024;

png_voidp arenaAllocate(png_structp png, png_alloc_size_t bytes) {
    PngScratch* scratch = static_cast<Encoding*>(png_get_mem_ptr(png))->scratch;
    const size_t start = (scratch->arenaUsed + kArenaAlignment - 1) / kArenaAlignment * kArenaAlignment;
    if (start > scratch->arena.size || bytes > scratch->arena.size - start) return nullptr;
    scratch->arenaUsed = start + bytes;
    return scratch->arena.data() + start;
}

void arenaFree(png_structp, png_voidp) {}

// The file's bytes go out through the scratch's buffer, in large writes.
void writeOut(png_structp png, Encoding& encoding) {
    PngScratch& scratch = *encoding.scratch;
    const uint8_t* bytes = scratch.buffer.data();
    size_t count = scratch.buffered;
    scratch.buffered = 0;
    while (count > 0) {
        const ssize_t written = write(encoding.fd, bytes, count);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            encoding.failure.code = written < 0 ? errno : EIO;
            png_error(png, "write failed");
        }
        bytes += written;
        count -= static_cast<size_t>(written);
    }
}

void writeBytes(png_structp png, png_bytep bytes, size_t count) {
    Encoding& encoding = *static_cast<Encoding*>(png_get_io_ptr(png));
    PngScratch& scratch = *encoding.scratch;
    while (count > 0) {
        if (scratch.buffered == scratch.buffer.size) writeOut(png, encoding);
        const size_t room = scratch.buffer.size - scratch.buffered;
        const size_t part = count < room ? count : room;
        std::memcpy(scratch.buffer.data() + scratch.buffered, bytes, part);
        scratch.buffered += part;
        bytes += part;
        count -= part;
    }
}

void flushNothing(png_structp) {}

// Every picture the demo shows has at most 256 colours (a palette of 256
// entries, or a card's two): those are written as indices into a palette of
// their colours, a third of the bytes to compress. The pixels are the same.
struct IndexedImage {
    uint8_t* indices;  // the scratch's
    png_color colours[256];
    int colourCount;
};

// False when the image has more than 256 colours.
bool indexColours(const uint8_t* rgb, size_t pixels, IndexedImage& out) {
    constexpr uint32_t kSlots = 1024;  // open addressing, at most a quarter full
    uint32_t keys[kSlots] = {};        // colour + 1; 0: empty
    uint8_t values[kSlots];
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

// The rows into the file, rowAt(y) giving each; false with the failure
// filled in. With repeats, a row that is the one before it again is
// filtered "up", which makes it zeros that cost deflate next to nothing;
// every other row is not filtered.
template <typename RowAt>
bool encodeRows(Encoding& encoding, int width, int height, const png_color* colours, int colourCount, bool repeats,
                RowAt rowAt) {
    encoding.scratch->arenaUsed = 0;
    encoding.scratch->buffered = 0;
    png_structp png = png_create_write_struct_2(PNG_LIBPNG_VER_STRING, &encoding, onPngError, onPngWarning,
                                                &encoding, arenaAllocate, arenaFree);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    bool ok = false;
    if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
        png_set_write_fn(png, &encoding, writeBytes, flushNothing);
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                     colours != nullptr ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        if (colours != nullptr) png_set_PLTE(png, info, colours, colourCount);
        // A quarter of zlib's default hash table and buffer: 100 kB less a
        // thread, the files as small (the rows repeat within the window).
        png_set_compression_mem_level(png, kZlibMemoryLevel);
        // Both for the first row (libpng keeps the row above only then), then one per row.
        // zlib's own strategy, as for rows not filtered (libpng would take
        // "filtered" data for short matches).
        if (repeats) {
            png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE | PNG_FILTER_UP);
            png_set_compression_strategy(png, Z_DEFAULT_STRATEGY);
        }
        png_write_info(png, info);
        const uint8_t* last = nullptr;
        int filter = repeats ? PNG_FILTER_NONE | PNG_FILTER_UP : PNG_FILTER_NONE;
        for (int y = 0; y < height; ++y) {
            const uint8_t* row = rowAt(y);
            // Not before the first row, which makes libpng keep the row above.
            const int wanted = repeats && row == last ? PNG_FILTER_UP : PNG_FILTER_NONE;
            if (y > 0 && wanted != filter) png_set_filter(png, PNG_FILTER_TYPE_BASE, filter = wanted);
            png_write_row(png, row);
            last = row;
        }
        png_write_end(png, nullptr);
        writeOut(png, encoding);
        ok = true;
    }
    if (png == nullptr || info == nullptr) encoding.failure = PngFailure{"out of memory", ENOMEM};
    png_destroy_write_struct(&png, &info);
    return ok;
}

bool encode(const uint8_t* rgb, int width, int height, Encoding& encoding) {
    IndexedImage indexed;
    indexed.indices = encoding.scratch->indices.data();
    const bool palette = indexColours(rgb, static_cast<size_t>(width) * static_cast<size_t>(height), indexed);
    const size_t rowBytes = static_cast<size_t>(width) * (palette ? 1 : 3);
    const uint8_t* rows = palette ? indexed.indices : rgb;
    return encodeRows(encoding, width, height, palette ? indexed.colours : nullptr, indexed.colourCount, false,
                      [&](int y) { return rows + static_cast<size_t>(y) * rowBytes; });
}

// The frame's rows at the size, each FrameBuffer pixel N x N: one canvas
// row per frame row (and one of black), the picture's rows pointing at
// them. The palette is that of the RGB path: the colours shown, each once,
// in the order a scan of the canvas meets them, so the file is the one
// writePng makes of the scaled window image.
bool encodeIndexed(const uint8_t* frame, const uint8_t* palette, const OutputSize& size, Encoding& encoding) {
    uint32_t colourOf[256];  // of each palette index, as shown
    for (int i = 0; i < 256; ++i)
        colourOf[i] = uint32_t{shownIntensity(palette[3 * i])} | uint32_t{shownIntensity(palette[3 * i + 1])} << 8 |
                      uint32_t{shownIntensity(palette[3 * i + 2])} << 16;
    png_color colours[256];
    int colourCount = 0;
    uint8_t newIndex[256];
    bool mapped[256] = {};
    // Colours as first met; a colour shown by several entries is one.
    auto meet = [&](uint32_t colour) {
        for (int k = 0; k < colourCount; ++k)
            if ((uint32_t{colours[k].red} | uint32_t{colours[k].green} << 8 | uint32_t{colours[k].blue} << 16) == colour)
                return static_cast<uint8_t>(k);
        colours[colourCount] = png_color{static_cast<uint8_t>(colour), static_cast<uint8_t>(colour >> 8),
                                         static_cast<uint8_t>(colour >> 16)};
        return static_cast<uint8_t>(colourCount++);
    };
    const int right = size.width - size.left - kFrameWidth * size.scale;
    const int bottom = size.height - size.top - kFrameHeight * size.scale;
    uint8_t black = 0;
    bool blackMet = false;
    auto meetBlack = [&] {
        if (!blackMet) black = meet(0), blackMet = true;
    };
    if (size.top > 0) meetBlack();
    for (int y = 0; y < kFrameHeight; ++y) {
        if (size.left > 0) meetBlack();
        for (int x = 0; x < kFrameWidth; ++x) {
            const uint8_t index = frame[y * kFrameWidth + x];
            if (!mapped[index]) newIndex[index] = meet(colourOf[index]), mapped[index] = true;
        }
        if (right > 0) meetBlack();
    }
    if (bottom > 0) meetBlack();

    const size_t width = static_cast<size_t>(size.width);
    uint8_t* rows = encoding.scratch->indices.data();
    uint8_t* blackRow = rows + static_cast<size_t>(kFrameHeight) * width;
    std::memset(blackRow, black, width);
    for (int y = 0; y < kFrameHeight; ++y) {
        uint8_t* row = rows + static_cast<size_t>(y) * width;
        std::memcpy(row, blackRow, width);
        const uint8_t* source = frame + y * kFrameWidth;
        uint8_t* to = row + size.left;
        if (size.scale == 2) {  // the window's size: a call a pixel would cost more than deflate's hashing of it
            for (int x = 0; x < kFrameWidth; ++x, to += 2) to[0] = to[1] = newIndex[source[x]];
        } else {
            for (int x = 0; x < kFrameWidth; ++x, to += size.scale)
                std::memset(to, newIndex[source[x]], static_cast<size_t>(size.scale));
        }
    }
    const int pictureHeight = kFrameHeight * size.scale;
    return encodeRows(encoding, size.width, size.height, colours, colourCount, true, [&](int y) {
        const int pictureRow = y - size.top;
        return pictureRow < 0 || pictureRow >= pictureHeight ? blackRow
                                                             : rows + static_cast<size_t>(pictureRow / size.scale) * width;
    });
}

// What both writers share: the file under its temporary name, the one line.
template <typename Encode>
bool writeFile(const char* path, PngScratch& scratch, char* error, int errorSize, Encode encodeInto) {
    OutputFile output;
    const int fd = createOutputFile(output, path, error, errorSize);
    if (fd < 0) return false;
    Encoding encoding{PngFailure{nullptr, 0}, fd, &scratch};
    errno = 0;
    bool ok = encodeInto(encoding);
    if (close(fd) != 0 && ok) ok = false, encoding.failure.code = errno;
    if (!ok) {
        discardOutputFile(output);
        const PngFailure& failure = encoding.failure;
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

}  // namespace

// The indices of an RGB picture, or the rows of a frame at the size and a
// row of black.
uint64_t indexBytes(int width, int height) {
    const uint64_t rows = static_cast<uint64_t>(height > kFrameHeight ? height : kFrameHeight + 1);
    return rows * static_cast<uint64_t>(width);
}

uint64_t pngScratchBytes(int width, int height) {
    // libpng keeps a row and the row before it (for the filters), each of
    // up to three bytes a pixel and the filter byte, and a row per filter.
    return indexBytes(width, height) + kPngBufferBytes + kArenaBaseBytes + 8 * (static_cast<uint64_t>(width) * 3 + 1 + kArenaAlignment);
}

bool preparePngScratch(PngScratch& scratch, int width, int height) {
    const uint64_t indices = indexBytes(width, height);
    scratch.arenaUsed = scratch.buffered = 0;
    return scratch.indices.take(indices) && scratch.arena.take(pngScratchBytes(width, height) - indices - kPngBufferBytes) &&
           scratch.buffer.take(kPngBufferBytes);
}

bool writePng(const char* path, const uint8_t* rgb, int width, int height, PngScratch& scratch, char* error,
              int errorSize) {
    return writeFile(path, scratch, error, errorSize,
                     [&](Encoding& encoding) { return encode(rgb, width, height, encoding); });
}

bool writeIndexedPng(const char* path, const uint8_t* frame, const uint8_t* palette, const OutputSize& size,
                     PngScratch& scratch, char* error, int errorSize) {
    return writeFile(path, scratch, error, errorSize,
                     [&](Encoding& encoding) { return encodeIndexed(frame, palette, size, encoding); });
}

bool writePng(const char* path, const uint8_t* rgb, int width, int height, char* error, int errorSize) {
    PngScratch scratch;
    if (!preparePngScratch(scratch, width, height)) {
        std::snprintf(error, static_cast<size_t>(errorSize), "tic-capture: cannot write %s: %s", path,
                      std::strerror(ENOMEM));
        return false;
    }
    return writePng(path, rgb, width, height, scratch, error, errorSize);
}
bool pngWritable() { return true; }
