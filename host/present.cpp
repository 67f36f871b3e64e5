#include <bit>
#include <cstdio>
#include <cstring>

#include "core/environment.h"
#include "core/kernel_table.h"
#include "core/state.h"
#include "host/host.h"

void (*presentObserver)(uint16_t ticks) = nullptr;
bool presenterSpins = false;

bool choosePresenterWait(char (&why)[kPresenterWaitMessageBytes]) {
    why[0] = '\0';
    static char copy[kEnvironmentValueBytes];
    const char* value = environmentValue("TIC_WAIT", copy);
    if (value == nullptr || value[0] == '\0' || std::strcmp(value, "rest") == 0) {
        presenterSpins = false;
        return true;
    }
    if (std::strcmp(value, "spin") == 0) {
        presenterSpins = true;
        return true;
    }
    std::snprintf(why, sizeof why, "TIC_WAIT=\"%.40s\" names no wait: spin or rest (the default)", value);
    return false;
}

bool presentsUnseen = false;

bool (*presentImageWanted)() = nullptr;

namespace {

// The PresentImage fills the client area: two halves side by side.
static_assert(kPresentImageBytes == kClientImageBytes);

// The palette scaled to 8-bit intensities, one pixel's red, green and blue
// in the low three bytes. 4 * 63 = 252: the product is taken in 8 bits.
void scalePalette(uint64_t shown[256]) {
    for (int i = 0; i < 256; ++i) {
        const uint8_t* entry = state.Palette + 3 * i;
        shown[i] = static_cast<uint64_t>(shownIntensity(entry[0])) |
                   static_cast<uint64_t>(shownIntensity(entry[1])) << 8 |
                   static_cast<uint64_t>(shownIntensity(entry[2])) << 16;
    }
}

// One FrameBuffer row of 160 pixels into two 960-byte image rows, upper and
// the one below it, each pixel twice. Four pixels make 24 bytes: three 8-byte
// stores per row where the machine is little-endian, byte stores elsewhere.
void expandRow(const uint8_t* source, uint8_t* out, const uint64_t shown[256]) {
    uint8_t* below = out - kHalfImageRowBytes;
    if constexpr (std::endian::native == std::endian::little) {
        for (int x = 0; x < 160; x += 4, out += 24) {
            const uint64_t p = shown[source[x]], q = shown[source[x + 1]];
            const uint64_t r = shown[source[x + 2]], s = shown[source[x + 3]];
            // Three separate stores: one 24-byte copy from a local array
            // goes through the stack and costs four times as much.
            const uint64_t first = p | p << 24 | q << 48;
            const uint64_t second = q >> 16 | q << 8 | r << 32 | r << 56;
            const uint64_t third = r >> 8 | s << 16 | s << 40;
            std::memcpy(out, &first, 8);
            std::memcpy(out + 8, &second, 8);
            std::memcpy(out + 16, &third, 8);
            std::memcpy(below, &first, 8);
            std::memcpy(below + 8, &second, 8);
            std::memcpy(below + 16, &third, 8);
            below += 24;
        }
    } else {
        for (int x = 0; x < 160; ++x, out += 6, below += 6) {
            const uint64_t p = shown[source[x]];
            for (int k = 0; k < 3; ++k)
                out[k] = out[k + 3] = below[k] = below[k + 3] = static_cast<uint8_t>(p >> (8 * k));
        }
    }
}

}  // namespace

// Half h (columns 160h .. 160h + 159) into its 320 x 400 half image, which is
// quadrants 2h and 2h + 1 stored one after another, bottom row first.
void expandHalfFrameReference(int half) {
    uint64_t shown[256];
    scalePalette(shown);
    uint8_t* halfImage = state.PresentImage + half * 2 * kQuadrantBytes;
    const uint8_t* source = state.FrameBuffer + half * kHalfFrameColumns;
    for (int y = 0; y < kFrameHeight; ++y, source += kFrameWidth) {
        uint8_t* upper = halfImage + (kHalfImageTopRow - 2 * y) * kHalfImageRowBytes;
        expandRow(source, upper, shown);
    }
}

static KernelTable<ExpansionKernel> expansionKernels{expandHalfFrameReference, TIC_X86_FORM(expandHalfFrameSse2),
                                                     TIC_X86_FORM(expandHalfFrameSsse3),
                                                     TIC_X86_FORM(expandHalfFrameAvx2),
                                                     TIC_X86_FORM(expandHalfFrameAvx512)};

ExpansionKernel expansionKernel(InstructionSet set) { return kernelForSet(expansionKernels, set); }

void expandHalfFrame(int half) { expansionKernels.active(half); }

// The quadrants are the seam's picture.
static_assert(kQuadrantBytes == kPictureQuadrantBytes);

void drawQuadrants() {
    // The swap leaves the back buffer undefined: black around the picture
    // again on every frame (at 640 x 400 the quadrants cover it all).
    if (!shownLayout.fillsDrawable) platformClearPicture();
    platformDrawPicture(state.PresentImage);
    platformShowPicture();
}

uint16_t presentFrame(uint8_t minimumTicks) {
    if (presentsUnseen) return minimumTicks;
    if (presentImageWanted == nullptr || presentImageWanted()) {
        expandHalfFrame(0);
        expandHalfFrame(1);
    }
    drawQuadrants();
    noteFramePresented();

    // Wait on the millisecond clock, no messages. The count can change only
    // where the accumulator crosses a multiple of the tick (65536 is one
    // too), so the backend rests until the next such moment and the reads
    // give what reading without rest gives. TIC_WAIT=spin reads without rest.
    uint16_t ticks;
    do {
        if (!presenterSpins)
            platformWaitUntil(state.tickLastTime + (kTickMilliseconds - state.tickAccumulator % kTickMilliseconds));
        const uint32_t now = platformMilliseconds();
        const uint32_t elapsed = now - state.tickLastTime;
        state.tickLastTime = now;
        state.tickAccumulator = static_cast<uint16_t>(state.tickAccumulator + elapsed);
        ticks = static_cast<uint16_t>(state.tickAccumulator / kTickMilliseconds);
    } while (static_cast<uint8_t>(ticks) < minimumTicks);
    state.tickAccumulator = 0;  // the milliseconds beyond the last whole tick are dropped

    runLogPresent(ticks, minimumTicks);
    if (presentObserver != nullptr) presentObserver(ticks);
    return ticks;
}
