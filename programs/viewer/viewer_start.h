#pragma once
// What the programs that show the demo in a window (tic-demo, tic-saver)
// do alike with their command lines.

// One line naming the argument and the reason, then where to look (the
// value shortened as every echoed value is); returns the exit code, 2.
int refuseArgument(const char* what, const char* argument, const char* lookHere);

// Starts the run log FILE that --record asked for (null: none). Returns -1
// to go on, or 1 after one line saying why the file cannot be had.
int startRequestedRunLog(const char* path);
