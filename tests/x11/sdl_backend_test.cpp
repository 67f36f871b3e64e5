// The host on the real SDL backend, in a window on the X display: what the
// presenter and the cards put into OpenGL's buffers, and which messages SDL's
// events become. Run under an X server (scripts/test-x11).
#include <SDL.h>
#include <SDL_opengl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "core/state.h"
#include "host/host.h"
#include "platform/emulated/window_system.h"
#include "platform/sdl/sdl.h"
#include "tests/support/card_text.h"
#include "setups/fresh_state.h"
#include "tests/x11/scaled_picture.h"
#include "tests/x11/x11_probe.h"

namespace {

// What the back buffer held just before each swap, rows top first.
std::vector<std::vector<uint8_t>> swapped;

void recordSwap() {
    std::vector<uint8_t> bottomFirst(kClientImageBytes);
    sdlReadBackBuffer(bottomFirst.data());
    std::vector<uint8_t> topFirst(kClientImageBytes);
    const int rowBytes = kClientWidth * 3;
    for (int y = 0; y < kClientHeight; ++y)
        std::memcpy(topFirst.data() + y * rowBytes, bottomFirst.data() + (kClientHeight - 1 - y) * rowBytes,
                    rowBytes);
    swapped.push_back(topFirst);
}

std::vector<uint8_t> shownTopFirst() {
    std::vector<uint8_t> topFirst(kClientImageBytes);
    const int rowBytes = kClientWidth * 3;
    for (int y = 0; y < kClientHeight; ++y)
        std::memcpy(topFirst.data() + y * rowBytes, sdlShownImage() + (kClientHeight - 1 - y) * rowBytes,
                    rowBytes);
    return topFirst;
}

std::vector<uint8_t> filled(uint8_t level) { return std::vector<uint8_t>(kClientImageBytes, level); }

// The first pixel where two window images differ, for failure messages.
std::string firstDifference(const std::vector<uint8_t>& actual, const std::vector<uint8_t>& wanted,
                            size_t width = kClientWidth) {
    for (size_t i = 0; i < actual.size() && i < wanted.size(); ++i)
        if (actual[i] != wanted[i]) {
            const size_t pixel = i / 3;
            return "first difference at (" + std::to_string(pixel % width) + ", " + std::to_string(pixel / width) +
                   ") component " + std::to_string(i % 3) + ": " + std::to_string(actual[i]) + " instead of " +
                   std::to_string(wanted[i]);
        }
    return actual.size() == wanted.size() ? "none" : "sizes differ";
}

// The FrameBuffer through the Palette at twice its size, rows top first:
// what a present must show.
std::vector<uint8_t> expandedFrame() {
    std::vector<uint8_t> picture(kClientImageBytes);
    for (int y = 0; y < kClientHeight; ++y)
        for (int x = 0; x < kClientWidth; ++x) {
            const uint8_t index = state.FrameBuffer[(y / 2) * 320 + x / 2];
            for (int k = 0; k < 3; ++k)
                picture[(y * kClientWidth + x) * 3 + k] = static_cast<uint8_t>(4 * state.Palette[3 * index + k]);
        }
    return picture;
}

#define EXPECT_IMAGE(actual, wanted) EXPECT_TRUE((actual) == (wanted)) << firstDifference(actual, wanted)

// Shows a card the way the card operations do, without their sleep.
void paintCard(Card card) {
    state.CardSelector = card;
    platformInvalidate(static_cast<PlatformWindow>(state.mainWindow), false);
    pumpMessages();
}

SDL_Event keyEvent(SDL_Keycode key) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.keysym.sym = key;
    return event;
}

SDL_Event windowEvent(uint8_t which) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = which;
    return event;
}

// The one window of the process, made once: SDL keeps it for the run.
class SdlBackend : public testing::Test {
protected:
    static void SetUpTestSuite() {
        resetStateForTest();
        sdlSwapObserver = recordSwap;
        createMainWindow();
        afterCreation = swapped;
        // Drain what mapping the window produced (exposure, focus).
        PlatformMessage message;
        while (platformPeekMessage(message)) platformDispatchMessage(message);
    }
    void SetUp() override {
        ASSERT_TRUE(emulatedWindowAlive());
        sdlSwapObserver = recordSwap;
        swapped.clear();
    }
    static std::vector<std::vector<uint8_t>> afterCreation;
};
std::vector<std::vector<uint8_t>> SdlBackend::afterCreation;

