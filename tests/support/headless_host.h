// For tests that run the host or the sequence in-process on the headless
// backend: a fresh state, a fresh backend and the window already created.
#pragma once
#include "platform/headless/headless.h"

// resetStateForTest, headlessReset(config), createMainWindow; the tick clock
// is started as runDemo starts it. No cards are shown.
void startHeadlessHost(const HeadlessConfig& config = HeadlessConfig{});
