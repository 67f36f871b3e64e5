// Memory, sleep, the millisecond clock, the module handle and the end of
// the process.
#include "platform/emulated/reflow.h"
#include "platform/win32/win32.h"

#include <mmsystem.h>

// VirtualAlloc hands out committed pages already zero-filled.
void* platformObtainArena(uint32_t size) {
    return VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
}

void platformReleaseArena(void* block) { VirtualFree(block, 0, MEM_RELEASE); }

void platformSleep(uint32_t milliseconds) { Sleep(milliseconds); }

// Whatever resolution the multimedia timer gives: no finer period is asked
// for the clock. The presenter's rests ask for one only where the system
// has no high-resolution timer.
uint32_t platformMilliseconds() { return timeGetTime(); }

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002  // Windows 10 1803; older headers lack it
#endif

namespace {
// How much before the moment a rest ends. Wine's high-resolution waitable
// timer came back 191 us late on average and 671 us at most in 200 rests of
// 1 to 14 ms (docs/viewing.md); a rest that ends late costs no tick, only a
// read up to that much after the boundary. Sleep at a 1 ms period ends on
// one of the period's ticks, up to a whole millisecond late.
constexpr LONGLONG kTimerMargin100ns = 5'000;
constexpr int32_t kSleepMarginMilliseconds = 1;

HANDLE restTimer;  // null where the system has no high-resolution timer
bool restChosen;
bool periodRaised;  // timeBeginPeriod(1), ended at exit

void chooseRest() {
    restChosen = true;
    restTimer = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
    if (restTimer == nullptr) periodRaised = timeBeginPeriod(1) == TIMERR_NOERROR;
}
}  // namespace

void platformWaitUntil(uint32_t time) {
    // The clock's millisecond may be nearly over: the time left is more than
    // left - 1 ms.
    const int32_t left = static_cast<int32_t>(time - timeGetTime());
    if (left < 2) return;
    if (!restChosen) chooseRest();
    if (restTimer != nullptr) {
        // Negative: relative to now, in 100 ns.
        const LARGE_INTEGER due = win32LargeInteger(-(LONGLONG{left - 1} * 10'000 - kTimerMargin100ns));
        if (SetWaitableTimer(restTimer, &due, 0, nullptr, nullptr, FALSE)) {
            WaitForSingleObject(restTimer, INFINITE);
            return;
        }
    }
    if (left - 1 > kSleepMarginMilliseconds) Sleep(static_cast<DWORD>(left - 1 - kSleepMarginMilliseconds));
}

void platformExitProcess(int exitCode) {
    if (periodRaised) timeEndPeriod(1);
    ExitProcess(static_cast<UINT>(exitCode));
}

void platformWaitForInput(uint32_t milliseconds) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, milliseconds, QS_ALLINPUT);
}

const char* platformProgramName = kDemoProgramName;

namespace {
// A GUI program has no console: the line goes to the standard error handle
// when the starter gave it one, and nowhere otherwise (no message box).
void writeUserLine(const char* text, const char* reason) {
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    if (error == nullptr || error == INVALID_HANDLE_VALUE) return;
    char line[4400];
    DWORD length = 0;
    const auto add = [&](const char* part) {
        while (*part != '\0' && length < sizeof line - 1) line[length++] = *part++;
    };
    add(platformProgramName);
    add(": ");
    add(text);
    if (reason[0] != '\0') {
        add(": ");
        add(reason);
    }
    line[length++] = '\n';
    DWORD written = 0;
    WriteFile(error, line, length, &written, nullptr);
}
}  // namespace

void platformReportFailure(const char* what) { writeUserLine(what, win32FailureReason); }

void platformTellUser(const char* line) { writeUserLine(line, ""); }

// A GUI-subsystem program has no console: the text in a message box, its
// terminal line breaks reflowed for the box's proportional font.
void platformShowText(const char* title, const char* text) {
    static char reflowed[16384];
    reflowForProportionalFont(text, reflowed, sizeof reflowed);
    MessageBoxA(nullptr, reflowed, title, MB_OK | MB_ICONINFORMATION);
}
