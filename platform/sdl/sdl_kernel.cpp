// Memory, sleep, the millisecond clock, the end of the process and failure
// reports, on SDL and the C library.
#include <SDL.h>
#include <time.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "host/platform.h"
#include "platform/sdl/sdl_internal.h"

void* platformObtainArena(uint32_t size) { return std::calloc(size, 1); }

void platformReleaseArena(void* block) { std::free(block); }

void platformSleep(uint32_t milliseconds) { SDL_Delay(milliseconds); }

uint32_t platformMilliseconds() { return SDL_GetTicks(); }

namespace {
// How much earlier than asked a rest ends, for the sleep's lateness: a
// 1 to 14 ms clock_nanosleep came back 90 us late at the median and 228 us
// at the 99.9th percentile on a loaded 15-core machine (tic-rest-lateness,
// docs/benchmarks.md); twice that, and the presenter's reads do the rest.
constexpr long kRestMarginNanoseconds = 500'000;
}  // namespace

void platformWaitUntil(uint32_t time) {
    // The clock's millisecond may be nearly over: the time left is more than
    // left - 1 ms, and the rest ends the margin before that.
    const int32_t left = static_cast<int32_t>(time - SDL_GetTicks());
    if (left < 2) return;
    const long rest = (left - 1) * 1'000'000L - kRestMarginNanoseconds;
    timespec span{rest / 1'000'000'000L, rest % 1'000'000'000L};
    while (clock_nanosleep(CLOCK_MONOTONIC, 0, &span, &span) == EINTR) {
    }
}
// The event stays in SDL's queue for the next look at the window's.
void platformWaitForInput(uint32_t milliseconds) { SDL_WaitEventTimeout(nullptr, static_cast<int>(milliseconds)); }

void platformExitProcess(int exitCode) {
    sdlCloseVideo();
    std::exit(exitCode);
}

const char* platformProgramName = kDemoProgramName;

void platformReportFailure(const char* what) {
    const char* detail = sdlVideoFailure();
    if (detail[0] != '\0')
        std::fprintf(stderr, "%s: %s: %s\n", platformProgramName, what, detail);
    else
        std::fprintf(stderr, "%s: %s\n", platformProgramName, what);
}

void platformTellUser(const char* line) { std::fprintf(stderr, "%s: %s\n", platformProgramName, line); }

void platformShowText(const char*, const char* text) {
    std::fputs(text, stdout);
    std::fflush(stdout);
}
