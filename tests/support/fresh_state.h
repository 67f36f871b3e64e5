// Every test starts from here, so that no test depends on another's order.
#pragma once

// Puts the whole DemoState back to its startup values (the initialised part
// too) and runs initCore on a freshly zeroed arena of the test process.
void resetStateForTest();
