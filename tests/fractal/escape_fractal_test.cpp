/*
 * Checks the escape-time renderer against known histograms and against the plain model in
 * fractal_reference. A scene starts with a state reset, the square table and a mode preset; a test
 * may then change the zoom step, pixel size or constant before it renders and reads the picture
 * back from state.FrameBuffer. All of this goes through the one global state, so the order of
 * those calls matters. Further tests cover the table itself, what the presets write, the symmetry
 * between the two halves, the colour steps and the state a render must leave alone.
 */
#include <gtest/gtest.h>

#include <map>

#include "core/state.h"
#include "effects/fractal/escape_fractal.h"
#include "effects/fractal/zoom_julia.h"
#include "tests/fractal/fractal_reference.h"
#include "setups/fresh_state.h"

namespace {

using Histogram = std::map<int, int>;

// Only colours that occur get an entry, so comparing with a literal map also fails on a colour the
// map does not list.
Histogram histogramOfFrame() {
    Histogram result;
    const auto counts = frameHistogram();
    for (int i = 0; i < 256; ++i)
        if (counts[i] != 0) result[i] = counts[i];
    return result;
}

uint8_t framePixel(int x, int y) { return state.FrameBuffer[y * kFrameWidth + x]; }

void startMandelbrot() {
    resetStateForTest();
    buildSquareTable();
    selectMandelbrotMode();
}

// selectJuliaMode sets the pixel size to 178 itself, so the caller's size has to be written after
// it or it would be lost.
void startJulia(uint32_t pixelSize) {
    resetStateForTest();
    buildSquareTable();
    selectJuliaMode();
    state.fractalPixelSize = pixelSize;
}

// The result of stepZoom, true on the 132nd step, is dropped here; the callers go no further than
// 131.
void zoomSteps(int steps) {
    for (int i = 0; i < steps; ++i) stepZoom();
}

// Every pixel against the plain model.
void expectFrameMatchesReference(const char* what) {
    // The count rises only for pixels that differ and goes on past five, so a broken frame prints
    // five positions and then the full total instead of up to 64,000 lines.
    int mismatches = 0;
    for (int y = 0; y < kFrameHeight; ++y)
        for (int x = 0; x < kFrameWidth; ++x)
            if (framePixel(x, y) != fractal_reference::pixel(x, y) && ++mismatches <= 5)
                ADD_FAILURE() << what << ": pixel (" << x << ", " << y << ") is " << int(framePixel(x, y))
                              << ", expected " << int(fractal_reference::pixel(x, y));
    EXPECT_EQ(mismatches, 0) << what;
}

}  // namespace

TEST(SquareTable, HoldsEverySquareFromMinusToPlus6500AndNothingBeyond) {
    resetStateForTest();
    // Set between the reset and the build: a build loop that ran one entry too far would overwrite
    // the 77. The valid indices 6500 + i run from 0 to 13000.
    state.SquareTable[kSquareTableEntries] = 77;  // first unused slot word
    buildSquareTable();
    for (int i = -6500; i <= 6500; ++i) ASSERT_EQ(state.SquareTable[6500 + i], i * i) << "i = " << i;
    EXPECT_EQ(state.SquareTable[0], 42250000);
    EXPECT_EQ(state.SquareTable[kSquareTableEntries], 77);
}

TEST(FractalModes, PresetsChangeOnlyWhatTheySet) {
    resetStateForTest();
    // Both fields start with values that the Mandelbrot preset would not choose, so a preset that
    // wrote the size or failed to write the mode would show.
    state.fractalPixelSize = 4321;
    state.fractalMode = julia;
    selectMandelbrotMode();
    EXPECT_EQ(state.fractalMode, mandelbrot);
    EXPECT_EQ(state.fractalPixelSize, 4321u);
    EXPECT_EQ(state.interiorLeft, 20);
    EXPECT_EQ(state.interiorBottom, 219);
    selectJuliaMode();
    EXPECT_EQ(state.fractalMode, julia);
    EXPECT_EQ(state.fractalPixelSize, 178u);
    EXPECT_EQ(state.juliaRe, -158000);
    EXPECT_EQ(state.juliaIm, 0);
}

TEST(EscapeFractal, FirstFramesOfTheThreeScenes) {
    // Zoom scene: the interior rectangle covers columns 20..309 of every row.
    startMandelbrot();
    renderEscapeFractal();
    // 290 columns by 200 rows give the 58,000 zeros and the other 30 columns the 6,000. Their
    // colour 248 is 8 * 22 + 72, the colour of count 22, so no block outside the rectangle escapes
    // either.
    EXPECT_EQ(histogramOfFrame(), (Histogram{{0, 58000}, {248, 6000}}));
    for (int y = 0; y < kFrameHeight; ++y) {
        ASSERT_EQ(framePixel(19, y), 248);
        ASSERT_EQ(framePixel(20, y), 0);
        ASSERT_EQ(framePixel(309, y), 0);
        ASSERT_EQ(framePixel(310, y), 248);
    }

    // Julia scene at pixel size 178.
    startJulia(178);
    renderEscapeFractal();
    // Colours 24 and 32 are counts 3 and 4; the 32 pixels of the latter are just eight blocks of 2
    // by 2.
    EXPECT_EQ(histogramOfFrame(), (Histogram{{24, 63968}, {32, 32}}));

    // The embossed scene's fractal stage at 678.
    startJulia(678);
    renderEscapeFractal();
    // Counts 2 to 6 occur here, and the five numbers add up to the 64,000 pixels of the frame.
    EXPECT_EQ(histogramOfFrame(), (Histogram{{16, 34952}, {24, 20840}, {32, 5880}, {40, 1792}, {48, 536}}));
}

