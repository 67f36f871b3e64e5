// PNG output for the gallery: chosen presents and the cards.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "host/platform.h"
#include "tests/support/card_text.h"
#include "tests/capture/run_tool.h"

namespace {

// The PNG's pixels (RGB, the client area's size), empty if it cannot be read.
std::vector<uint8_t> readPng(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (image.width != kClientWidth || image.height != kClientHeight ||
        !png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
        return {};
    return pixels;
}

TEST(CapturePictures, PngAtWritesOnlyThosePresents) {
    TempDir dir;
    const ToolRun run =
        runCaptureTool({"--key", "40:esc", "--png", dir.path, "--png-at", "12", "--png-at", "3", "--png-at", "12"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(filesIn(dir.path), (std::set<std::string>{"present-00003.png", "present-00012.png"}));
    EXPECT_FALSE(readPng(dir.file("present-00003.png")).empty());
}

std::string bytesOf(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    std::string bytes;
    if (file == nullptr) return bytes;
    char buffer[65536];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.append(buffer, got);
    std::fclose(file);
    return bytes;
}

// The window image is rendered only when a PNG or a video asks for it: a
// present's PNG is the same whether the presents before it were looked at.
TEST(CapturePictures, APresentsPngIsTheSameAloneOrInARange) {
    TempDir alone, range, filmed;
    ASSERT_EQ(runCaptureTool({"--key", "40:esc", "--png", alone.path, "--png-at", "6", "--png-at", "30"}).exitCode, 0);
    ASSERT_EQ(runCaptureTool({"--key", "40:esc", "--png", range.path, "--from", "2", "--to", "30"}).exitCode, 0);
    ASSERT_EQ(runCaptureTool({"--key", "40:esc", "--png", filmed.path, "--png-at", "6", "--png-at", "30", "--video",
                              filmed.file("run.y4m")})
                  .exitCode,
              0);
    for (const char* name : {"present-00006.png", "present-00030.png"}) {
        const std::string picture = bytesOf(alone.file(name));
        ASSERT_FALSE(picture.empty()) << name;
        EXPECT_EQ(picture, bytesOf(range.file(name))) << name;
        EXPECT_EQ(picture, bytesOf(filmed.file(name))) << name;
    }
    EXPECT_NE(bytesOf(alone.file("present-00006.png")), bytesOf(alone.file("present-00030.png")));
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
    EXPECT_TRUE(hasCardTextIn(group.data(), kGroupNameBox));
    EXPECT_FALSE(hasCardTextIn(group.data(), kPresentsBox));
    EXPECT_TRUE(hasCardTextIn(presents.data(), kGroupNameBox));
    EXPECT_TRUE(hasCardTextIn(presents.data(), kPresentsBox));
    EXPECT_TRUE(hasCardTextIn(end.data(), kCreditLineBox));
    EXPECT_TRUE(hasCardTextIn(end.data(), kVersionLineBox));
    EXPECT_FALSE(hasCardTextIn(end.data(), kGroupNameBox));
}

}  // namespace
