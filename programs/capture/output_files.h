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
// would read as an option). A last component too long to take the suffix
// is shortened in the temporary name, so that any name that fits a folder
// can be written.
constexpr int kTemporarySuffixBytes = 12;
constexpr int kTemporaryExtraBytes = kTemporarySuffixBytes + 2;

// Reads the process's file creation mask, which the temporary files keep to
// themselves until they are complete. Call once, before anything else here.
void prepareOutputFiles();

// Whether a folder can take the files of an option: it exists (made with
// its missing parents, as mkdir -p makes them), is a folder, and a file can
// be made in it. Writes the reason into error otherwise.
bool checkOutputFolder(const char* folder, char* error, int errorSize);

// A file being written: its final name and the temporary one it is written
// under. At most kOpenOutputFiles at a time. A name that exists and is not
// a regular file (a FIFO, a device) is written in place: a rename would
// replace it with a file, and its reader would get nothing.
constexpr int kOpenOutputFiles = 20;  // the video, a card, the PNG threads (at most 16) and room
struct OutputFile {
    char finalPath[kPathBytes];
    char temporaryPath[kPathBytes];  // the name to write; the final one when in place
    bool inPlace = false;
    int slot = -1;  // in the table that an interruption cleans up; -1: none
};

// Makes the temporary file for finalPath (or, in place, opens finalPath) and
// returns its open descriptor; with wantDescriptor false, for a program that
// opens the file by its name, nothing is opened in place and 0 is returned.
// -1 with the reason in error; an existing folder under the name is refused.
int createOutputFile(OutputFile& file, const char* finalPath, char* error, int errorSize,
                     bool wantDescriptor = true);
// Renames the complete file into place; false (and the temporary file
// removed) with the reason in error.
bool completeOutputFile(OutputFile& file, char* error, int errorSize);
// Removes the temporary file: the output is not complete.
void discardOutputFile(OutputFile& file);
// Removes every temporary file still open, and lets no more be made. Safe in
// a signal handler, on any thread that never makes output files.
void discardOutputFilesNow();
