// tic-demo: no options, no files, no configuration.
#include "core/sequence.h"

int main() { runDemo(); }
