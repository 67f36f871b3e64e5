// 64-bit FNV-1a: the frame and palette hashes of the hash lines, and the
// hashes by which the tests tell frames, textures and pictures apart.
#pragma once
#include <cstddef>
#include <cstdint>

inline uint64_t fnv1a64(const uint8_t* bytes, size_t count) {
    uint64_t hash = 0xcbf29ce484222325ull;
    for (size_t i = 0; i < count; ++i) hash = (hash ^ bytes[i]) * 0x100000001b3ull;
    return hash;
}

// FNV-1a over little-endian 64-bit words, eight times fewer steps than the
// bytes: the digest of a 768,000-byte picture per present. Any one changed
// word changes the result (each step is a bijection of the hash). count is
// a multiple of 8.
inline uint64_t fnv1a64Words(const uint8_t* bytes, size_t count) {
    uint64_t hash = 0xcbf29ce484222325ull;
    for (size_t i = 0; i + 8 <= count; i += 8) {
        uint64_t word = 0;
        for (int k = 7; k >= 0; --k) word = word << 8 | bytes[i + static_cast<size_t>(k)];
        hash = (hash ^ word) * 0x100000001b3ull;
    }
    return hash;
}
