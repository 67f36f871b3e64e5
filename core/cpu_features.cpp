/*
 * Decides which instruction set the kernels run on and pushes that choice into the kernel tables.
 * chooseInstructionSet reads TIC_ISA and takes the set it names or, with none named, the one from
 * bestInstructionSet; both routes end in setInstructionSet. Whether a set may run is asked in one
 * place, cpuRunsInstructionSet, which joins the mask in allowed with the CPU probe. A refused name
 * leaves the active set and the tables as they were.
 */
#include "core/cpu_features.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#if TIC_X86_KERNELS && defined(_MSC_VER) && !defined(__clang__)
#include <immintrin.h>
#include <intrin.h>
#endif

#include "core/environment.h"
#include "core/kernel_table.h"

namespace {

// Constant-initialised, so a kernel table that links itself before main already reads reference
// here.
InstructionSet active = InstructionSet::reference;
uint8_t allowed = kEveryInstructionSet;

constexpr const char* kNames[kInstructionSetCount] = {"reference", "sse2", "ssse3", "avx2", "avx512"};

#if TIC_X86_KERNELS && defined(_MSC_VER) && !defined(__clang__)
// MSVC has no __builtin_cpu_supports: ask CPUID, and for AVX also whether
// the operating system saves the YMM registers (OSXSAVE, then XCR0), and
// for AVX-512 the mask and ZMM registers too.
bool cpuHas(InstructionSet set) {
    // CPUID fills the array as EAX, EBX, ECX, EDX, so leaf1[2] is ECX.
    int leaf1[4];
    __cpuid(leaf1, 1);
    const bool ssse3 = (leaf1[2] & (1 << 9)) != 0;
    if (set == InstructionSet::ssse3) return ssse3;
    const bool osxsave = (leaf1[2] & (1 << 27)) != 0;
    const bool avx = (leaf1[2] & (1 << 28)) != 0;
    // XGETBV faults unless OSXSAVE is set, so that test stays first. Mask 6 is the XMM and YMM
    // state bits, and both must be on.
    if (!osxsave || !avx || (_xgetbv(0) & 6) != 6) return false;
    int leaf0[4];
    __cpuid(leaf0, 0);
    // Leaf 7 may be asked for only when the highest basic leaf, in leaf0[0], reaches it.
    if (leaf0[0] < 7) return false;
    int leaf7[4];
    __cpuidex(leaf7, 7, 0);
    const bool avx2 = (leaf7[1] & (1 << 5)) != 0;
    if (set == InstructionSet::avx2) return avx2;
    const bool avx512 = (leaf7[1] & (1 << 16)) != 0 && (leaf7[1] & (1 << 30)) != 0 && (leaf7[2] & (1 << 1)) != 0;
    // 0xE6 adds the opmask and both ZMM state bits (5 to 7) to the 6 above.
    return avx2 && avx512 && (_xgetbv(0) & 0xE6) == 0xE6;
}
#elif TIC_X86_KERNELS
bool cpuHas(InstructionSet set) {
    __builtin_cpu_init();
    if (set == InstructionSet::ssse3) return __builtin_cpu_supports("ssse3");
    if (set == InstructionSet::avx2) return __builtin_cpu_supports("avx2");
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vbmi");
}
#endif

}  // namespace

const char* instructionSetName(InstructionSet set) { return kNames[static_cast<int>(set)]; }

// The match is exact and case-sensitive, and set is untouched on false.
bool parseInstructionSet(const char* name, InstructionSet& set) {
    for (int i = 0; i < kInstructionSetCount; ++i) {
        if (name != nullptr && std::strcmp(name, kNames[i]) == 0) {
            set = static_cast<InstructionSet>(i);
            return true;
        }
    }
    return false;
}

namespace {

bool cpuReallyRuns(InstructionSet set) {
    switch (set) {
    case InstructionSet::reference: return true;
#if TIC_X86_KERNELS
    case InstructionSet::sse2: return true;
    case InstructionSet::ssse3:
    case InstructionSet::avx2:
    case InstructionSet::avx512: return cpuHas(set);
#else
    default: return false;
#endif
    }
    return false;
}

// A value from outside, as one line can show it: printable ASCII, at most
// 32 characters, "..." for the rest.
constexpr size_t kShownCharacters = 32;
// The four extra bytes hold the dots and the terminator.
void showValue(const char* value, char (&shown)[kShownCharacters + 4]) {
    size_t n = 0;
    for (; value[n] != '\0' && n < kShownCharacters; ++n)
        shown[n] = value[n] >= 0x20 && value[n] < 0x7F ? value[n] : '?';
    if (value[n] != '\0') {
        std::memcpy(shown + n, "...", 3);
        n += 3;
    }
    shown[n] = '\0';
}

// "reference, sse2, ..." for the sets this CPU runs.
void listRunnableSets(char (&list)[48]) {
    size_t used = 0;
    list[0] = '\0';
    for (int i = 0; i < kInstructionSetCount; ++i) {
        if (!cpuRunsInstructionSet(static_cast<InstructionSet>(i))) continue;
        // All five names with their separators take 36 characters, so the 48 bytes never run out
        // and used stays below the size.
        used += static_cast<size_t>(std::snprintf(list + used, sizeof list - used, "%s%s", used == 0 ? "" : ", ", kNames[i]));
    }
}

}  // namespace

bool cpuRunsInstructionSet(InstructionSet set) {
    if (set == InstructionSet::reference) return true;
    // With allowed at 0x02 only sse2 passes the mask, since its enum value is 1; the reference has
    // already returned true, so no mask can shut it out.
    return (allowed & (1u << static_cast<int>(set))) != 0 && cpuReallyRuns(set);
}

InstructionSet bestInstructionSet() {
    for (int i = kInstructionSetCount - 1; i > 0; --i)
        if (cpuRunsInstructionSet(static_cast<InstructionSet>(i))) return static_cast<InstructionSet>(i);
    return InstructionSet::reference;
}

void limitCpuInstructionSets(uint8_t sets) { allowed = sets; }

InstructionSet activeInstructionSet() { return active; }

void setInstructionSet(InstructionSet set) {
    active = set;
    fillKernelTables(set);
}

bool chooseInstructionSet(char (&why)[kIsaMessageBytes]) {
    why[0] = '\0';
    static char copy[kEnvironmentValueBytes];
    const char* requested = environmentValue("TIC_ISA", copy);
    if (requested == nullptr || requested[0] == '\0') {
        setInstructionSet(bestInstructionSet());
        return true;
    }
    // Holds no value when the name is unknown, so known must be tested before set is read.
    InstructionSet set;
    const bool known = parseInstructionSet(requested, set);
    if (known && cpuRunsInstructionSet(set)) {
        setInstructionSet(set);
        return true;
    }
    char shown[kShownCharacters + 4];
    showValue(requested, shown);
    char runs[48];
    listRunnableSets(runs);
    if (!known)
        std::snprintf(why, sizeof why, "TIC_ISA=\"%s\" names no instruction set; this CPU runs %s", shown, runs);
    else
        std::snprintf(why, sizeof why, "TIC_ISA=\"%s\" names a set this CPU does not run; it runs %s", shown, runs);
    return false;
}
