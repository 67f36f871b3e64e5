// The ffmpeg program as a child process, fed raw frames on its standard input.
#pragma once
#include <cstdint>

// Whether an executable of this name is in a directory of PATH.
bool programOnPath(const char* name);
// Starts ffmpeg with these arguments (argument 0 included, null-terminated);
// its standard output goes to our standard error, so that it can never mix
// with the lines on ours. One child at a time. On failure, error holds the
// reason ("ffmpeg failed with exit code 1"), for a line naming the video.
bool startFfmpeg(const char* const* arguments, char* error, int errorSize);
bool writeToFfmpeg(const uint8_t* bytes, uint64_t count);
// The rows one after another, as few writes as the system allows (rows
// that follow each other in memory go as one).
struct PlaneRow;
bool writeRowsToFfmpeg(const PlaneRow* rows, int count);
// Closes the pipe and waits; false (with the reason) unless ffmpeg exited 0.
bool finishFfmpeg(char* error, int errorSize);
// Kills ffmpeg and waits for it, then closes the pipe. Safe in a signal
// handler when keepPipe: the output worker may be writing into the pipe
// then, and the process ends with the signal, which closes it.
void stopFfmpegNow(bool keepPipe = false);
