// Output files are written under a temporary name in their own folder and
// renamed into place only once complete, so that a failed or interrupted run
// never leaves a truncated file under the name that was asked for.
#pragma once
#include <climits>
#include <cstddef>

// Room for any path tic-capture makes, the terminating zero included.
constexpr int kPathBytes = PATH_MAX;
// What a temporary name adds to the final one: ".part-" and six random
// characters, and "./" before a name that starts with '-' (which ffmpeg
// would read as an option).
constexpr int kTemporaryExtraBytes = 14;

// Reads the process's file creation mask, which the temporary files keep to
// themselves until they are complete. Call once, before anything else here.
void prepareOutputFiles();

// Whether a folder can take the files of an option: it exists, is a folder,
// and a file can be made in it. Writes the reason into error otherwise.
bool checkOutputFolder(const char* folder, char* error, int errorSize);

// A file being written: its final name and the temporary one it is written
// under. At most kOpenOutputFiles at a time.
constexpr int kOpenOutputFiles = 2;
struct OutputFile {
    char finalPath[kPathBytes];
    char temporaryPath[kPathBytes];
    int slot = -1;  // in the table that an interruption cleans up; -1: none
};

// Makes the temporary file for finalPath, returns its open descriptor, or
// -1 with the reason in error.
int createOutputFile(OutputFile& file, const char* finalPath, char* error, int errorSize);
// Renames the complete file into place; false (and the temporary file
// removed) with the reason in error.
bool completeOutputFile(OutputFile& file, char* error, int errorSize);
// Removes the temporary file: the output is not complete.
void discardOutputFile(OutputFile& file);
// Removes every temporary file still open, and lets no more be made. Safe in
// a signal handler, on any thread that never makes output files.
void discardOutputFilesNow();
