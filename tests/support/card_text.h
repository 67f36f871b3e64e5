// Where the cards' texts stand and how they look, as the tests expect them:
// light grey cells of the card font on black, from the client area's top left.
#pragma once
#include <cstdint>

#include "core/state.h"
#include "host/platform.h"
#include "platform/emulated/software_image.h"
#include "platform/font/card_font.h"

struct TextBox {
    int x, y, width, height;
};

// The cells a text of `length` characters covers when its first cell is at (x, y).
constexpr TextBox cardTextBox(int x, int y, int length) {
    return TextBox{x, y, length * kCardFontWidth, kCardFontHeight};
}

inline constexpr TextBox kGroupNameBox = cardTextBox(270, 150, kGroupNameLength);
inline constexpr TextBox kPresentsBox = cardTextBox(280, 200, kPresentsLength);
inline constexpr TextBox kCreditLineBox = cardTextBox(0, 0, kCreditLineLength);
inline constexpr TextBox kVersionLineBox = cardTextBox(20, 16, kVersionLineLength);

constexpr uint8_t kCardTextGrey = 192;  // each component of the card text's colour

// Whether any pixel of the box is the card text's grey, in an RGB image of
// the client area, rows top first.
inline bool hasCardTextIn(const uint8_t* rgb, const TextBox& box) {
    for (int y = box.y; y < box.y + box.height; ++y)
        for (int x = box.x; x < box.x + box.width; ++x) {
            const uint8_t* p = rgb + (y * kClientWidth + x) * 3;
            if (p[0] == kCardTextGrey && p[1] == kCardTextGrey && p[2] == kCardTextGrey) return true;
        }
    return false;
}

// Draws a text into its box as the backends that draw text themselves do,
// with the software picture they share (link tic_platform_emulated).
inline void drawCardText(uint8_t* rgb, RowOrder order, const TextBox& box, const char* text) {
    const TextColors colors{uint32_t{kCardTextGrey} * 0x010101u, 0};
    softTextOut(colors, rgb, order, box.x, box.y, text, box.width / kCardFontWidth);
}
