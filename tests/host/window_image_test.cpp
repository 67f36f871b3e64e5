// The headless window image is rendered only when something looks at it;
// what it shows must not depend on when, or whether, anything looked before.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/state.h"
#include "host/host.h"
#include "host/platform.h"
#include "platform/headless/headless.h"
#include "tests/support/headless_host.h"

namespace {

std::vector<uint8_t> shown() {
    const uint8_t* image = headlessWindowImage();
    return std::vector<uint8_t>(image, image + kClientImageBytes);
}

// Frame k: every pixel's index from its place and k, in a palette of greys.
void drawFrame(int k) {
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c) state.Palette[3 * i + c] = static_cast<uint8_t>((i + k * c) % 64);
    for (int i = 0; i < kFrameBytes; ++i) state.FrameBuffer[i] = static_cast<uint8_t>(i * 7 + k * 13 + i / 320);
}

// The window after frames 0..count-1, looked at after each present or not.
std::vector<uint8_t> afterFrames(int count, bool lookEveryTime) {
    startHeadlessHost();
    for (int k = 0; k < count; ++k) {
        drawFrame(k);
        presentFrame(1);
        if (lookEveryTime) headlessWindowImage();
    }
    return shown();
}

}  // namespace

TEST(WindowImage, LookingAfterEveryPresentOrOnlyAtTheEndShowsTheSame) {
    for (const int count : {1, 2, 3, 6}) {
        const std::vector<uint8_t> watched = afterFrames(count, true);
        const std::vector<uint8_t> unwatched = afterFrames(count, false);
        EXPECT_TRUE(watched == unwatched) << count << " frames";
        // And it is the last frame, expanded.
        const uint8_t index = state.FrameBuffer[(123 / 2) * 320 + 457 / 2];
        const uint8_t* p = &unwatched[(123 * 640 + 457) * 3];
        EXPECT_EQ(p[1], static_cast<uint8_t>(4 * state.Palette[3 * index + 1])) << count << " frames";
    }
}

TEST(WindowImage, ACopyIsWhatTheWindowShowsAndLeavesItAsItIs) {
    startHeadlessHost();
    drawFrame(1);
    presentFrame(1);
    std::vector<uint8_t> copy(kClientImageBytes), again(kClientImageBytes);
    headlessCopyWindowImage(copy.data());
    headlessCopyWindowImage(again.data());
    EXPECT_TRUE(copy == again);
    EXPECT_TRUE(copy == shown());
    // The class background that the first paint filled is gone under the frame.
    EXPECT_NE(copy[(200 * 640 + 320) * 3], 128);
}

TEST(WindowImage, TextIsDrawnOverThePictureTheWindowShows) {
    startHeadlessHost();
    drawFrame(2);
    presentFrame(1);
    const std::vector<uint8_t> frame = shown();
    platformSetTextColors(0xC0C0C0, 0);
    platformDrawText(100, 100, "Tic", 3);
    const std::vector<uint8_t> withText = shown();
    size_t changed = 0, outside = 0;
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 640; ++x) {
            const size_t at = static_cast<size_t>((y * 640 + x) * 3);
            const bool differs = std::memcmp(&frame[at], &withText[at], 3) != 0;
            changed += differs;
            outside += differs && (x < 100 || x >= 100 + 3 * 8 || y < 100 || y >= 116);
        }
    EXPECT_GT(changed, 0u);
    EXPECT_EQ(outside, 0u) << "the text changed pixels outside its cells";
}

// After a swap the back buffer is undefined, as on a real swap; here it is
// black wherever the next picture does not draw, whatever was shown before.
TEST(WindowImage, WhatANewPictureDoesNotCoverIsBlack) {
    for (const bool lookedAt : {true, false}) {
        startHeadlessHost();
        drawFrame(3);
        presentFrame(1);
        presentFrame(1);  // both buffers have held the frame
        if (lookedAt) shown();
        // At 1x, centred, and without the clear the host makes first.
        platformPlacePicture(PictureLayout{160, 100, 320, 200, 0.5f, 0.5f, 1, false});
        platformDrawPicture(state.PresentImage);
        platformShowPicture();
        const std::vector<uint8_t> image = shown();
        EXPECT_EQ(image[(350 * 640 + 100) * 3 + 1], 0) << "outside the picture, looked at before: " << lookedAt;
        // Halved: each pixel of the upper-left quadrant's top row shows
        // one of its 2 x 2 blocks.
        for (int x = 0; x < 160; ++x)
            EXPECT_EQ(std::memcmp(&image[(100 * 640 + 160 + x) * 3],
                                  &state.PresentImage[kQuadrantBytes + 199 * 960 + 6 * x], 3),
                      0)
                << "the picture's top row at " << x;
    }
}
