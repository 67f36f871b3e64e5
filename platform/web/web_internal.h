// Shared between the web backend's files.
#pragma once
#include <cstdint>

// Puts what the window shows on the page's canvas if it changed since the
// last time. The browser shows the canvas only once the program gives it
// its turn, so this runs then: before every yield and at the end.
void webShowPicture();

// Gives the browser its turn (events, drawing): about 1 ms for 0, else at
// least the given time. The program continues where it stopped.
void webYield(unsigned milliseconds);
