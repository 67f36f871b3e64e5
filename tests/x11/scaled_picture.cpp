/*
 * Checks a captured client image against the picture it was drawn from, and reduces such an image
 * to one pixel per frame pixel. Both checks first take the picture's rectangle and scale from
 * expectedPlace, so a change there moves what both expect. scaledPictureDifference then maps
 * client pixels back to picture pixels through candidates at any scale, while readFrameBack reads
 * whole blocks and needs a scale of at least 1.
 */
#include "tests/x11/scaled_picture.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kPictureWidth = 640, kPictureHeight = 400;
constexpr int kFrameWidth = 320, kFrameHeight = 200;

// The picture rows or columns a client pixel at `offset` from the picture's
// edge may show: the picture is `length` client pixels across for `source`
// picture pixels. Two candidates only where the centre is on an edge.
void candidates(int offset, int length, int source, int& first, int& second) {
    // The pixel's centre is at (offset + 1/2) * source / length, doubled above and below to stay
    // in whole numbers. With length 320 and source 640, offset 0 gives 640 / 640, exactly 1, so 1
    // and 0 both count; length 288 gives 640 / 576, so only 1. length must not be 0, which holds
    // for pixels inside the picture.
    const int64_t numerator = int64_t{2 * offset + 1} * source, denominator = int64_t{2} * length;
    first = static_cast<int>(numerator / denominator);
    second = numerator % denominator == 0 && first > 0 ? first - 1 : first;
    first = std::min(first, source - 1);
    second = std::min(second, source - 1);
}

// Appended, not joined with operator+: GCC 12 at -O3 warns falsely
// (-Wrestrict) inside operator+(const char*, std::string&&).
std::string at(int x, int y) {
    return std::string("(").append(std::to_string(x)).append(", ").append(std::to_string(y)).append(")");
}

}  // namespace

PicturePlace expectedPlace(int clientWidth, int clientHeight) {
    PicturePlace place{};
    // Division drops the fraction and the tighter side decides: 1280 x 600 gives min(4, 3) = 3.
    place.scale = std::min(clientWidth / kFrameWidth, clientHeight / kFrameHeight);
    if (place.scale > 0) {
        place.width = place.scale * kFrameWidth;
        place.height = place.scale * kFrameHeight;
    } else if (clientWidth * 10 <= clientHeight * 16) {
        // The width is the tighter side: 300 x 200 compares 3000 with 3200, keeps 300 and gets
        // 3000 / 16 = 187, cut to the even 186.
        place.width = clientWidth / 2 * 2;
        place.height = clientWidth * 10 / 16 / 2 * 2;
    } else {
        // The height is the tighter side: 300 x 180 compares 3000 with 2880, keeps 180 and gets
        // 2880 / 10 = 288.
        place.height = clientHeight / 2 * 2;
        place.width = clientHeight * 16 / 10 / 2 * 2;
    }
    // An odd column left over ends up on the right.
    place.x = (clientWidth - place.width) / 2;
    // Centred in OpenGL's terms, from the bottom: an odd pixel left over is
    // at the top.
    place.y = clientHeight - place.height - (clientHeight - place.height) / 2;
    return place;
}

std::string scaledPictureDifference(const uint8_t* image, int clientWidth, int clientHeight, const uint8_t* picture) {
    const PicturePlace place = expectedPlace(clientWidth, clientHeight);
    for (int y = 0; y < clientHeight; ++y)
        for (int x = 0; x < clientWidth; ++x) {
            const uint8_t* shown = image + (static_cast<size_t>(y) * clientWidth + x) * 3;
            const bool inside = x >= place.x && x < place.x + place.width && y >= place.y && y < place.y + place.height;
            if (!inside) {
                if (shown[0] != 0 || shown[1] != 0 || shown[2] != 0)
                    return "pixel " + at(x, y) + " outside the picture at " + at(place.x, place.y) + " is not black";
                continue;
            }
            int column[2], row[2];
            candidates(x - place.x, place.width, kPictureWidth, column[0], column[1]);
            // Rows are placed from the picture's bottom, as OpenGL draws them.
            const int fromBottom = place.y + place.height - 1 - y;
            candidates(fromBottom, place.height, kPictureHeight, row[0], row[1]);
            bool matches = false;
            // Column and row can each be tied, so up to four picture pixels are accepted; without
            // a tie the two entries are equal.
            for (int c = 0; c < 2 && !matches; ++c)
                for (int r = 0; r < 2 && !matches; ++r) {
                    const uint8_t* wanted = picture + ((kPictureHeight - 1 - row[r]) * kPictureWidth + column[c]) * 3;
                    matches = std::memcmp(shown, wanted, 3) == 0;
                }
            if (!matches) {
                const uint8_t* wanted = picture + ((kPictureHeight - 1 - row[0]) * kPictureWidth + column[0]) * 3;
                return "pixel " + at(x, y) + " shows " + std::to_string(shown[0]) + "," + std::to_string(shown[1]) +
                       "," + std::to_string(shown[2]) + ", not picture pixel " +
                       at(column[0], kPictureHeight - 1 - row[0]) + "'s " + std::to_string(wanted[0]) + "," +
                       std::to_string(wanted[1]) + "," + std::to_string(wanted[2]) + " (picture at " +
                       at(place.x, place.y) + ", " + std::to_string(place.width) + " x " +
                       std::to_string(place.height) + ")";
            }
        }
    return "";
}

bool readFrameBack(const uint8_t* image, int clientWidth, int clientHeight, uint8_t* out, std::string& error) {
    const PicturePlace place = expectedPlace(clientWidth, clientHeight);
    if (place.scale < 1) {
        error = "the client area " + std::to_string(clientWidth) + " x " + std::to_string(clientHeight) +
                " holds no whole frame";
        return false;
    }
    const int n = place.scale;
    for (int fy = 0; fy < kFrameHeight; ++fy)
        for (int fx = 0; fx < kFrameWidth; ++fx) {
            // The block's top left pixel stands for the block: at 800 x 600 the scale is 2 and the
            // place (80, 100), so frame pixel (1, 0) starts at (82, 100).
            const uint8_t* first = image + (static_cast<size_t>(place.y + fy * n) * clientWidth + place.x + fx * n) * 3;
            for (int dy = 0; dy < n; ++dy)
                for (int dx = 0; dx < n; ++dx) {
                    const uint8_t* p =
                        image + (static_cast<size_t>(place.y + fy * n + dy) * clientWidth + place.x + fx * n + dx) * 3;
                    if (std::memcmp(p, first, 3) != 0) {
                        error = "frame pixel " + at(fx, fy) + " is not one colour at scale " + std::to_string(n) +
                                ": pixel " + at(place.x + fx * n + dx, place.y + fy * n + dy) + " differs";
                        return false;
                    }
                }
            // Written block by block, so after a failure out holds the frame pixels before the bad
            // one.
            std::memcpy(out + (fy * kFrameWidth + fx) * 3, first, 3);
        }
    return true;
}
