// The renderer compiled once more with every square-table index recorded.
#include "tests/fractal/square_index_record.h"
#define TIC_SQUARE_INDEX_CHECK(i) recordSquareIndex(i)
#include "effects/fractal/escape_fractal.cpp"
