// The run as a video: one frame per 16 ms tick, so 62.5 frames per second.
// .y4m is written here; .mp4 and .webm are encoded by the ffmpeg program,
// fed raw RGB frames through a pipe. Only the current frame is ever held.
#pragma once
#include <cstdint>

enum class VideoFormat : uint8_t { y4m, mp4, webm };

// The frame rate as a fraction, from the tick length: 1000 / 16 = 125 / 2.
struct FrameRate {
    uint32_t numerator, denominator;
};
FrameRate videoFrameRate();

// The format a file name asks for, by its extension (any case); false for
// any other.
bool videoFormatForPath(const char* path, VideoFormat& format);
bool videoFormatNeedsFfmpeg(VideoFormat format);
const char* videoFormatExtension(VideoFormat format);  // ".mp4"
// Whether an executable of this name is in a directory of PATH.
bool programOnPath(const char* name);

// All of these write one line into error (errorSize bytes) when they fail.
// The video is written under a temporary name in its folder until closeVideo
// puts it in place; on every failure nothing is left under either name.
bool openVideo(const char* path, VideoFormat format, char* error, int errorSize);
// Appends a 640 x 400 RGB image (top row first) as repeat frames.
bool writeVideoFrame(const uint8_t* rgb, uint32_t repeat, char* error, int errorSize);
// Flushes and closes the file, or waits for ffmpeg to finish, then renames
// the complete video into place.
bool closeVideo(char* error, int errorSize);
// Stops ffmpeg (and waits for it) or closes the file, and removes the
// incomplete video.
void abandonVideo();
bool videoIsOpen();
uint64_t videoFramesWritten();

// --- .y4m (4:2:0, full-resolution luma, BT.601 studio range) ---
// "YUV4MPEG2 W640 H400 F125:2 Ip A1:1 C420jpeg XCOLORRANGE=LIMITED\n"
int formatY4mHeader(char* out, int size);
constexpr int kY4mFrameMarkerBytes = 6;  // "FRAME\n"
constexpr int kY4mPlaneBytes = 640 * 400 + 2 * (320 * 200);
// One RGB pixel in BT.601 studio range.
struct Yuv {
    uint8_t y, cb, cr;
};
Yuv yuvFromRgb(uint8_t red, uint8_t green, uint8_t blue);
// Converts a 640 x 400 RGB image into the Y plane, then the Cb and Cr planes,
// each chroma sample from the mean of its 2 x 2 block.
void convertToY4mPlanes(const uint8_t* rgb, uint8_t* planes);

// --- ffmpeg, fed raw frames on its standard input ---
// Starts ffmpeg with these arguments (argument 0 included, null-terminated);
// its standard output goes to our standard error, so that it can never mix
// with the lines on ours.
bool startFfmpeg(const char* const* arguments, char* error, int errorSize);
bool writeToFfmpeg(const uint8_t* bytes, uint32_t count);
// Closes the pipe and waits; false (with the reason) unless ffmpeg exited 0.
bool finishFfmpeg(char* error, int errorSize);
// Kills ffmpeg and waits for it. Safe in a signal handler.
void stopFfmpegNow();
