// The instruction set the fast paths use: names, what the CPU runs, and the
// choice at start-up from TIC_ISA.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/cpu_features.h"

namespace {

// The bit of a set in the mask limitCpuInstructionSets takes: bit n for the set numbered n, so
// reference, number 0, gives 1. The uint8_t leaves room for the numbers 0 to 7.
constexpr uint8_t bitOf(InstructionSet set) { return static_cast<uint8_t>(1u << static_cast<int>(set)); }

// Sets TIC_ISA (or clears it) for one test and puts it, the chosen set and
// the real CPU back afterwards.
class IsaVariable : public testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("TIC_ISA");
        // Kept apart from the value, because a variable that was set but empty must come back as
        // empty and not as unset.
        hadOld = old != nullptr;
        // The text is copied here since a later setenv may invalidate the pointer getenv returned.
        if (hadOld) oldValue = old;
        saved = activeInstructionSet();
    }
    // Runs after a failed ASSERT as well, so one failing test does not hand its variable, set or
    // CPU limit to the next.
    void TearDown() override {
        if (hadOld)
            setenv("TIC_ISA", oldValue.c_str(), 1);
        else
            unsetenv("TIC_ISA");
        setInstructionSet(saved);
        limitCpuInstructionSets(kEveryInstructionSet);
    }
    // chooseInstructionSet under TIC_ISA=value, from `before`; the message.
    std::string choose(const char* value, InstructionSet before, bool& chosen) {
        setenv("TIC_ISA", value, 1);
        // Starting from a set the caller picks lets the test tell a changed choice from one left
        // alone. The resulting set stays active for the caller to read.
        setInstructionSet(before);
        char why[kIsaMessageBytes];
        // With the buffer full of x, an empty message is seen only if chooseInstructionSet writes
        // the terminating null itself.
        std::memset(why, 'x', sizeof why);
        chosen = chooseInstructionSet(why);
        return why;
    }
    bool hadOld = false;
    std::string oldValue;
    InstructionSet saved = InstructionSet::reference;
};

}  // namespace

TEST(InstructionSetNames, EveryNameParsesBackToItsSetAndNothingElseParses) {
    for (int i = 0; i < kInstructionSetCount; ++i) {
        const auto set = static_cast<InstructionSet>(i);
        // Starts from a set other than the expected one, so a parse that reports success without
        // writing its result fails the next check.
        InstructionSet parsed = set == InstructionSet::reference ? InstructionSet::avx2 : InstructionSet::reference;
        ASSERT_TRUE(parseInstructionSet(instructionSetName(set), parsed)) << instructionSetName(set);
        EXPECT_EQ(parsed, set);
    }
    // Near misses: wrong case, the beginning of a real name, a trailing space and extra
    // characters. The whole name has to match exactly.
    for (const char* bad : {"", "SSE2", "avx", "avx2 ", "avx512f", "none", "reference2"}) {
        InstructionSet parsed = InstructionSet::ssse3;
        EXPECT_FALSE(parseInstructionSet(bad, parsed)) << '"' << bad << '"';
        EXPECT_EQ(parsed, InstructionSet::ssse3) << "a failed parse changed the set";
    }
    InstructionSet parsed = InstructionSet::ssse3;
    // A null name is refused like an unknown one, which matters because getenv returns null for an
    // unset variable.
    EXPECT_FALSE(parseInstructionSet(nullptr, parsed));
}

TEST(InstructionSetNames, TheBestSetRunsAndNoSetAboveItDoes) {
    EXPECT_TRUE(cpuRunsInstructionSet(InstructionSet::reference));
    const InstructionSet best = bestInstructionSet();
    EXPECT_TRUE(cpuRunsInstructionSet(best));
    // Relies on the sets being numbered in rising order. When the best set is the last one, the
    // loop has nothing to check.
    for (int i = static_cast<int>(best) + 1; i < kInstructionSetCount; ++i)
        EXPECT_FALSE(cpuRunsInstructionSet(static_cast<InstructionSet>(i))) << i;
#if defined(__x86_64__)
    // SSE2 is part of x86-64 itself.
    EXPECT_TRUE(cpuRunsInstructionSet(InstructionSet::sse2));
    EXPECT_GE(static_cast<int>(best), static_cast<int>(InstructionSet::sse2));
#endif
}

// The limit takes sets away from what the CPU runs, never adds one: a
// machine that runs everything can stand in for one that lacks a set.
TEST_F(IsaVariable, ALimitedCpuRunsOnlyTheSetsLeftAndTheReference) {
    // Must be read before the first limit, because bestInstructionSet() answers for the limited
    // CPU from then on.
    const InstructionSet realBest = bestInstructionSet();
    // The mask 0 lacks even the bit of the reference, which still has to run.
    limitCpuInstructionSets(0);
    EXPECT_TRUE(cpuRunsInstructionSet(InstructionSet::reference));
    for (int i = 1; i < kInstructionSetCount; ++i) EXPECT_FALSE(cpuRunsInstructionSet(static_cast<InstructionSet>(i))) << i;
    EXPECT_EQ(bestInstructionSet(), InstructionSet::reference);

    // Only one bit is set, with none for the sets below it: the best set is found without them. It
    // also shows that a new limit replaces the last one, as nothing would be left if the two were
    // combined.
    limitCpuInstructionSets(bitOf(realBest));
    EXPECT_EQ(bestInstructionSet(), realBest);
    limitCpuInstructionSets(kEveryInstructionSet);
    EXPECT_EQ(bestInstructionSet(), realBest);
}

