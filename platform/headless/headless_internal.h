// Shared between the headless backend's files.
#pragma once
#include <cstdint>

#include "platform/headless/headless.h"

extern HeadlessConfig headlessConfig;
void headlessResetKernel();
void headlessResetGraphics();
void headlessAdvanceClock(uint32_t milliseconds);
// At the end of a buffer swap: the clock moves on to what headlessArmNextWait asked for.
void headlessEndArmedWait();
