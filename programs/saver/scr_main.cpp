// tic-saver.scr: the demo as a Windows screensaver, looping. Windows starts
// it with /s (show it full screen), /p HWND (draw into the preview window of
// the Screen Saver Settings) or /c (its settings; also with no argument, as
// Explorer's "Configure" does). Letters in either case, after / or -, the
// window after a space or a colon.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/host.h"
#include "platform/win32/win32_saver.h"
#include "programs/viewer/viewer_start.h"
#include "sequence/sequence.h"

namespace {

constexpr const char* kProgram = "tic-saver";
constexpr const char* kSettings =
    "Tic has nothing to set.\n\n"
    "It plays the tic demo again and again, every pass the same, at the largest "
    "whole multiple of its 320 x 200 picture that fits the screen, until a key, "
    "a click or a move of the mouse ends it.";

// One line naming the argument and the reason, as every failure is told.
int refuse(const char* what, const char* argument) {
    return refuseArgument(what, argument, "tic-saver.scr takes /s, /p HWND or /c");
}

// A window handle as Windows writes it on the command line: decimal.
uintptr_t windowHandle(const char* text) {
    if (text == nullptr || text[0] < '0' || text[0] > '9') return 0;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
    return *end == '\0' ? static_cast<uintptr_t>(value) : 0;
}

}  // namespace

int main(int argc, char** argv) {
    platformProgramName = "tic-saver";
    char mode = 'c';
    const char* recordPath = nullptr;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (std::strcmp(argument, "--record") == 0) {
            if (i + 1 == argc) return refuse("no value after", argument);
            recordPath = argv[++i];
            continue;
        }
        const char letter = (argument[0] == '/' || argument[0] == '-') ? static_cast<char>(argument[1] | 0x20) : 0;
        if (letter != 's' && letter != 'p' && letter != 'c') return refuse("unknown argument", argument);
        if (argument[2] != '\0' && argument[2] != ':') return refuse("unknown argument", argument);
        mode = letter;
        if (letter != 'p') continue;
        // The preview's window: after the colon, or the next word.
        const char* value = argument[2] == ':' ? argument + 3 : (i + 1 < argc ? argv[++i] : nullptr);
        win32SaverPreviewParent = windowHandle(value);
        if (win32SaverPreviewParent == 0) return refuse("/p takes a window handle, not", value != nullptr ? value : "");
    }
    if (mode == 'c') {
        platformShowText(kProgram, kSettings);
        return 0;
    }
    win32SaverFullScreen = mode == 's';
    if (const int exitCode = startRequestedRunLog(recordPath); exitCode >= 0) return exitCode;
    passesToPlay = 0;
    runDemo();
}
