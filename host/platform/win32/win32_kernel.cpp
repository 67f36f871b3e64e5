// Memory, sleep, the millisecond clock, the module handle and the end of
// the process.
#include "host/platform/win32/win32.h"

#include <mmsystem.h>

void* platformModuleHandle() { return GetModuleHandleA(nullptr); }

// VirtualAlloc hands out committed pages already zero-filled.
void* platformObtainArena(uint32_t size) {
    return VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
}

void platformReleaseArena(void* block) { VirtualFree(block, 0, MEM_RELEASE); }

void platformSleep(uint32_t milliseconds) { Sleep(milliseconds); }

void platformExitProcess(int exitCode) { ExitProcess(static_cast<UINT>(exitCode)); }

// Whatever resolution the multimedia timer gives: no finer period is asked for.
uint32_t platformMilliseconds() { return timeGetTime(); }

void platformWaitForInput(uint32_t milliseconds) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, milliseconds, QS_ALLINPUT);
}

// A GUI program has no console: the line goes to the standard error handle
// when the starter gave it one, and nowhere otherwise (no message box).
void platformReportFailure(const char* what) {
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    if (error == nullptr || error == INVALID_HANDLE_VALUE) return;
    char line[400] = "tic: ";
    DWORD length = 5;
    while (*what != '\0' && length < sizeof line - 1) line[length++] = *what++;
    if (win32FailureReason[0] != '\0') {
        const char* reason = win32FailureReason;
        if (length < sizeof line - 3) line[length++] = ':', line[length++] = ' ';
        while (*reason != '\0' && length < sizeof line - 1) line[length++] = *reason++;
    }
    line[length++] = '\n';
    DWORD written = 0;
    WriteFile(error, line, length, &written, nullptr);
}

void platformTellUser(const char* line) {
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    if (error == nullptr || error == INVALID_HANDLE_VALUE) return;
    char text[4400] = "tic: ";
    DWORD length = 5;
    while (*line != '\0' && length < sizeof text - 1) text[length++] = *line++;
    text[length++] = '\n';
    DWORD written = 0;
    WriteFile(error, text, length, &written, nullptr);
}

// A GUI-subsystem program has no console: the text in a message box.
void platformShowText(const char* title, const char* text) { MessageBoxA(nullptr, text, title, MB_OK | MB_ICONINFORMATION); }
