// What a client area of any size must show of the 640 x 400 picture: the
// largest whole multiple N of the 320 x 200 frame that fits, centred, black
// around it, each frame pixel an N x N block; below 1x, shrunk to fit at
// 16:10 in whole pairs of pixels. Worked out here on its own, not with the
// host's code, so that a fault there shows.
#pragma once
#include <cstdint>
#include <string>

struct PicturePlace {
    int x, y, width, height;  // in the client image, from its top left
    int scale;                // N; 0 below 1x
};

PicturePlace expectedPlace(int clientWidth, int clientHeight);

// Whether an RGB client image (rows top first) shows `picture` (640 x 400 RGB,
// rows top first) at its place: every pixel inside is the picture pixel whose
// zoomed rectangle holds the pixel's centre (where a centre lies exactly on
// an edge between two picture pixels, either), every pixel outside is black.
// Empty when it does; else where and how it does not.
std::string scaledPictureDifference(const uint8_t* image, int clientWidth, int clientHeight, const uint8_t* picture);

// The frame pixels of a screenshot at a scale N >= 1: each N x N block must
// be one colour (else an error); out receives 320 x 200 RGB, rows top first.
bool readFrameBack(const uint8_t* image, int clientWidth, int clientHeight, uint8_t* out, std::string& error);
