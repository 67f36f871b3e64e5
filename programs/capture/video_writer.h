// The run as a video: one frame per 16 ms tick (programs/capture/frame_rate.h).
// .y4m (4:2:0, studio range) is written here; .mp4 and .webm (4:2:0) and
// .mkv (lossless RGB, FFV1) are encoded by the ffmpeg program,
// fed the planes (or RGB for .mkv) through a pipe. Only the current frame
// is ever held, in memory taken when the video is opened. Where ffmpeg's
// nearest-neighbour scale gives the same frames (an even scale, and for
// .mp4 and .webm even offsets), the window's size is piped and ffmpeg
// scales and pads it.
#pragma once
#include <cstdint>

#include "host/platform.h"
#include "programs/capture/frame_rate.h"
#include "programs/capture/output_size.h"

enum class VideoFormat : uint8_t { y4m, mp4, webm, mkv };

// The format a file name asks for, by its extension (any case); false for
// any other.
bool videoFormatForPath(const char* path, VideoFormat& format);
bool videoFormatNeedsFfmpeg(VideoFormat format);
// Whether frames are 4:2:0 (a chroma sample per 2 x 2 pixels), which needs
// an even width and height.
bool videoFormatIs420(VideoFormat format);
const char* videoFormatExtension(VideoFormat format);  // ".mp4"

// All of these write one line into error (errorSize bytes) when they fail.
// The video is written under a temporary name in its folder until closeVideo
// puts it in place; on every failure nothing is left under either name.
// Frames are of the given size (even width and height: the formats are 4:2:0).
bool openVideo(const char* path, VideoFormat format, const OutputSize& size, FrameRate rate, char* error,
               int errorSize);
// A picture is held (converted, at the video's size) and then written as
// many frames as it stays: as many ticks, or with --refresh as many
// refreshes, known only when the next one shows. holdVideoFrame holds the
// window image (kClientImageBytes, RGB, top row first), repeatHeldVideoFrame
// writes what is held that many times.
void holdVideoFrame(const uint8_t* window);
// A present's frame held from its frame and palette, which its window image
// shows: the same frame, made by lookup. Only where videoTakesFrames.
void holdVideoFrameOf(const uint8_t* frame, const uint8_t* palette);
// Whether the open video is 4:2:0 planes, which holdVideoFrameOf makes.
bool videoTakesFrames();
bool repeatHeldVideoFrame(uint32_t repeat, char* error, int errorSize);
// Flushes and closes the file, or waits for ffmpeg to finish, then renames
// the complete video into place.
bool closeVideo(char* error, int errorSize);
// Stops ffmpeg (and waits for it) or closes the file, and removes the
// incomplete video.
void abandonVideo();
// The same from a signal handler: ffmpeg killed and waited for (the
// temporary file is left to discardOutputFilesNow).
void abandonVideoNow();
bool videoIsOpen();
uint64_t videoFramesWritten();
