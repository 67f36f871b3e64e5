// The cases run on the instruction set the demo would choose at start-up:
// the one TIC_ISA names, else the fastest this CPU runs.
#include <cstdio>
#include <cstdlib>

#include "core/cpu_features.h"

namespace {

const bool chosen = [] {
    if (!chooseInstructionSet()) {
        std::fprintf(stderr, "tic-bench: TIC_ISA names no instruction set this CPU runs\n");
        std::exit(2);
    }
    std::fprintf(stderr, "tic-bench: fast paths on %s\n", instructionSetName(activeInstructionSet()));
    return true;
}();

}  // namespace
