// The kernels that have fast paths, each with its reference, the inputs it
// is checked on and the cases it is timed on.
#pragma once
#include <cstdint>

#include "core/cpu_features.h"

// A small generator of its own, so a check can be repeated from its seed.
struct CheckRandom {
    uint64_t seed;
    uint32_t next() {
        seed = seed * 6364136223846793005u + 1442695040888963407u;
        return static_cast<uint32_t>(seed >> 32);
    }
    // 0 .. n - 1
    uint32_t below(uint32_t n) { return static_cast<uint32_t>((static_cast<uint64_t>(next()) * n) >> 32); }
    int32_t between(int32_t low, int32_t high) {
        return low + static_cast<int32_t>(below(static_cast<uint32_t>(high - low) + 1u));
    }
};

struct Kernel {
    const char* name;
    // Runs the form that serves the set on the current state.
    void (*run)(InstructionSet set);
    // Which form serves the set (sets that share one give the same value).
    uintptr_t (*form)(InstructionSet set);
    // Whether the demo's current state is an input the kernel takes; null
    // for a kernel that is checked on the demo's start values only.
    bool (*ready)();
    // Inputs of its own: random ones, and where the domain allows, every
    // value of it (every state a scene can draw, every index at every column).
    int inputs;
    // Puts the state (fresh from resetStateForTest) into input n and says in
    // a few words what it is.
    void (*makeInput)(CheckRandom& random, int n, char* what, int whatSize);
};

extern const Kernel kKernels[];
extern const int kKernelCount;

// Timing: one case is a state and a call; run(set) is timed from that state.
struct TimingCase {
    const char* id;  // a short name for scripts
    const char* name;
    const char* kernel;  // the kernel's name; null for M and the scene calls
    bool perSet;         // timed once per set, or once (no fast path in it)
    void (*setup)();     // from a fresh state
    void (*run)(InstructionSet set);
};

extern const TimingCase kTimingCases[];
extern const int kTimingCaseCount;
