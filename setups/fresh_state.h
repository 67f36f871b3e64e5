// Every test, check and benchmark starts from here, so that none depends on
// another's order.
#pragma once

// Puts the whole DemoState back to its startup values (the initialised part
// too) and runs initCore on a freshly zeroed arena of the process.
void resetStateForTest();
