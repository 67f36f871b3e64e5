// Fire and logo: the fire field with its palette and noise feed, the tracer
// that lays the logo's outlines, the bouncing spark and the first scene's
// update step.
#pragma once
#include <cstdint>

// --- fire field ---
// FireBuffer: 100 rows of 160 16-bit cells, top row first, one linear run.
constexpr int kFireColumns = 160;
constexpr int kFireRows = 100;
// Rows 0..97 are computed; the two below only feed them.
constexpr int kFireStepRows = 98;
// Highest index the fire step draws; the ramp ends there.
constexpr uint8_t kFireTopIndex = 79;

// Palette entries 0..79: black, dark blue, red, orange, yellow, white.
void buildFirePalette();
// Moves the heat up one row in place and draws rows 0..97 as 2 x 2 blocks.
void stepFire();
// Stores the next NoiseTable word (0 or 100) into cell (column, row).
void feedCell(uint16_t column, uint16_t row);

// --- logo tracer ---
// Every letter starts on this row, between its points F and F + 1.
constexpr uint16_t kLetterStartRow = 30;
constexpr int kSegmentCapacity = 20;

void stepTracer();
// 1 when head h stands on its last point, else 0.
uint8_t advanceHead(int h);
// Feeds every cell of segments 1..segmentCount, one noise word per cell.
void drawLogo();

// --- bouncing spark (8.8 fixed point, fire-field cells) ---
constexpr uint16_t kSparkFloorY = 25600;       // row 100.0: down when at or below
constexpr uint16_t kSparkLaunchX = 15360;      // column 60.0
constexpr uint16_t kSparkLaunchY = 25088;      // row 98.0
constexpr int16_t kSparkLaunchVY = -800;
constexpr int16_t kSparkShortLaunchVY = -100;  // launches 6 to 16
constexpr uint8_t kFirstShortLaunch = 6;
constexpr uint8_t kLastShortLaunch = 16;
constexpr uint8_t kDriftLaunches = 3;          // launches that take a drift, draw and ignite
constexpr int16_t kSparkGravity = 15;
constexpr uint16_t kSparkDrawLimitY = 24576;   // row 96.0
constexpr uint16_t kSparkDrawLimitX = 40448;   // column 158.0
constexpr uint16_t kSparkIgnitionY = 7680;     // row 30.0
constexpr int kSparkBlockCells = 3;

void stepSpark();

// --- the fire scene ---
// From launch 6 on the logo shows only during even-numbered arcs.
constexpr uint8_t kBlinkFromLaunch = 6;
constexpr uint8_t kFireSceneLaunches = 18;

// One step: spark, tracer while a letter is open, logo by the blink rule.
// True in the step of the last launch.
bool stepFireScene();
