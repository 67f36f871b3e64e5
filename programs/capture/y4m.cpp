#include "programs/capture/y4m.h"

#include <cstdio>

#include "host/platform/headless/headless.h"
#include "programs/capture/frame_rate.h"

int formatY4mHeader(char* out, int size, int width, int height, FrameRate rate) {
    return std::snprintf(out, static_cast<size_t>(size),
                         "YUV4MPEG2 W%d H%d F%u:%u Ip A1:1 C420jpeg XCOLORRANGE=LIMITED\n", width,
                         height, rate.numerator, rate.denominator);
}

// BT.601 in studio range (Y 16..235, Cb and Cr 16..240): the coefficients
// over 255 in 16-bit fixed point, each row summing to 219 or 0 exactly.
// The chroma of a 2 x 2 block takes the sums of its four pixels, so two more
// bits of shift.
constexpr int kLumaRed = 16829, kLumaGreen = 33039, kLumaBlue = 6416;
constexpr int kCbRed = -9714, kCbGreen = -19070, kCbBlue = 28784;
constexpr int kCrRed = 28784, kCrGreen = -24103, kCrBlue = -4681;
constexpr int kPixelShift = 16, kBlockShift = 18;

static uint8_t scaled(int red, int green, int blue, int cRed, int cGreen, int cBlue, int shift, int offset) {
    return static_cast<uint8_t>(((cRed * red + cGreen * green + cBlue * blue + (1 << (shift - 1))) >> shift) + offset);
}

Yuv yuvFromRgb(uint8_t red, uint8_t green, uint8_t blue) {
    return Yuv{scaled(red, green, blue, kLumaRed, kLumaGreen, kLumaBlue, kPixelShift, 16),
               scaled(red, green, blue, kCbRed, kCbGreen, kCbBlue, kPixelShift, 128),
               scaled(red, green, blue, kCrRed, kCrGreen, kCrBlue, kPixelShift, 128)};
}

void convertToY4mPlanes(const uint8_t* rgb, uint8_t* planes, int width, int height) {
    const size_t kWidth = static_cast<size_t>(width), kHeight = static_cast<size_t>(height);
    uint8_t* luma = planes;
    uint8_t* cb = luma + kWidth * kHeight;
    uint8_t* cr = cb + (kWidth / 2) * (kHeight / 2);
    for (size_t i = 0; i < kWidth * kHeight; ++i)
        luma[i] = scaled(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2], kLumaRed, kLumaGreen, kLumaBlue, kPixelShift, 16);
    // The frame's pixels are 2 x 2 blocks on even coordinates, so the chroma
    // of a scene frame is exact: each block's mean is its own colour.
    for (size_t y = 0; y < kHeight / 2; ++y) {
        for (size_t x = 0; x < kWidth / 2; ++x) {
            const uint8_t* top = rgb + ((2 * y) * kWidth + 2 * x) * 3;
            const uint8_t* bottom = top + kWidth * 3;
            const int red = top[0] + top[3] + bottom[0] + bottom[3];
            const int green = top[1] + top[4] + bottom[1] + bottom[4];
            const int blue = top[2] + top[5] + bottom[2] + bottom[5];
            cb[y * (kWidth / 2) + x] = scaled(red, green, blue, kCbRed, kCbGreen, kCbBlue, kBlockShift, 128);
            cr[y * (kWidth / 2) + x] = scaled(red, green, blue, kCrRed, kCrGreen, kCrBlue, kBlockShift, 128);
        }
    }
}