TEST_F(IsaVariable, WithoutTheVariableOrWithAnEmptyOneTheBestSetIsChosen) {
    // This case cannot go through choose(), which always sets the variable.
    unsetenv("TIC_ISA");
    setInstructionSet(InstructionSet::reference);
    char why[kIsaMessageBytes];
    ASSERT_TRUE(chooseInstructionSet(why));
    EXPECT_EQ(activeInstructionSet(), bestInstructionSet());
    EXPECT_STREQ(why, "");

    bool chosen = false;
    EXPECT_EQ(choose("", InstructionSet::reference, chosen), "");
    EXPECT_TRUE(chosen);
    EXPECT_EQ(activeInstructionSet(), bestInstructionSet());

    limitCpuInstructionSets(0);
    // The limit is already 0, so bestInstructionSet() gives reference here and the start is sse2.
    // Ending at reference is therefore a real change and not the starting value left in place.
    choose("", bestInstructionSet() == InstructionSet::reference ? InstructionSet::sse2 : InstructionSet::avx2, chosen);
    EXPECT_TRUE(chosen);
    EXPECT_EQ(activeInstructionSet(), InstructionSet::reference) << "the best of a CPU that runs no fast set";
}

TEST_F(IsaVariable, TheVariableChoosesAnySetTheCpuRuns) {
    for (int i = 0; i < kInstructionSetCount; ++i) {
        const auto set = static_cast<InstructionSet>(i);
        if (!cpuRunsInstructionSet(set)) continue;
        bool chosen = false;
        const std::string why =
            choose(instructionSetName(set), set == InstructionSet::reference ? bestInstructionSet() : InstructionSet::reference, chosen);
        ASSERT_TRUE(chosen) << instructionSetName(set);
        EXPECT_EQ(activeInstructionSet(), set);
        EXPECT_EQ(why, "");
    }
}

// Each refusal leaves the set alone and says, in one line, the value given
// and the sets this CPU runs: here a CPU limited to the reference and SSE2.
TEST_F(IsaVariable, ARefusedValueIsShownWithTheSetsThisCpuRuns) {
#if TIC_X86_KERNELS
    // There are two kinds of refusal, a known set the CPU lacks and a name that is no set at all.
    // In the message each byte outside printable ASCII becomes one question mark, so the newline
    // gives one, and 0x7f, 0xc3 and 0xa9 give three. A long value is cut after 32 characters and
    // ends in three dots: the 36 given here lose TAIL.
    const struct {
        const char* value;
        const char* why;
    } cases[] = {
        {"avx2", "TIC_ISA=\"avx2\" names a set this CPU does not run; it runs reference, sse2"},
        {"ssse3", "TIC_ISA=\"ssse3\" names a set this CPU does not run; it runs reference, sse2"},
        {"avx512", "TIC_ISA=\"avx512\" names a set this CPU does not run; it runs reference, sse2"},
        {"fastest", "TIC_ISA=\"fastest\" names no instruction set; this CPU runs reference, sse2"},
        {"AVX2", "TIC_ISA=\"AVX2\" names no instruction set; this CPU runs reference, sse2"},
        {"sse2 ", "TIC_ISA=\"sse2 \" names no instruction set; this CPU runs reference, sse2"},
        {"avx\n2\x7f\xc3\xa9", "TIC_ISA=\"avx?2???\" names no instruction set; this CPU runs reference, sse2"},
        {"0123456789abcdef0123456789abcdefTAIL",
         "TIC_ISA=\"0123456789abcdef0123456789abcdef...\" names no instruction set; this CPU runs reference, sse2"},
    };
    // A limit only takes sets away, so the expected list counts on the CPU having SSE2, as every
    // x86-64 one does.
    limitCpuInstructionSets(bitOf(InstructionSet::sse2));
    for (const auto& c : cases) {
        bool chosen = true;
        EXPECT_EQ(choose(c.value, InstructionSet::reference, chosen), c.why);
        EXPECT_FALSE(chosen) << c.value;
        // The set is still the one choose() started from, so a refusal does not fall back to the
        // best set.
        EXPECT_EQ(activeInstructionSet(), InstructionSet::reference) << c.value;
    }
    // The list follows the CPU: one that runs no fast set.
    limitCpuInstructionSets(0);
    bool chosen = true;
    EXPECT_EQ(choose("sse2", InstructionSet::reference, chosen),
              "TIC_ISA=\"sse2\" names a set this CPU does not run; it runs reference");
    EXPECT_FALSE(chosen);
#else
    GTEST_SKIP() << "no fast sets on this architecture";
#endif
}

// On this machine as it is: every set it lacks is refused, and the message
// lists what it runs.
TEST_F(IsaVariable, EverySetTheRealCpuLacksIsRefused) {
    // Builds the list as the message must print it: in the order of the set numbers, with a comma
    // and a space between names and none before the first.
    std::string runs;
    for (int i = 0; i < kInstructionSetCount; ++i) {
        const auto set = static_cast<InstructionSet>(i);
        if (!cpuRunsInstructionSet(set)) continue;
        runs += runs.empty() ? "" : ", ";
        runs += instructionSetName(set);
    }
    for (int i = 0; i < kInstructionSetCount; ++i) {
        const auto set = static_cast<InstructionSet>(i);
        // On a CPU that runs every set this loop checks nothing, and the unknown name below is
        // what still tests the list.
        if (cpuRunsInstructionSet(set)) continue;
        bool chosen = true;
        EXPECT_EQ(choose(instructionSetName(set), InstructionSet::reference, chosen),
                  std::string("TIC_ISA=\"") + instructionSetName(set) + "\" names a set this CPU does not run; it runs " + runs);
        EXPECT_FALSE(chosen);
    }
    bool chosen = true;
    EXPECT_EQ(choose("none", InstructionSet::reference, chosen),
              "TIC_ISA=\"none\" names no instruction set; this CPU runs " + runs);
}
