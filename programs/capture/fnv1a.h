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
