// YUV4MPEG2, the raw video format: 4:2:0, full-resolution luma, studio
// range. A text header, then per frame "FRAME\n" and the planes.
#pragma once
#include <cstdint>

#include "host/platform.h"
#include "programs/capture/frame_rate.h"
#include "programs/capture/output_size.h"

// "YUV4MPEG2 W640 H400 F125:2 Ip A1:1 C420jpeg XCOLORRANGE=LIMITED\n", or
// of another (even) width and height.
// (and another frame rate: --refresh).
int formatY4mHeader(char* out, int size, int width = kClientWidth, int height = kClientHeight,
                    FrameRate rate = videoFrameRate());
constexpr int kY4mFrameMarkerBytes = 6;  // "FRAME\n"
constexpr int kY4mPlaneBytes = kClientImageBytes / 2;  // a full luma plane, two quarter chroma planes
// The same for an image of width x height (both even).
constexpr uint64_t y4mPlaneBytes(int width, int height) {
    return static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 3 / 2;
}

// The matrix from RGB to YCbCr: BT.601 for standard definition, BT.709
// above 576 lines, as players assume when a stream does not say.
enum class YuvMatrix : uint8_t { bt601, bt709 };
constexpr int kLargestStandardHeight = 576;
constexpr YuvMatrix yuvMatrixForHeight(int height) {
    return height > kLargestStandardHeight ? YuvMatrix::bt709 : YuvMatrix::bt601;
}

// One RGB pixel in studio range.
struct Yuv {
    uint8_t y, cb, cr;
};
Yuv yuvFromRgb(uint8_t red, uint8_t green, uint8_t blue, YuvMatrix matrix = YuvMatrix::bt601);
// Converts an RGB image into the Y plane, then the Cb and Cr planes, each
// chroma sample from the mean of its 2 x 2 block.
void convertToY4mPlanes(const uint8_t* rgb, uint8_t* planes, int width = kClientWidth, int height = kClientHeight,
                        YuvMatrix matrix = YuvMatrix::bt601);

// The same planes straight from the window image (kClientImageBytes) for
// a picture of the given size, without the scaled RGB image in between:
// the bytes of convertToY4mPlanes on scaleWindowImage's picture. Each
// window row is converted once and the rows that repeat it are copies.
struct ScaledPlanesPlan;  // what a size maps where, made once per size
const ScaledPlanesPlan* planScaledPlanes(const OutputSize& size);  // null when the memory cannot be had
void convertWindowToY4mPlanes(const uint8_t* window, const ScaledPlanesPlan& plan, uint8_t* planes,
                              YuvMatrix matrix);
// The same frame as rows, without the copies: where each row of the Y, Cb
// and Cr planes is, in that order (y4mRowCount of them); a row that repeats
// the one above it is that row again and its own place in `planes` is left
// as it was. The bytes of the rows in order are those of the planes.
struct PlaneRow {
    const uint8_t* bytes;
    uint32_t count;
};
constexpr int y4mRowCount(int height) { return height + height / 2 * 2; }
void convertWindowToY4mRows(const uint8_t* window, const ScaledPlanesPlan& plan, uint8_t* planes, YuvMatrix matrix,
                            PlaneRow* rows);
// The same rows of a present from its frame and palette, which the window
// image shows (each frame pixel a 2 x 2 block of its colour as shown):
// the palette's 256 colours are converted once, then each pixel is a
// lookup. rows null: the planes complete, repeats copied.
void convertFrameToY4mRows(const uint8_t* frame, const uint8_t* palette, const ScaledPlanesPlan& plan, uint8_t* planes,
                           YuvMatrix matrix, PlaneRow* rows);
