/*
 * Copies the whole demo state to one side, puts it back, and finds and names the first byte that
 * differs from a copy. The state has two parts, the DemoState block and the work arena it points
 * to, and each function treats both. A difference is a single offset that counts through the block
 * first and then the arena, so firstDifference and describeDifference must agree on that order.
 * The describing functions turn such an offset into a field, table entry or pixel that a reader
 * can look up.
 */
#include "programs/check-kernels/snapshot.h"

#include <cstdio>
#include <cstring>

#include "core/state.h"

namespace {

uint8_t* stateBytes() { return reinterpret_cast<uint8_t*>(&state); }

size_t fieldOffset(const void* field) {
    // Holds only for fields inside the block itself; an address in the work arena would give a
    // meaningless distance.
    return static_cast<size_t>(static_cast<const uint8_t*>(field) - stateBytes());
}

// An arena offset in the terms of its slot.
void describeArena(uint32_t offset, char* text, int size) {
    const auto n = static_cast<size_t>(size);
    // The chain tests only upper ends, so it relies on the slots being tested in ascending order
    // of offset. A new slot needs its branch at the matching place.
    if (offset < kPresentImageOffset) {
        std::snprintf(text, n, "FrameBuffer pixel (%u, %u)", offset % kFrameWidth, offset / kFrameWidth);
    } else if (offset < kPresentImageOffset + kPresentImageBytes) {
        const uint32_t inImage = offset - kPresentImageOffset;
        const uint32_t quadrant = inImage / kQuadrantBytes;
        // A quadrant row is 320 pixels of 3 bytes, 960 in all, and 200 such rows make a quadrant.
        const uint32_t row = inImage % kQuadrantBytes / 960;  // from the quadrant's bottom row
        const uint32_t column = inImage % 960 / 3;
        static const char* const kComponents[3] = {"red", "green", "blue"};
        // Quadrants 0 and 2 are the lower half, 2 and 3 the right half.
        const uint32_t x = (quadrant >= 2 ? 160 : 0) + column / 2;
        // Each FrameBuffer pixel covers 2 by 2 image pixels, and image rows count upwards while y
        // counts down. The last byte, 767999, is quadrant 3, row 199, column 319, blue, which
        // gives pixel (319, 0).
        const uint32_t y = (quadrant % 2 == 0 ? 100 : 0) + (199 - row) / 2;
        std::snprintf(text, n, "PresentImage quadrant %u row %u column %u %s (FrameBuffer pixel (%u, %u))", quadrant,
                      row, column, kComponents[inImage % 3], x, y);
    } else if (offset < kHeightMapOffset) {
        // The slot is larger than the image, so offsets between the image's end and the next slot
        // land here.
        std::snprintf(text, n, "PresentImage slot byte %u, past the image", offset - kPresentImageOffset);
    } else if (offset < kFractalTextureOffset) {
        const uint32_t cell = offset - kHeightMapOffset;
        std::snprintf(text, n, "HeightMap row %u column %u", cell / 256, cell % 256);
    } else if (offset < kNoiseTableOffset) {
        const uint32_t texel = offset - kFractalTextureOffset;
        std::snprintf(text, n, "FractalTexture row %u column %u", texel / 256, texel % 256);
    } else if (offset < kSquareTableOffset) {
        std::snprintf(text, n, "NoiseTable byte %u", offset - kNoiseTableOffset);
    } else if (offset < kRippleWaveBlockOffset) {
        std::snprintf(text, n, "SquareTable byte %u", offset - kSquareTableOffset);
    } else if (offset < kRippleDistanceTableOffset) {
        // The block holds three tables. The first two have 2-byte entries, so either byte of an
        // entry gives the same number: bytes 6 and 7 are both entry 3. The last has one byte per
        // entry.
        const uint32_t inBlock = offset - kRippleWaveBlockOffset;
        if (inBlock < kRootTableByteOffset)
            std::snprintf(text, n, "WaveHistory entry %u", inBlock / 2);
        else if (inBlock < kRippleYBufferByteOffset)
            std::snprintf(text, n, "RootTable entry %u", (inBlock - kRootTableByteOffset) / 2);
        else
            std::snprintf(text, n, "RippleYBuffer entry %u", inBlock - kRippleYBufferByteOffset);
    } else if (offset < kFireBufferOffset) {
        std::snprintf(text, n, "RippleDistanceTable byte %u", offset - kRippleDistanceTableOffset);
    } else if (offset < kDampedWaveTableOffset) {
        std::snprintf(text, n, "FireBuffer byte %u", offset - kFireBufferOffset);
    } else {
        std::snprintf(text, n, "DampedWaveTable byte %u", offset - kDampedWaveTableOffset);
    }
}

// A DemoState offset: the fields kernels write, by name; others by offset.
void describeState(size_t offset, char* text, int size) {
    const auto n = static_cast<size_t>(size);
    const struct {
        const char* name;
        size_t at, bytes;
    } kFields[] = {
        {"VoxelYBuffer entry", fieldOffset(state.VoxelYBuffer), sizeof state.VoxelYBuffer},
        {"Palette byte", fieldOffset(state.Palette), sizeof state.Palette},
        {"textureImCounter byte", fieldOffset(&state.textureImCounter), sizeof state.textureImCounter},
        {"textureReCounter byte", fieldOffset(&state.textureReCounter), sizeof state.textureReCounter},
    };
    for (const auto& field : kFields) {
        // The range includes the field's first byte and excludes the one after its last, so
        // neighbouring fields cannot both claim an offset.
        if (offset >= field.at && offset < field.at + field.bytes) {
            std::snprintf(text, n, "%s %zu", field.name, offset - field.at);
            return;
        }
    }
    std::snprintf(text, n, "DemoState byte %zu", offset);
}

}  // namespace

