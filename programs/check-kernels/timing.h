// The timing mode: every case under the reference and each fast set, in
// shuffled rounds, as medians and as ratios to M (the memset unit) measured in the same run.
#pragma once
#include <vector>

#include "core/cpu_features.h"

// sets: the fast sets to time besides the reference; only: when not null,
// just the cases whose name holds it (M always). Writes a table to stdout
// and, when tsvPath is given, the same as tab-separated lines.
int runTiming(const std::vector<InstructionSet>& sets, int rounds, const char* tsvPath, const char* only);
