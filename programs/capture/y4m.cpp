#include "programs/capture/y4m.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "core/work_arena.h"
#include "host/host.h"
#include "platform/headless/headless.h"
#include "programs/capture/frame_rate.h"

int formatY4mHeader(char* out, int size, int width, int height, FrameRate rate) {
    return std::snprintf(out, static_cast<size_t>(size),
                         "YUV4MPEG2 W%d H%d F%u:%u Ip A1:1 C420jpeg XCOLORRANGE=LIMITED\n", width,
                         height, rate.numerator, rate.denominator);
}

namespace {

// Studio range (Y 16..235, Cb and Cr 16..240): the coefficients over 255
// in 16-bit fixed point, each row summing to 219 or 0 exactly. The chroma
// of a 2 x 2 block takes the sums of its four pixels, so two more bits of
// shift.
struct Coefficients {
    int lumaRed, lumaGreen, lumaBlue;
    int cbRed, cbGreen, cbBlue;
    int crRed, crGreen, crBlue;
};
constexpr Coefficients kBt601{16829, 33039, 6416, -9714, -19070, 28784, 28784, -24103, -4681};
constexpr Coefficients kBt709{11966, 40254, 4064, -6596, -22188, 28784, 28784, -26145, -2639};
static_assert(kBt709.lumaRed + kBt709.lumaGreen + kBt709.lumaBlue == kBt601.lumaRed + kBt601.lumaGreen + kBt601.lumaBlue);
static_assert(kBt709.cbRed + kBt709.cbGreen + kBt709.cbBlue == 0 && kBt709.crRed + kBt709.crGreen + kBt709.crBlue == 0);
constexpr int kPixelShift = 16, kBlockShift = 18;

const Coefficients& coefficientsOf(YuvMatrix matrix) { return matrix == YuvMatrix::bt709 ? kBt709 : kBt601; }

inline uint8_t scaled(int red, int green, int blue, int cRed, int cGreen, int cBlue, int shift, int offset) {
    return static_cast<uint8_t>(((cRed * red + cGreen * green + cBlue * blue + (1 << (shift - 1))) >> shift) + offset);
}

inline uint8_t lumaOf(const Coefficients& c, int red, int green, int blue) {
    return scaled(red, green, blue, c.lumaRed, c.lumaGreen, c.lumaBlue, kPixelShift, 16);
}

inline bool samePixel(const uint8_t* a, const uint8_t* b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }

// Row i at `out` is the row above it again: copied, or that row named twice.
inline void repeatRow(uint8_t* out, size_t count, PlaneRow* rows, size_t i) {
    if (rows == nullptr)
        std::memcpy(out, out - count, count);
    else
        rows[i] = rows[i - 1];
}

// Row i is made at `out`.
inline void place(uint8_t* out, size_t count, PlaneRow* rows, size_t i) {
    if (rows != nullptr) rows[i] = PlaneRow{out, static_cast<uint32_t>(count)};
}

}  // namespace

Yuv yuvFromRgb(uint8_t red, uint8_t green, uint8_t blue, YuvMatrix matrix) {
    const Coefficients& c = coefficientsOf(matrix);
    return Yuv{lumaOf(c, red, green, blue), scaled(red, green, blue, c.cbRed, c.cbGreen, c.cbBlue, kPixelShift, 128),
               scaled(red, green, blue, c.crRed, c.crGreen, c.crBlue, kPixelShift, 128)};
}

