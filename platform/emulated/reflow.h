// Help text written for a terminal, reflowed for a message box's
// proportional font, where hard line breaks and space-aligned columns come
// out ragged.
#pragma once
#include <cstdint>

// The first line stays a paragraph of its own; the lines of a paragraph are
// joined with one space; an option line ("  --name VALUE  what it does")
// starts a line of its own, a tab between the option and what it does, and
// its indented continuation lines join it; a paragraph after the options is
// set off by a blank line. Writes at most size bytes, always terminated;
// returns the length the whole text needed.
int32_t reflowForProportionalFont(const char* text, char* out, int32_t size);
