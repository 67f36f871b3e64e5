// tic-rest-lateness: how late a rest of 1 to 14 ms ends on this machine
// (clock_nanosleep on CLOCK_MONOTONIC, as the SDL backend's presenter wait
// rests), as the median and the tail of N rests. The wait's margin before a
// tick boundary is chosen from the tail.
// Usage: tic-rest-lateness [N]   (default 3000)
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {
int64_t nanosecondsNow() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}
}  // namespace

int main(int argc, char** argv) {
    const long count = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 3000;
    if (count < 1 || count > 1'000'000) {
        std::fprintf(stderr, "tic-rest-lateness: N must be 1 to 1000000\n");
        return 2;
    }
    std::vector<int64_t> late;
    late.reserve(static_cast<size_t>(count));
    for (long i = 0; i < count; ++i) {
        const long asked = (1 + i % 14) * 1'000'000L;
        timespec span{0, asked};
        const int64_t start = nanosecondsNow();
        clock_nanosleep(CLOCK_MONOTONIC, 0, &span, nullptr);
        late.push_back(nanosecondsNow() - start - asked);
    }
    std::sort(late.begin(), late.end());
    const auto at = [&](double share) {
        return static_cast<double>(late[static_cast<size_t>(share * static_cast<double>(late.size() - 1))]) / 1000.0;
    };
    std::printf("%ld rests of 1 to 14 ms, late by (us): median %.0f, 90%% %.0f, 99%% %.0f, 99.9%% %.0f, most %.0f\n",
                count, at(0.5), at(0.9), at(0.99), at(0.999), at(1.0));
}
