// tic-demo: the demo in a window. A few options for the viewer; no
// configuration. The one file it writes is the run log --record asks for.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "host/host.h"
#include "programs/viewer/viewer_start.h"
#include "sequence/scene_table.h"
#include "sequence/sequence.h"

namespace {

// Title text handed to platformShowText by both --help and --version.
constexpr const char* kProgram = "tic-demo";
// Passed both to refuse and to applyViewerOptions, so a refusal from either one ends with the same
// hint in brackets.
constexpr const char* kLookHere = "tic-demo --help lists the options";
constexpr const char* kHelp =
    "usage: tic-demo [--fullscreen] [--scale N] [--resizable] [--scene N] [--loop]\n"
    "                [--shot-scale N] [--record FILE]\n"
    "Plays the tic demo in a window: two title cards, six scenes, a fade and\n"
    "an end card, about 74 seconds, the same frames on every run.\n"
    "  --fullscreen   start in full screen\n"
    "  --scale N      a window of 320N x 200N (on Windows in logical pixels,\n"
    "                 scaled by the monitor's DPI); one larger than the screen's\n"
    "                 work area is refused\n"
    "  --resizable    a window that can be resized and maximised; the picture\n"
    "                 takes the largest whole multiple that fits, centred\n"
    "  --scene N      start at scene N (1 to 6), without the title cards; the\n"
    "                 scenes before it are computed unseen first (under a second)\n"
    "  --loop         begin again after the end card, every pass the same,\n"
    "                 until Esc or the window is closed\n"
    "  --shot-scale N the screenshots of S at 320N x 200N (1 to 12; default 2,\n"
    "                 640 x 400)\n"
    "  --record FILE  write the run log to FILE as the run goes: a text line per\n"
    "                 present (its ticks) and per key, from which\n"
    "                 tic-capture --replay FILE --video run.mp4 makes a video of\n"
    "                 exactly this run\n"
    "  --help         show this help and exit\n"
    "  --version      show the version of tic and exit\n"
    "Keys: Enter cuts the current scene short; Esc shows the end card and\n"
    "ends the program; Space or P pauses and resumes; S writes the picture on\n"
    "screen as tic-present-NNNNN-scene-S.png into the current folder; Alt+Enter\n"
    "or F11 turns full screen on and off.\n";
constexpr const char* kVersion = "tic-demo (tic) " TIC_VERSION "\n";

// Points at the word in argv, without a copy. It stays null when --record is absent, which
// startRequestedRunLog takes as no log wanted.
const char* recordPath = nullptr;

// Declared ahead because the handlers and the table below call it. It returns 2, so a handler can
// pass its result straight on as the exit code.
int refuse(const char* what, const char* argument);

// Returns -1 to go on, or refuse's exit code. The first character must be 1 to 9 and at most one
// more digit may follow: "7" and "40" pass, while "", "0", "07", "100" and "2x" are refused before
// windowScale is touched.
int chooseScale(const char* value) {
    // 1 to 99: a screen's work area decides what fits, once it is known.
    const bool digits = value[0] >= '1' && value[0] <= '9' && (value[1] == '\0' ||
                        (value[1] >= '0' && value[1] <= '9' && value[2] == '\0'));
    if (!digits) return refuse("--scale takes a whole number from 1 to 99, not", value);
    windowScale = std::atoi(value);
    return -1;
}

// Same shape test as chooseScale, then the upper limit. The 12 in the message and in kHelp is
// written out, so a changed kLargestShotScale has to be carried into both by hand.
int chooseShotScale(const char* value) {
    const bool digits = value[0] >= '1' && value[0] <= '9' && (value[1] == '\0' ||
                        (value[1] >= '0' && value[1] <= '9' && value[2] == '\0'));
    // atoi runs only on text that passed the digit test, so it never sees more than two digits.
    if (!digits || std::atoi(value) > kLargestShotScale)
        return refuse("--shot-scale takes a whole number from 1 to 12, not", value);
    shotScale = std::atoi(value);
    return -1;
}

// The upper bound is the character '0' + kSceneCount, '6' with six scenes, so "6" passes and "0",
// "7" and "12" do not. Comparing a single character works only up to nine scenes.
int chooseScene(const char* value) {
    // One digit, 1 to the last scene: nothing else names a scene.
    if (value[0] < '1' || value[0] > '0' + kSceneCount || value[1] != '\0')
        return refuse("--scene takes a scene number from 1 to 6, not", value);
    startScene = static_cast<uint8_t>(value[0] - '0');
    return -1;
}

// Handlers that store a choice return -1 and parsing goes on; --help and --version return 0, which
// ends the program with success. Words are applied from left to right, so a bad argument before
// --help is refused and the help is not shown.
const ViewerOption kOptions[] = {
    {"--record", true, [](const char* value) {
         // An empty word still counts as a value for applyViewerOptions, so it has to be caught
         // here.
         if (*value == '\0') return refuse("no file name after", "--record");
         recordPath = value;
         return -1;
     }},
    {"--fullscreen", false, [](const char*) { startFullScreen = true; return -1; }},
    {"--scale", true, chooseScale},
    {"--resizable", false, [](const char*) { windowResizable = true; return -1; }},
    {"--shot-scale", true, chooseShotScale},
    {"--scene", true, chooseScene},
    {"--loop", false, [](const char*) { passesToPlay = 0; return -1; }},
    {"--help", false, [](const char*) { platformShowText(kProgram, kHelp); return 0; }},
    {"--version", false, [](const char*) { platformShowText(kProgram, kVersion); return 0; }},
};

// One line naming the argument and the reason, as every failure is told.
int refuse(const char* what, const char* argument) { return refuseArgument(what, argument, kLookHere); }

}  // namespace

// The choices must all be stored before runDemo, which reads startScene and passesToPlay as it
// begins.
int main(int argc, char** argv) {
    if (const int exitCode = applyViewerOptions(argc, argv, kOptions, static_cast<int>(std::size(kOptions)), kLookHere);
        exitCode >= 0)
        return exitCode;
    // Comes after the whole command line is accepted, so neither a refused argument nor --help
    // starts a log.
    if (const int exitCode = startRequestedRunLog(recordPath); exitCode >= 0) return exitCode;
    runDemo();
}
