/*
 * Decodes a PNG into packed RGB bytes through libpng's simplified API.
 */
#include "tests/support/png_pixels.h"

#include <png.h>

std::vector<uint8_t> pngPixels(const std::string& path, int& width, int& height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    width = height = 0;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    // Row stride 0 means rows without padding: a 2 by 2 image fills 12 bytes.
    const bool read = png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) != 0;
    png_image_free(&image);
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    return read ? pixels : std::vector<uint8_t>{};
}