void convertToY4mPlanes(const uint8_t* rgb, uint8_t* planes, int width, int height, YuvMatrix matrix) {
    const Coefficients& c = coefficientsOf(matrix);
    const size_t kWidth = static_cast<size_t>(width), kHeight = static_cast<size_t>(height);
    uint8_t* luma = planes;
    uint8_t* cb = luma + kWidth * kHeight;
    uint8_t* cr = cb + (kWidth / 2) * (kHeight / 2);
    for (size_t i = 0; i < kWidth * kHeight; ++i) luma[i] = lumaOf(c, rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
    // The frame's pixels are 2 x 2 blocks on even coordinates, so the chroma
    // of a scene frame is exact: each block's mean is its own colour.
    for (size_t y = 0; y < kHeight / 2; ++y) {
        for (size_t x = 0; x < kWidth / 2; ++x) {
            const uint8_t* top = rgb + ((2 * y) * kWidth + 2 * x) * 3;
            const uint8_t* bottom = top + kWidth * 3;
            const int red = top[0] + top[3] + bottom[0] + bottom[3];
            const int green = top[1] + top[4] + bottom[1] + bottom[4];
            const int blue = top[2] + top[5] + bottom[2] + bottom[5];
            cb[y * (kWidth / 2) + x] = scaled(red, green, blue, c.cbRed, c.cbGreen, c.cbBlue, kBlockShift, 128);
            cr[y * (kWidth / 2) + x] = scaled(red, green, blue, c.crRed, c.crGreen, c.crBlue, kBlockShift, 128);
        }
    }
}

// Window columns and rows are counted from 1 here; 0 stands for the black
// around the picture, whose luma and sums are those of (0, 0, 0).
struct ScaledPlanesPlan {
    int32_t width, height;
    std::vector<uint16_t> column;  // of each picture column
    std::vector<uint16_t> row;     // of each picture row
};

const ScaledPlanesPlan* planScaledPlanes(const OutputSize& size) {
    static ScaledPlanesPlan plan;
    try {
        plan.width = size.width;
        plan.height = size.height;
        plan.column.assign(static_cast<size_t>(size.width), 0);
        plan.row.assign(static_cast<size_t>(size.height), 0);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    // As scaleWindowImage: window column 2x / N of picture column x.
    const int32_t pictureWidth = kClientWidth / 2 * size.scale, pictureHeight = kClientHeight / 2 * size.scale;
    for (int32_t x = 0; x < pictureWidth; ++x)
        plan.column[static_cast<size_t>(size.left + x)] = static_cast<uint16_t>(2 * x / size.scale + 1);
    for (int32_t y = 0; y < pictureHeight; ++y)
        plan.row[static_cast<size_t>(size.top + y)] = static_cast<uint16_t>(2 * y / size.scale + 1);
    return &plan;
}

namespace {

// rows null: every row in place, repeats copied; else repeats as rows.
void convertWindow(const uint8_t* window, const ScaledPlanesPlan& plan, uint8_t* planes, YuvMatrix matrix,
                   PlaneRow* rows) {
    const Coefficients& c = coefficientsOf(matrix);
    const size_t width = static_cast<size_t>(plan.width), height = static_cast<size_t>(plan.height);
    uint8_t* luma = planes;
    uint8_t* cb = luma + width * height;
    uint8_t* cr = cb + (width / 2) * (height / 2);
    constexpr size_t kRowBytes = static_cast<size_t>(kClientWidth) * 3;
    // One window row's luma, then the picture row by lookup. The window's
    // rows come in pairs (and more where a card repeats them): a row that
    // is the one converted before it again gives the same picture row.
    uint8_t rowLuma[kClientWidth + 1];
    rowLuma[0] = lumaOf(c, 0, 0, 0);
    const uint8_t* converted = nullptr;  // the window row rowLuma holds
    for (size_t y = 0; y < height; ++y) {
        uint8_t* out = luma + y * width;
        const uint16_t source = plan.row[y];
        if (y > 0 && source == plan.row[y - 1]) {
            repeatRow(out, width, rows, y);
            continue;
        }
        place(out, width, rows, y);
        if (source == 0) {
            std::memset(out, rowLuma[0], width);
            continue;
        }
        const uint8_t* p = window + (source - 1u) * kRowBytes;
        if (converted != nullptr && std::memcmp(p, converted, kRowBytes) == 0) {
            if (y > 0 && plan.row[y - 1] != 0 && converted == window + (plan.row[y - 1] - 1u) * kRowBytes) {
                repeatRow(out, width, rows, y);
                converted = p;
                continue;
            }
        } else {
            // By pairs of pixels, which a frame pixel makes: whether the
            // second is the first again is always so in a scene (and easily
            // guessed), whether a pixel is its neighbour on the left is not.
            for (size_t x = 0; x < static_cast<size_t>(kClientWidth); x += 2) {
                const uint8_t* pair = p + 3 * x;
                rowLuma[x + 1] = lumaOf(c, pair[0], pair[1], pair[2]);
                rowLuma[x + 2] = samePixel(pair, pair + 3) ? rowLuma[x + 1] : lumaOf(c, pair[3], pair[4], pair[5]);
            }
        }
        converted = p;
        for (size_t x = 0; x < width; ++x) out[x] = rowLuma[plan.column[x]];
    }
    // A chroma row from the two picture rows it covers: per window column,
    // each plane's weighted sum of the two rows' pixels (the products are
    // linear, so a sample's is the sum of its two columns' exactly); per
    // sample, those two added, rounded and shifted.
    int32_t cbOf[kClientWidth + 1], crOf[kClientWidth + 1];
    cbOf[0] = crOf[0] = 0;
    const size_t chromaWidth = width / 2;
    constexpr int32_t kBlockRounding = 1 << (kBlockShift - 1);
    for (size_t y = 0; y < height / 2; ++y) {
        uint8_t* outCb = cb + y * chromaWidth;
        uint8_t* outCr = cr + y * chromaWidth;
        const uint16_t top = plan.row[2 * y], bottom = plan.row[2 * y + 1];
        if (y > 0 && top == plan.row[2 * y - 2] && bottom == plan.row[2 * y - 1]) {
            repeatRow(outCb, chromaWidth, rows, height + y);
            repeatRow(outCr, chromaWidth, rows, height + height / 2 + y);
            continue;
        }
        place(outCb, chromaWidth, rows, height + y);
        place(outCr, chromaWidth, rows, height + height / 2 + y);
        static const uint8_t kBlackRow[kRowBytes] = {};
        const uint8_t* upper = top != 0 ? window + (top - 1u) * kRowBytes : kBlackRow;
        const uint8_t* lower = bottom != 0 ? window + (bottom - 1u) * kRowBytes : kBlackRow;
        auto weigh = [&](size_t x) {
            const int32_t red = upper[3 * x] + lower[3 * x];
            const int32_t green = upper[3 * x + 1] + lower[3 * x + 1];
            const int32_t blue = upper[3 * x + 2] + lower[3 * x + 2];
            cbOf[x + 1] = c.cbRed * red + c.cbGreen * green + c.cbBlue * blue;
            crOf[x + 1] = c.crRed * red + c.crGreen * green + c.crBlue * blue;
        };
        for (size_t x = 0; x < static_cast<size_t>(kClientWidth); x += 2) {
            weigh(x);
            if (samePixel(upper + 3 * x, upper + 3 * x + 3) && samePixel(lower + 3 * x, lower + 3 * x + 3)) {
                cbOf[x + 2] = cbOf[x + 1];
                crOf[x + 2] = crOf[x + 1];
            } else {
                weigh(x + 1);
            }
        }
        for (size_t x = 0; x < chromaWidth; ++x) {
            const uint16_t left = plan.column[2 * x], right = plan.column[2 * x + 1];
            outCb[x] = static_cast<uint8_t>(((cbOf[left] + cbOf[right] + kBlockRounding) >> kBlockShift) + 128);
            outCr[x] = static_cast<uint8_t>(((crOf[left] + crOf[right] + kBlockRounding) >> kBlockShift) + 128);
        }
    }
}

}  // namespace

void convertFrameToY4mRows(const uint8_t* frame, const uint8_t* palette, const ScaledPlanesPlan& plan, uint8_t* planes,
                           YuvMatrix matrix, PlaneRow* rows) {
    const Coefficients& c = coefficientsOf(matrix);
    // Per palette index + 1 (0: the black around the picture): its luma,
    // and its pixel's part of a chroma sample's weighted sum.
    uint8_t lumaOfIndex[257];
    int32_t cbOfIndex[257], crOfIndex[257];
    lumaOfIndex[0] = lumaOf(c, 0, 0, 0);
    cbOfIndex[0] = crOfIndex[0] = 0;
    for (int i = 0; i < 256; ++i) {
        const int red = shownIntensity(palette[3 * i]), green = shownIntensity(palette[3 * i + 1]),
                  blue = shownIntensity(palette[3 * i + 2]);
        lumaOfIndex[i + 1] = lumaOf(c, red, green, blue);
        cbOfIndex[i + 1] = c.cbRed * red + c.cbGreen * green + c.cbBlue * blue;
        crOfIndex[i + 1] = c.crRed * red + c.crGreen * green + c.crBlue * blue;
    }
    // Window columns and rows (from 1) to frame ones (from 1; 0 stays black).
    auto frameLine = [](uint16_t window) { return window == 0 ? 0u : (window - 1u) / 2u + 1u; };
    const size_t width = static_cast<size_t>(plan.width), height = static_cast<size_t>(plan.height);
    uint8_t* luma = planes;
    uint8_t* cb = luma + width * height;
    uint8_t* cr = cb + (width / 2) * (height / 2);
    uint8_t rowLuma[kFrameWidth + 1];
    rowLuma[0] = lumaOfIndex[0];
    for (size_t y = 0; y < height; ++y) {
        uint8_t* out = luma + y * width;
        const unsigned source = frameLine(plan.row[y]);
        if (y > 0 && source == frameLine(plan.row[y - 1])) {
            repeatRow(out, width, rows, y);
            continue;
        }
        place(out, width, rows, y);
        if (source == 0) {
            std::memset(out, rowLuma[0], width);
            continue;
        }
        const uint8_t* indices = frame + (source - 1u) * kFrameWidth;
        for (size_t x = 0; x < static_cast<size_t>(kFrameWidth); ++x) rowLuma[x + 1] = lumaOfIndex[indices[x] + 1u];
        for (size_t x = 0; x < width; ++x) out[x] = rowLuma[frameLine(plan.column[x])];
    }
    int32_t cbOf[kFrameWidth + 1], crOf[kFrameWidth + 1];
    cbOf[0] = crOf[0] = 0;
    const size_t chromaWidth = width / 2;
    constexpr int32_t kBlockRounding = 1 << (kBlockShift - 1);
    static const uint8_t kBlackRow[kFrameWidth] = {};  // index + 1 below: never read as black
    for (size_t y = 0; y < height / 2; ++y) {
        uint8_t* outCb = cb + y * chromaWidth;
        uint8_t* outCr = cr + y * chromaWidth;
        const unsigned top = frameLine(plan.row[2 * y]), bottom = frameLine(plan.row[2 * y + 1]);
        if (y > 0 && top == frameLine(plan.row[2 * y - 2]) && bottom == frameLine(plan.row[2 * y - 1])) {
            repeatRow(outCb, chromaWidth, rows, height + y);
            repeatRow(outCr, chromaWidth, rows, height + height / 2 + y);
            continue;
        }
        place(outCb, chromaWidth, rows, height + y);
        place(outCr, chromaWidth, rows, height + height / 2 + y);
        const uint8_t* upper = top != 0 ? frame + (top - 1u) * kFrameWidth : kBlackRow;
        const uint8_t* lower = bottom != 0 ? frame + (bottom - 1u) * kFrameWidth : kBlackRow;
        // A black row adds nothing: its pixels' parts are 0.
        const int32_t upperIn = top != 0 ? 1 : 0, lowerIn = bottom != 0 ? 1 : 0;
        for (size_t x = 0; x < static_cast<size_t>(kFrameWidth); ++x) {
            const unsigned a = upper[x] + 1u, b = lower[x] + 1u;
            cbOf[x + 1] = upperIn * cbOfIndex[a] + lowerIn * cbOfIndex[b];
            crOf[x + 1] = upperIn * crOfIndex[a] + lowerIn * crOfIndex[b];
        }
        for (size_t x = 0; x < chromaWidth; ++x) {
            const unsigned left = frameLine(plan.column[2 * x]), right = frameLine(plan.column[2 * x + 1]);
            outCb[x] = static_cast<uint8_t>(((cbOf[left] + cbOf[right] + kBlockRounding) >> kBlockShift) + 128);
            outCr[x] = static_cast<uint8_t>(((crOf[left] + crOf[right] + kBlockRounding) >> kBlockShift) + 128);
        }
    }
}

void convertWindowToY4mPlanes(const uint8_t* window, const ScaledPlanesPlan& plan, uint8_t* planes, YuvMatrix matrix) {
    convertWindow(window, plan, planes, matrix, nullptr);
}

void convertWindowToY4mRows(const uint8_t* window, const ScaledPlanesPlan& plan, uint8_t* planes, YuvMatrix matrix,
                            PlaneRow* rows) {
    convertWindow(window, plan, planes, matrix, rows);
}
