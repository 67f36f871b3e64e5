// The Windows headers for the win32 backend, and the casts between our
// opaque window handle and the system's own.
#pragma once
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstring>

#include "host/platform.h"

inline HWND nativeWindow(PlatformWindow window) { return reinterpret_cast<HWND>(window); }
inline PlatformWindow ourWindow(HWND window) { return reinterpret_cast<PlatformWindow>(window); }
// Why the window could not be had, for platformReportFailure; empty if the
// system gave no reason of ours.
extern char win32FailureReason[160];
// The system's wording for an error code, without its line end.
void win32DescribeError(DWORD code, char* out, DWORD size);
// A 64-bit count as the calls that take a LARGE_INTEGER want it (the
// union's layout is the system's, so the bytes are copied whole).
inline LARGE_INTEGER win32LargeInteger(LONGLONG value) {
    LARGE_INTEGER large;
    static_assert(sizeof large == sizeof value);
    std::memcpy(&large, &value, sizeof large);
    return large;
}
