// tic-capture's side of --record and --replay: the options that go with
// them, the trial run that checks a log before anything is written, and
// the end of a replay.
#pragma once
#include "programs/capture/capture.h"
#include "programs/capture/replay.h"

// --replay plays the logged run: the options that make another are refused.
bool replayOptionsFit(const CaptureOptions& options, char* error, int errorSize);

// Reads the log of --replay into log and plays it once in a child process
// with no output at all. 0 when it fits; otherwise the exit code, with the
// line in error.
int checkReplay(CaptureOptions& options, RunLog& log, char* error, int errorSize);

// Starts the recorder: into --record's file (false with the line when it
// cannot be had), or into no file for a replay, which watches the lines.
bool startCaptureRunLog(const CaptureOptions& options, char* error, int errorSize);

// In the run, once the backend is reset: the replay's hooks. onMisfit must
// not return.
void startCaptureReplay(const CaptureOptions& options, void (*onMisfit)(const char* line));
// The replay stopped at the end of a cut log.
bool replayStoppedCut();
// At the end of the run: the note that a replayed log was cut, and
// --record's write failure (false with the line).
void noteReplayEnd(const CaptureOptions& options, uint32_t presents);
bool recordingWritten(const CaptureOptions& options, char* error, int errorSize);
