// The picture and the card text, drawn in software into a back buffer and
// the window image that a swap shows.
//
// The pictures are rendered lazily: a clear and the quadrants drawn since
// are kept as a description, and turned into bytes only when
// something looks at the window (a PNG, a video, a test) or draws text on
// it. A run that nothing watches never copies a frame. The rectangles are
// read from the caller's pixels at that moment: the host rewrites its
// PresentImage only while drawing the next frame, when nothing looks.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "host/platform.h"
#include "platform/emulated/window_system.h"
#include "platform/emulated/software_image.h"
#include "platform/headless/headless_internal.h"

namespace {
uint32_t viewportsSet, fullScreenSwitches;  // since the reset (tests)

// One quadrant of a picture, at its place.
struct PendingDraw {
    SoftPlace place;
    int32_t width, height;
    const uint8_t* pixels;
};

// A picture: what its memory holds, then the draws to put over it.
struct Picture {
    enum Base : uint8_t {
        rendered,   // the memory holds the picture, up to the pending draws
        cleared,    // one colour (clearColor), whatever the memory holds
        undefined,  // as after a swap: black where no pending draw covers it
    };
    uint8_t* memory;
    Base base;
    uint32_t clearColor;  // 0x00BBGGRR
    static constexpr int kMaxPending = 8;
    PendingDraw pending[kMaxPending];
    int pendingCount;
};

uint8_t images[2][kClientImageBytes];
Picture pictures[2];
Picture* backBuffer = &pictures[0];
Picture* windowPicture = &pictures[1];
PictureLayout layout;
TextColors textColors;
bool pictureOpen;
SwapInterval swapInterval;
uint64_t lastSwapRefresh;

struct Span {
    int32_t first, last;  // image pixels, last exclusive
};

// Where a draw lands: its columns and its rows counted from the bottom,
// clipped to the image (as softDrawPixels clips it).
// The pixels whose centres lie in [from, from + count * zoom).
Span zoomedSpan(int32_t from, int32_t count, float zoom, int32_t limit) {
    const int32_t last = zoom == 1 ? from + count
                                   : static_cast<int32_t>(std::ceil(from + count * static_cast<double>(zoom) - 0.5));
    return Span{std::max(from, 0), std::min(last, limit)};
}

void placeOf(const PendingDraw& draw, Span& columns, Span& rows) {
    columns = zoomedSpan(draw.place.x, draw.width, draw.place.zoomX, kClientWidth);
    rows = zoomedSpan(draw.place.y, draw.height, draw.place.zoomY, kClientHeight);
}

bool covers(const PendingDraw& outer, const PendingDraw& inner) {
    Span outerColumns, outerRows, innerColumns, innerRows;
    placeOf(outer, outerColumns, outerRows);
    placeOf(inner, innerColumns, innerRows);
    return outerColumns.first <= innerColumns.first && innerColumns.last <= outerColumns.last &&
           outerRows.first <= innerRows.first && innerRows.last <= outerRows.last;
}

// Whether the pending draws together cover every pixel of the image.
bool coversTheImage(const Picture& picture) {
    for (int32_t row = 0; row < kClientHeight; ++row) {
        // The row's spans in order of their first column (a handful at most).
        Span spans[Picture::kMaxPending];
        int count = 0;
        for (int i = 0; i < picture.pendingCount; ++i) {
            Span columns, rows;
            placeOf(picture.pending[i], columns, rows);
            if (row < rows.first || row >= rows.last || columns.first >= columns.last) continue;
            int at = count++;
            for (; at > 0 && spans[at - 1].first > columns.first; --at) spans[at] = spans[at - 1];
            spans[at] = columns;
        }
        int32_t reached = 0;
        for (int i = 0; i < count && spans[i].first <= reached; ++i) reached = std::max(reached, spans[i].last);
        if (reached < kClientWidth) return false;
    }
    return true;
}

// The picture's bytes into out (which may be its own memory).
void renderInto(const Picture& picture, uint8_t* out) {
    if (picture.base == Picture::cleared)
        softFill(out, picture.clearColor);
    else if (picture.base == Picture::undefined && !coversTheImage(picture))
        softFill(out, 0);
    else if (picture.base == Picture::rendered && out != picture.memory)
        std::memcpy(out, picture.memory, kClientImageBytes);
    for (int i = 0; i < picture.pendingCount; ++i) {
        const PendingDraw& draw = picture.pending[i];
        softDrawPixels(draw.place, out, RowOrder::topFirst, draw.width, draw.height, draw.pixels);
    }
}

void render(Picture& picture) {
    if (picture.base == Picture::rendered && picture.pendingCount == 0) return;
    renderInto(picture, picture.memory);
    picture.base = Picture::rendered;
    picture.pendingCount = 0;
}

void clearTo(Picture& picture, uint32_t color) {
    picture.base = Picture::cleared;
    picture.clearColor = color;
    picture.pendingCount = 0;
}

}  // namespace

