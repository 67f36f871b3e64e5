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

// fnv1a64 of up to kFnvLanes inputs of the same length at once, a byte of
// each in turn: hashes[i] is fnv1a64(inputs[i], count). Each chain waits on
// its multiplication, so one alone leaves the multiplier idle most of the
// time; side by side the chains share it.
constexpr int kFnvLanes = 8;

template <int Lanes>
inline void fnv1a64SideBySide(const uint8_t* const* inputs, size_t count, uint64_t* hashes) {
    uint64_t hash[Lanes];
    for (int lane = 0; lane < Lanes; ++lane) hash[lane] = 0xcbf29ce484222325ull;
    for (size_t i = 0; i < count; ++i)
        for (int lane = 0; lane < Lanes; ++lane) hash[lane] = (hash[lane] ^ inputs[lane][i]) * 0x100000001b3ull;
    for (int lane = 0; lane < Lanes; ++lane) hashes[lane] = hash[lane];
}

// lanes from 1 to kFnvLanes.
inline void fnv1a64Lanes(const uint8_t* const* inputs, int lanes, size_t count, uint64_t* hashes) {
    switch (lanes) {
    case 1: hashes[0] = fnv1a64(inputs[0], count); break;
    case 2: fnv1a64SideBySide<2>(inputs, count, hashes); break;
    case 3: fnv1a64SideBySide<3>(inputs, count, hashes); break;
    case 4: fnv1a64SideBySide<4>(inputs, count, hashes); break;
    case 5: fnv1a64SideBySide<5>(inputs, count, hashes); break;
    case 6: fnv1a64SideBySide<6>(inputs, count, hashes); break;
    case 7: fnv1a64SideBySide<7>(inputs, count, hashes); break;
    default: fnv1a64SideBySide<kFnvLanes>(inputs, count, hashes); break;
    }
}
