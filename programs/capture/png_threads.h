// PNG files encoded on several threads (work_pool.h): the output worker
// copies each picture into a free slot and goes on with the next job. A
// file's bytes depend on its picture alone, so they are the same whatever
// the number of threads; only the order in which files appear changes.
#pragma once
#include <cstdint>

#include "programs/capture/output_size.h"

// The default's most threads: zlib's deflate is the run's cost, and ten at
// the window's size take about 4 MB between them.
constexpr int kDefaultPngThreads = 10;

// Starts the threads, with a slot each for a picture of the size and what
// its encoder needs, all taken here. False, with nothing running, when the
// memory or the threads cannot be had.
bool startPngThreads(int threads, const OutputSize& size);
// The memory startPngThreads takes.
uint64_t pngThreadsBytes(int threads, const OutputSize& size);
bool pngThreadsRunning();
// Copies the picture (of the threads' size) and hands it over, waiting for
// a free slot; false with the first failure's line when a PNG has failed.
bool submitPng(const char* path, const uint8_t* rgb, char* error, int errorSize);
// The same for a present's frame and palette (writeIndexedPng).
bool submitIndexedPng(const char* path, const uint8_t* frame, const uint8_t* palette, char* error, int errorSize);
// Waits for every PNG handed over (drain) or only those being written, and
// ends the threads; false with the first failure's line. Safe to call again.
bool endPngThreads(bool drain, char* error, int errorSize);