void saveSnapshot(Snapshot& snapshot) {
    // Copying the block alone would save only the arena's address, not its contents, so the arena
    // needs a copy of its own.
    snapshot.demoState.assign(stateBytes(), stateBytes() + sizeof(DemoState));
    snapshot.workArena.assign(state.WorkArena, state.WorkArena + kWorkArenaSize);
}

void restoreSnapshot(const Snapshot& snapshot) {
    // The arena's address sits in the block itself, so the block goes back first.
    std::memcpy(stateBytes(), snapshot.demoState.data(), sizeof(DemoState));
    std::memcpy(state.WorkArena, snapshot.workArena.data(), kWorkArenaSize);
}

size_t firstDifference(const Snapshot& snapshot) {
    const uint8_t* now = stateBytes();
    // memcmp settles the usual case of equal bytes quickly; the slower loop runs only when a
    // difference is known to exist and its place is wanted.
    if (std::memcmp(now, snapshot.demoState.data(), sizeof(DemoState)) != 0) {
        for (size_t i = 0; i < sizeof(DemoState); ++i)
            if (now[i] != snapshot.demoState[i]) return i;
    }
    if (std::memcmp(state.WorkArena, snapshot.workArena.data(), kWorkArenaSize) != 0) {
        for (size_t i = 0; i < kWorkArenaSize; ++i)
            if (state.WorkArena[i] != snapshot.workArena[i]) return sizeof(DemoState) + i;
    }
    // No real offset can be this large, so it stands for "no difference".
    return SIZE_MAX;
}

// Expects an offset that firstDifference returned for the same snapshot, not SIZE_MAX, and must be
// called before the state is restored, because it reads the fast path's byte from the live state.
void describeDifference(const Snapshot& expected, size_t offset, char* text, int textSize) {
    char where[160];
    uint8_t wanted, got;
    if (offset < sizeof(DemoState)) {
        describeState(offset, where, sizeof where);
        wanted = expected.demoState[offset];
        got = stateBytes()[offset];
    } else {
        // Takes off the block's size again, the reverse of what firstDifference added.
        const auto inArena = static_cast<uint32_t>(offset - sizeof(DemoState));
        describeArena(inArena, where, sizeof where);
        wanted = expected.workArena[inArena];
        got = state.WorkArena[inArena];
    }
    std::snprintf(text, static_cast<size_t>(textSize), "%s: reference %u, fast path %u", where, wanted, got);
}