TEST_F(SdlBackend, WindowIsTicWithA640By400ClientAreaAndNoSizingBorder) {
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_STREQ(SDL_GetWindowTitle(window), "Tic");
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(window, &width, &height);
    EXPECT_EQ(width, kClientWidth);
    EXPECT_EQ(height, kClientHeight);
    EXPECT_EQ(SDL_GetWindowFlags(window) & SDL_WINDOW_RESIZABLE, 0u);
    int doubleBuffered = 0, profile = 0;
    SDL_GL_GetAttribute(SDL_GL_DOUBLEBUFFER, &doubleBuffered);
    SDL_GL_GetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, &profile);
    EXPECT_EQ(doubleBuffered, 1);
    EXPECT_NE(profile, SDL_GL_CONTEXT_PROFILE_CORE);
    EXPECT_EQ(platformClientRect(static_cast<PlatformWindow>(state.mainWindow)).right, kClientWidth);
}

TEST_F(SdlBackend, BeforeTheFirstCardTheClientAreaShowsTheClassBackground) {
    // The first paint's erase is the only swap while the window is created.
    ASSERT_EQ(afterCreation.size(), 1u);
    EXPECT_IMAGE(afterCreation[0], filled(0x80));
}

TEST_F(SdlBackend, EveryWindowPixelIsTheExpansionOfItsFramePixel) {
    // Every index in use; components 0..63, 63 among them, differing per channel.
    for (int i = 0; i < 256; ++i) {
        state.Palette[3 * i + 0] = static_cast<uint8_t>(i % 64);
        state.Palette[3 * i + 1] = static_cast<uint8_t>(63 - i % 64);
        state.Palette[3 * i + 2] = static_cast<uint8_t>((i * 37 + i / 64) % 64);
    }
    for (int i = 0; i < kFrameBytes; ++i) state.FrameBuffer[i] = static_cast<uint8_t>(i * 7 + i / 320 * 3);
    presentFrame(1);
    ASSERT_EQ(swapped.size(), 1u);
    const std::vector<uint8_t> wanted = expandedFrame();
    EXPECT_IMAGE(swapped[0], wanted);
    // The copy that text is drawn onto is the same picture.
    EXPECT_IMAGE(shownTopFirst(), wanted);
}

TEST_F(SdlBackend, TitleCardsShowTheGroupNameThenPresentsBelowItOnBlack) {
    paintCard(Card::group);
    std::vector<uint8_t> group = filled(0);
    drawCardText(group.data(), RowOrder::topFirst, kGroupNameBox, groupName());
    // Cleared and swapped, then the text shown over the black.
    ASSERT_EQ(swapped.size(), 2u);
    EXPECT_IMAGE(swapped[0], filled(0));
    EXPECT_IMAGE(swapped[1], group);
    EXPECT_EQ(state.CardSelector, Card::none);

    paintCard(Card::presents);
    std::vector<uint8_t> presents = group;
    drawCardText(presents.data(), RowOrder::topFirst, kPresentsBox, presentsText());
    ASSERT_EQ(swapped.size(), 3u);
    EXPECT_IMAGE(swapped[2], presents);
}

TEST_F(SdlBackend, EndCardClearsWhatWasShownAndDrawsBothLines) {
    state.Palette[3 * 5] = 63;
    std::memset(state.FrameBuffer, 5, kFrameBytes);
    presentFrame(1);
    paintCard(Card::end);
    std::vector<uint8_t> end = filled(0);
    drawCardText(end.data(), RowOrder::topFirst, kCreditLineBox, creditLine());
    drawCardText(end.data(), RowOrder::topFirst, kVersionLineBox, versionLine());
    ASSERT_GE(swapped.size(), 2u);
    EXPECT_IMAGE(swapped.back(), end);
}

