// A kernel's forms by instruction set and the one that runs, picked when the
// set is chosen rather than looked up on every call. Each kernel keeps one
// table beside its reference; the tables link themselves into a list at
// start-up, and choosing a set (setInstructionSet, chooseInstructionSet)
// refills every table on it.
#pragma once
#include <cstdint>

#include "core/cpu_features.h"

// One table on the list, whatever its kernel's type.
struct KernelTableLink {
    void* table;
    void (*fill)(void* table, InstructionSet set);
    KernelTableLink* next;
};
// Puts a table on the list and fills it from the set chosen so far.
void linkKernelTable(KernelTableLink& link);
// Refills every linked table (cpu_features.cpp calls it on every choice).
void fillKernelTables(InstructionSet set);

template <typename Kernel>
void fillKernelTable(void* table, InstructionSet set);

// forms[i] is the kernel's own form for set i, or null where it has none
// (TIC_X86_FORM gives null where the fast paths are not compiled); forms[0],
// the reference, is never null. A new form is one more entry. A table lives
// as long as the process (at namespace scope: made before main), since it
// links itself as it is made and stays on the list.
template <typename Kernel>
struct KernelTable {
    Kernel forms[kInstructionSetCount];
    Kernel active;  // the form of the chosen set
    KernelTableLink link;

    explicit KernelTable(Kernel reference, Kernel sse2 = nullptr, Kernel ssse3 = nullptr, Kernel avx2 = nullptr,
                         Kernel avx512 = nullptr)
        : forms{reference, sse2, ssse3, avx2, avx512}, active(reference), link{this, fillKernelTable<Kernel>, nullptr} {
        linkKernelTable(link);
    }
    KernelTable(const KernelTable&) = delete;
    KernelTable& operator=(const KernelTable&) = delete;
};

// The form that runs for a set: its own, or the nearest one below it.
template <typename Kernel>
constexpr Kernel kernelForSet(const KernelTable<Kernel>& table, InstructionSet set) {
    for (int i = static_cast<int>(set); i > 0; --i)
        if (table.forms[i] != nullptr) return table.forms[i];
    return table.forms[0];
}

template <typename Kernel>
void fillKernelTable(void* table, InstructionSet set) {
    auto& kernels = *static_cast<KernelTable<Kernel>*>(table);
    kernels.active = kernelForSet(kernels, set);
}
