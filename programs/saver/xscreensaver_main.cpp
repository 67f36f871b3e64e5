// tic-saver: the demo as a screensaver, looping and silent. On X it follows
// the XScreenSaver hack convention: it draws into the window it is given
// (--window-id, XSCREENSAVER_WINDOW, or the root window with --root) at the
// size that window has, and a SIGTERM ends it at once. With none of them it
// loops in a window of its own.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "host/host.h"
#include "platform/sdl/sdl.h"
#include "programs/viewer/viewer_start.h"
#include "sequence/sequence.h"

namespace {

constexpr const char* kLookHere = "tic-saver --help lists the options";

constexpr const char* kProgram = "tic-saver";
constexpr const char* kHelp =
    "usage: tic-saver [--root | --window-id ID] [--record FILE]\n"
    "Plays the tic demo as a screensaver: the whole sequence again and again,\n"
    "every pass the same, silent, at the largest whole multiple of the picture\n"
    "that fits the window (scaled down to fit a window smaller than 640 x 400).\n"
    "Where it draws: the window --window-id names; else the window\n"
    "XSCREENSAVER_WINDOW names, as XScreenSaver sets it; else with --root the\n"
    "screen's root window; else a window of its own (Esc or its close box end it).\n"
    "SIGTERM ends it at once.\n"
    "  --root           draw on the root window (or XScreenSaver's, when it names one)\n"
    "  --window-id ID   draw into the X window ID (decimal, or hexadecimal 0x...)\n"
    "  --record FILE    write the run log to FILE as the run goes, from which\n"
    "                   tic-capture --replay FILE makes a video\n"
    "  --help           show this help and exit\n"
    "  --version        show the version of tic and exit\n"
    "-root and -window-id, as older XScreenSaver settings write them, work too.\n";
constexpr const char* kVersion = "tic-saver (tic) " TIC_VERSION "\n";

// The environment variable through which XScreenSaver hands its window over.
constexpr const char* kSaverWindowVariable = "XSCREENSAVER_WINDOW";

const char* recordPath = nullptr;
bool onRoot = false;
uint64_t givenWindow = 0;

// One line naming the argument and the reason, as every failure is told.
int refuse(const char* what, const char* argument) { return refuseArgument(what, argument, kLookHere); }

// An X window id: a whole number, decimal or 0x hexadecimal, not 0 and
// within X's 32 bits; 0 for anything else.
uint64_t windowId(const char* text) {
    if (text == nullptr || text[0] < '0' || text[0] > '9') return 0;
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(text, &end, 0);
    if (errno != 0 || *end != '\0' || value > 0xFFFFFFFFull) return 0;
    return value;
}

int chooseWindow(const char* value) {
    givenWindow = windowId(value);
    return givenWindow == 0 ? refuse("--window-id takes an X window id, not", value) : -1;
}

const ViewerOption kOptions[] = {
    {"--root", false, [](const char*) { onRoot = true; return -1; }},
    {"-root", false, [](const char*) { onRoot = true; return -1; }},
    {"--window-id", true, chooseWindow},
    {"-window-id", true, chooseWindow},
    {"--record", true, [](const char* value) { recordPath = value; return -1; }},
    {"--help", false, [](const char*) { platformShowText(kProgram, kHelp); return 0; }},
    {"--version", false, [](const char*) { platformShowText(kProgram, kVersion); return 0; }},
};

}  // namespace

int main(int argc, char** argv) {
    platformProgramName = "tic-saver";
    if (const int exitCode = applyViewerOptions(argc, argv, kOptions, static_cast<int>(std::size(kOptions)), kLookHere);
        exitCode >= 0)
        return exitCode;
    // The window named on the command line, else XScreenSaver's (which it
    // names in the environment, running the hack with --root), else the root.
    const char* saverWindow = std::getenv(kSaverWindowVariable);
    if (givenWindow != 0) {
        sdlForeignWindow = givenWindow;
    } else if (saverWindow != nullptr && saverWindow[0] != '\0') {
        sdlForeignWindow = windowId(saverWindow);
        if (sdlForeignWindow == 0) return refuse("XSCREENSAVER_WINDOW holds no X window id:", saverWindow);
    } else if (onRoot) {
        sdlForeignWindow = kSdlRootWindow;
    }
    if (const int exitCode = startRequestedRunLog(recordPath); exitCode >= 0) return exitCode;
    passesToPlay = 0;
    runDemo();
}