// Keys become the messages the system delivers: with Alt held (and for F10
// and Alt itself) the system-key messages, so that Alt+Enter is not Enter.
TEST_F(SdlBackend, KeysBecomeTheirMessagesAsTheSystemDeliversThem) {
    const struct {
        SDL_Keycode key;
        uint16_t modifiers;
        bool released;
        uint32_t message, virtualKey;
    } cases[] = {
        {SDLK_RETURN, KMOD_NONE, false, msgKeyDown, keyEnter},   {SDLK_KP_ENTER, KMOD_NONE, false, msgKeyDown, keyEnter},
        {SDLK_ESCAPE, KMOD_NONE, false, msgKeyDown, keyEscape},  {SDLK_a, KMOD_NONE, false, msgKeyDown, 'A'},
        {SDLK_SPACE, KMOD_NONE, false, msgKeyDown, keySpace},    {SDLK_F11, KMOD_NONE, false, msgKeyDown, keyF11},
        {SDLK_PAUSE, KMOD_NONE, false, msgKeyDown, 0},           {SDLK_RETURN, KMOD_NONE, true, msgKeyUp, keyEnter},
        {SDLK_RETURN, KMOD_LALT, false, msgSysKeyDown, keyEnter}, {SDLK_RETURN, KMOD_RALT, false, msgSysKeyDown, keyEnter},
        {SDLK_RETURN, KMOD_LALT, true, msgSysKeyUp, keyEnter},   {SDLK_ESCAPE, KMOD_LALT, false, msgSysKeyDown, keyEscape},
        {SDLK_F4, KMOD_LALT, false, msgSysKeyDown, keyF4},       {SDLK_F10, KMOD_NONE, false, msgSysKeyDown, keyF10},
        {SDLK_LALT, KMOD_LALT, false, msgSysKeyDown, keyAlt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.key) + (c.modifiers != KMOD_NONE ? " with Alt" : "") + (c.released ? " up" : ""));
        SDL_Event event = keyEvent(c.key);
        event.key.keysym.mod = c.modifiers;
        if (c.released) {
            event.type = SDL_KEYUP;
            event.key.state = SDL_RELEASED;
        }
        ASSERT_EQ(SDL_PushEvent(&event), 1);
        PlatformMessage message{};
        ASSERT_TRUE(platformPeekMessage(message));
        EXPECT_EQ(message.message, c.message);
        EXPECT_EQ(message.wParam, c.virtualKey);
        EXPECT_FALSE(platformPeekMessage(message));
    }
}

// A key held down repeats, each repeat marked as the system marks it (lParam
// bit 30), and the host takes one pause a press, not one a repeat: Space
// with its repeat pauses the pump until P, pushed from another thread
// 300 ms later, resumes it (were the repeat taken, it would resume at once).
TEST_F(SdlBackend, AKeyHeldDownIsMarkedAsRepeatedAndPausesOnce) {
    for (const bool repeated : {false, true}) {
        SDL_Event event = keyEvent(SDLK_SPACE);
        event.key.repeat = repeated ? 1 : 0;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
        PlatformMessage message{};
        ASSERT_TRUE(platformPeekMessage(message));
        EXPECT_EQ(message.wParam, keySpace);
        EXPECT_EQ((message.lParam & kKeyRepeatedBit) != 0, repeated);
    }
    for (const int repeat : {0, 1}) {
        SDL_Event event = keyEvent(SDLK_SPACE);
        event.key.repeat = static_cast<uint8_t>(repeat);
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }
    std::thread resume([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        SDL_Event event = keyEvent(SDLK_p);
        SDL_PushEvent(&event);
    });
    const auto began = std::chrono::steady_clock::now();
    pumpMessages();
    const auto held = std::chrono::steady_clock::now() - began;
    resume.join();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    EXPECT_GE(held, std::chrono::milliseconds(250)) << "the repeats were taken as presses";
}

