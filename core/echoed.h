// A value from outside (a file name, an environment variable) as a one-line
// message shows it: whole when short, otherwise its first bytes and "…", so
// that the reason after it always fits on the line.
#pragma once
#include <cstddef>
#include <cstring>

constexpr size_t kEchoedBytes = 80;

struct Echoed {
    char text[kEchoedBytes + sizeof "\u2026"];
};

inline Echoed echoed(const char* value) {
    Echoed out{};
    size_t length = std::strlen(value);
    const bool cut = length > kEchoedBytes;
    if (cut) {
        length = kEchoedBytes;
        // Not inside a UTF-8 character: back to the start of the one cut.
        while (length > 0 && (static_cast<unsigned char>(value[length]) & 0xC0u) == 0x80u) --length;
    }
    std::memcpy(out.text, value, length);
    if (cut) std::memcpy(out.text + length, "\u2026", sizeof "\u2026");
    return out;
}
