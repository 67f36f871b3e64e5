// PNG output for the gallery: chosen presents and the cards.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "core/work_arena.h"
#include "host/host.h"
#include "host/platform.h"
#include "core/fnv1a.h"
#include "programs/capture/output_size.h"
#include "programs/capture/png_writer.h"
#include "tests/support/card_text.h"
#include "tests/support/png_pixels.h"
#include "tests/capture/run_tool.h"

namespace {

// The PNG's pixels (RGB, of the given size), empty if it cannot be read or
// is of another size.
std::vector<uint8_t> readPng(const std::string& path, uint32_t width = kClientWidth, uint32_t height = kClientHeight) {
    int readWidth = 0, readHeight = 0;
    std::vector<uint8_t> pixels = pngPixels(path, readWidth, readHeight);
    if (readWidth != static_cast<int>(width) || readHeight != static_cast<int>(height)) return {};
    return pixels;
}

// The presents are asked for out of order and 12 is named twice; the folder must still hold one
// file for each of the two, numbered with five digits.
TEST(CapturePictures, PngAtWritesOnlyThosePresents) {
    TempDir dir;
    const ToolRun run =
        runCaptureTool({"--key", "40:esc", "--png", dir.path, "--png-at", "12", "--png-at", "3", "--png-at", "12"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(filesIn(dir.path), (std::set<std::string>{"present-00003.png", "present-00012.png"}));
    EXPECT_FALSE(readPng(dir.file("present-00003.png")).empty());
}

// Reads the encoded file rather than its pixels, so a comparison also covers how the PNG was
// compressed. A file that cannot be opened gives an empty string, and two such files compare
// equal: a caller has to know that at least one of them exists.
std::string bytesOf(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    std::string bytes;
    if (file == nullptr) return bytes;
    char buffer[65536];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.append(buffer, got);
    std::fclose(file);
    return bytes;
}

// The screenshot key: the file it writes into the current folder holds the
// pixels of --png-at's PNG of the same present at the same scale, its name
// says the present and the scene, and one line on stderr says where. A
// card on screen, or a file that cannot be made, is one line; the run goes
// on to its end either way.
TEST(CapturePictures, TheScreenshotKeyWritesThePresentsPicture) {
    const struct {
        const char* what;
        const char* present;
        int scale;
        const char* name;
    } kCases[] = {
        {"scene 1 at 640 x 400", "12", 2, "tic-present-00012-scene-1.png"},
        {"scene 2 at 3x", "1200", 3, "tic-present-01200-scene-2.png"},
        {"the end of the final fade at 1x", "3433", 1, "tic-present-03433-scene-7.png"},
    };
    for (const auto& k : kCases) {
        SCOPED_TRACE(k.what);
        TempDir dir;
        std::filesystem::create_directory(dir.file("png"));
        ToolSetup setup;
        setup.workingDirectory = dir.path.c_str();
        const std::string scale = std::to_string(k.scale);
        const ToolRun run = runCaptureTool({"--key", std::string(k.present) + ":s", "--shot-scale", scale, "--png",
                                            dir.file("png"), "--png-at", k.present, "--scale", scale},
                                           setup);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::string shot = dir.file(k.name);
        EXPECT_EQ(run.err, "tic-capture: screenshot: " + std::filesystem::canonical(shot).string() + "\n");
        const uint32_t width = 320u * static_cast<uint32_t>(k.scale), height = 200u * static_cast<uint32_t>(k.scale);
        const std::vector<uint8_t> pixels = readPng(shot, width, height);
        ASSERT_FALSE(pixels.empty()) << "no " << k.name << " of " << width << " x " << height;
        const std::string png = "png/present-" + std::string(5 - std::strlen(k.present), '0') + k.present + ".png";
        EXPECT_TRUE(pixels == readPng(dir.file(png.c_str()), width, height)) << png;
    }
    TempDir dir;
    ToolSetup setup;
    setup.workingDirectory = dir.path.c_str();
    const ToolRun card = runCaptureTool({"--key", "0:s", "--key", "40:esc"}, setup);
    EXPECT_EQ(card.exitCode, 0);
    EXPECT_EQ(card.err, "tic-capture: no screenshot: a card is on screen, not a frame\n");
    EXPECT_TRUE(filesIn(dir.path).empty());
    // A folder in the file's place: the file cannot be made.
    std::filesystem::create_directory(dir.file("tic-present-00005-scene-1.png"));
    const ToolRun refused = runCaptureTool({"--hashes", "--key", "5:s"}, setup);
    EXPECT_EQ(refused.exitCode, 0);
    EXPECT_EQ(refused.err, "tic-capture: cannot write the screenshot tic-present-00005-scene-1.png: Is a directory\n");
    EXPECT_EQ(linesOf(refused.out).back(), "exit 0");
}

// The window image is rendered only when a PNG or a video asks for it: a
// present's PNG is the same whether the presents before it were looked at.
TEST(CapturePictures, APresentsPngIsTheSameAloneOrInARange) {
    // The three runs differ only in what asks for pictures besides 6 and 30: alone asks for
    // nothing else, range for all from 2 to 30, and filmed adds a video. State carried over from
    // one rendering to the next would change the bytes.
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
    // If the picture never changed, the comparisons above would prove little, so presents 6 and 30
    // have to differ.
    EXPECT_NE(bytesOf(alone.file("present-00006.png")), bytesOf(alone.file("present-00030.png")));
}

TEST(CapturePictures, CardPngHoldsEachCardAsTheWindowShowsIt) {
    TempDir dir;
    const ToolRun run = runCaptureTool({"--key", "40:esc", "--card-png", dir.path});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The whole set is compared, so --card-png by itself must not write a present's PNG either.
    ASSERT_EQ(filesIn(dir.path), (std::set<std::string>{"card-1.png", "card-2.png", "card-3.png"}));
    const std::vector<uint8_t> group = readPng(dir.file("card-1.png"));
    const std::vector<uint8_t> presents = readPng(dir.file("card-2.png"));
    const std::vector<uint8_t> end = readPng(dir.file("card-3.png"));
    // hasCardTextIn gets a bare pointer with no length, so an unread picture has to end the test
    // here.
    ASSERT_FALSE(group.empty());
    ASSERT_FALSE(presents.empty());
    ASSERT_FALSE(end.empty());
    EXPECT_TRUE(hasCardTextIn(group.data(), kGroupNameBox));
    // The boxes that must be empty tell the cards apart: card 2 keeps the group name and adds a
    // line, so card 1 is known by lacking that line and card 3 by lacking the group name.
    EXPECT_FALSE(hasCardTextIn(group.data(), kPresentsBox));
    EXPECT_TRUE(hasCardTextIn(presents.data(), kGroupNameBox));
    EXPECT_TRUE(hasCardTextIn(presents.data(), kPresentsBox));
    EXPECT_TRUE(hasCardTextIn(end.data(), kCreditLineBox));
    EXPECT_TRUE(hasCardTextIn(end.data(), kVersionLineBox));
    EXPECT_FALSE(hasCardTextIn(end.data(), kGroupNameBox));
}

// The window image (top row first) laid out as the PresentImage: quadrants
// 0 to 3 (left bottom, left top, right bottom, right top) of 320 x 200, each
// from its bottom row up.
std::vector<uint8_t> asPresentImage(const std::vector<uint8_t>& window) {
    constexpr int kQuadrantWidth = kClientWidth / 2, kQuadrantHeight = kClientHeight / 2;
    std::vector<uint8_t> image;
    for (int q = 0; q < 4; ++q)
        for (int r = 0; r < kQuadrantHeight; ++r) {
            // Even quadrants lie in the bottom half and odd ones in the top half, and r counts
            // upwards. For q = 0 the row runs from 399 to 200, for q = 1 from 199 to 0.
            const int row = (q % 2 == 0 ? kClientHeight : kQuadrantHeight) - 1 - r;
            // Quadrants 2 and 3 start halfway along the row. For q = 2 and r = 0 the offset is
            // (399 * 640 + 320) * 3 = 767040 bytes.
            const uint8_t* from = window.data() + (row * kClientWidth + (q >= 2 ? kQuadrantWidth : 0)) * 3;
            image.insert(image.end(), from, from + kQuadrantWidth * 3);
        }
    return image;
}

// --picture-hashes: a line per present with the digest of the picture the
// window shows, the one its PNG holds; beside --hashes, the hash lines stay
// as they are.
TEST(CapturePictures, PictureHashesAreTheDigestsOfThePicturesShown) {
    TempDir dir;
    const std::vector<std::string> presents = {"3", "25", "40"};
    std::vector<std::string> words = {"--key", "40:esc", "--picture-hashes", "--png", dir.path};
    for (const std::string& present : presents) words.insert(words.end(), {"--png-at", present});
    const ToolRun run = runCaptureTool(words);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::string> lines = linesOf(run.out);
    // Esc at present 40 gives 40 picture lines, and the exit line makes 41.
    ASSERT_EQ(lines.size(), 41u);
    EXPECT_EQ(lines.back(), "exit 0");
    std::map<unsigned, unsigned long long> digests;
    // Stops before the exit line, which has no digest to parse.
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        unsigned present = 0;
        unsigned long long digest = 0;
        // sscanf returns the number of fields it converted, so 2 means that both the present and
        // its digest were found. Sixteen hex digits fill the 64 bits of the digest.
        ASSERT_EQ(std::sscanf(lines[i].c_str(), "present %u picture %16llx", &present, &digest), 2) << lines[i];
        // Presents count from 1 with no gap, so line i belongs to present i + 1.
        EXPECT_EQ(present, i + 1) << lines[i];
        digests[present] = digest;
    }
    for (const std::string& present : presents) {
        char name[32];
        std::snprintf(name, sizeof name, "present-%05u.png", static_cast<unsigned>(std::stoul(present)));
        const std::vector<uint8_t> window = readPng(dir.file(name));
        ASSERT_FALSE(window.empty()) << name;
        // The digest depends on the order of the bytes, so the rows of the PNG are put into the
        // PresentImage order before they are hashed.
        const std::vector<uint8_t> image = asPresentImage(window);
        EXPECT_EQ(fnv1a64Words(image.data(), image.size()), digests[static_cast<unsigned>(std::stoul(present))])
            << name;
    }
    // Presents 3 and 40 must not share a digest, or one unchanging picture could satisfy the loop
    // above.
    EXPECT_NE(digests[3], digests[40]);

    // Beside the hash lines: each present's hash line, then its picture line.
    const ToolRun hashes = runCaptureTool({"--key", "40:esc", "--hashes"});
    const ToolRun both = runCaptureTool({"--key", "40:esc", "--hashes", "--picture-hashes"});
    ASSERT_EQ(both.exitCode, 0);
    std::string hashLines, pictureLines;
    // The exit line has no " picture " in it and so goes to hashLines. That lets hashLines be
    // compared with the whole of hashes.out, while pictureLines needs its exit line added before
    // it is compared with run.out.
    for (const std::string& line : linesOf(both.out))
        (line.find(" picture ") != std::string::npos ? pictureLines : hashLines) += line + "\n";
    EXPECT_EQ(hashLines, hashes.out);
    EXPECT_EQ(pictureLines + "exit 0\n", run.out);
    const std::vector<std::string> bothLines = linesOf(both.out);
    ASSERT_GE(bothLines.size(), 2u);
    // rfind with position 0 looks only at the start of the line, so this tests for a prefix. Index
    // 1 is the second line, right after the hash line of present 1.
    EXPECT_EQ(bothLines[1].rfind("present 1 picture ", 0), 0u) << bothLines[1];
}

// --scale and --size: each FrameBuffer pixel an N x N block of the canvas,
// the picture centred on black, the cards scaled with it (window pixel
// x of the canvas column left + X being 2X / N, as nearest neighbour gives).
TEST(CapturePictures, ScaleAndSizeMakeEachFramePixelAnExactBlock) {
    TempDir window;
    // The list ends with --card-png still waiting for its value, so each run must append its
    // directory first and further options after it.
    const std::vector<std::string> kPictures = {"--key", "60:esc", "--png-at", "50", "--card-png"};
    std::vector<std::string> words = kPictures;
    words.insert(words.end(), {window.path, "--png", window.path});
    ASSERT_EQ(runCaptureTool(words).exitCode, 0);
    // For --size, scale is the largest whole N that fits both ways, and the margins are half of
    // what is left, rounded down. 1000x1000 allows 3 across and 5 down, so N is 3, the picture 960
    // x 600, left (1000 - 960) / 2 = 20 and top (1000 - 600) / 2 = 200. 641x401 leaves one pixel
    // each way, which gives margins of 0.
    const struct {
        const char* option;
        const char* value;
        uint32_t width, height;
        int scale, left, top;
    } kSizes[] = {
        {"--scale", "1", 320, 200, 1, 0, 0},          {"--scale", "3", 960, 600, 3, 0, 0},
        {"--size", "1000x1000", 1000, 1000, 3, 20, 200}, {"--size", "1920x1080", 1920, 1080, 5, 160, 40},
        {"--size", "641x401", 641, 401, 2, 0, 0},       {"--size", "3840x2160", 3840, 2160, 10, 320, 80},
    };
    for (const auto& size : kSizes) {
        const std::string context = std::string(size.option) + " " + size.value;
        TempDir dir;
        std::vector<std::string> scaled = kPictures;
        scaled.insert(scaled.end(), {dir.path, "--png", dir.path, size.option, size.value});
        const ToolRun run = runCaptureTool(scaled);
        ASSERT_EQ(run.exitCode, 0) << context << ": " << run.err;
        for (const char* name : {"present-00050.png", "card-1.png", "card-3.png"}) {
            const std::vector<uint8_t> shown = readPng(window.file(name));
            const std::vector<uint8_t> canvas = readPng(dir.file(name), size.width, size.height);
            ASSERT_FALSE(shown.empty()) << name;
            ASSERT_FALSE(canvas.empty()) << context << ": " << name << " is missing or of another size";
            const int pictureWidth = 320 * size.scale, pictureHeight = 200 * size.scale;
            // Wrong bytes are counted and checked once, so a bad picture gives one failure instead
            // of one for each byte.
            int wrong = 0;
            for (uint32_t y = 0; y < size.height; ++y)
                for (uint32_t x = 0; x < size.width; ++x) {
                    // The casts to int come before the subtraction: left of or above the picture
                    // the result is negative, and unsigned arithmetic would wrap it to a huge
                    // value.
                    const int px = static_cast<int>(x) - size.left, py = static_cast<int>(y) - size.top;
                    const bool inside = px >= 0 && px < pictureWidth && py >= 0 && py < pictureHeight;
                    for (int c = 0; c < 3; ++c) {
                        // Integer division picks the window pixel. At N = 3, px 0 to 5 read window
                        // columns 0, 0, 1, 2, 2, 3; at N = 1 every second column is read. Outside
                        // the picture the canvas has to be black.
                        const uint8_t expected =
                            inside ? shown[(static_cast<size_t>(2 * py / size.scale) * kClientWidth +
                                            static_cast<size_t>(2 * px / size.scale)) * 3 + static_cast<size_t>(c)]
                                   : 0;
                        wrong += canvas[(static_cast<size_t>(y) * size.width + x) * 3 + static_cast<size_t>(c)] !=
                                 expected;
                    }
                }
            EXPECT_EQ(wrong, 0) << context << ": " << name;
        }
        // A scene frame: every FrameBuffer pixel one colour over its N x N block.
        const std::vector<uint8_t> canvas = readPng(dir.file("present-00050.png"), size.width, size.height);
        const std::vector<uint8_t> shown = readPng(window.file("present-00050.png"));
        int blocksWrong = 0, colours = 0;
        for (int fy = 0; fy < 200; ++fy)
            for (int fx = 0; fx < 320; ++fx) {
                // The window shows a FrameBuffer pixel as 2 x 2, so its colour is taken from the
                // top left one, at column 2 * fx and row 2 * fy.
                const uint8_t* colour = &shown[(static_cast<size_t>(2 * fy) * kClientWidth + 2 * fx) * 3];
                // This counts the pixels that differ from the first one, not distinct colours. A
                // blank frame would pass the block check whatever the scaling did, hence the
                // minimum below.
                colours += colour[0] != shown[0] || colour[1] != shown[1] || colour[2] != shown[2];
                for (int dy = 0; dy < size.scale; ++dy)
                    for (int dx = 0; dx < size.scale; ++dx) {
                        // At 1000x1000, fx = 2 covers columns 20 + 2 * 3 = 26 to 28.
                        const size_t x = static_cast<size_t>(size.left + fx * size.scale + dx);
                        const size_t y = static_cast<size_t>(size.top + fy * size.scale + dy);
                        blocksWrong += std::memcmp(&canvas[(y * size.width + x) * 3], colour, 3) != 0;
                    }
            }
        EXPECT_EQ(blocksWrong, 0) << context;
        EXPECT_GT(colours, 100) << "present 50 shows too little to tell";
    }
    // 2, the window's own size, is the default's bytes.
    TempDir same;
    std::vector<std::string> two = kPictures;
    two.insert(two.end(), {same.path, "--png", same.path, "--scale", "2"});
    ASSERT_EQ(runCaptureTool(two).exitCode, 0);
    for (const char* name : {"present-00050.png", "card-2.png"})
        EXPECT_EQ(bytesOf(same.file(name)), bytesOf(window.file(name))) << name;
}

// PNGs are indexed colour where a picture has at most 256 colours, RGB
// where it has more: the pixels read back are the ones written either way.
TEST(CapturePictures, PngsKeepEveryPixelWithAPaletteOrWithout) {
    TempDir dir;
    // 256 and 257 lie on either side of the palette limit; 1 and 2 are the smallest palettes.
    for (const int colours : {1, 2, 256, 257, 4000}) {
        std::vector<uint8_t> rgb(static_cast<size_t>(kClientImageBytes));
        for (size_t i = 0; i < rgb.size() / 3; ++i) {
            // 7919 shares no factor with these counts, so the remainder takes each value below
            // colours. The odd multiplier keeps those values distinct in the low 24 bits, which
            // gives exactly that many colours. With 257 colours, i = 1 gives 209, then 209 * 40503
            // = 0x812AE7, stored as E7, 2A, 81.
            const uint32_t colour = static_cast<uint32_t>((i * 7919) % static_cast<size_t>(colours)) * 40503u;
            rgb[3 * i] = static_cast<uint8_t>(colour), rgb[3 * i + 1] = static_cast<uint8_t>(colour >> 8);
            rgb[3 * i + 2] = static_cast<uint8_t>(colour >> 16);
        }
        const std::string path = dir.file((std::to_string(colours) + ".png").c_str());
        char error[512];
        ASSERT_TRUE(writePng(path.c_str(), rgb.data(), kClientWidth, kClientHeight, error, sizeof error)) << error;
        EXPECT_EQ(readPng(path), rgb) << colours << " colours";
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
        // Until it is overwritten, image.format describes the file itself. readPng replaces it
        // with RGB and so cannot tell a palette file from an RGB one.
        EXPECT_EQ((image.format & PNG_FORMAT_FLAG_COLORMAP) != 0, colours <= 256) << colours << " colours";
        // The read stops after the header, so what libpng allocated for it has to be released by
        // hand.
        png_image_free(&image);
    }
}

// PNGs encoded on several threads are the bytes one thread writes.
TEST(CapturePictures, PngFilesAreTheSameWhateverTheThreadCount) {
    TempDir one;
    ASSERT_EQ(runCaptureTool({"--key", "300:esc", "--png", one.path, "--card-png", one.path, "--png-threads", "1"})
                  .exitCode,
              0);
    const std::set<std::string> names = filesIn(one.path);
    // 300 presents and three cards, which can share a folder because their names differ.
    ASSERT_EQ(names.size(), 303u);
    for (const char* threads : {"2", "8"}) {
        TempDir many;
        const ToolRun run =
            runCaptureTool({"--key", "300:esc", "--png", many.path, "--card-png", many.path, "--png-threads", threads});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        // With equal sets of names, each file compared below exists in both folders, so bytesOf
        // cannot match two missing ones.
        ASSERT_EQ(filesIn(many.path), names) << threads << " threads";
        int differ = 0;
        for (const std::string& name : names) differ += bytesOf(many.file(name.c_str())) != bytesOf(one.file(name.c_str()));
        EXPECT_EQ(differ, 0) << threads << " threads";
    }
}

// A present's PNG from its frame and palette has the pixels and the
// palette of the PNG of its scaled window image (the reference), at every
// scale and at canvases with borders on every side (odd ones included),
// for palettes with and without an entry shown black and with entries that
// show alike.
TEST(CapturePictures, IndexedPngsHaveThePixelsOfTheScaledWindowImage) {
    uint32_t seed = 99;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<uint8_t>(seed >> 24);
    };
    std::vector<uint8_t> frame(kFrameBytes);
    for (uint8_t& pixel : frame) pixel = static_cast<uint8_t>(next() % 40);  // 40 entries in use
    frame[5] = 200;
    uint8_t palettes[2][kPaletteBytes];
    for (uint8_t& component : palettes[0]) component = static_cast<uint8_t>(1 + next() % 63);  // none black
    std::memcpy(palettes[1], palettes[0], kPaletteBytes);
    std::memset(palettes[1] + 3 * 7, 0, 3);                 // black at 7
    std::memcpy(palettes[1] + 3 * 9, palettes[1] + 3 * 200, 3);  // 9 shows as 200 does
    std::vector<OutputSize> sizes;
    for (const char* scale : {"1", "2", "3", "5", "12"}) {
        OutputSize size;
        ASSERT_TRUE(outputSizeForScale(scale, size));
        sizes.push_back(size);
    }
    for (const char* canvas : {"1920x1080", "1282x803", "641x400", "640x500", "640x401", "3840x2160"}) {
        OutputSize size;
        ASSERT_TRUE(outputSizeForCanvas(canvas, size));
        sizes.push_back(size);
    }
    TempDir dir;
    char error[512];
    for (const uint8_t* palette : {palettes[0], palettes[1]})
        for (const OutputSize& size : sizes) {
            const std::string context = std::to_string(size.width) + "x" + std::to_string(size.height) +
                                        (palette == palettes[0] ? ", no black entry" : ", a black entry");
            std::vector<uint8_t> window(kClientImageBytes), scaled(size.imageBytes());
            for (int y = 0; y < kClientHeight; ++y)
                for (int x = 0; x < kClientWidth; ++x)
                    for (int k = 0; k < 3; ++k)
                        window[(static_cast<size_t>(y) * kClientWidth + x) * 3 + k] =
                            shownIntensity(palette[3 * frame[(y / 2) * kFrameWidth + x / 2] + k]);
            scaleWindowImage(window.data(), size, scaled.data());
            PngScratch scratch;
            ASSERT_TRUE(preparePngScratch(scratch, size.width, size.height));
            const std::string reference = dir.file("reference.png"), indexed = dir.file("indexed.png");
            ASSERT_TRUE(writePng(reference.c_str(), scaled.data(), size.width, size.height, scratch, error, sizeof error))
                << error;
            ASSERT_TRUE(writeIndexedPng(indexed.c_str(), frame.data(), palette, size, scratch, error, sizeof error))
                << error;
            const std::vector<uint8_t> expected = readPng(reference, static_cast<uint32_t>(size.width),
                                                          static_cast<uint32_t>(size.height));
            ASSERT_FALSE(expected.empty()) << context;
            EXPECT_TRUE(readPng(indexed, static_cast<uint32_t>(size.width), static_cast<uint32_t>(size.height)) ==
                        expected)
                << context;
            // The same palette, colour for colour: the bytes before the image data.
            const std::string a = fileText(reference), b = fileText(indexed);
            EXPECT_EQ(a.substr(0, a.find("IDAT")), b.substr(0, b.find("IDAT"))) << context;
        }
}

}  // namespace
