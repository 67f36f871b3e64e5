// The size of the pictures tic-capture writes (PNG frames, cards, video):
// the window image scaled by N / 2 with nearest neighbour, so that each
// FrameBuffer pixel is an N x N block, centred on black in a larger canvas.
#pragma once
#include <cstdint>

struct OutputSize {
    int32_t width = 640, height = 400;  // the canvas
    int32_t scale = 2;                  // pixels per FrameBuffer pixel
    int32_t left = 0, top = 0;          // where the picture starts in the canvas
    // The window image as it is: nothing to scale.
    bool asWindow() const { return scale == 2 && left == 0 && top == 0 && width == 640 && height == 400; }
    uint64_t imageBytes() const { return static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 3; }
};

constexpr int32_t kMaxScale = 12;
// The largest canvas --size takes: 8K UHD.
constexpr int32_t kMaxCanvasWidth = 7680, kMaxCanvasHeight = 4320;

// "--scale N": N from 1 to kMaxScale, the canvas 320N x 200N.
bool outputSizeForScale(const char* text, OutputSize& size);
// "--size WxH": the largest whole multiple of 320 x 200 that fits, centred.
// false when the text is no size, the canvas is larger than the most or the
// frame does not fit once.
bool outputSizeForCanvas(const char* text, OutputSize& size);

// The window image (kClientImageBytes, RGB, top row first) into out
// (size.imageBytes()).
void scaleWindowImage(const uint8_t* window, const OutputSize& size, uint8_t* out);
