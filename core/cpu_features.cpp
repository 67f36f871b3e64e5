#include "core/cpu_features.h"

#include <cstdlib>
#include <cstring>

#if TIC_X86_KERNELS && defined(_MSC_VER) && !defined(__clang__)
#include <immintrin.h>
#include <intrin.h>
#endif

namespace {

InstructionSet active = InstructionSet::reference;

constexpr const char* kNames[kInstructionSetCount] = {"reference", "sse2", "ssse3", "avx2"};

#if TIC_X86_KERNELS && defined(_MSC_VER) && !defined(__clang__)
// MSVC has no __builtin_cpu_supports: ask CPUID, and for AVX also whether
// the operating system saves the YMM registers (OSXSAVE, then XCR0).
bool cpuHas(InstructionSet set) {
    int leaf1[4];
    __cpuid(leaf1, 1);
    const bool ssse3 = (leaf1[2] & (1 << 9)) != 0;
    if (set == InstructionSet::ssse3) return ssse3;
    const bool osxsave = (leaf1[2] & (1 << 27)) != 0;
    const bool avx = (leaf1[2] & (1 << 28)) != 0;
    if (!osxsave || !avx || (_xgetbv(0) & 6) != 6) return false;
    int leaf0[4];
    __cpuid(leaf0, 0);
    if (leaf0[0] < 7) return false;
    int leaf7[4];
    __cpuidex(leaf7, 7, 0);
    return (leaf7[1] & (1 << 5)) != 0;
}
#elif TIC_X86_KERNELS
bool cpuHas(InstructionSet set) {
    __builtin_cpu_init();
    if (set == InstructionSet::ssse3) return __builtin_cpu_supports("ssse3");
    return __builtin_cpu_supports("avx2");
}
#endif

}  // namespace

const char* instructionSetName(InstructionSet set) { return kNames[static_cast<int>(set)]; }

bool parseInstructionSet(const char* name, InstructionSet& set) {
    for (int i = 0; i < kInstructionSetCount; ++i) {
        if (name != nullptr && std::strcmp(name, kNames[i]) == 0) {
            set = static_cast<InstructionSet>(i);
            return true;
        }
    }
    return false;
}

bool cpuRunsInstructionSet(InstructionSet set) {
    switch (set) {
    case InstructionSet::reference: return true;
#if TIC_X86_KERNELS
    case InstructionSet::sse2: return true;
    case InstructionSet::ssse3:
    case InstructionSet::avx2: return cpuHas(set);
#else
    default: return false;
#endif
    }
    return false;
}

InstructionSet bestInstructionSet() {
    for (int i = kInstructionSetCount - 1; i > 0; --i)
        if (cpuRunsInstructionSet(static_cast<InstructionSet>(i))) return static_cast<InstructionSet>(i);
    return InstructionSet::reference;
}

InstructionSet activeInstructionSet() { return active; }

void setInstructionSet(InstructionSet set) { active = set; }

bool chooseInstructionSet() {
    const char* requested = nullptr;
#if defined(_MSC_VER)
    // getenv_s copies into our buffer: no allocation, no deprecation warning.
    char buffer[16];
    size_t length = 0;
    if (getenv_s(&length, buffer, sizeof buffer, "TIC_ISA") == 0 && length > 0) requested = buffer;
    else if (length > sizeof buffer) return false;  // too long to be a name
#else
    requested = std::getenv("TIC_ISA");
#endif
    if (requested == nullptr) {
        active = bestInstructionSet();
        return true;
    }
    InstructionSet set;
    if (!parseInstructionSet(requested, set) || !cpuRunsInstructionSet(set)) return false;
    active = set;
    return true;
}
