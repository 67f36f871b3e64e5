// tic-check-kernels: every fast path against its reference, the way codec
// projects check their assembly against their C. For every kernel and every
// instruction set this machine runs: inputs of its own (random ones, and the
// whole domain where it is small enough), then the states of a whole headless
// run of the demo; the first differing byte is reported.
// With --time, each kernel under each set is timed against M (a memset of the PresentImage) instead.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/cpu_features.h"
#include "core/state.h"
#include "host/host.h"
#include "platform/headless/headless.h"
#include "programs/check-kernels/kernels.h"
#include "programs/check-kernels/snapshot.h"
#include "programs/check-kernels/timing.h"
#include "sequence/sequence.h"
#include "setups/fresh_state.h"

namespace {

// tsv and only point into argv and are not copies. sets never holds the reference: parseOptions()
// refuses it by name and starts its default list at index 1.
struct Options {
    bool time = false;
    bool list = false;
    int rounds = 15;
    const char* tsv = nullptr;
    const char* only = nullptr;  // timing: cases whose name holds this text
    uint32_t every = 4;
    uint64_t seed = 1;
    std::vector<InstructionSet> sets;  // the fast sets to check or time
};

// One per kernel, at the kernel's index in kKernels. failed is indexed by the InstructionSet's
// numeric value, not by its place in options.sets.
struct Tally {
    int inputs = 0;
    int demoStates = 0;
    bool failed[kInstructionSetCount] = {};
};

Options options;
// kKernelCount is a compile-time constant in its own source file, so it already has its value when
// this vector is built. A count computed at run time could still be 0 here.
std::vector<Tally> tallies(static_cast<size_t>(kKernelCount));
int failures = 0;
uint32_t presents = 0;

void usage(std::FILE* out) {
    std::fputs(
        "usage: tic-check-kernels [options]\n"
        "Checks every fast path against its reference on random inputs and on the states\n"
        "of a whole headless run, for every instruction set this machine runs.\n"
        "  --set NAME    only this set (sse2, ssse3, avx2, avx512); repeatable\n"
        "  --seed N      seed of the random inputs (default 1)\n"
        "  --every N     check the demo's state at every N-th present (default 4; 0: none)\n"
        "  --time        time each kernel under the reference and each set against M instead\n"
        "  --rounds N    rounds of timing (default 15)\n"
        "  --tsv FILE    with --time, also write the figures as tab-separated lines\n"
        "  --case TEXT   with --time, only the cases whose name holds TEXT (and M and C)\n"
        "  --list        print the sets this machine runs, the reference first, and exit\n"
        "Exit code 0 when every form gives the reference's bytes, 1 when one does not, 2 for\n"
        "a bad command line.\n",
        out);
}

// The first character must be a digit because strtoull would accept blanks and a sign, turning
// "-1" into 18446744073709551615. errno is cleared first since only a failure sets it; the end
// test refuses "12x". On failure value may already have been overwritten.
bool parseNumber(const char* text, uint64_t& value) {
    if (text == nullptr || *text < '0' || *text > '9') return false;
    errno = 0;
    char* end = nullptr;
    value = std::strtoull(text, &end, 10);
    return errno == 0 && *end == '\0';
}

// value only peeks at the next argument; a branch that uses it skips it with ++i. A number that is
// missing, malformed or out of range makes its branch's condition false, so "--rounds 0" falls
// through to the "bad option" message.
bool parseOptions(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const char* option = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        uint64_t number = 0;
        if (std::strcmp(option, "--time") == 0) {
            options.time = true;
        } else if (std::strcmp(option, "--list") == 0) {
            options.list = true;
        } else if (std::strcmp(option, "--set") == 0) {
            InstructionSet set;
            if (!parseInstructionSet(value, set) || set == InstructionSet::reference) {
                std::fprintf(stderr, "tic-check-kernels: --set expects sse2, ssse3, avx2 or avx512\n");
                return false;
            }
            if (!cpuRunsInstructionSet(set)) {
                std::fprintf(stderr, "tic-check-kernels: this machine does not run %s\n", value);
                return false;
            }
            options.sets.push_back(set);
            ++i;
        } else if (std::strcmp(option, "--seed") == 0 && parseNumber(value, number)) {
            options.seed = number;
            ++i;
        } else if (std::strcmp(option, "--every") == 0 && parseNumber(value, number) && number <= UINT32_MAX) {
            options.every = static_cast<uint32_t>(number);
            ++i;
        } else if (std::strcmp(option, "--rounds") == 0 && parseNumber(value, number) && number >= 1 &&
                   number <= 1000) {
            options.rounds = static_cast<int>(number);
            ++i;
        } else if (std::strcmp(option, "--case") == 0 && value != nullptr) {
            options.only = value;
            ++i;
        } else if (std::strcmp(option, "--tsv") == 0 && value != nullptr) {
            options.tsv = value;
            ++i;
        } else if (std::strcmp(option, "--help") == 0) {
            usage(stdout);
            std::exit(0);
        } else {
            std::fprintf(stderr, "tic-check-kernels: bad option %s\n", option);
            usage(stderr);
            return false;
        }
    }
    if (options.sets.empty()) {
        for (int i = 1; i < kInstructionSetCount; ++i)
            if (cpuRunsInstructionSet(static_cast<InstructionSet>(i)))
                options.sets.push_back(static_cast<InstructionSet>(i));
    }
    return true;
}

