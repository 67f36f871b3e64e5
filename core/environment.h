// One environment variable's value, read once at start-up.
#pragma once

constexpr int kEnvironmentValueBytes = 64;

// Null when unset; otherwise the value, cut to the buffer's size where the
// compiler's library hands out only a copy (MSVC's _dupenv_s).
const char* environmentValue(const char* name, char (&copy)[kEnvironmentValueBytes]);
