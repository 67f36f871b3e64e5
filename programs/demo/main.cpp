// tic-demo: the demo in a window. A few options for the viewer; no
// configuration. The one file it writes is the run log --record asks for.
#include <cstdio>
#include <cstring>

#include "host/host.h"
#include "sequence/sequence.h"

namespace {

constexpr const char* kProgram = "tic-demo";
constexpr const char* kHelp =
    "usage: tic-demo [--fullscreen] [--record FILE]\n"
    "Plays the tic demo in a window: two title cards, six scenes, a fade and\n"
    "an end card, about 74 seconds, the same frames on every run.\n"
    "  --fullscreen   start in full screen\n"
    "  --record FILE  write the run log to FILE as the run goes: a text line per\n"
    "                 present (its ticks) and per key, from which\n"
    "                 tic-capture --replay FILE --video run.mp4 makes a video of\n"
    "                 exactly this run\n"
    "  --help         show this help and exit\n"
    "  --version      show the version of tic and exit\n"
    "Keys: Enter cuts the current scene short; Esc shows the end card and\n"
    "ends the program; Alt+Enter or F11 turns full screen on and off.\n";
constexpr const char* kVersion = "tic-demo (tic) " TIC_VERSION "\n";

// What each option does; an option that takes a value takes the next word.
struct Option {
    const char* name;
    bool takesValue;
    // Returns an exit code to end with at once, or -1 to go on.
    int (*apply)(const char* value);
};

const char* recordPath = nullptr;

// One line naming the argument and the reason, as every failure is told.
int refuse(const char* what, const char* argument) {
    char line[kEchoedBytes + 160];
    std::snprintf(line, sizeof line, "%s \"%s\" (tic-demo --help lists the options)", what, echoed(argument).text);
    platformReportFailure(line);
    return 2;
}

const Option kOptions[] = {
    {"--record", true, [](const char* value) {
         if (*value == '\0') return refuse("no file name after", "--record");
         recordPath = value;
         return -1;
     }},
    {"--fullscreen", false, [](const char*) { startFullScreen = true; return -1; }},
    {"--help", false, [](const char*) { platformShowText(kProgram, kHelp); return 0; }},
    {"--version", false, [](const char*) { platformShowText(kProgram, kVersion); return 0; }},
};

}  // namespace

int main(int argc, char** argv) {
    bool given[sizeof kOptions / sizeof kOptions[0]] = {};
    for (int i = 1; i < argc; ++i) {
        const Option* option = nullptr;
        for (const Option& candidate : kOptions)
            if (std::strcmp(argv[i], candidate.name) == 0) option = &candidate;
        if (option == nullptr) return refuse("unknown argument", argv[i]);
        // Which of two would be meant cannot be told.
        if (given[option - kOptions]) return refuse("given twice:", argv[i]);
        given[option - kOptions] = true;
        const char* value = nullptr;
        if (option->takesValue) {
            if (i + 1 == argc) return refuse("no value after", argv[i]);
            value = argv[++i];
        }
        const int exitCode = option->apply(value);
        if (exitCode >= 0) return exitCode;
    }
    if (recordPath != nullptr) {
        char reason[256];
        if (!startRunLog(recordPath, reason, sizeof reason)) {
            char what[kEchoedBytes + sizeof reason + 64];
            std::snprintf(what, sizeof what, "cannot write the run log %s: %s", echoed(recordPath).text, reason);
            platformReportFailure(what);
            return 1;
        }
    }
    runDemo();
}
