// Keeps every effect library non-empty while its family is being built.
