// Shared between the web backend's files.
#pragma once
#include <cstdint>

// The host's tick (kTickMilliseconds; the pacing page checks that they
// agree): the clock knows where the presenter's wait can end.
constexpr uint32_t kWebTickMilliseconds = 16;

// A swap shows a new picture: the presenter's wait for its tick follows.
void webNoteSwap();

// Puts what the window shows on the page's canvas if it changed since the
// last time. The browser shows the canvas only once the program gives it
// its turn, so this runs then: before every yield and at the end.
void webShowPicture();

// Gives the browser its turn (events, drawing): about 1 ms for 0, else at
// least the given time. The program continues where it stopped.
void webYield(unsigned milliseconds);
