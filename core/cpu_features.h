// Which instruction set the fast paths use. The plain procedures are the
// reference; every fast path gives the same bytes. The choice is made once at
// start-up from what the CPU has (or TIC_ISA), and fills every kernel table
// (core/kernel_table.h).
#pragma once
#include <cstdint>

// avx512 is AVX-512 F, BW and VBMI (byte permutes across a register).
enum class InstructionSet : uint8_t { reference, sse2, ssse3, avx2, avx512 };
constexpr int kInstructionSetCount = static_cast<int>(InstructionSet::avx512) + 1;

// The x86-64 fast paths are compiled only there; elsewhere every kernel is
// its reference. SSE2 is the x86-64 baseline; SSSE3, AVX2 and AVX-512 functions carry
// their own target, so the rest of the program stays baseline code.
#if defined(__x86_64__) || defined(_M_X64)
#define TIC_X86_KERNELS 1
#else
#define TIC_X86_KERNELS 0
#endif
// A fast path in a kernel's table (core/kernel_table.h): null where it is
// not compiled.
#if TIC_X86_KERNELS
#define TIC_X86_FORM(form) form
#else
#define TIC_X86_FORM(form) nullptr
#endif
#if defined(_MSC_VER) && !defined(__clang__)
#define TIC_TARGET_SSSE3
#define TIC_TARGET_AVX2
#define TIC_TARGET_AVX512
#else
#define TIC_TARGET_SSSE3 __attribute__((target("ssse3")))
#define TIC_TARGET_AVX2 __attribute__((target("avx2")))
#define TIC_TARGET_AVX512 __attribute__((target("avx2,avx512f,avx512bw,avx512vbmi")))
#endif

// "reference", "sse2", "ssse3", "avx2", "avx512".
const char* instructionSetName(InstructionSet set);
// false for any other text.
bool parseInstructionSet(const char* name, InstructionSet& set);
// Whether this CPU (and its operating system, for the AVX registers) runs the set.
bool cpuRunsInstructionSet(InstructionSet set);
// The fastest set this CPU runs.
InstructionSet bestInstructionSet();

// Tests: the CPU is taken to run only the sets whose bits (1 << set) are in
// `sets`, and of those only the ones it really runs; the reference always
// runs. kEveryInstructionSet puts the real CPU back.
constexpr uint8_t kEveryInstructionSet = 0xFF;
void limitCpuInstructionSets(uint8_t sets);

// The set the kernels use now: reference until chosen.
InstructionSet activeInstructionSet();
// For tests and tools; the set must be one the CPU runs.
void setInstructionSet(InstructionSet set);
// Start-up: the set TIC_ISA names if it is set and not empty, else the best
// one. When TIC_ISA names no set, or a set this CPU does not run, the set is
// left alone and the result is false, with one line for the user in `why`
// that shows the value and the sets this CPU runs.
constexpr int kIsaMessageBytes = 160;
bool chooseInstructionSet(char (&why)[kIsaMessageBytes]);
