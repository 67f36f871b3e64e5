/*
 * Turns the text of a scale or canvas option into an OutputSize, then uses that layout to resample
 * window images into RGB rows. Both parsers share one strict number reader and assign the result
 * only after every check has passed. The scaler relies on those checks: its column table and
 * margin arithmetic need a picture that fits the canvas.
 */
#include "programs/capture/output_size.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "host/platform.h"

namespace {
constexpr int32_t kFrameWidth = kClientWidth / 2, kFrameHeight = kClientHeight / 2;

// Demands a leading digit because strtoul itself would skip spaces and accept a sign. Zero,
// overflow (through errno) and values above most fail, leaving value and end untouched.
bool parseDimension(const char* text, const char** end, int32_t most, int32_t& value) {
    if (*text < '0' || *text > '9') return false;
    errno = 0;
    char* stop = nullptr;
    const unsigned long parsed = std::strtoul(text, &stop, 10);
    if (errno != 0 || parsed == 0 || parsed > static_cast<unsigned long>(most)) return false;
    value = static_cast<int32_t>(parsed);
    *end = stop;
    return true;
}
}  // namespace

bool outputSizeForScale(const char* text, OutputSize& size) {
    const char* end = nullptr;
    int32_t scale = 0;
    if (text == nullptr || !parseDimension(text, &end, kMaxScale, scale) || *end != '\0') return false;
    size = OutputSize{kFrameWidth * scale, kFrameHeight * scale, scale, 0, 0};
    return true;
}

bool outputSizeForCanvas(const char* text, OutputSize& size) {
    const char* end = nullptr;
    int32_t width = 0, height = 0;
    if (text == nullptr || !parseDimension(text, &end, kMaxCanvasWidth, width) || *end != 'x') return false;
    if (!parseDimension(end + 1, &end, kMaxCanvasHeight, height) || *end != '\0') return false;
    // The tighter side decides: 1920x1080 gives 6 and 5, so scale 5, a 1600x1000 picture, left 160
    // and top 40.
    const int32_t byWidth = width / kFrameWidth, byHeight = height / kFrameHeight;
    const int32_t scale = byWidth < byHeight ? byWidth : byHeight;
    if (scale == 0) return false;
    size = OutputSize{width, height, scale, (width - kFrameWidth * scale) / 2, (height - kFrameHeight * scale) / 2};
    return true;
}

void scaleWindowImage(const uint8_t* window, const OutputSize& size, uint8_t* out) {
    if (size.asWindow()) {
        std::memcpy(out, window, kClientImageBytes);
        return;
    }
    const size_t rowBytes = static_cast<size_t>(size.width) * 3;
    const int32_t pictureWidth = kFrameWidth * size.scale, pictureHeight = kFrameHeight * size.scale;
    // Window column of each picture column: 2x / N, so a FrameBuffer pixel
    // (two window pixels wide) becomes exactly N canvas pixels.
    static int32_t sourceColumn[kMaxCanvasWidth];
    // At scale 3 the columns run 0, 0, 1, 2, 2, 3; at scale 1 every second window column is
    // skipped.
    for (int32_t x = 0; x < pictureWidth; ++x) sourceColumn[x] = 2 * x / size.scale;
    for (int32_t y = 0; y < size.height; ++y) {
        uint8_t* row = out + static_cast<size_t>(y) * rowBytes;
        const int32_t pictureRow = y - size.top;
        if (pictureRow < 0 || pictureRow >= pictureHeight) {
            std::memset(row, 0, rowBytes);
            continue;
        }
        // Rows that show the same window row are copies of the first.
        if (pictureRow > 0 && 2 * pictureRow / size.scale == 2 * (pictureRow - 1) / size.scale) {
            // Needs the row above already finished, so rows must go top down; its side margins
            // come along.
            std::memcpy(row, row - rowBytes, rowBytes);
            continue;
        }
        std::memset(row, 0, static_cast<size_t>(size.left) * 3);
        const uint8_t* source = window + static_cast<size_t>(2 * pictureRow / size.scale) * kClientWidth * 3;
        uint8_t* to = row + static_cast<size_t>(size.left) * 3;
        for (int32_t x = 0; x < pictureWidth; ++x, to += 3) std::memcpy(to, source + sourceColumn[x] * 3, 3);
        // Takes the width left over, since an odd spare pixel falls on the right.
        std::memset(to, 0, static_cast<size_t>(size.width - size.left - pictureWidth) * 3);
    }
}
