// The card font: 8 x 16 glyphs for the printable ASCII characters, one byte
// per row, most significant bit leftmost. Characters outside 32..126 draw as
// the background only.
#pragma once
#include <cstdint>

constexpr int kCardFontWidth = 8;
constexpr int kCardFontHeight = 16;
constexpr int kCardFontFirst = 32;
constexpr int kCardFontGlyphs = 95;

extern const uint8_t kCardFont[kCardFontGlyphs][kCardFontHeight];

// The glyph rows of character ch, or null outside the font.
inline const uint8_t* cardGlyph(char ch) {
    const int index = static_cast<unsigned char>(ch) - kCardFontFirst;
    return index >= 0 && index < kCardFontGlyphs ? kCardFont[index] : nullptr;
}
