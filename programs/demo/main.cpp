// tic-demo: no options, no files, no configuration.
#include "sequence/sequence.h"

int main() { runDemo(); }
