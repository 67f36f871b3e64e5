// Whole headless runs: tic-capture started as a user starts it, on the
// reference and on the set the demo chooses, with the hash lines and with no
// outputs. Its peak memory comes from the child's own resource use. Each run
// goes through timeout(1), so a sequence that never ends fails its case
// instead of hanging the benchmarks.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/cpu_features.h"

extern char** environ;

namespace {

constexpr char kRunLimitSeconds[] = "900";

// One run with TIC_ISA=isa and standard output on /dev/null; false unless it
// ends with exit code 0 within the limit.
bool runCapture(const char* isa, bool hashes, long& peakKilobytes) {
    std::string isaVariable = std::string("TIC_ISA=") + isa;
    std::vector<char*> environment;
    for (char** variable = environ; *variable != nullptr; ++variable)
        if (std::strncmp(*variable, "TIC_ISA=", 8) != 0) environment.push_back(*variable);
    environment.push_back(isaVariable.data());
    environment.push_back(nullptr);
    char timeout[] = "timeout";
    char limit[sizeof kRunLimitSeconds];
    std::memcpy(limit, kRunLimitSeconds, sizeof limit);
    char program[] = TIC_CAPTURE_PATH;
    char hashesOption[] = "--hashes";
    char* arguments[] = {timeout, limit, program, hashes ? hashesOption : nullptr, nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int started = posix_spawnp(&child, timeout, &actions, nullptr, arguments, environment.data());
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) return false;
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child) return false;
    peakKilobytes = usage.ru_maxrss;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void wholeRun(benchmark::State& run, bool reference, bool hashes) {
    const char* isa = reference ? "reference" : instructionSetName(activeInstructionSet());
    long peak = 0;
    for (auto _ : run) {
        if (!runCapture(isa, hashes, peak)) {
            run.SkipWithError("tic-capture did not end with exit code 0 in time");
            break;
        }
    }
    run.counters["peak_kb"] = static_cast<double>(peak);
    run.SetLabel(isa);
}
// One run is seconds of work: one iteration per repetition.
BENCHMARK_CAPTURE(wholeRun, hashesReference, true, true)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(wholeRun, hashesChosen, false, true)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(wholeRun, plainReference, true, false)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(wholeRun, plainChosen, false, false)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
