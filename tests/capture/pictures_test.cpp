// PNG output for the gallery: chosen presents and the cards.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/capture/run_tool.h"

namespace {

std::set<std::string> filesIn(const std::string& directory) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        names.insert(entry.path().filename().string());
    return names;
}

// The PNG's pixels (640 x 400 RGB), empty if it cannot be read.
std::vector<uint8_t> readPng(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (image.width != 640 || image.height != 400 ||
        !png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
        return {};
    return pixels;
}

bool greyTextIn(const std::vector<uint8_t>& rgb, int x, int y, int width, int height) {
    for (int j = y; j < y + height; ++j)
        for (int i = x; i < x + width; ++i) {
            const uint8_t* p = &rgb[(j * 640 + i) * 3];
            if (p[0] == 192 && p[1] == 192 && p[2] == 192) return true;
        }
    return false;
}

TEST(CapturePictures, PngAtWritesOnlyThosePresents) {
    TempDir dir;
    const ToolRun run =
        runCaptureTool({"--key", "40:esc", "--png", dir.path, "--png-at", "12", "--png-at", "3", "--png-at", "12"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(filesIn(dir.path), (std::set<std::string>{"present-00003.png", "present-00012.png"}));
    EXPECT_FALSE(readPng(dir.file("present-00003.png")).empty());
}

TEST(CapturePictures, CardPngHoldsEachCardAsTheWindowShowsIt) {
    TempDir dir;
    const ToolRun run = runCaptureTool({"--key", "40:esc", "--card-png", dir.path});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ASSERT_EQ(filesIn(dir.path), (std::set<std::string>{"card-1.png", "card-2.png", "card-3.png"}));
    const std::vector<uint8_t> group = readPng(dir.file("card-1.png"));
    const std::vector<uint8_t> presents = readPng(dir.file("card-2.png"));
    const std::vector<uint8_t> end = readPng(dir.file("card-3.png"));
    ASSERT_FALSE(group.empty());
    ASSERT_FALSE(presents.empty());
    ASSERT_FALSE(end.empty());
    EXPECT_TRUE(greyTextIn(group, 270, 150, 80, 16));
    EXPECT_FALSE(greyTextIn(group, 280, 200, 64, 16));
    EXPECT_TRUE(greyTextIn(presents, 270, 150, 80, 16));
    EXPECT_TRUE(greyTextIn(presents, 280, 200, 64, 16));
    EXPECT_TRUE(greyTextIn(end, 0, 0, 248, 16));
    EXPECT_TRUE(greyTextIn(end, 20, 16, 200, 16));
    EXPECT_FALSE(greyTextIn(end, 270, 150, 80, 16));
}

}  // namespace