TEST(EscapeFractal, MandelbrotFramesMatchThePlainModelThroughTheZoom) {
    // Rectangle wide, narrow, a single block (82), empty (83 and on).
    for (int steps : {0, 5, 22, 40, 80, 82, 83, 100, 131}) {
        startMandelbrot();
        zoomSteps(steps);
        // Index 12345 is 38 * 320 + 185, so pixel (185, 38). It lies inside the rectangle at steps
        // 0, 5 and 22 and outside it from step 40, which tests both ways of writing a pixel. The
        // value 1 can't pass for a result, since the model yields only 0 and multiples of 8.
        state.FrameBuffer[12345] = 1;  // a stale pixel must be overwritten
        renderEscapeFractal();
        expectFrameMatchesReference(("zoom step " + std::to_string(steps)).c_str());
    }
}

TEST(EscapeFractal, JuliaFramesMatchThePlainModel) {
    const struct { uint32_t pixelSize; int32_t re, im; } cases[] = {
        {178, -158000, 0}, {418, -158000, 0}, {658, -158000, 0},
        {678, -13000, 60000}, {678, 12000, 45000}, {678, 28000, -454000},
    };
    for (const auto& k : cases) {
        startJulia(k.pixelSize);
        // The preset in startJulia has just written its own constant, so the case's values must
        // come after it.
        state.juliaRe = k.re;
        state.juliaIm = k.im;
        renderEscapeFractal();
        expectFrameMatchesReference(("julia " + std::to_string(k.pixelSize) + " " + std::to_string(k.re) + " " +
                                     std::to_string(k.im))
                                        .c_str());
    }
}

TEST(EscapeFractal, LowerHalfIsTheMirrorInMandelbrotModeAndTheRotationInJuliaMode) {
    startMandelbrot();
    zoomSteps(131);
    renderEscapeFractal();
    // A picture with both symmetries would pass the mirror check whichever way the lower half was
    // copied. At least one pixel that breaks the rotation shows that this frame can tell the two
    // apart.
    int notRotationSymmetric = 0;
    for (int y = 0; y < kFrameHeight; ++y)
        for (int x = 0; x < kFrameWidth; ++x) {
            ASSERT_EQ(framePixel(x, y), framePixel(x, 199 - y)) << x << ", " << y;
            notRotationSymmetric += framePixel(x, y) != framePixel(319 - x, 199 - y);
        }
    EXPECT_GT(notRotationSymmetric, 0);  // the set is not symmetric left to right

    // A constant off the real axis: the picture has no top-to-bottom mirror.
    startJulia(678);
    state.juliaRe = -13000;
    state.juliaIm = 60000;
    renderEscapeFractal();
    int notMirrorSymmetric = 0;
    for (int y = 0; y < kFrameHeight; ++y)
        for (int x = 0; x < kFrameWidth; ++x) {
            ASSERT_EQ(framePixel(x, y), framePixel(319 - x, 199 - y)) << x << ", " << y;
            notMirrorSymmetric += framePixel(x, y) != framePixel(x, 199 - y);
        }
    EXPECT_GT(notMirrorSymmetric, 0);
}

TEST(EscapeFractal, ColoursJumpFrom80To160BetweenCounts10And11) {
    // Zoom step 87 (pixel size 2,543): blocks escape at every count 1..22.
    startMandelbrot();
    zoomSteps(87);
    renderEscapeFractal();
    // Up to count 10 the colour is 8 * count, from 11 on it is 8 * count + 72: 10 gives 80, 11
    // gives 88 + 72 = 160. The values are written out so that this test does not lean on the
    // model's own colour formula.
    const std::map<int, int> expectedColour = {{1, 8}, {2, 16}, {9, 72}, {10, 80}, {11, 160}, {12, 168}, {22, 248}};
    std::map<int, int> found;
    // One look per 2 by 2 block is enough, and only the upper half is walked because escapeCount
    // takes rows below 100.
    for (int r = 0; r < 100; r += 2)
        for (int c = 0; c < 320; c += 2) {
            if (fractal_reference::insideInterior(c, r)) continue;
            const int e = fractal_reference::escapeCount(c, r);
            const auto expected = expectedColour.find(e);
            if (expected == expectedColour.end()) continue;
            ++found[e];
            ASSERT_EQ(framePixel(c, r), expected->second) << "count " << e << " at block " << c << ", " << r;
        }
    // Without this the loop above could pass by never meeting a listed count. Looking up a count
    // that was not found inserts a 0, which then fails here.
    for (const auto& [count, colour] : expectedColour) EXPECT_GT(found[count], 0) << "no block escapes at " << count;
    const auto counts = frameHistogram();
    for (int colour = 0; colour < 256; ++colour) {
        // 8..80 and 160..248: every count occurs here, so every colour does.
        const bool written = colour % 8 == 0 && colour != 0 && (colour <= 80 || colour >= 160);
        // Colour 0 is not expected because the rectangle is empty from step 83 on, so no pixel is
        // painted as interior.
        EXPECT_EQ(counts[colour] > 0, written) << "colour " << colour;
    }
}

TEST(EscapeFractal, ChangesNoStateButTheFrameBuffer) {
    startJulia(678);
    state.juliaIm = 25000;
    // Taken after all the setup, so that only the render call lies between the two states
    // compared.
    const DemoState before = state;
    renderEscapeFractal();
    const auto* a = reinterpret_cast<const unsigned char*>(&before);
    const auto* b = reinterpret_cast<const unsigned char*>(&state);
    for (size_t i = 0; i < sizeof(DemoState); ++i) ASSERT_EQ(a[i], b[i]) << "DemoState byte " << i;
}
