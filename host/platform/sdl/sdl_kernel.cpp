// Memory, sleep, the millisecond clock, the end of the process and failure
// reports, on SDL and the C library.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>

#include "host/platform.h"
#include "host/platform/sdl/sdl_internal.h"

namespace {
char moduleToken;
}

// Any non-null value: nothing looks into it.
void* platformModuleHandle() { return &moduleToken; }

void* platformObtainArena(uint32_t size) { return std::calloc(size, 1); }

void platformReleaseArena(void* block) { std::free(block); }

void platformSleep(uint32_t milliseconds) { SDL_Delay(milliseconds); }

uint32_t platformMilliseconds() { return SDL_GetTicks(); }

// The event stays in SDL's queue for the next look at the window's.
void platformWaitForInput(uint32_t milliseconds) { SDL_WaitEventTimeout(nullptr, static_cast<int>(milliseconds)); }

void platformExitProcess(int exitCode) {
    sdlCloseVideo();
    std::exit(exitCode);
}

void platformReportFailure(const char* what) {
    const char* detail = sdlVideoFailure();
    if (detail[0] != '\0')
        std::fprintf(stderr, "tic: %s: %s\n", what, detail);
    else
        std::fprintf(stderr, "tic: %s\n", what);
}

void platformTellUser(const char* line) { std::fprintf(stderr, "tic: %s\n", line); }

void platformShowText(const char*, const char* text) {
    std::fputs(text, stdout);
    std::fflush(stdout);
}