void headlessResetGraphics() {
    for (int i = 0; i < 2; ++i) {
        pictures[i].memory = images[i];
        clearTo(pictures[i], 0);
    }
    backBuffer = &pictures[0];
    windowPicture = &pictures[1];
    layout = PictureLayout{};
    textColors = TextColors{};
    pictureOpen = false;
    swapInterval = SwapInterval::driverDefault;
    lastSwapRefresh = 0;
    viewportsSet = 0;
    fullScreenSwitches = 0;
}

uint64_t headlessLastSwapRefresh() { return lastSwapRefresh; }

uint64_t headlessRefreshesBefore(uint64_t milliseconds) {
    const uint64_t perSecond = 1000ull * headlessConfig.refreshSeconds;
    return (milliseconds * headlessConfig.refreshes + perSecond - 1) / perSecond;
}

const uint8_t* headlessWindowImage() {
    render(*windowPicture);
    return windowPicture->memory;
}

void headlessCopyWindowImage(uint8_t* out) { renderInto(*windowPicture, out); }

HeadlessViewport headlessViewport() {
    return HeadlessViewport{layout.x, layout.y, layout.width, layout.height, viewportsSet};
}

uint32_t headlessFullScreenSwitches() { return fullScreenSwitches; }
// No monitor: nothing to fit.
bool platformWorkArea(int32_t&, int32_t&) { return false; }

bool emulatedOpenNativeWindow(const PlatformNewWindow&) {
    return headlessConfig.failure != HeadlessFailure::window;
}

// No display: full screen is a state the window keeps, and what it shows
// (the client area) stays as it is.
bool emulatedSetNativeFullScreen(bool) {
    ++fullScreenSwitches;
    return true;
}

void emulatedFillClientArea(uint32_t color) { clearTo(*windowPicture, color); }

SwapInterval headlessSwapInterval() { return swapInterval; }

PictureFailure platformOpenPicture(PlatformWindow, SwapInterval interval) {
    if (headlessConfig.failure == HeadlessFailure::pixelFormat) return PictureFailure::format;
    if (headlessConfig.failure == HeadlessFailure::context) return PictureFailure::context;
    pictureOpen = true;
    swapInterval = interval;
    layout = kWholeClientLayout;
    return PictureFailure::none;
}

void platformClosePicture(PlatformWindow) { pictureOpen = false; }

void platformPlacePicture(const PictureLayout& placed) {
    layout = placed;
    ++viewportsSet;
}

void platformClearPicture() {
    if (pictureOpen) clearTo(*backBuffer, 0);
}

void platformDrawPicture(const uint8_t* presentImage) {
    if (!pictureOpen) return;
    Picture& picture = *backBuffer;
    for (int q = 0; q < 4; ++q) {
        const PendingDraw draw{softQuadrantPlace(layout, q), kQuadrantWidth, kQuadrantHeight,
                               presentImage + q * kPictureQuadrantBytes};
        // A draw that another covers can never be seen.
        int kept = 0;
        for (int i = 0; i < picture.pendingCount; ++i)
            if (!covers(draw, picture.pending[i])) picture.pending[kept++] = picture.pending[i];
        picture.pendingCount = kept;
        if (picture.pendingCount == Picture::kMaxPending) render(picture);
        picture.pending[picture.pendingCount++] = draw;
    }
}

void platformShowPicture() {
    if (!pictureOpen) return;
    // The frame's cost on a slow machine lands just before the present's wait.
    headlessAdvanceClock(headlessConfig.frameCostMs);
    if (const uint64_t refreshes = headlessConfig.refreshes; refreshes != 0) {
        const uint64_t perSecond = 1000ull * headlessConfig.refreshSeconds;
        const uint64_t now = headlessNow();
        lastSwapRefresh = now * refreshes / perSecond + 1;
        const uint64_t end = (lastSwapRefresh * perSecond + refreshes - 1) / refreshes;
        headlessAdvanceClock(static_cast<uint32_t>(end - now));
    }
    headlessEndArmedWait();
    std::swap(backBuffer, windowPicture);
    // The new back buffer's contents are undefined, as after a real swap.
    backBuffer->base = Picture::undefined;
    backBuffer->pendingCount = 0;
}

void platformSetTextColors(uint32_t text, uint32_t background) { textColors = TextColors{text, background}; }

void platformDrawText(int32_t x, int32_t y, const char* text, int32_t count) {
    if (!emulatedWindowAlive()) return;
    render(*windowPicture);
    softTextOut(textColors, windowPicture->memory, RowOrder::topFirst, x, y, text, count);
}
