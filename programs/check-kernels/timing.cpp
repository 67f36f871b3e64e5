#include "programs/check-kernels/timing.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "programs/check-kernels/kernels.h"
#include "programs/check-kernels/snapshot.h"

namespace {

using Clock = std::chrono::steady_clock;

// One batch of calls should last about this long, so the clock's grain does
// not count; a state some calls change (the fire) is put back every batch.
constexpr double kBatchMicroseconds = 400.0;
constexpr int kLargestBatch = 16;
constexpr int kUnitCaseCount = 2;

struct Measurement {
    int caseIndex;
    InstructionSet set;
    int batch = 1;
    std::vector<double> perCall;  // microseconds, one per round
};

double timeBatch(const TimingCase& timing, InstructionSet set, int batch) {
    timing.run(set);  // warm: caches, branch history
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < batch; ++i) timing.run(set);
    const Clock::time_point end = Clock::now();
    return std::chrono::duration<double, std::micro>(end - start).count() / batch;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

const Kernel* kernelNamed(const char* name) {
    for (int i = 0; i < kKernelCount; ++i)
        if (name != nullptr && std::strcmp(kKernels[i].name, name) == 0) return &kKernels[i];
    return nullptr;
}

// The set whose own form serves this set for the kernel.
InstructionSet formOwner(const Kernel* kernel, InstructionSet set) {
    if (kernel == nullptr) return set;
    for (int i = 0; i <= static_cast<int>(set); ++i) {
        const auto owner = static_cast<InstructionSet>(i);
        if (kernel->form(owner) == kernel->form(set)) return owner;
    }
    return set;
}

}  // namespace

int runTiming(const std::vector<InstructionSet>& sets, int rounds, const char* tsvPath, const char* only) {
    // Every case's state once, from its setup; each batch starts from it.
    std::vector<Snapshot> states(static_cast<size_t>(kTimingCaseCount));
    for (int c = 0; c < kTimingCaseCount; ++c) {
        kTimingCases[c].setup();
        saveSnapshot(states[static_cast<size_t>(c)]);
    }

    std::vector<Measurement> measurements;
    for (int c = 0; c < kTimingCaseCount; ++c) {
        // Case 0 is M, the memset unit of every other, case 1 C, the memcpy
        // the expansion is held to: both are timed whatever --case says.
        if (c > kUnitCaseCount - 1 && only != nullptr && std::strstr(kTimingCases[c].name, only) == nullptr) continue;
        if (!kTimingCases[c].perSet) {
            measurements.push_back({c, InstructionSet::reference, 1, {}});
            continue;
        }
        measurements.push_back({c, InstructionSet::reference, 1, {}});
        for (InstructionSet set : sets) measurements.push_back({c, set, 1, {}});
    }
    // Batch sizes from one call each.
    for (Measurement& m : measurements) {
        restoreSnapshot(states[static_cast<size_t>(m.caseIndex)]);
        const double once = timeBatch(kTimingCases[m.caseIndex], m.set, 1);
        m.batch = std::clamp(static_cast<int>(kBatchMicroseconds / std::max(once, 0.01)), 1, kLargestBatch);
    }

    // Rounds in a shuffled order, so a slow spell of the machine falls on
    // all cases alike.
    CheckRandom random{20021971};
    std::vector<size_t> order(measurements.size());
    for (int round = 0; round < rounds; ++round) {
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        for (size_t i = order.size(); i > 1; --i) std::swap(order[i - 1], order[random.below(static_cast<uint32_t>(i))]);
        for (size_t i : order) {
            Measurement& m = measurements[i];
            restoreSnapshot(states[static_cast<size_t>(m.caseIndex)]);
            m.perCall.push_back(timeBatch(kTimingCases[m.caseIndex], m.set, m.batch));
        }
    }

    const double unit = median(measurements[0].perCall);
    std::FILE* tsv = tsvPath != nullptr ? std::fopen(tsvPath, "w") : nullptr;
    if (tsvPath != nullptr && tsv == nullptr) {
        std::fprintf(stderr, "tic-check-kernels: cannot write %s\n", tsvPath);
        return 1;
    }
    if (tsv != nullptr) std::fprintf(tsv, "id\tcase\tset\tform\tmedian_us\tM\n");
    std::printf("%-72s %-10s %-10s %12s %9s\n", "case", "set", "form", "median", "x M");
    for (const Measurement& m : measurements) {
        const TimingCase& timing = kTimingCases[m.caseIndex];
        const double value = median(m.perCall);
        const char* form = instructionSetName(formOwner(kernelNamed(timing.kernel), m.set));
        const char* set = timing.perSet ? instructionSetName(m.set) : "-";
        std::printf("%-72s %-10s %-10s %9.2f us %9.2f\n", timing.name, set, timing.perSet ? form : "-", value,
                    value / unit);
        if (tsv != nullptr)
            std::fprintf(tsv, "%s\t%s\t%s\t%s\t%.4f\t%.4f\n", timing.id, timing.name, set, timing.perSet ? form : "-",
                         value, value / unit);
    }
    if (tsv != nullptr) std::fclose(tsv);
    return 0;
}
