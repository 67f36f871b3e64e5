// Two outputs that would write one file, or an output over the log being
// replayed: refused before the run, as the one would silently replace the
// other.
#pragma once
#include "programs/capture/capture.h"

// False with one line naming both in error (errorSize bytes).
bool outputsWriteDistinctFiles(const CaptureOptions& options, char* error, int errorSize);