TEST_F(SdlBackend, EnterTakesEffectInThePumpAndOtherKeysChangeNothing) {
    state.SkipFlag = 0;
    SDL_Event event = keyEvent(SDLK_b);
    SDL_PushEvent(&event);
    pumpMessages();
    EXPECT_EQ(state.SkipFlag, 0);
    event = keyEvent(SDLK_RETURN);
    SDL_PushEvent(&event);
    EXPECT_EQ(state.SkipFlag, 0);  // queued, not yet looked at
    pumpMessages();
    EXPECT_EQ(state.SkipFlag, 1);
}

TEST_F(SdlBackend, ExposureShowsWhatTheWindowShowedAgainAndAsksForAPaint) {
    paintCard(Card::group);
    const std::vector<uint8_t> card = swapped.back();
    swapped.clear();
    SDL_Event event = windowEvent(SDL_WINDOWEVENT_EXPOSED);
    SDL_PushEvent(&event);
    PlatformMessage message{};
    ASSERT_TRUE(platformPeekMessage(message));
    EXPECT_EQ(message.message, msgPaint);
    ASSERT_EQ(swapped.size(), 1u);
    EXPECT_IMAGE(swapped[0], card);
    // No card selected: the paint draws nothing and validates the window.
    platformDispatchMessage(message);
    EXPECT_FALSE(platformPeekMessage(message));
    EXPECT_EQ(swapped.size(), 1u);
}

// --- a window resized from outside ---

// A whole client area of any size, rows top first.
struct ClientImage {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

// What the back buffer held over the whole client area just before each swap.
std::vector<ClientImage> wholeSwaps;

void recordWholeSwap() {
    ClientImage image;
    SDL_GL_GetDrawableSize(SDL_GL_GetCurrentWindow(), &image.width, &image.height);
    std::vector<uint8_t> bottomFirst(static_cast<size_t>(image.width) * image.height * 3);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, image.width, image.height, GL_RGB, GL_UNSIGNED_BYTE, bottomFirst.data());
    const size_t rowBytes = static_cast<size_t>(image.width) * 3;
    image.rgb.resize(bottomFirst.size());
    for (int y = 0; y < image.height; ++y)
        std::memcpy(image.rgb.data() + y * rowBytes, bottomFirst.data() + (image.height - 1 - y) * rowBytes, rowBytes);
    wholeSwaps.push_back(std::move(image));
}

// The picture at its scale and place in a whole client image, black around.
#define EXPECT_SCALED(actual, clientWidth, clientHeight, picture)                                  \
    do {                                                                                          \
        ASSERT_EQ((actual).width, clientWidth);                                                   \
        ASSERT_EQ((actual).height, clientHeight);                                                 \
        const std::string difference =                                                            \
            scaledPictureDifference((actual).rgb.data(), clientWidth, clientHeight, (picture).data()); \
        EXPECT_TRUE(difference.empty()) << difference;                                            \
    } while (0)

