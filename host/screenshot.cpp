// The screenshot key: the picture of the last present as a PNG, made here
// with nothing but the platform's file calls, so that every backend (the
// Windows one with what Windows ships) writes the same file. The image data
// is deflate's stored blocks: no compression, no library, a fixed buffer,
// nothing allocated.
#include <array>
#include <cstdio>

#include "core/state.h"
#include "host/host.h"

int32_t shotScale = 2;

namespace {

constexpr std::array<uint32_t, 256> kCrcTable = [] {
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1u) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}();

constexpr uint32_t kStoredBlockMost = 65535;  // a stored block's length is 16 bits
constexpr uint32_t kAdlerModulus = 65521;

struct Writer {
    uint8_t buffer[1 << 16];
    uint32_t used = 0;
    uint32_t crc = 0;  // of the chunk being written, before its final inversion
    bool failed = false;
    char reason[256] = "";

    void flush() {
        if (!failed && used > 0) failed = !platformWriteSaved(buffer, used, reason, sizeof reason);
        used = 0;
    }
    void byte(uint8_t value) {
        crc = kCrcTable[(crc ^ value) & 0xFFu] ^ (crc >> 8);
        buffer[used++] = value;
        if (used == sizeof buffer) flush();
    }
    void word(uint32_t value) {  // big-endian, as PNG's numbers are
        for (int shift = 24; shift >= 0; shift -= 8) byte(static_cast<uint8_t>(value >> shift));
    }
    // A chunk: its length (outside the CRC), then type and data in it.
    void beginChunk(uint32_t length, const char* type) {
        word(length);
        crc = 0xFFFFFFFFu;
        for (int i = 0; i < 4; ++i) byte(static_cast<uint8_t>(type[i]));
    }
    void endChunk() { word(crc ^ 0xFFFFFFFFu); }
};

Writer writer;

// The zlib stream of stored blocks around the filtered rows.
struct StoredStream {
    uint32_t rawLeft;    // bytes of rows still to come
    uint32_t blockLeft;  // of the block being written
    uint32_t adlerA = 1, adlerB = 0;

    void raw(uint8_t value) {
        if (blockLeft == 0) {
            blockLeft = rawLeft < kStoredBlockMost ? rawLeft : kStoredBlockMost;
            writer.byte(rawLeft == blockLeft ? 1 : 0);  // BFINAL on the last, BTYPE 00
            writer.byte(static_cast<uint8_t>(blockLeft));
            writer.byte(static_cast<uint8_t>(blockLeft >> 8));
            writer.byte(static_cast<uint8_t>(~blockLeft));
            writer.byte(static_cast<uint8_t>(~blockLeft >> 8));
        }
        writer.byte(value);
        --blockLeft;
        --rawLeft;
        adlerA = (adlerA + value) % kAdlerModulus;
        adlerB = (adlerB + adlerA) % kAdlerModulus;
    }
};

// The PresentImage's pixel at window column x, row y (top row 0): the left
// or right half image, bottom row first.
const uint8_t* presentedPixel(int32_t x, int32_t y) {
    const int32_t half = x / (kClientWidth / 2);
    return state.PresentImage + half * 2 * kQuadrantBytes + (kHalfImageTopRow - y) * kHalfImageRowBytes +
           (x - half * kClientWidth / 2) * 3;
}

void writePng(int32_t scale) {
    const uint32_t width = static_cast<uint32_t>(kFrameWidth * scale);
    const uint32_t height = static_cast<uint32_t>(kFrameHeight * scale);
    const uint32_t rawBytes = height * (1 + 3 * width);
    const uint32_t blocks = (rawBytes + kStoredBlockMost - 1) / kStoredBlockMost;
    static const uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    for (const uint8_t b : kSignature) writer.byte(b);
    writer.beginChunk(13, "IHDR");
    writer.word(width);
    writer.word(height);
    static const uint8_t kFormat[] = {8, 2, 0, 0, 0};  // 8-bit RGB, no interlace
    for (const uint8_t b : kFormat) writer.byte(b);
    writer.endChunk();
    writer.beginChunk(2 + 5 * blocks + rawBytes + 4, "IDAT");
    writer.byte(0x78);  // deflate, 32K window
    writer.byte(0x01);  // no preset dictionary, the check bits
    StoredStream stream{rawBytes, 0};
    for (uint32_t y = 0; y < height && !writer.failed; ++y) {
        stream.raw(0);  // filter: none
        // Window column 2X/N of row 2Y/N: the frame pixel (X/N, Y/N).
        const int32_t windowY = static_cast<int32_t>(y / static_cast<uint32_t>(scale)) * 2;
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t* pixel = presentedPixel(static_cast<int32_t>(x / static_cast<uint32_t>(scale)) * 2, windowY);
            stream.raw(pixel[0]);
            stream.raw(pixel[1]);
            stream.raw(pixel[2]);
        }
    }
    writer.word(stream.adlerB << 16 | stream.adlerA);
    writer.endChunk();
    writer.beginChunk(0, "IEND");
    writer.endChunk();
    writer.flush();
}

}  // namespace

void saveScreenshot() {
    char name[64];
    const RunLogPosition position = runLogPosition();
    std::snprintf(name, sizeof name, "tic-present-%05u-scene-%u.png", position.presents,
                  static_cast<unsigned>(currentScene));
    char line[4400];
    writer.used = 0;
    writer.failed = false;
    if (!platformOpenSaved(name, writer.reason, sizeof writer.reason)) {
        std::snprintf(line, sizeof line, "cannot write the screenshot %s: %s", name, writer.reason);
        platformTellUser(line);
        return;
    }
    writePng(shotScale);
    char where[4096];
    if (writer.failed) {
        platformAbandonSaved();
    } else if (platformCloseSaved(where, sizeof where, writer.reason, sizeof writer.reason)) {
        std::snprintf(line, sizeof line, "screenshot: %s", where);
        platformTellUser(line);
        return;
    }
    std::snprintf(line, sizeof line, "cannot write the screenshot %s: %s", name, writer.reason);
    platformTellUser(line);
}
