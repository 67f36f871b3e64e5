// Times on the video's clock and the rates that clock runs at: what
// --png-at, --from and --to take besides present numbers, and --refresh.
#pragma once
#include <cstdint>

#include "programs/capture/frame_rate.h"

// "41.5s", "41.5 s", "62s", "1:02", "1:02.25", "1:02:03": at most three
// decimals, minutes and seconds below 60 after a colon. A bare number is a
// present, not a time: false for it, and for anything that is no time or
// is past 1193 hours (the milliseconds would not fit).
bool parseVideoTime(const char* text, uint32_t& milliseconds);

// --refresh: "60", "59.94", "60000/1001". A decimal that rounds N * 1000 /
// 1001 to its last digit is taken as that (59.94 as 60000/1001, 29.97,
// 23.976), as video tools take it; any other decimal as written. The result
// is in lowest terms, from 1 to kMaxRefreshHz, with both terms at most
// kMaxRefreshTerm.
bool parseRefreshRate(const char* text, FrameRate& rate);
constexpr uint32_t kMaxRefreshHz = 1000;
constexpr uint32_t kMaxRefreshTerm = 1000000;
// What parseRefreshRate takes, for the message that refuses another value.
extern const char kRefreshRateForms[];

// The frame of a video at rate that is on screen at the given time: the
// last to begin at or before it.
uint64_t videoFrameAt(uint32_t milliseconds, FrameRate rate);

// "41.5 s", "62 s", "0.016 s": for messages.
void formatVideoTime(char* out, int size, uint64_t milliseconds);
