#pragma once
// What the programs that show the demo in a window (tic-demo, tic-saver)
// do alike with their command lines.

// An option of the command line; one that takes a value takes the next word.
struct ViewerOption {
    const char* name;
    bool takesValue;
    // Returns an exit code to end with at once, or -1 to go on.
    int (*apply)(const char* value);
};

// Applies the arguments' options in order. Returns -1 to go on, or the
// exit code to end with: an option's own, or 2 after one line for an
// unknown argument, an option given twice (which of two would be meant
// cannot be told) or a missing value.
int applyViewerOptions(int argc, char** argv, const ViewerOption* options, int optionCount, const char* lookHere);

// One line naming the argument and the reason, then where to look (the
// value shortened as every echoed value is); returns the exit code, 2.
int refuseArgument(const char* what, const char* argument, const char* lookHere);

// Starts the run log FILE that --record asked for (null: none). Returns -1
// to go on, or 1 after one line saying why the file cannot be had.
int startRequestedRunLog(const char* path);
