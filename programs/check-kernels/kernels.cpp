/*
 * Supplies the two tables the checker and the timer walk: kKernels joins a kernel's selectable
 * forms to makers of test inputs, and kTimingCases joins a prepared state to a call. Data passes
 * through the global state: a maker or setup fills its fields, a run function picks the form for
 * an instruction set and calls it, and the caller compares or times the outcome. Makers expect a
 * freshly reset state and draw from the caller's generator, so a random input also depends on the
 * draws made before it. The ready functions instead judge states that the running demo produced.
 */
#include "programs/check-kernels/kernels.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/state.h"
#include "effects/fire/fire.h"
#include "effects/fractal/embossed_terrain.h"
#include "effects/fractal/escape_fractal.h"
#include "effects/fractal/fractal_texture.h"
#include "effects/fractal/zoom_julia.h"
#include "effects/ripple/ripple.h"
#include "effects/terrain/terrain.h"
#include "host/host.h"
#include "setups/fresh_state.h"
#include "setups/scene_states.h"

namespace {

// Turns a form's address into an integer, so kernels with different signatures share one callback
// type. Only equality matters to the callers: sets served by the same function give the same
// value.
template <typename Function>
uintptr_t formValue(Function function) {
    return reinterpret_cast<uintptr_t>(function);
}

void fillRandom(CheckRandom& random, uint8_t* bytes, int count) {
    for (int i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(random.next() >> 24);
}

// --- the expansion ---------------------------------------------------------

void runExpansion(InstructionSet set) {
    const ExpansionKernel expand = expansionKernel(set);
    expand(0);
    expand(1);
}

// Every pixel's bytes depend on its index, its palette entry and its place,
// so two frames that put every index at every column, under palettes that
// hold every component value, leave nothing unchecked.
void makeExpansionInput(CheckRandom& random, int n, char* what, int size) {
    static const char* const kPalettes[] = {"random 0..63 palette", "random full-byte palette",
                                            "palette of every component value", "fire palette"};
    // n % 4 picks the palette and n / 4 the frame, so the 12 inputs listed in kKernels meet each
    // of the 4 x 3 pairs once. Input 7 has palette 3 (fire) and frame 1.
    const int palette = n % 4;
    switch (palette) {
    case 0:
        for (uint8_t& component : state.Palette) component = static_cast<uint8_t>(random.below(64));
        break;
    case 1: fillRandom(random, state.Palette, kPaletteBytes); break;
    case 2:
        // The offsets 0, 85 and 170 wrap at 256, so each component runs through all 256 values
        // while the three within an entry stay different. Entry 200 becomes 200, 29, 114.
        for (int i = 0; i < 256; ++i)
            for (int k = 0; k < 3; ++k) state.Palette[3 * i + k] = static_cast<uint8_t>(i + 85 * k);
        break;
    default: buildFirePalette(); break;
    }
    const int frame = n / 4 % 3;
    // 200 equals 17 * 72 modulo 256, so frame 1 is frame 0 continued from row 72 to row 271. That
    // supplies the indices rows 200 to 255 would have held, which frame 0 lacks.
    if (frame < 2) {
        // Index (x + 17y + 200f) mod 256: 17 is odd, so the 200 rows of a
        // column give 200 different indices, and the two frames all 256.
        for (int y = 0; y < kFrameHeight; ++y)
            for (int x = 0; x < kFrameWidth; ++x)
                state.FrameBuffer[y * kFrameWidth + x] = static_cast<uint8_t>(x + 17 * y + 200 * frame);
    } else {
        fillRandom(random, state.FrameBuffer, kFrameBytes);
    }
    std::snprintf(what, static_cast<size_t>(size), "%s, %s", kPalettes[palette],
                  frame < 2 ? "every index at every column" : "random frame");
}

// --- the escape-time renderer ----------------------------------------------

void runEscapeFractal(InstructionSet set) { escapeFractalKernel(set)(); }

// Tells whether the demo's state can be given to the renderer yet. A table still full of zeros
// fails on sq[1]; the second test looks at the table's first element.
bool escapeFractalReady() {
    const int32_t* sq = state.SquareTable + kSquareTableCentre;
    return sq[1] == 1 && sq[-kSquareTableCentre] == kSquareTableCentre * kSquareTableCentre &&
           state.fractalPixelSize < 32768;
}

// C++ division truncates towards zero, so -1 / 256 would give 0. Here the remainder is made
// non-negative first (255 for -1) and subtracted, giving -256 / 256 = -1, as an arithmetic shift
// right by 8 does.
int64_t floorDiv256(int64_t v) { return (v - (((v % 256) + 256) % 256)) / 256; }

// The largest square-table index a frame of the current inputs reads, by the
// renderer's own steps with true products: inputs past the table are no
// input of the renderer, whose reference would read outside it.
int64_t largestSquareIndex() {
    const int64_t p = state.fractalPixelSize;
    int64_t largest = 0;
    auto note = [&largest](int64_t i) {
        if (i < 0) i = -i;
        if (i > largest) largest = i;
    };
    for (int r = 0; r < 100; r += 2) {
        for (int c = 0; c < 320; c += 2) {
            int64_t x = 0, y = 0, cRe, cIm;
            if (state.fractalMode == julia) {
                // The start point is divided by 256 because it plays the part of x and y. cRe and
                // cIm stay undivided: they are added to products of two such values before the
                // division, so they carry 256 times the scale.
                x = floorDiv256((c - 160) * p);
                y = floorDiv256((r - 100) * p);
                note(x);
                note(y);
                cRe = state.juliaRe;
                cIm = state.juliaIm;
            } else {
                // Both edges count as inside. Points in the rectangle add no table reads, and a
                // rectangle with left > right or top > bottom holds no point, so the whole grid is
                // then iterated.
                if (r >= state.interiorTop && r <= state.interiorBottom && c >= state.interiorLeft &&
                    c <= state.interiorRight)
                    continue;
                cRe = (c - 160) * p + mandelbrotCentreRe;
                cIm = (r - 100) * p;
            }
            for (int n = 1; n <= kEscapeIterations; ++n) {
                note(x + y);
                const int64_t nx = floorDiv256(x * x - y * y + cRe);
                const int64_t ny = floorDiv256(2 * x * y + cIm);
                x = nx;
                y = ny;
                note(x);
                note(y);
                // x and y have just been noted, so largest is already past the table and the
                // caller's comparison with kSquareTableCentre rejects the input. The result is
                // then only the largest so far; stopping keeps later products from growing without
                // bound.
                if (x > kSquareTableCentre || x < -kSquareTableCentre || y > kSquareTableCentre || y < -kSquareTableCentre)
                    return largest;
                if (x * x + y * y >= kEscapeRadiusSquared) break;
            }
        }
    }
    return largest;
}

// Every state scenes 2 to 4 can draw: the zoom's 132, the Julia widening's
// 25 pixel sizes, the 686 points of the JuliaPath. Then random inputs.
constexpr int kZoomStates = 132;
constexpr int kWideningStates = 25;
constexpr int kPathStates = 686;
// Inputs are numbered straight through the groups: 0..131 zoom, 132..156 widening, 157..842 path.
// The 64 that kKernels adds are the random ones, 843..906.
constexpr int kSceneStates = kZoomStates + kWideningStates + kPathStates;

void describeEscapeInput(const char* kind, int64_t largest, char* what, int size) {
    if (state.fractalMode == julia)
        std::snprintf(what, static_cast<size_t>(size), "%s: julia, pixel size %u, constant (%d, %d), squares to %lld", kind,
                      state.fractalPixelSize, state.juliaRe, state.juliaIm, static_cast<long long>(largest));
    else
        std::snprintf(what, static_cast<size_t>(size),
                      "%s: mandelbrot, pixel size %u, rectangle %d..%d x %d..%d, squares to %lld", kind,
                      state.fractalPixelSize, state.interiorLeft, state.interiorRight, state.interiorTop,
                      state.interiorBottom, static_cast<long long>(largest));
}

void makeEscapeFractalInput(CheckRandom& random, int n, char* what, int size) {
    buildSquareTable();
    // A random frame exposes a pixel that one form writes and another leaves alone; over a blank
    // frame a missed write of 0 would go unnoticed.
    fillRandom(random, state.FrameBuffer, kFrameBytes);
    if (n < kZoomStates) {
        selectMandelbrotMode();
        for (int i = 0; i < n; ++i) stepZoom();
        describeEscapeInput("zoom state", largestSquareIndex(), what, size);
        return;
    }
    if (n < kZoomStates + kWideningStates) {
        selectJuliaMode();
        for (int i = kZoomStates; i < n; ++i) stepJuliaWidening();
        describeEscapeInput("widening state", largestSquareIndex(), what, size);
        return;
    }
    if (n < kSceneStates) {
        selectJuliaMode();
        state.fractalPixelSize = kEmbossedPixelSize;
        for (int i = kZoomStates + kWideningStates; i < n; ++i) stepJuliaPath();
        describeEscapeInput("path state", largestSquareIndex(), what, size);
        return;
    }
    // Draws again until the input stays inside the square table. n fixes the mode, even for
    // mandelbrot and odd for julia, so rejections don't upset their balance. The number of draws
    // varies, so repeating one random input means making those before it from the same seed.
    for (;;) {
        if (n % 2 == 0) {
            selectMandelbrotMode();
            // Pixel sizes over the zoom's whole range, rectangles anywhere,
            // empty ones and ones that cover everything among them.
            state.fractalPixelSize = static_cast<uint32_t>(random.between(190, 9797));
            state.interiorLeft = static_cast<int16_t>(random.between(-40, 340));
            state.interiorRight = static_cast<int16_t>(random.between(-40, 340));
            state.interiorTop = static_cast<int16_t>(random.between(-40, 240));
            state.interiorBottom = static_cast<int16_t>(random.between(-40, 240));
        } else {
            selectJuliaMode();
            state.fractalPixelSize = static_cast<uint32_t>(random.between(178, 700));
            state.juliaRe = random.between(-160000, 30000);
            state.juliaIm = random.between(-460000, 50000);
        }
        const int64_t largest = largestSquareIndex();
        if (largest <= kSquareTableCentre) {
            describeEscapeInput("random", largest, what, size);
            return;
        }
    }
}

// --- the voxel landscape ---------------------------------------------------

void runVoxel(InstructionSet set) { voxelKernel(set)(); }

bool voxelReady() { return state.SinCosTable[0][1] == 256 && state.viewHeading < 360; }

void makeVoxelInput(CheckRandom& random, int n, char* what, int size) {
    resetTerrain();
    // Heights in runs along the rows, so spans of one row and of many occur;
    // every heading in both modes.
    const int low = n % 3 == 0 ? 0 : n % 3 == 1 ? 128 : 240;
    for (uint32_t i = 0; i < kHeightMapBytes;) {
        const auto h = static_cast<uint8_t>(random.between(low, 255));
        for (uint32_t run = 1 + random.below(6); run > 0 && i < kHeightMapBytes; --run) state.HeightMap[i++] = h;
    }
    // The 720 inputs are two rounds of 360 headings, first wrapping, then bounded. Input 451 is
    // bounded with heading 91, heights from 128 and viewY 0.
    state.voxelMode = n / 360 % 2 == 0 ? wrapping : bounded;
    state.viewHeading = static_cast<uint16_t>(n % 360);
    state.viewX = static_cast<uint16_t>(random.next());
    // Every tenth input gets the edge value 0, which random draws would seldom hit; no number is
    // drawn in that case.
    state.viewY = static_cast<uint16_t>(n % 10 == 1 ? 0 : random.next());
    fillRandom(random, state.FrameBuffer, kFrameBytes);
    std::snprintf(what, static_cast<size_t>(size), "%s, heading %u, view (%u, %u), heights %d..255",
                  state.voxelMode == wrapping ? "wrapping" : "bounded", state.viewHeading, state.viewX, state.viewY, low);
}

// --- the ripple landscape --------------------------------------------------

void runRipples(InstructionSet set) { rippleKernel(set)(); }

bool ripplesReady() {
    // The root table's second entry is round(163 * sqrt(1)); the ripple
    // scene's setup builds it together with the distances.
    return state.RootTable[1] == 163 && state.RippleDistanceTable[0] != 0;
}

void makeRipplesInput(CheckRandom& random, int n, char* what, int size) {
    static const struct {
        const char* name;
        int32_t low, high;
    } kWaves[] = {
        {"the damped wave's range", -2903, 2562}, {"any 16-bit height", -32768, 32767},
        {"troughs", -2903, -1500},                 {"crests", 1500, 2562},
        {"level water", 0, 0},
    };
    const auto& waves = kWaves[n % 5];
    // The setup comes before the fills, so nothing it writes can replace the random texture and
    // wave history.
    prepareRippleScene();
    fillRandom(random, state.FractalTexture, kFractalTextureBytes);
    for (uint32_t r = 0; r < kWaveHistoryEntries;) {
        const auto w = static_cast<int16_t>(random.between(waves.low, waves.high));
        for (uint32_t run = 1 + random.below(40); run > 0 && r < kWaveHistoryEntries; --run) state.WaveHistory[r++] = w;
    }
    fillRandom(random, state.FrameBuffer, kFrameBytes);
    std::snprintf(what, static_cast<size_t>(size), "waves of %s, random texture and frame", waves.name);
}

// --- the fractal texture ---------------------------------------------------

void runFractalTexture(InstructionSet set) {
    const FractalTextureKernel compute = fractalTextureKernel(set);
    // The inner call runs first and returns the position the second call continues from, so the
    // two halves can't be swapped or run apart.
    compute(compute(state.FractalTexture));
}

// Input 0 is the demo's own: the start values the texture is made from.
// Input 1 puts the point -1 in column 0 of row 0 with the bail-out at 1:
// its |z|^2 runs 1, 0, 1, ..., on the circle, where it must not escape.
void makeFractalTextureInput(CheckRandom& random, int n, char* what, int size) {
    if (n == 0) {
        std::snprintf(what, static_cast<size_t>(size), "the demo's start values");
        return;
    }
    if (n == 1) {
        state.textureImCounter = 0;
        state.textureScale = -kTextureReStart;
        state.textureBailout = 1;
        std::snprintf(what, static_cast<size_t>(size), "the point -1 on the circle |z|^2 = 1");
        return;
    }
    state.textureImCounter = random.between(-40000, 40000);
    state.textureScale = random.between(8192, 65536);
    state.textureBailout = random.between(1, 16);
    std::snprintf(what, static_cast<size_t>(size), "rows from %d, scale %d, bailout %d", state.textureImCounter,
                  state.textureScale, state.textureBailout);
}

// The demo makes the texture once, between scenes 5 and 6, so its states
// hold two inputs: the start values, and the counters the two halves leave.
// Each is checked at the first present checked that holds it.
bool fractalTextureReady() {
    // The call itself keeps the books: answering true records the row as checked, so ask once per
    // checked present and then run the check. Counters a, a, b, b give true, false, true, false.
    // Only the last row is remembered, so going back to a would count as new.
    static bool checkedOnce = false;
    static int32_t checkedRow = 0;
    if (checkedOnce && state.textureImCounter == checkedRow) return false;
    checkedOnce = true;
    checkedRow = state.textureImCounter;
    return true;
}

bool always() { return true; }

}  // namespace

// A row's position indexes the tallies and enters the random seed, so reordering rows changes the
// random inputs. kTimingCases refers to rows by name. The input counts follow the makers'
// arithmetic: 4 x 3 for expansion, 2 modes x 360 headings for voxel, 5 ranges x 8 for ripples, 2
// fixed and 5 random for the texture.
const Kernel kKernels[] = {
    {"expansion", runExpansion, [](InstructionSet set) { return formValue(expansionKernel(set)); }, always, 12,
     makeExpansionInput},
    {"escape-fractal", runEscapeFractal, [](InstructionSet set) { return formValue(escapeFractalKernel(set)); },
     escapeFractalReady, kSceneStates + 64, makeEscapeFractalInput},
    {"voxel", runVoxel, [](InstructionSet set) { return formValue(voxelKernel(set)); }, voxelReady, 720,
     makeVoxelInput},
    {"ripples", runRipples, [](InstructionSet set) { return formValue(rippleKernel(set)); }, ripplesReady, 40,
     makeRipplesInput},
    {"fractal-texture", runFractalTexture, [](InstructionSet set) { return formValue(fractalTextureKernel(set)); },
     fractalTextureReady, 7, makeFractalTextureInput},
};
const int kKernelCount = sizeof kKernels / sizeof kKernels[0];

// --- timing cases ----------------------------------------------------------

namespace {

void setupMemsetUnit() { resetStateForTest(); }
// Must stay the first timing case, since runTiming() divides the medians by that of measurement 0.
// The value changes with each call, so successive calls store different bytes.
void runMemsetUnit(InstructionSet) {
    static uint8_t value = 0;
    std::memset(state.PresentImage, value++, kPresentImageBytes);
}

// The expansion's floor: a copy of as many bytes into the PresentImage.
void runMemcpyUnit(InstructionSet) {
    static uint8_t source[kPresentImageBytes];
    std::memcpy(state.PresentImage, source, kPresentImageBytes);
}

void setupExpansion() {
    resetStateForTest();
    buildFirePalette();
    CheckRandom random{0x9E3779B9u};
    fillRandom(random, state.FrameBuffer, kFrameBytes);
}

void setupFire() {
    resetStateForTest();
    buildFirePalette();
    for (int i = 0; i < 300; ++i) {
        stepFire();
        stepFireScene();
    }
}
// Each call advances the field, so the calls of a batch differ. runTiming() restores the snapshot
// before each batch to start them all from the same fire.
void runFire(InstructionSet) { stepFire(); }

void setupBoundedVoxel() {
    setupEmbossedTerrain();
    // Rendering once leaves the patch in the state, so the voxel-bounded case can time the
    // landscape alone.
    renderEmbossedTerrain();
}
void runEmbossed(InstructionSet set) {
    setInstructionSet(set);
    renderEmbossedTerrain();
}

void setupWrapping(uint16_t heading) {
    resetStateForTest();
    resetTerrain();
    generatePlasmaTerrain();
    state.viewHeading = heading;
}

void setupRipples() {
    resetStateForTest();
    // Names the reference form directly, so the texture under the ripples doesn't depend on a set.
    // The 100 steps then let the rings spread before the snapshot.
    computeFractalTextureHalfReference(computeFractalTextureHalfReference(state.FractalTexture));
    prepareRippleScene();
    for (int i = 0; i < 100; ++i) stepRipples();
}

void runTexture(InstructionSet set) {
    // The two halves move this counter on, so it is put back before each call; otherwise the calls
    // of a batch would compute different rows.
    state.textureImCounter = 9901;
    runFractalTexture(set);
}

}  // namespace

// One row a case, laid out by hand.
// clang-format off
const TimingCase kTimingCases[] = {
    {"memset-unit", "M: memset of the 768,000-byte PresentImage", nullptr, false, setupMemsetUnit, runMemsetUnit},
    {"memcpy", "C: memcpy of 768,000 bytes into the PresentImage", nullptr, false, setupMemsetUnit,
     runMemcpyUnit},
    {"expansion", "expansion: both halves, fire palette, random frame", "expansion", true, setupExpansion, runExpansion},
    {"fire", "scene 1: stepFire, burning field", nullptr, false, setupFire, runFire},
    {"zoom-first", "scene 2: renderEscapeFractal, first frame (190, initial rectangle)", "escape-fractal", true, setupFirstZoomFrame, runEscapeFractal},
    {"zoom-last", "scene 2: renderEscapeFractal, last frame (9,797, empty rectangle)", "escape-fractal", true, setupLastZoomFrame,
     runEscapeFractal},
    {"julia-first", "scene 3: renderEscapeFractal, first frame (Julia, 178)", "escape-fractal", true, setupFirstJuliaFrame, runEscapeFractal},
    {"julia-678", "scenes 3/4: renderEscapeFractal (Julia, 678)", "escape-fractal", true, setupEmbossedTerrain, runEscapeFractal},
    {"embossed", "scene 4: renderEmbossedTerrain (Julia 678, patch, bounded voxel)", nullptr, true, setupEmbossedTerrain, runEmbossed},
    {"voxel-bounded", "scene 4 part: renderVoxelTerrain, bounded, over the patch", "voxel", true, setupBoundedVoxel, runVoxel},
    {"voxel-0", "scene 5: renderVoxelTerrain, wrapping, heading 0", "voxel", true, [] { setupWrapping(0); }, runVoxel},
    {"voxel-45", "scene 5: renderVoxelTerrain, wrapping, heading 45", "voxel", true, [] { setupWrapping(45); }, runVoxel},
    {"voxel-135", "scene 5: renderVoxelTerrain, wrapping, heading 135", "voxel", true, [] { setupWrapping(135); }, runVoxel},
    {"ripples", "scene 6: renderRipples, rings (100 steps in)", "ripples", true, setupRipples, runRipples},
    {"texture", "start-up: computeFractalTextureHalf, both halves", "fractal-texture", true, setupMemsetUnit, runTexture},
};
// clang-format on
const int kTimingCaseCount = sizeof kTimingCases / sizeof kTimingCases[0];