// What a swap may leave in the back buffer: double buffering keeps no
// promise about it (here the other buffer's picture of two swaps ago, or
// anything). Mesa under Xvfb keeps the buffer as it was, so the test fills
// it with a colour no picture has, behind the presenter's back (the clear
// colour the host set is put back).
void plantGarbageInTheBackBuffer() {
    GLfloat clearColour[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(SDL_GL_GetCurrentWindow(), &width, &height);
    glViewport(0, 0, width, height);
    glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
}

// Pumps as the demo does until the client area has the given size, then a
// little longer for the exposures that come with it.
bool pumpUntilClientIs(int width, int height) {
    for (int tries = 0; tries < 500; ++tries) {
        pumpMessages();
        const PlatformRect client = platformClientRect(static_cast<PlatformWindow>(state.mainWindow));
        if (client.right == width && client.bottom == height) {
            for (int settle = 0; settle < 5; ++settle, SDL_Delay(10)) pumpMessages();
            return true;
        }
        SDL_Delay(10);
    }
    return false;
}

// The window has no sizing border, but the display may still resize it (a
// window manager, or xdotool here). The size change reaches the window
// procedure as a size message: the picture is then drawn at the largest
// whole multiple of the frame that fits, centred, black around it (shrunk
// to fit below 1x), frames and cards alike, and stays so through the
// double buffering and exposures; the picture that was on screen is drawn
// again at its new size. Back at 640 x 400 everything is as before.
TEST_F(SdlBackend, ZResizedFromOutsideThePictureIsScaledAndCentred) {
    const unsigned long window = findWindow(state.WindowTitle);
    ASSERT_NE(window, 0u);
    for (int i = 0; i < 256; ++i) {
        state.Palette[3 * i + 0] = static_cast<uint8_t>(i % 64);
        state.Palette[3 * i + 1] = static_cast<uint8_t>((i / 4) % 64);
        state.Palette[3 * i + 2] = static_cast<uint8_t>(63 - i % 64);
    }
    for (int i = 0; i < kFrameBytes; ++i) state.FrameBuffer[i] = static_cast<uint8_t>(i % 320 + i / 320 * 5);
    const std::vector<uint8_t> picture = expandedFrame();
    std::vector<uint8_t> group = filled(0);
    drawCardText(group.data(), RowOrder::topFirst, kGroupNameBox, groupName());

    sdlSwapObserver = recordWholeSwap;
    const struct {
        int width, height;
        int viewport[4];  // the picture's rectangle, from the bottom left
    } sizes[] = {
        {1280, 800, {0, 0, 1280, 800}},   // 4x, filled
        {800, 600, {80, 100, 640, 400}},  // 2x, black all round
        {1000, 700, {20, 50, 960, 600}},  // 3x: frame pixels of 3 x 3
        {480, 300, {80, 50, 320, 200}},   // 1x
        {300, 180, {6, 0, 288, 180}},     // below 1x: 16:10 shrunk to the height
        {640, 400, {0, 0, 640, 400}},
    };
    presentFrame(1);
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        wholeSwaps.clear();
        ASSERT_TRUE(resizeWindow(window, size.width, size.height));
        EXPECT_TRUE(pumpUntilClientIs(size.width, size.height)) << "no size message came";
        GLint viewport[4] = {};
        glGetIntegerv(GL_VIEWPORT, viewport);
        for (int k = 0; k < 4; ++k) EXPECT_EQ(viewport[k], size.viewport[k]) << k;
        // The frame on screen is drawn again at the new size.
        ASSERT_FALSE(wholeSwaps.empty());
        EXPECT_SCALED(wholeSwaps.back(), size.width, size.height, picture);

        // Presents into both buffers in turn, and exposures, keep it so,
        // whatever a swap left in the back buffer.
        for (int present = 0; present < 3; ++present) {
            wholeSwaps.clear();
            if (present == 1) plantGarbageInTheBackBuffer();
            presentFrame(1);
            ASSERT_EQ(wholeSwaps.size(), 1u);
            EXPECT_SCALED(wholeSwaps[0], size.width, size.height, picture);
        }
        SDL_Event exposure = windowEvent(SDL_WINDOWEVENT_EXPOSED);
        SDL_PushEvent(&exposure);
        pumpMessages();
        ASSERT_GE(wholeSwaps.size(), 2u);
        for (size_t i = 1; i < wholeSwaps.size(); ++i) EXPECT_SCALED(wholeSwaps[i], size.width, size.height, picture);

        wholeSwaps.clear();
        paintCard(Card::group);
        ASSERT_GE(wholeSwaps.size(), 2u);
        EXPECT_SCALED(wholeSwaps.back(), size.width, size.height, group);
        presentFrame(1);
    }
}

// Last: the close request destroys the window.
TEST_F(SdlBackend, ZZCloseFromTheWindowManagerIsAPostedCloseThatDestroysTheWindow) {
    SDL_Event close = windowEvent(SDL_WINDOWEVENT_CLOSE);
    SDL_PushEvent(&close);
    SDL_Event key = keyEvent(SDLK_RETURN);
    SDL_PushEvent(&key);
    PlatformMessage message{};
    // Posted messages come before input.
    ASSERT_TRUE(platformPeekMessage(message));
    EXPECT_EQ(message.message, msgClose);
    platformDispatchMessage(message);
    EXPECT_FALSE(emulatedWindowAlive());
    ASSERT_TRUE(platformPeekMessage(message));
    EXPECT_EQ(message.message, msgQuit);
    EXPECT_FALSE(platformPeekMessage(message));
}

}  // namespace
