// A kernel's table of forms: the form each instruction set runs, and the
// refill of every linked table when a set is chosen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/kernel_table.h"

namespace {

// Forms that say which they are; no SIMD is run, so every set may be chosen.
int referenceForm() { return 0; }
int sse2Form() { return 1; }
int avx2Form() { return 3; }
using Form = int (*)();

KernelTable<Form> withoutSsse3{referenceForm, sse2Form, nullptr, avx2Form};
KernelTable<Form> referenceOnly{referenceForm};

constexpr struct {
    InstructionSet set;
    int withoutSsse3, referenceOnly;  // the form that runs, by the number it returns
} kCases[] = {
    {InstructionSet::reference, 0, 0},
    {InstructionSet::sse2, 1, 0},
    {InstructionSet::ssse3, 1, 0},  // no form of its own: the one below
    {InstructionSet::avx2, 3, 0},
};

TEST(KernelTable, EachSetRunsItsOwnFormOrTheNearestOneBelow) {
    for (const auto& c : kCases) {
        SCOPED_TRACE(instructionSetName(c.set));
        EXPECT_EQ(kernelForSet(withoutSsse3, c.set)(), c.withoutSsse3);
        EXPECT_EQ(kernelForSet(referenceOnly, c.set)(), c.referenceOnly);
    }
}

TEST(KernelTable, ChoosingASetRefillsEveryLinkedTable) {
    const InstructionSet saved = activeInstructionSet();
    for (const auto& c : kCases) {
        SCOPED_TRACE(instructionSetName(c.set));
        setInstructionSet(c.set);
        EXPECT_EQ(withoutSsse3.active(), c.withoutSsse3);
        EXPECT_EQ(referenceOnly.active(), c.referenceOnly);
    }

    // The choice at start-up refills them too.
    const char* old = std::getenv("TIC_ISA");
    const std::string oldValue = old != nullptr ? old : "";
    setenv("TIC_ISA", "reference", 1);
    setInstructionSet(InstructionSet::avx2);
    char why[kIsaMessageBytes];
    EXPECT_TRUE(chooseInstructionSet(why)) << why;
    EXPECT_EQ(withoutSsse3.active(), 0);
    if (old != nullptr)
        setenv("TIC_ISA", oldValue.c_str(), 1);
    else
        unsetenv("TIC_ISA");
    setInstructionSet(saved);
}

TEST(KernelTable, ATableLinkedAfterTheChoiceIsFilledFromIt) {
    const InstructionSet saved = activeInstructionSet();
    setInstructionSet(InstructionSet::ssse3);
    // Static: a linked table stays on the list for the rest of the process.
    static KernelTable<Form> late{referenceForm, sse2Form};
    EXPECT_EQ(late.active(), 1);
    setInstructionSet(saved);
    EXPECT_EQ(late.active(), kernelForSet(late, saved)());
}

}  // namespace
