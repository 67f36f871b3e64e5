// The cases run on the instruction set the demo would choose at start-up:
// the one TIC_ISA names, else the fastest this CPU runs.
#include <cstdio>
#include <cstdlib>

#include "core/cpu_features.h"

namespace {

const bool chosen = [] {
    char why[kIsaMessageBytes];
    if (!chooseInstructionSet(why)) {
        std::fprintf(stderr, "tic-bench: %s\n", why);
        std::exit(2);
    }
    std::fprintf(stderr, "tic-bench: fast paths on %s\n", instructionSetName(activeInstructionSet()));
    return true;
}();

}  // namespace
