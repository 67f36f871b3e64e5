// The whole of what a kernel may touch: the DemoState block and the
// WorkArena, saved, put back and compared byte for byte.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct Snapshot {
    std::vector<uint8_t> demoState;
    std::vector<uint8_t> workArena;
};

void saveSnapshot(Snapshot& snapshot);
void restoreSnapshot(const Snapshot& snapshot);

// The first byte in which the current state differs from the snapshot, or
// SIZE_MAX when none does; offsets count the DemoState block first, then the
// WorkArena.
size_t firstDifference(const Snapshot& snapshot);
// Where that byte lies, in the system's terms (a FrameBuffer pixel, a
// PresentImage component, a field), with the two values.
void describeDifference(const Snapshot& expected, size_t offset, char* text, int textSize);
