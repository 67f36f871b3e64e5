// The instruction set the fast paths use: names, what the CPU runs, and the
// choice at start-up from TIC_ISA.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/cpu_features.h"

namespace {

// Sets TIC_ISA (or clears it) for one test and puts it back afterwards.
class IsaVariable : public testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("TIC_ISA");
        hadOld = old != nullptr;
        if (hadOld) oldValue = old;
        saved = activeInstructionSet();
    }
    void TearDown() override {
        if (hadOld)
            setenv("TIC_ISA", oldValue.c_str(), 1);
        else
            unsetenv("TIC_ISA");
        setInstructionSet(saved);
    }
    bool hadOld = false;
    std::string oldValue;
    InstructionSet saved = InstructionSet::reference;
};

}  // namespace

TEST(InstructionSetNames, EveryNameParsesBackToItsSetAndNothingElseParses) {
    for (int i = 0; i < kInstructionSetCount; ++i) {
        const auto set = static_cast<InstructionSet>(i);
        InstructionSet parsed = set == InstructionSet::reference ? InstructionSet::avx2 : InstructionSet::reference;
        ASSERT_TRUE(parseInstructionSet(instructionSetName(set), parsed)) << instructionSetName(set);
        EXPECT_EQ(parsed, set);
    }
    for (const char* bad : {"", "SSE2", "avx", "avx2 ", "none", "reference2"}) {
        InstructionSet parsed = InstructionSet::ssse3;
        EXPECT_FALSE(parseInstructionSet(bad, parsed)) << '"' << bad << '"';
        EXPECT_EQ(parsed, InstructionSet::ssse3) << "a failed parse changed the set";
    }
    InstructionSet parsed = InstructionSet::ssse3;
    EXPECT_FALSE(parseInstructionSet(nullptr, parsed));
}

TEST(InstructionSetNames, TheBestSetRunsAndNoSetAboveItDoes) {
    EXPECT_TRUE(cpuRunsInstructionSet(InstructionSet::reference));
    const InstructionSet best = bestInstructionSet();
    EXPECT_TRUE(cpuRunsInstructionSet(best));
    for (int i = static_cast<int>(best) + 1; i < kInstructionSetCount; ++i)
        EXPECT_FALSE(cpuRunsInstructionSet(static_cast<InstructionSet>(i))) << i;
#if defined(__x86_64__)
    // SSE2 is part of x86-64 itself.
    EXPECT_TRUE(cpuRunsInstructionSet(InstructionSet::sse2));
    EXPECT_GE(static_cast<int>(best), static_cast<int>(InstructionSet::sse2));
#endif
}

TEST_F(IsaVariable, WithoutTheVariableTheBestSetIsChosen) {
    unsetenv("TIC_ISA");
    setInstructionSet(InstructionSet::reference);
    ASSERT_TRUE(chooseInstructionSet());
    EXPECT_EQ(activeInstructionSet(), bestInstructionSet());
}

TEST_F(IsaVariable, TheVariableChoosesAnySetTheCpuRuns) {
    for (int i = 0; i < kInstructionSetCount; ++i) {
        const auto set = static_cast<InstructionSet>(i);
        if (!cpuRunsInstructionSet(set)) continue;
        setenv("TIC_ISA", instructionSetName(set), 1);
        setInstructionSet(set == InstructionSet::reference ? bestInstructionSet() : InstructionSet::reference);
        ASSERT_TRUE(chooseInstructionSet()) << instructionSetName(set);
        EXPECT_EQ(activeInstructionSet(), set);
    }
}

TEST_F(IsaVariable, ANameOfNoSetOrOfASetTheCpuLacksIsRefusedAndChangesNothing) {
    std::vector<std::string> refused = {"", "fastest", "AVX2", "sse3"};
    for (int i = 0; i < kInstructionSetCount; ++i)
        if (!cpuRunsInstructionSet(static_cast<InstructionSet>(i)))
            refused.push_back(instructionSetName(static_cast<InstructionSet>(i)));
    for (const std::string& name : refused) {
        setenv("TIC_ISA", name.c_str(), 1);
        setInstructionSet(InstructionSet::reference);
        EXPECT_FALSE(chooseInstructionSet()) << '"' << name << '"';
        EXPECT_EQ(activeInstructionSet(), InstructionSet::reference) << '"' << name << '"';
    }
}