// Every set against the reference on the current state, which is left as
// it was. The first difference of each kernel and set is reported.
void checkOnState(int k, const char* what) {
    static Snapshot before, expected;
    const Kernel& kernel = kKernels[k];
    saveSnapshot(before);
    kernel.run(InstructionSet::reference);
    saveSnapshot(expected);
    for (InstructionSet set : options.sets) {
        restoreSnapshot(before);
        kernel.run(set);
        const size_t at = firstDifference(expected);
        if (at == SIZE_MAX) continue;
        // Counts each differing run, while the message below is printed only the first time for a
        // kernel and set. The final total can therefore exceed the number of DIFFERS lines.
        ++failures;
        bool& failed = tallies[static_cast<size_t>(k)].failed[static_cast<int>(set)];
        if (!failed) {
            char where[320];
            describeDifference(expected, at, where, sizeof where);
            std::printf("DIFFERS: %s, %s, on %s: first differing byte at %s\n", kernel.name, instructionSetName(set),
                        what, where);
        }
        failed = true;
    }
    // observePresent() calls this in the middle of the demo, which goes on from this state, so the
    // last form's output must not stay behind.
    restoreSnapshot(before);
}

void checkInputs() {
    for (int k = 0; k < kKernelCount; ++k) {
        // Each kernel gets a generator of its own, so adding inputs to one kernel leaves the
        // random inputs of the others unchanged.
        CheckRandom random{options.seed * 0x9E3779B97F4A7C15u + static_cast<uint64_t>(k)};
        for (int n = 0; n < kKernels[k].inputs; ++n) {
            resetStateForTest();
            char what[200], label[240];
            kKernels[k].makeInput(random, n, what, sizeof what);
            std::snprintf(label, sizeof label, "input %d (%s)", n, what);
            checkOnState(k, label);
            ++tallies[static_cast<size_t>(k)].inputs;
        }
    }
}

void report() {
    for (int k = 0; k < kKernelCount; ++k) {
        const Kernel& kernel = kKernels[k];
        std::printf("%-16s", kernel.name);
        for (InstructionSet set : options.sets) {
            // A set without a form of its own runs the one below it.
            InstructionSet owner = set;
            // Searches upwards from the reference, so owner is the lowest set with the same form.
            // If avx512 is served by the avx2 function, the line reads "avx512 (avx2 form)";
            // without a match the set owns its form.
            for (int i = 0; i < static_cast<int>(set); ++i)
                if (kernel.form(static_cast<InstructionSet>(i)) == kernel.form(set)) {
                    owner = static_cast<InstructionSet>(i);
                    break;
                }
            char name[40];
            if (owner == set)
                std::snprintf(name, sizeof name, "%s", instructionSetName(set));
            else
                std::snprintf(name, sizeof name, "%s (%s form)", instructionSetName(set), instructionSetName(owner));
            std::printf("  %s %s", name, tallies[static_cast<size_t>(k)].failed[static_cast<int>(set)] ? "DIFFERS" : "ok");
        }
        std::printf("   on %d inputs, %d demo states\n", tallies[static_cast<size_t>(k)].inputs, tallies[static_cast<size_t>(k)].demoStates);
    }
}

// Ends the process and never returns, which main() relies on when it calls this directly. As the
// headless exit observer it receives the demo's exit code, and a nonzero one counts as a failure
// even if all bytes matched.
void finish(int demoExitCode) {
    if (demoExitCode != 0) {
        std::printf("the demo run ended with exit code %d\n", demoExitCode);
        ++failures;
    }
    if (options.every == 1) std::printf("%u presents, the state checked at every one\n", presents);
    if (options.every > 1) std::printf("%u presents, the state checked at one in %u\n", presents, options.every);
    report();
    // The first format has no conversion, so the extra argument is ignored, as printf allows.
    std::printf(failures == 0 ? "every fast path gives the reference's bytes\n" : "%d differences\n", failures);
    std::fflush(nullptr);
    // _Exit runs no destructors or atexit handlers and need not flush stdio, so the flush before
    // it is what gets the report out.
    std::_Exit(failures == 0 ? 0 : 1);
}

void observePresent(uint16_t) {
    ++presents;
    // every can't be 0 here, since main() finishes before installing this observer in that case.
    // With the default 4, presents 4, 8, 12 and so on are checked.
    if (presents % options.every != 0) return;
    char what[40];
    std::snprintf(what, sizeof what, "the demo's state at present %u", presents);
    for (int k = 0; k < kKernelCount; ++k) {
        // ready() is asked only at sampled presents and once per kernel, which
        // fractalTextureReady() needs because its answer changes what it remembers.
        if (kKernels[k].ready == nullptr || !kKernels[k].ready()) continue;
        checkOnState(k, what);
        ++tallies[static_cast<size_t>(k)].demoStates;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (!parseOptions(argc, argv)) return 2;
    // Comes before the timing branch, so --list wins over --time. It lists what the machine runs,
    // whatever --set chose.
    if (options.list) {
        for (int i = 0; i < kInstructionSetCount; ++i)
            if (cpuRunsInstructionSet(static_cast<InstructionSet>(i)))
                std::printf("%s\n", instructionSetName(static_cast<InstructionSet>(i)));
        return 0;
    }
    if (options.time) return runTiming(options.sets, options.rounds, options.tsv, options.only);

    std::printf("checking against the reference:");
    for (InstructionSet set : options.sets) std::printf(" %s", instructionSetName(set));
    std::printf("\n");
    checkInputs();
    // Without demo states to check, the report follows the made inputs directly and the process
    // ends inside finish().
    if (options.every == 0) finish(0);

    // A whole run on the headless backend; its end reports.
    resetStateForTest();
    HeadlessConfig config;
    // The report hangs on the demo's exit, so the process's exit code comes from finish() and not
    // from a return here.
    config.observers.exit = finish;
    headlessReset(config);
    presentObserver = observePresent;
    runDemo();
}
