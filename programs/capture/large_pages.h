// Memory for the rings of copies the main thread writes every present,
// taken once at the start. In 2 MB pages where the system lends them
// (transparent huge pages on request): a present's copy of 64 kB spans 16
// small pages, and walking their page tables, on a virtual machine twice
// over, cost the main thread as much as the copy itself.
#pragma once
#include <cstddef>

// Zeroed memory of bytes, untouched until written; null when it cannot be
// had.
void* takeLargePages(size_t bytes);
// Gives back what takeLargePages gave (bytes as asked); null is ignored.
void giveBackLargePages(void* memory, size_t bytes);
