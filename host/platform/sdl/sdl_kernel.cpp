// Memory, sleep, the millisecond clock, the end of the process and failure
// reports, on SDL and the C library.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>

#include "host/platform.h"
#include "host/platform/sdl/sdl_internal.h"

namespace {
char failureDetail[256];
}

void sdlSetFailureDetail(const char* before, const char* detail, const char* after) {
    std::snprintf(failureDetail, sizeof failureDetail, "%s%s%s", before, detail, after);
}

const char* sdlFailureDetail() { return failureDetail; }

// Any non-null value: nothing looks into it.
void* platformModuleHandle() { return &failureDetail; }

void* platformObtainArena(uint32_t size) { return std::calloc(size, 1); }

void platformReleaseArena(void* block) { std::free(block); }

void platformSleep(uint32_t milliseconds) { SDL_Delay(milliseconds); }

uint32_t platformMilliseconds() { return SDL_GetTicks(); }

void platformExitProcess(int exitCode) {
    sdlCloseDisplay();
    std::exit(exitCode);
}

void platformReportFailure(const char* what) {
    if (failureDetail[0] != '\0')
        std::fprintf(stderr, "tic: %s: %s\n", what, failureDetail);
    else
        std::fprintf(stderr, "tic: %s\n", what);
}
