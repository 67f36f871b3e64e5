/*
 * Turns command-line text into milliseconds or a reduced frame rate, and milliseconds into a frame
 * index or message text. Both parsers move one pointer through the text with the digit readers,
 * and must end at its terminator, so trailing characters are refused. They work in 64 bits, check
 * the range last, and write their result only on success, so a caller's value survives a refusal.
 */
#include "programs/capture/video_clock.h"

#include <cstdio>
#include <numeric>

const char kRefreshRateForms[] =
    "expects a refresh rate from 1 to 1000 Hz: a whole number (60), a decimal (59.94, taken as 60000/1001) or a "
    "fraction (60000/1001)";

namespace {

// Digits at text into value (at most maxDigits of them, at least one);
// text moves past them.
bool readDigits(const char*& text, uint64_t& value, int maxDigits, int* count = nullptr) {
    int digits = 0;
    value = 0;
    while (*text >= '0' && *text <= '9') {
        // Too many digits fail instead of being cut off; this bound is what keeps the callers'
        // 64-bit arithmetic from overflowing.
        if (++digits > maxDigits) return false;
        value = value * 10 + static_cast<uint64_t>(*text++ - '0');
    }
    if (count != nullptr) *count = digits;
    return digits > 0;
}

// ".DDD" after a number, if there: thousandths (".5" is 500).
bool readThousandths(const char*& text, uint64_t& thousandths) {
    thousandths = 0;
    if (*text != '.') return true;
    ++text;
    uint64_t digits = 0;
    int count = 0;
    if (!readDigits(text, digits, 3, &count)) return false;
    // Missing places are filled with zeros: ".25" reads 25 with count 2, and one step makes it
    // 250.
    for (int i = count; i < 3; ++i) digits *= 10;
    thousandths = digits;
    return true;
}

}  // namespace

bool parseVideoTime(const char* text, uint32_t& milliseconds) {
    if (text == nullptr) return false;
    uint64_t parts[3];
    int count = 0;
    const char* at = text;
    while (true) {
        if (!readDigits(at, parts[count], 7)) return false;
        ++count;
        // Stopping at the third part keeps count within parts; a further colon is then refused as
        // trailing text.
        if (*at != ':' || count == 3) break;
        ++at;
    }
    uint64_t thousandths = 0;
    if (!readThousandths(at, thousandths)) return false;
    const bool unit = *at == 's' || (at[0] == ' ' && at[1] == 's');
    if (unit) at += at[0] == ' ' ? 2 : 1;
    if (*at != '\0') return false;
    if (count == 1 && !unit) return false;  // a present's number
    if (count > 1 && unit) return false;    // "1:02s" is neither form
    uint64_t seconds = parts[0];
    for (int i = 1; i < count; ++i) {
        // Only parts after a colon are limited, so "90:00" is valid and gives 5400 seconds.
        if (parts[i] >= 60) return false;
        seconds = seconds * 60 + parts[i];
    }
    const uint64_t total = seconds * 1000 + thousandths;
    if (total > UINT32_MAX) return false;
    milliseconds = static_cast<uint32_t>(total);
    return true;
}

bool parseRefreshRate(const char* text, FrameRate& rate) {
    if (text == nullptr) return false;
    const char* at = text;
    uint64_t numerator = 0, denominator = 1;
    int wholeDigits = 0;
    if (!readDigits(at, numerator, 7, &wholeDigits)) return false;
    if (*at == '/') {
        ++at;
        if (!readDigits(at, denominator, 7) || denominator == 0) return false;
    } else if (*at == '.') {
        ++at;
        uint64_t fraction = 0;
        int decimals = 0;
        if (!readDigits(at, fraction, 6, &decimals)) return false;
        uint64_t scale = 1;
        for (int i = 0; i < decimals; ++i) scale *= 10;
        numerator = numerator * scale + fraction;
        denominator = scale;
        // The NTSC family: N * 1000 / 1001 written to as many decimals.
        const uint64_t whole = (numerator * 1001 / denominator + 500) / 1000;
        const uint64_t rounded = (whole * 1000 * scale * 2 + 1001) / (1001 * 2);
        // For 59.94, numerator is 5994 and scale 100: whole is 60, and 60000/1001 rounded to two
        // places is 5994 again, so the exact fraction is taken. The last condition keeps a decimal
        // equal to its whole number: "24.0" also matches 24000/1001 at one place, yet stays 24.
        if (whole > 0 && rounded == numerator && numerator * 1000 != whole * 1000 * denominator)
            numerator = whole * 1000, denominator = 1001;
    }
    if (*at != '\0' || numerator == 0) return false;
    // Reducing comes before the term limits, so "2000000/100000" passes as 20/1. The numerator is
    // not zero here, so neither is the divisor.
    const uint64_t divisor = std::gcd(numerator, denominator);
    numerator /= divisor;
    denominator /= divisor;
    if (numerator > kMaxRefreshTerm || denominator > kMaxRefreshTerm) return false;
    if (numerator > kMaxRefreshHz * denominator || numerator < denominator) return false;
    rate = FrameRate{static_cast<uint32_t>(numerator), static_cast<uint32_t>(denominator)};
    return true;
}

uint64_t videoFrameAt(uint32_t milliseconds, FrameRate rate) {
    // Multiplying before dividing loses no fraction early, and the division rounds down: 1000 ms
    // at 60000/1001 is frame 59.
    return static_cast<uint64_t>(milliseconds) * rate.numerator / (1000ull * rate.denominator);
}

void formatVideoTime(char* out, int size, uint64_t milliseconds) {
    const uint64_t seconds = milliseconds / 1000;
    uint32_t rest = static_cast<uint32_t>(milliseconds % 1000);
    // Whole seconds must leave here, as the loop that strips zeros would never end on 0.
    if (rest == 0) {
        std::snprintf(out, static_cast<size_t>(size), "%llu s", static_cast<unsigned long long>(seconds));
        return;
    }
    // The width shrinks with each zero removed, and padding to it keeps leading zeros: 500 becomes
    // "5" with width 1, while 16 stays "016".
    int digits = 3;
    while (rest % 10 == 0) rest /= 10, --digits;
    std::snprintf(out, static_cast<size_t>(size), "%llu.%0*u s", static_cast<unsigned long long>(seconds), digits,
                  rest);
}
