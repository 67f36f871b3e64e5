// tic-x11-driver: runs a program that shows the demo in an X window (on
// $DISPLAY) and checks what a user sees and what the keys and the close box
// do, from screenshots alone.
//
//   tic-x11-driver [OPTIONS] MODE [MODE-ARGUMENTS] -- PROGRAM [ARGUMENTS...]
//
// starts PROGRAM with its ARGUMENTS (for example `-- wine tic-demo.exe`),
// finds its window by the title, and runs MODE:
//   walk                 cards, then Enter through every scene, end card, exit 0
//   esc                  Esc in the first scene: end card, exit 0 about 4 s later
//   close                close request in the first scene: exit 0, no end card
//   altf4                Alt+F4 in the first scene: as the close request
//   close-during CARD    close request while CARD (group, presents or end) is
//                        shown: the card is held its time, nothing follows it, exit 0
//   pause SECONDS        Space in the first scene: the picture holds for
//                        SECONDS; P: the scene goes on; S, then Esc (with
//                        --replay: the present after the pause counts its
//                        own frame, not the pause, and the screenshot S
//                        wrote is the replay's PNG of its present)
//   window W H [resizable] WM
//                        a program that shows frames at once (tic-demo
//                        --scene 1), under the window manager WM: the client
//                        area is W x H with the picture at its scale, the
//                        size hints fix W x H; maximised, a resizable window
//                        shows the largest whole multiple, a fixed one keeps
//                        W x H; close
//   snapshot MS OUT.png  a PNG of the window MS ms into the first scene
//   wine-views WINE RESIZER
//                        the Windows build under Wine in its first scene:
//                        resized by RESIZER (tic-wine-resize.exe, run by
//                        WINE), Alt+Enter, F11, then RESIZER --dpi 192 (a move
//                        to a monitor of 200 %): each picture at its scale and
//                        place, the window back at (16, 16) after F11 and at
//                        the suggested (40, 30) after the move, no key taken
//                        for Enter, the scene going on; close
//   fullscreen-f11       a program started full screen with no window manager
//                        (tic-demo.exe --fullscreen under Wine): frames at
//                        the screen's scale, then F11: the window of --size,
//                        --window-at and --window-size, frames at its scale;
//                        close
//   screensaver key|click|move
//                        the Windows build's tic-saver.scr /s under Wine, the
//                        pointer at (960, 540) as it starts: frames after the
//                        cards' time at their scale, a jiggle of the mouse by
//                        a few pixels that does not end it, then a key, a
//                        click or a move to (1400, 800) that does: exit 0, no
//                        end card, a looping run's log ending in a close
//   screens [WM]         in the first scene: the window resized to 1280x800,
//                        800x600 and 300x180, then (with the window manager
//                        WM started, which full screen needs) Alt+Enter and
//                        F11: each picture at its scale and place; close
//   saver WIDTH HEIGHT   a WIDTH x HEIGHT window made here and named in
//                        XSCREENSAVER_WINDOW, as XScreenSaver hands one to a
//                        hack: a looping run (its log says so), frames at
//                        their scale and place in it, then
//                        SIGTERM ends the program within a second, leaving
//                        the window there and nothing in it
// Options:
//   --client child       the client area is the window's first child window
//                        (Wine's OpenGL windows), not the window itself
//   --focus              give the window the input focus before every key
//                        (Wine does not take it by itself) and press it on
//                        the keyboard (XTEST), not as an event sent to the window
//   --cards gdi          the cards' texts are the system's (the Windows build
//                        draws them with GDI), not our font: a card is known
//                        by the grey of its texts in the boxes around their
//                        places, on the picture at its scale
//   --size WxH           the client area is W x H (default 640x400)
//   --window-at X,Y      the window is at (X, Y) on the screen when it appears
//   --window-size WxH    the window, frame and all, is W x H when it appears
//   --icon PNG           the window's _NET_WM_ICON holds the PNG's picture at
//                        its size (repeatable): the program's icon, not a default
//   --shot-scale N       the screenshot S writes is at N x (the program's
//                        --shot-scale N): so is the replay's PNG it must equal
//   --replay CAPTURE LOG after an exit with code 0, CAPTURE (tic-capture)
//                        replays LOG, the run log the program recorded
//                        (pass it --record LOG), and every frame screenshot
//                        must equal the replayed frame of a present, at its
//                        scale and place, the screenshots' presents in order
// And without a program:
//   tic-x11-driver xwd2png IN.xwd OUT.png
//   tic-x11-driver classify-gdi IN.xwd
//                        names what a screenshot of the Windows build's client
//                        area shows, by --cards gdi: background, black, group,
//                        presents, end or frame
#include <fcntl.h>
#include <png.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/state.h"
#include "host/host.h"
#include "host/platform.h"
#include "core/fnv1a.h"
#include "programs/capture/png_writer.h"
#include "tests/support/png_pixels.h"
#include "sequence/scene_table.h"
#include "tests/support/card_text.h"
#include "tests/x11/scaled_picture.h"
#include "tests/x11/x11_probe.h"

extern char** environ;

namespace {

// Generous: a loaded machine may be slow, and keys wait through scene
// setups, fades and measuring frames by design.
constexpr double kWindowTimeout = 30;
constexpr double kCardTimeout = 60;
constexpr double kChangeTimeout = 300;
constexpr double kExitTimeout = 60;

double startTime;

void note(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    std::printf("%7.2f s  ", secondsNow() - startTime);
    std::vprintf(format, arguments);
    std::printf("\n");
    std::fflush(stdout);
    va_end(arguments);
}

struct Demo {
    pid_t pid = 0;
    unsigned long window = 0;
    bool exited = false;
    int exitCode = -1;
    int exitSignal = 0;  // the signal that ended it, if one did
    double exitTime = 0;
};
Demo demo;

void stopWindowManagerAtExit();

[[noreturn]] void fail(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    std::printf("%7.2f s  FAIL: ", secondsNow() - startTime);
    std::vprintf(format, arguments);
    std::printf("\n");
    std::fflush(stdout);
    va_end(arguments);
    if (demo.pid != 0 && !demo.exited) kill(demo.pid, SIGKILL);
    stopWindowManagerAtExit();
    std::exit(1);
}

bool pollExit() {
    if (demo.exited) return true;
    int status = 0;
    if (waitpid(demo.pid, &status, WNOHANG) != demo.pid) return false;
    demo.exited = true;
    demo.exitTime = secondsNow();
    if (WIFEXITED(status)) {
        demo.exitCode = WEXITSTATUS(status);
        note("the program exited with code %d", demo.exitCode);
    } else {
        demo.exitCode = -1;
        demo.exitSignal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        note("the program died of signal %d", demo.exitSignal);
    }
    return true;
}

// A driver stopped from outside takes its program with it.
void stopDemo(int signal) {
    if (demo.pid != 0 && !demo.exited) kill(demo.pid, SIGKILL);
    _exit(128 + signal);
}

struct Options {
    bool clientIsChild = false;
    bool focusBeforeKeys = false;
    bool gdiCards = false;
    int clientWidth = kClientWidth, clientHeight = kClientHeight;
    bool checkPosition = false, checkSize = false;
    int windowX = 0, windowY = 0, windowWidth = 0, windowHeight = 0;
    std::vector<std::string> icons;
    int shotScale = 0;                     // 0: the programs' default
    std::string replayCapture, replayLog;  // --replay
};
Options options;
// The window screenshots are taken of: the window, or its client-area child.
unsigned long clientWindow = 0;

// Each PNG's picture is one image of the window's _NET_WM_ICON: where the
// PNG is opaque, the colours within a few levels (the system may turn the
// icon's bitmaps into its own).
bool iconShows(const std::vector<unsigned long>& words, const std::string& path, std::string& sizes) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    std::vector<uint8_t> rgba;
    if (png_image_begin_read_from_file(&png, path.c_str())) {
        png.format = PNG_FORMAT_RGBA;
        rgba.resize(PNG_IMAGE_SIZE(png));
        if (!png_image_finish_read(&png, nullptr, rgba.data(), 0, nullptr)) rgba.clear();
    }
    png_image_free(&png);
    if (rgba.empty()) fail("%s: not a PNG", path.c_str());
    bool found = false;
    for (size_t at = 0; at + 2 <= words.size();) {
        const unsigned long width = words[at], height = words[at + 1];
        const size_t pixels = static_cast<size_t>(width * height);
        if (at + 2 + pixels > words.size()) break;
        sizes.append(" ").append(std::to_string(width)).append("x").append(std::to_string(height));
        if (width == png.width && height == png.height) {
            size_t opaque = 0, close = 0;
            for (size_t p = 0; p < pixels; ++p) {
                const uint8_t* want = &rgba[p * 4];
                if (want[3] != 255) continue;
                ++opaque;
                const unsigned long argb = words[at + 2 + p];
                const int got[3] = {static_cast<int>((argb >> 16) & 0xff), static_cast<int>((argb >> 8) & 0xff),
                                    static_cast<int>(argb & 0xff)};
                bool near = true;
                for (int c = 0; c < 3; ++c) near = near && std::abs(got[c] - want[c]) <= 8;
                close += near;
            }
            found = found || (opaque > 0 && close * 100 >= opaque * 95);
        }
        at += 2 + pixels;
    }
    return found;
}

// Set by a mode that opens the window elsewhere and checks it later.
bool windowCheckedLater = false;

// What --window-at, --window-size and --icon ask of the window as it appears.
void checkWindowAsOpened() {
    if (options.checkPosition || options.checkSize) {
        int x = 0, y = 0, width = 0, height = 0;
        if (!windowGeometry(demo.window, x, y, width, height)) fail("the window went before its geometry was read");
        note("the window is %dx%d at (%d, %d)", width, height, x, y);
        if (options.checkPosition && (x != options.windowX || y != options.windowY))
            fail("the window is at (%d, %d), not (%d, %d)", x, y, options.windowX, options.windowY);
        if (options.checkSize && (width != options.windowWidth || height != options.windowHeight))
            fail("the window is %dx%d, not %dx%d", width, height, options.windowWidth, options.windowHeight);
    }
    if (options.icons.empty()) return;
    // The system sets the icon just after it maps the window.
    std::vector<unsigned long> words;
    const double began = secondsNow();
    while ((words = windowIcon(demo.window)).empty()) {
        if (pollExit()) fail("the program ended before its window had an icon");
        if (secondsNow() - began > kWindowTimeout) fail("the window has no _NET_WM_ICON");
        usleep(20000);
    }
    for (const std::string& path : options.icons) {
        std::string sizes;
        if (!iconShows(words, path, sizes))
            fail("%s is not in the window's _NET_WM_ICON (images:%s)", path.c_str(), sizes.c_str());
        note("%s is in the window's _NET_WM_ICON (images:%s)", path.c_str(), sizes.c_str());
    }
}

void startDemo(const std::vector<std::string>& program) {
    signal(SIGTERM, stopDemo);
    signal(SIGINT, stopDemo);
    std::vector<char*> argv;
    for (const std::string& argument : program) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // Searched on PATH, so that `wine` (or any launcher) can be named alone.
    if (posix_spawnp(&demo.pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        fail("cannot start %s", argv[0]);
    std::string line;
    for (const std::string& argument : program) line += (line.empty() ? "" : " ") + argument;
    note("started %s (pid %d)", line.c_str(), static_cast<int>(demo.pid));
    while (clientWindow == 0) {
        if (pollExit()) fail("the program ended before its window appeared");
        if (secondsNow() - startTime > kWindowTimeout) fail("no window titled \"%s\" appeared", state.WindowTitle);
        if (demo.window == 0) demo.window = findWindow(state.WindowTitle);
        if (demo.window != 0) clientWindow = options.clientIsChild ? firstChildWindow(demo.window) : demo.window;
        if (clientWindow == 0) usleep(20000);
    }
    if (clientWindow != demo.window)
        note("window 0x%lx \"%s\", client area 0x%lx", demo.window, state.WindowTitle, clientWindow);
    else
        note("window 0x%lx \"%s\"", demo.window, state.WindowTitle);
    if (!windowCheckedLater) checkWindowAsOpened();
}

// Once the program has been asked to end (or shows the end card), its window
// may go through other sizes as it goes (Wine shrinks the client area by a
// pixel first): such a screenshot is of the window going, not a picture.
bool endAsked = false;

// A key to the window, as a user's key press reaches it.
bool pressKey(const char* key) {
    if (std::strcmp(key, "Escape") == 0 || std::strcmp(key, "alt+F4") == 0) endAsked = true;
    if (!options.focusBeforeKeys) return sendKey(demo.window, key);
    // Through the keyboard itself, to the window given the focus: Wine keeps
    // its own state of the keys, and a release sent to a window that has
    // gone (Alt+F4 closes it between the press and the release) leaves the
    // key down there for the next program, which then gets keys and closes.
    return focusWindow(demo.window) && sendKeyToFocus(key);
}

// --- what the screen may show ---

enum class Picture { background, groupCard, presentsCard, endCard, other };

const char* pictureName(Picture picture) {
    switch (picture) {
    case Picture::background: return "the class background";
    case Picture::groupCard: return "the group card";
    case Picture::presentsCard: return "the presents card";
    case Picture::endCard: return "the end card";
    default: return "a frame";
    }
}

Screenshot blank(uint8_t level) {
    Screenshot image;
    image.width = kClientWidth;
    image.height = kClientHeight;
    image.rgb.assign(kClientImageBytes, level);
    return image;
}

struct Expected {
    Screenshot background = blank(128);
    Screenshot groupCard = blank(0);
    Screenshot presentsCard;
    Screenshot endCard = blank(0);
    Screenshot creditLineAlone = blank(0);  // the end card half drawn
    Expected() {
        drawCardText(groupCard.rgb.data(), RowOrder::topFirst, kGroupNameBox, groupName());
        presentsCard = groupCard;
        drawCardText(presentsCard.rgb.data(), RowOrder::topFirst, kPresentsBox, presentsText());
        drawCardText(endCard.rgb.data(), RowOrder::topFirst, kCreditLineBox, creditLine());
        drawCardText(endCard.rgb.data(), RowOrder::topFirst, kVersionLineBox, versionLine());
        drawCardText(creditLineAlone.rgb.data(), RowOrder::topFirst, kCreditLineBox, creditLine());
    }
};
const Expected* expected;

struct Observation {
    Screenshot image;
    uint64_t hash = 0;
    Picture picture = Picture::other;
    double time = 0;
};

// Whether the window may have other sizes than the default (the screens mode).
bool anySize = false;

bool allBlack(const Screenshot& image) {
    for (uint8_t level : image.rgb)
        if (level != 0) return false;
    return true;
}

// The texts the Windows build draws with GDI, in the system's font: their
// boxes on the 640 x 400 picture, wide enough for any font of about our size.
struct PictureBox {
    int x0, y0, x1, y1;
};
constexpr PictureBox kGdiGroupBox{260, 140, 400, 180};
constexpr PictureBox kGdiPresentsBox{270, 195, 400, 230};
constexpr PictureBox kGdiEndBox{0, 0, kClientWidth, 40};

bool isCardGrey(const uint8_t* p) { return p[0] == kCardTextGrey && p[1] == kCardTextGrey && p[2] == kCardTextGrey; }

// A card is grey text on black: the group name alone, then "presents" below
// it, or the end card's lines at the top left with nothing in the middle;
// every grey pixel must lie in the card's boxes. A uniform picture is the
// class background (not black) or a cleared window (black: no card).
Picture classifyGdiText(const Screenshot& image) {
    bool greyscale = true, uniform = true;
    int grey = 0;
    const uint8_t* first = image.pixel(0, 0);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const uint8_t* p = image.pixel(x, y);
            greyscale = greyscale && p[0] == p[1] && p[1] == p[2];
            uniform = uniform && std::memcmp(p, first, 3) == 0;
            grey += isCardGrey(p);
        }
    if (uniform) return first[0] == 0 && first[1] == 0 && first[2] == 0 ? Picture::other : Picture::background;
    const PicturePlace place = expectedPlace(image.width, image.height);
    if (!greyscale || place.scale < 1) return Picture::other;
    const auto greyIn = [&](const PictureBox& box) {
        int count = 0;
        for (int y = place.y + box.y0 * place.height / kClientHeight;
             y < place.y + box.y1 * place.height / kClientHeight; ++y)
            for (int x = place.x + box.x0 * place.width / kClientWidth;
                 x < place.x + box.x1 * place.width / kClientWidth; ++x)
                count += isCardGrey(image.pixel(x, y));
        return count;
    };
    const int group = greyIn(kGdiGroupBox), presents = greyIn(kGdiPresentsBox), end = greyIn(kGdiEndBox);
    if (end > 0 && group == 0 && presents == 0 && end == grey) return Picture::endCard;
    if (group > 0 && presents > 0 && group + presents == grey) return Picture::presentsCard;
    if (group > 0 && group == grey) return Picture::groupCard;
    return Picture::other;
}

Picture classify(const Screenshot& image) {
    const int width = options.clientWidth, height = options.clientHeight;
    if (anySize && (image.width != width || image.height != height)) return Picture::other;
    if (image.width != width || image.height != height)
        fail("the window is %dx%d, not %dx%d", image.width, image.height, width, height);
    if (options.gdiCards) return classifyGdiText(image);
    if (image.width != kClientWidth || image.height != kClientHeight) return Picture::other;
    if (image.rgb == expected->background.rgb) return Picture::background;
    if (image.rgb == expected->groupCard.rgb) return Picture::groupCard;
    if (image.rgb == expected->presentsCard.rgb) return Picture::presentsCard;
    if (image.rgb == expected->endCard.rgb) return Picture::endCard;
    return Picture::other;
}

bool savePng(const Screenshot& image, const char* path) {
    char reason[4400];
    if (writePng(path, image.rgb.data(), image.width, image.height, reason, sizeof reason)) return true;
    std::fprintf(stderr, "%s\n", reason);
    return false;
}

// With TIC_X11_SHOTS=DIR, every new picture seen is kept as DIR/shot-NNNN.png
// (for looking into a failure).
void keepShot(const Observation& observation) {
    static const char* directory = std::getenv("TIC_X11_SHOTS");
    static uint64_t lastHash = 0;
    static int count = 0;
    if (directory == nullptr || observation.hash == lastHash) return;
    lastHash = observation.hash;
    char path[4096];
    std::snprintf(path, sizeof path, "%s/shot-%04d.png", directory, ++count);
    savePng(observation.image, path);
    note("kept %s: %s", path, pictureName(observation.picture));
}

// After a change of the window that the screens mode makes (a resize, a
// window manager reparenting it, full screen on or off), until the program
// draws at the new size, the window holds what the X server left in it (the
// old picture in a corner, black around), not a picture of the program's.
// Each change begins a view (numbered from 1; 0 before any): in a view,
// screenshots of another size are not kept, and the replay passes over the
// screenshots before the first that equals a replayed frame; from that one
// on, every screenshot must equal one. Each view must show one.
int view = 0;
int viewWidth = 0, viewHeight = 0;  // 0 x 0: any size
int transitionalShots = 0;
// What the screens mode is doing, named in the kept screenshots.
std::string stage = "the first scene";

void keepForReplay(const Observation& observation);

// One screenshot; false when the window is gone (then the program is ending).
bool observe(Observation& observation) {
    std::string error;
    if (!takeScreenshot(clientWindow, observation.image, error)) return false;
    if (endAsked && !anySize &&
        (observation.image.width != options.clientWidth || observation.image.height != options.clientHeight))
        return false;
    observation.hash = imageHash(observation.image);
    observation.picture = classify(observation.image);
    observation.time = secondsNow();
    keepShot(observation);
    keepForReplay(observation);
    return true;
}

// The next screenshot that differs from the picture with hash `from`.
Observation waitForChange(uint64_t from, const char* what) {
    const double began = secondsNow();
    Observation observation;
    for (;;) {
        if (pollExit()) fail("the program ended while waiting for %s", what);
        if (secondsNow() - began > kChangeTimeout) fail("the picture did not change (waiting for %s)", what);
        if (observe(observation) && observation.hash != from) return observation;
        usleep(10000);
    }
}

// The title cards, in order: the group card alone, then "presents" added
// with the group name still in place. Returns the first picture after them.
Observation watchTitleCards() {
    Observation observation;
    double groupTime = 0;
    for (;;) {
        if (pollExit()) fail("the program ended during the title cards");
        if (secondsNow() - startTime > kCardTimeout) fail("the title cards did not appear");
        if (!observe(observation)) continue;
        if (groupTime == 0) {
            if (observation.picture == Picture::presentsCard)
                fail("\"presents\" appeared without the group card before it");
            if (observation.picture == Picture::groupCard) {
                groupTime = observation.time;
                note("the group card is on screen");
            }
        } else if (observation.picture == Picture::presentsCard) {
            note("\"presents\" is on screen below the group name, %.2f s after the group card",
                 observation.time - groupTime);
            break;
        } else if (observation.picture != Picture::groupCard) {
            fail("the group card turned into %s, not the presents card", pictureName(observation.picture));
        }
        usleep(10000);
    }
    const double presentsTime = observation.time;
    observation = waitForChange(observation.hash, "the first frame after the title cards");
    note("%s replaced the presents card after %.2f s", pictureName(observation.picture),
         observation.time - presentsTime);
    if (observation.picture != Picture::other && observation.picture != Picture::endCard)
        fail("%s followed the presents card", pictureName(observation.picture));
    return observation;
}

// The end card stays until the program exits with code 0; returns the time
// from the end card's first sighting to the exit.
double watchEndCard(const Observation& endCard) {
    endAsked = true;
    Observation observation;
    while (!pollExit()) {
        if (secondsNow() - endCard.time > kExitTimeout) fail("the program did not exit after the end card");
        if (observe(observation) && observation.picture != Picture::endCard)
            fail("the end card turned into %s before the program ended", pictureName(observation.picture));
        usleep(20000);
    }
    if (demo.exitCode != 0) fail("exit code %d after the end card, expected 0", demo.exitCode);
    return demo.exitTime - endCard.time;
}

// Returns the end card's first sighting; pictures counts the different
// pictures seen on the way.
Observation waitForEndCard(const Observation& from, int& pictures) {
    Observation observation = from;
    pictures = 0;
    while (observation.picture != Picture::endCard) {
        observation = waitForChange(observation.hash, "the end card");
        ++pictures;
    }
    return observation;
}

// After a key or close request has reached the window, the scene can show at
// most the frame it presents before its next pump; the end card's own drawing
// adds a black screen and the credit line alone. Any more pictures mean the
// program went on playing.
constexpr int kPicturesAfterAnEnd = 4;

// --- modes ---

// Screenshots of the running scene for a while (each kept for the replay);
// returns the last, or the end card as soon as it is seen.
constexpr double kSceneWatchSeconds = 0.3;

Observation watchScene(Observation current, double seconds) {
    const double until = secondsNow() + seconds;
    Observation observation;
    while (current.picture != Picture::endCard && secondsNow() < until) {
        if (pollExit()) fail("the program ended during a scene");
        if (observe(observation)) current = observation;
        usleep(10000);
    }
    return current;
}

// With every scene cut short the run after the title cards takes a few
// seconds of setups (the texture is the longest); played through it takes
// about 64 s.
constexpr double kSkippedRunSeconds = 40;

int walk() {
    Observation current = watchTitleCards();
    const double titleCardsEnd = current.time;
    int presses = 0;
    while (current.picture != Picture::endCard) {
        if (current.picture != Picture::other) fail("%s in place of a scene frame", pictureName(current.picture));
        current = watchScene(current, kSceneWatchSeconds);
        if (current.picture == Picture::endCard) break;
        if (presses == kSceneCount) fail("%d Enter presses and no end card: a press did not end its scene", presses);
        if (!pressKey("Return")) fail("xdotool could not send Return");
        ++presses;
        note("Enter %d", presses);
        // At most one more frame of the old scene can follow the press (the
        // one presented before the pump that takes it); the second change
        // after the press is the next scene, or the end card.
        const Observation first = waitForChange(current.hash, "a frame after Enter");
        if (first.picture == Picture::endCard) {
            current = first;
            break;
        }
        current = waitForChange(first.hash, "the next scene");
        if (current.picture != Picture::endCard) note("a new scene is on screen");
    }
    note("the end card is on screen after %d Enter presses", presses);
    // A very short scene (the Julia view lasts under half a second) may end
    // by itself before a press reaches it, and a press queued while one scene
    // hands over to the next ends the new scene after its first frame, so
    // the count may fall short of the table. What must hold: the presses cut
    // the run far below its own length (about 64 s after the cards).
    if (current.time - titleCardsEnd > kSkippedRunSeconds)
        fail("the end card came %.1f s after the title cards: the presses did not cut the scenes short",
             current.time - titleCardsEnd);
    if (presses < kSceneCount) note("%d of %d scenes ended by themselves or on an earlier press", kSceneCount - presses,
                                    kSceneCount);
    const double held = watchEndCard(current);
    note("exit 0, %.2f s after the end card appeared (every scene skipped: %d of %d)", held, presses, kSceneCount);
    return 0;
}

int escape() {
    Observation current = watchTitleCards();
    if (current.picture != Picture::endCard) current = waitForChange(current.hash, "a second frame");
    current = watchScene(current, 2 * kSceneWatchSeconds);
    if (current.picture == Picture::endCard) fail("the end card came before Esc could be pressed");
    if (!pressKey("Escape")) fail("xdotool could not send Escape");
    const double pressed = secondsNow();
    note("Esc");
    int pictures = 0;
    current = waitForEndCard(current, pictures);
    note("the end card is on screen, %.2f s and %d pictures after Esc", current.time - pressed, pictures);
    if (pictures > kPicturesAfterAnEnd)
        fail("the scene went on after Esc (%d pictures before the end card)", pictures);
    const double held = watchEndCard(current);
    note("exit 0, %.2f s after the end card appeared", held);
    // The end card is held for 4 s before the window closes; allow for the
    // screenshot that first saw it being late.
    if (held < 2.0) fail("the program ended %.2f s after the end card: it was not held", held);
    return 0;
}

// By the window manager's close request, or by Alt+F4 (which the system
// turns into the same close).
int closeWindow(bool byAltF4) {
    Observation current = watchTitleCards();
    if (current.picture != Picture::endCard) current = waitForChange(current.hash, "a second frame");
    current = watchScene(current, 2 * kSceneWatchSeconds);
    if (current.picture == Picture::endCard) fail("the end card came before the window could be closed");
    if (byAltF4) {
        if (!pressKey("alt+F4")) fail("xdotool could not send Alt+F4");
    } else if (endAsked = true, !sendDeleteWindow(demo.window)) {
        fail("cannot send WM_DELETE_WINDOW");
    }
    const double sent = secondsNow();
    note(byAltF4 ? "Alt+F4" : "WM_DELETE_WINDOW sent");
    Observation observation;
    uint64_t last = current.hash;
    int pictures = 0;
    while (!pollExit()) {
        if (secondsNow() - sent > kExitTimeout) fail("the program did not exit after the close request");
        if (observe(observation) && observation.hash != last) {
            if (observation.picture == Picture::endCard) fail("the end card appeared after the close request");
            if (++pictures > kPicturesAfterAnEnd) fail("the scene went on after the close request");
            last = observation.hash;
        }
        usleep(10000);
    }
    if (demo.exitCode != 0) fail("exit code %d after the close request, expected 0", demo.exitCode);
    note("exit 0, %.2f s and %d pictures after the close request, no end card", demo.exitTime - sent, pictures);
    return 0;
}

// The first sighting of a picture; any other picture on the way is fine.
Observation waitForPicture(Picture wanted) {
    Observation observation;
    const double began = secondsNow();
    for (;;) {
        if (pollExit()) fail("the program ended while waiting for %s", pictureName(wanted));
        if (secondsNow() - began > kCardTimeout) fail("%s did not appear", pictureName(wanted));
        if (observe(observation) && observation.picture == wanted) return observation;
        usleep(10000);
    }
}

// A close request made while a card is shown waits in the queue through the
// card's sleep, like every message, and is met by the next pump: after the
// group card the presents card's, whose paint it comes before, so "presents"
// is never drawn; after the presents card the one that starts the clock,
// before any frame; after the end card the program ends anyway. So the card
// stays for its whole time and is the last picture, and the exit code is 0.
int closeDuringCard(const std::string& card) {
    Observation shown;
    if (card == "group") {
        shown = waitForPicture(Picture::groupCard);
    } else if (card == "presents") {
        shown = waitForPicture(Picture::presentsCard);
    } else if (card == "end") {
        Observation current = watchTitleCards();
        if (current.picture != Picture::endCard) {
            if (!pressKey("Escape")) fail("xdotool could not send Escape");
            note("Esc");
            int pictures = 0;
            current = waitForEndCard(current, pictures);
        }
        shown = current;
    } else {
        fail("no card called \"%s\" (group, presents or end)", card.c_str());
    }
    note("%s is on screen", pictureName(shown.picture));
    endAsked = true;
    if (!sendDeleteWindow(demo.window)) fail("cannot send WM_DELETE_WINDOW");
    const double sent = secondsNow();
    note("WM_DELETE_WINDOW sent");
    Observation observation;
    while (!pollExit()) {
        if (secondsNow() - sent > kExitTimeout) fail("the program did not exit after the close request");
        if (observe(observation) && observation.picture != shown.picture)
            fail("%s turned into %s after the close request", pictureName(shown.picture),
                 pictureName(observation.picture));
        usleep(10000);
    }
    if (demo.exitCode != 0) fail("exit code %d after the close request, expected 0", demo.exitCode);
    const double held = demo.exitTime - shown.time;
    note("exit 0, %.2f s after %s appeared and %.2f s after the close request", held, pictureName(shown.picture),
         demo.exitTime - sent);
    // A title card sleeps 3 s and the end card 4 s; allow for the screenshot
    // that first saw the card being late.
    const double minimum = card == "end" ? 3.0 : 2.0;
    if (held < minimum) fail("the program ended %.2f s after the card appeared: the close cut the card short", held);
    return 0;
}

std::vector<std::string> runLogLines();

// The screenshot that S wrote into the current folder must hold the pixels
// of the replay's PNG of the present its name gives.
void checkScreenshot() {
    std::string shot;
    for (const auto& entry : std::filesystem::directory_iterator("."))
        if (entry.path().filename().string().rfind("tic-present-", 0) == 0) shot = entry.path().filename().string();
    unsigned present = 0, scene = 0;
    if (shot.empty() || std::sscanf(shot.c_str(), "tic-present-%u-scene-%u.png", &present, &scene) != 2)
        fail("S wrote no tic-present-NNNNN-scene-S.png into the current folder");
    const std::string folder = "replayed";
    std::filesystem::create_directory(folder);
    std::vector<std::string> replay = {
        options.replayCapture,  "--quiet", "--replay", options.replayLog, "--png", folder, "--png-at",
        std::to_string(present)};
    if (options.shotScale != 0) replay.insert(replay.end(), {"--scale", std::to_string(options.shotScale)});
    if (runProgram(replay) != 0) fail("tic-capture cannot replay the log with --png-at %u", present);
    char name[64];
    std::snprintf(name, sizeof name, "%s/present-%05u.png", folder.c_str(), present);
    int width = 0, height = 0, replayedWidth = 0, replayedHeight = 0;
    const std::vector<uint8_t> written = pngPixels(shot, width, height);
    const std::vector<uint8_t> replayed = pngPixels(name, replayedWidth, replayedHeight);
    if (written.empty() || replayed.empty()) fail("cannot read %s or %s", shot.c_str(), name);
    if (width != replayedWidth || height != replayedHeight || written != replayed)
        fail("%s (%dx%d) is not the replay's picture of present %u", shot.c_str(), width, height, present);
    note("%s holds the replay's picture of present %u (scene %u), %dx%d", shot.c_str(), present, scene, width, height);
}

// Space pauses at the next pump: within a frame, as the first scene has no
// setup to wait for. While paused no picture changes; P resumes.
int pauseAndResume(double seconds) {
    Observation current = watchTitleCards();
    if (current.picture != Picture::endCard) current = waitForChange(current.hash, "a second frame");
    current = watchScene(current, 2 * kSceneWatchSeconds);
    if (current.picture == Picture::endCard) fail("the end card came before Space could be pressed");
    if (!pressKey("space")) fail("xdotool could not send space");
    note("Space");
    // The frame presented before the pump that takes the key may follow.
    usleep(500000);
    Observation held;
    if (!observe(held)) fail("no screenshot after Space");
    const double until = secondsNow() + seconds;
    Observation observation;
    int shots = 0;
    while (secondsNow() < until) {
        if (pollExit()) fail("the program ended while paused");
        if (observe(observation) && ++shots && observation.hash != held.hash)
            fail("the picture changed %.2f s into the pause", seconds - (until - secondsNow()));
        usleep(50000);
    }
    note("the picture held for %.1f s (%d screenshots)", seconds, shots);
    if (!pressKey("p")) fail("xdotool could not send p");
    note("P");
    current = waitForChange(held.hash, "a frame after the pause");
    current = watchScene(current, 2 * kSceneWatchSeconds);
    if (current.picture == Picture::endCard) fail("the end card came before Esc could be pressed");
    if (!pressKey("s")) fail("xdotool could not send s");
    note("S");
    usleep(300000);
    if (!pressKey("Escape")) fail("xdotool could not send Escape");
    int pictures = 0;
    current = waitForEndCard(current, pictures);
    watchEndCard(current);
    note("exit 0 after the end card");
    if (!options.replayLog.empty()) {
        // The pause key is an "other" line; the present after it must count
        // a frame's ticks, not the seconds of the pause.
        const std::vector<std::string> lines = runLogLines();
        size_t at = 0;
        while (at < lines.size() && lines[at] != "other") ++at;
        while (at < lines.size() && lines[at].rfind("present ", 0) != 0) ++at;
        if (at == lines.size()) fail("the run log has no present after the pause key");
        const long ticks = std::atol(lines[at].c_str() + 8);
        const long pauseTicks = static_cast<long>(seconds * 1000 / kTickMilliseconds);
        note("the present after the pause returned %ld ticks (the pause was %ld)", ticks, pauseTicks);
        if (ticks >= pauseTicks / 4) fail("the present after the pause counted the pause: %ld ticks", ticks);
        checkScreenshot();
    }
    return 0;
}

int snapshot(double milliseconds, const char* path) {
    Observation current = watchTitleCards();
    const double until = current.time + milliseconds / 1000;
    while (secondsNow() < until) {
        if (pollExit()) fail("the program ended before the snapshot");
        usleep(10000);
    }
    if (!observe(current)) fail("no screenshot");
    if (!savePng(current.image, path)) fail("cannot write %s", path);
    note("wrote %s (%s)", path, pictureName(current.picture));
    sendDeleteWindow(demo.window);
    while (!pollExit()) {
        if (secondsNow() - until > kExitTimeout) fail("the program did not exit after the close request");
        usleep(10000);
    }
    return demo.exitCode == 0 ? 0 : 1;
}

// A screenshot file as xwd wrote it; false (with a line saying why) when
// it cannot be read.
bool readXwdFile(const char* in, Screenshot& image) {
    std::FILE* file = std::fopen(in, "rb");
    if (file == nullptr) {
        std::fprintf(stderr, "tic-x11-driver: cannot read %s\n", in);
        return false;
    }
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
    std::fclose(file);
    std::string error;
    if (parseXwd(bytes, image, error)) return true;
    std::fprintf(stderr, "tic-x11-driver: %s: %s\n", in, error.c_str());
    return false;
}

int classifyGdiFile(const char* in) {
    Screenshot image;
    if (!readXwdFile(in, image)) return 1;
    const Picture picture = classifyGdiText(image);
    const char* name = "frame";
    if (allBlack(image))
        name = "black";
    else if (picture == Picture::background)
        name = "background";
    else if (picture == Picture::groupCard)
        name = "group";
    else if (picture == Picture::presentsCard)
        name = "presents";
    else if (picture == Picture::endCard)
        name = "end";
    std::printf("%s\n", name);
    return 0;
}

int xwdToPng(const char* in, const char* out) {
    Screenshot image;
    if (!readXwdFile(in, image)) fail("cannot read %s", in);
    if (!savePng(image, out)) fail("cannot write %s", out);
    return 0;
}

// --- the picture at any size ---

// Whether a screenshot of the client area shows a frame as the host places
// it at its size: at a scale N >= 1, every frame pixel one N x N block of
// one colour at its place, black around (then `frame` holds the frame read
// back, 320 x 200); below 1x, black around a picture that is not. Which
// frame it is, is the replay's business.
bool frameShownRight(const Screenshot& image, std::string& why, std::vector<uint8_t>* frame = nullptr) {
    const PicturePlace place = expectedPlace(image.width, image.height);
    if (place.scale >= 1) {
        std::vector<uint8_t> readBack(320 * 200 * 3);
        if (!readFrameBack(image.rgb.data(), image.width, image.height, readBack.data(), why)) return false;
        std::vector<uint8_t> picture(static_cast<size_t>(kClientImageBytes));
        for (int y = 0; y < kClientHeight; ++y)
            for (int x = 0; x < kClientWidth; ++x)
                std::memcpy(&picture[(static_cast<size_t>(y) * kClientWidth + x) * 3], &readBack[((y / 2) * 320 + x / 2) * 3], 3);
        why = scaledPictureDifference(image.rgb.data(), image.width, image.height, picture.data());
        if (frame != nullptr) *frame = std::move(readBack);
        return why.empty();
    }
    bool lit = false;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const uint8_t* p = image.pixel(x, y);
            const bool black = p[0] == 0 && p[1] == 0 && p[2] == 0;
            const bool inside = x >= place.x && x < place.x + place.width && y >= place.y && y < place.y + place.height;
            if (!inside && !black) {
                why = "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") outside the picture is not black";
                return false;
            }
            lit = lit || !black;
        }
    if (!lit) why = "the picture is all black";
    return lit;
}

// --- every frame on screen against the replay ---

// A frame screenshot kept for the replay: at a scale N >= 1 the frame read
// back (320 x 200), below 1x the whole client image (checked against the
// replayed picture shrunk as OpenGL's pixel zoom shrinks it).
struct KeptShot {
    int width = 0, height = 0;
    bool wholeImage = false;
    std::vector<uint8_t> rgb;
    double time = 0;
    std::string stage;
    int view = 0;
    std::string wrong;   // why it is not a frame at its scale and place
    size_t present = 0;  // the replayed present it equals
};
std::vector<KeptShot> keptShots;

// Every new frame picture (cards are compared exactly where they are seen;
// the end card half drawn and a cleared window are card stages too).
void keepForReplay(const Observation& observation) {
    static uint64_t lastHash = 0;
    if (options.replayLog.empty() || observation.picture != Picture::other || observation.hash == lastHash) return;
    const Screenshot& image = observation.image;
    if (view > 0 && viewWidth != 0 && (image.width != viewWidth || image.height != viewHeight)) {
        ++transitionalShots;
        return;
    }
    lastHash = observation.hash;
    if (options.gdiCards && allBlack(image)) return;
    if (image.width == kClientWidth && image.height == kClientHeight &&
        (image.rgb == expected->creditLineAlone.rgb || image.rgb == expected->groupCard.rgb ||
         image.rgb == blank(0).rgb))
        return;
    KeptShot kept;
    kept.width = image.width;
    kept.height = image.height;
    kept.time = observation.time;
    kept.stage = stage;
    kept.view = view;
    std::string why;
    if (expectedPlace(image.width, image.height).scale >= 1) {
        if (!frameShownRight(image, why, &kept.rgb) && view > 0)
            kept.wrong = why;
        else if (!why.empty())
            fail("%s: the %dx%d picture is not a frame at its scale and place: %s", stage.c_str(), image.width,
                 image.height, why.c_str());
    } else {
        kept.wholeImage = true;
        kept.rgb = image.rgb;
    }
    keptShots.push_back(std::move(kept));
}

// The whole screen (the root window), whose size a full-screen window takes.
Screenshot screenshotOfScreen() {
    Screenshot root;
    std::string error;
    if (!takeScreenshot(rootWindow(), root, error)) fail("no screenshot of the screen: %s", error.c_str());
    return root;
}

// A replayed 640 x 400 picture; false when it cannot be read or is another size.
bool readPng(const std::string& path, std::vector<uint8_t>& rgb) {
    int width = 0, height = 0;
    rgb = pngPixels(path, width, height);
    return !rgb.empty() && width == kClientWidth && height == kClientHeight;
}

// Empty when the kept screenshot shows the replayed 640 x 400 picture.
std::string shotDifference(const KeptShot& shot, const std::vector<uint8_t>& picture) {
    if (shot.wholeImage) return scaledPictureDifference(shot.rgb.data(), shot.width, shot.height, picture.data());
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            if (std::memcmp(&shot.rgb[(static_cast<size_t>(y) * 320 + x) * 3],
                            &picture[(static_cast<size_t>(2 * y) * kClientWidth + 2 * x) * 3], 3) != 0)
                return "frame pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") differs";
    return "";
}

struct Replayed {
    std::vector<int> scenes;  // per present, from 1
};

// tic-capture replays the log with a PNG of every present; each kept
// screenshot must equal the frame of one present, the screenshots'
// presents in order (a picture stays on screen for several screenshots
// and a present may be missed between two).
Replayed checkAgainstReplay() {
    Replayed replayed;
    char directory[4096];
    const char* temporary = std::getenv("TMPDIR");
    std::snprintf(directory, sizeof directory, "%s/tic-x11-replay.XXXXXX", temporary != nullptr ? temporary : "/tmp");
    if (mkdtemp(directory) == nullptr) fail("cannot make a folder for the replay");
    const std::string folder = directory, hashes = folder + "/hashes.txt";
    const std::vector<std::string> command = {options.replayCapture, "--quiet", "--replay", options.replayLog,
                                              "--png", folder, "--hashes"};
    std::vector<char*> argv;
    for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, hashes.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t child = 0;
    int status = 0;
    const double began = secondsNow();
    if (posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        fail("cannot start %s", argv[0]);
    posix_spawn_file_actions_destroy(&actions);
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        fail("%s cannot replay %s (exit status %d)", argv[0], options.replayLog.c_str(), status);
    std::ifstream lines(hashes);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string present, sceneWord;
        size_t number = 0;
        int scene = 0;
        if (words >> present >> number >> sceneWord >> scene && present == "present" && sceneWord == "scene")
            replayed.scenes.push_back(scene);
    }
    const size_t presents = replayed.scenes.size();
    note("tic-capture replayed %s: %zu presents in %.1f s", options.replayLog.c_str(), presents,
         secondsNow() - began);
    std::error_code ignored;
    if (keptShots.empty()) {
        std::filesystem::remove_all(folder, ignored);
        note("no frame screenshot to compare (the run ended before a frame was seen)");
        return replayed;
    }
    if (presents == 0) fail("frames were on screen, but the replay of %s has no present", options.replayLog.c_str());
    std::vector<uint8_t> picture;
    size_t loaded = 0;
    const auto load = [&](size_t present) {
        if (loaded == present) return;
        char path[4200];
        std::snprintf(path, sizeof path, "%s/present-%05zu.png", directory, present);
        if (!readPng(path, picture)) fail("cannot read the replayed frame %s", path);
        loaded = present;
    };
    // Each present's frame (320 x 200, read from its 2 x 2 blocks), hashed.
    std::vector<uint64_t> frameHashes(presents + 1);
    std::vector<uint8_t> frame(320 * 200 * 3);
    for (size_t p = 1; p <= presents; ++p) {
        load(p);
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x)
                std::memcpy(&frame[(static_cast<size_t>(y) * 320 + x) * 3],
                            &picture[(static_cast<size_t>(2 * y) * kClientWidth + 2 * x) * 3], 3);
        frameHashes[p] = fnv1a64(frame.data(), frame.size());
    }
    // The first present from `from` on whose frame the screenshot shows; 0 if none.
    const auto find = [&](const KeptShot& shot, size_t from) -> size_t {
        if (!shot.wrong.empty()) return 0;
        const uint64_t hash = shot.wholeImage ? 0 : fnv1a64(shot.rgb.data(), shot.rgb.size());
        for (size_t p = from; p <= presents; ++p) {
            if (!shot.wholeImage) {
                if (frameHashes[p] != hash) continue;
                load(p);
            } else {
                load(p);
            }
            if (shotDifference(shot, picture).empty()) return p;
        }
        return 0;
    };
    size_t present = 1, compared = 0;
    int viewShown = 0;  // the last view in which a screenshot equalled a frame
    int lastView = 0;
    for (size_t k = 0; k < keptShots.size(); ++k) {
        KeptShot& shot = keptShots[k];
        const size_t found = find(shot, present);
        if (shot.view > lastView) {
            if (lastView > 0 && viewShown != lastView)
                fail("%s: no screenshot showed a replayed frame", keptShots[k - 1].stage.c_str());
            lastView = shot.view;
        }
        if (found == 0 && shot.view > 0 && viewShown != shot.view) {
            ++transitionalShots;  // what X left in the window
            continue;
        }
        if (found == 0) {
            // Kept beside the replayed frames, for looking into it.
            Screenshot kept;
            kept.width = shot.wholeImage ? shot.width : 320;
            kept.height = shot.wholeImage ? shot.height : 200;
            kept.rgb = shot.rgb;
            if (shot.wrong.empty()) savePng(kept, (folder + "/screenshot.png").c_str());
            note("the screenshot is %s/screenshot.png, beside the replayed frames", directory);
            load(present);
            fail("screenshot %zu of %zu (%s, %dx%d, %.2f s) is the replayed frame of no present from %zu on "
                 "(%zu presents); against present %zu: %s",
                 k + 1, keptShots.size(), shot.stage.c_str(), shot.width, shot.height, shot.time - startTime, present,
                 presents, present, shot.wrong.empty() ? shotDifference(shot, picture).c_str() : shot.wrong.c_str());
        }
        present = shot.present = found;
        viewShown = shot.view;
        ++compared;
    }
    if (lastView > 0 && viewShown != lastView)
        fail("%s: no screenshot showed a replayed frame", keptShots.back().stage.c_str());
    size_t firstPresent = 0;
    std::string scenes;
    int lastScene = 0;
    for (const KeptShot& shot : keptShots) {
        if (shot.present == 0) continue;
        if (firstPresent == 0) firstPresent = shot.present;
        const int scene = replayed.scenes[shot.present - 1];
        if (scene != lastScene) scenes += " " + std::to_string(scene);
        lastScene = scene;
    }
    note("scenes shown, in order:%s", scenes.c_str());
    note("%zu frame screenshots, each the replayed frame of its present at its scale and place "
         "(presents %zu..%zu of %zu, in order); %d screenshots of the X server's leftovers after a change of the window",
         compared, firstPresent, present, presents, transitionalShots);
    std::filesystem::remove_all(folder, ignored);
    return replayed;
}

// The run log's lines, without the first (the format's name).
std::vector<std::string> runLogLines() {
    std::ifstream log(options.replayLog);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(log, line)) lines.push_back(line);
    if (lines.empty()) fail("the run log %s is empty", options.replayLog.c_str());
    lines.erase(lines.begin());
    return lines;
}

// Runs the replay check when asked for; the exit code stays the mode's.
// With `last`, the log must end in that input and its end line: nothing
// was presented after the program took Esc or the close request.
int withReplay(int code, const char* last = nullptr) {
    if (code != 0 || options.replayLog.empty()) return code;
    if (last != nullptr) {
        const std::vector<std::string> lines = runLogLines();
        if (lines.size() < 2 || lines[lines.size() - 2] != last || lines.back() != "end")
            fail("the run log does not end in \"%s\" and \"end\" (its last line: \"%s\")", last,
                 lines.empty() ? "" : lines.back().c_str());
        note("the run log ends in \"%s\", \"end\": no present after it", last);
    }
    checkAgainstReplay();
    return code;
}

// The next screenshots until one of the given size (any size for 0 x 0)
// shows a frame at its scale and place.
Observation waitForFrameAt(int width, int height, const char* what) {
    const double began = secondsNow();
    Observation observation;
    std::string why = "no screenshot of that size";
    for (;;) {
        if (pollExit()) fail("the program ended while waiting for %s", what);
        if (secondsNow() - began > kWindowTimeout) fail("no %dx%d frame for %s (%s)", width, height, what, why.c_str());
        if (observe(observation) && (width == 0 || (observation.image.width == width && observation.image.height == height)) &&
            frameShownRight(observation.image, why))
            return observation;
        usleep(20000);
    }
}

// Every screenshot for a while, each of the given size (and kept).
void watchFrames(double seconds, int width, int height) {
    const double until = secondsNow() + seconds;
    Observation observation;
    while (secondsNow() < until) {
        if (pollExit()) fail("the program ended during %s", stage.c_str());
        if (observe(observation) && (observation.image.width != width || observation.image.height != height))
            fail("%s: the window became %dx%d", stage.c_str(), observation.image.width, observation.image.height);
        usleep(20000);
    }
}

pid_t windowManager = 0;

void stopWindowManager() {
    if (windowManager == 0) return;
    kill(windowManager, SIGTERM);
    waitpid(windowManager, nullptr, 0);
    windowManager = 0;
}

// Resized by the display to sizes that scale by 4, 2 and below 1, then full
// screen by Alt+Enter and back by F11 (full screen needs a window manager,
// started then, which may refuse the sizes the window's hints forbid). In
// each state every screenshot for half a second is kept for the replay. The
// keys cut no scene: the log has no enter line, and the pictures after F11
// are still the first scene's. A close request ends it all.
constexpr double kWatchSeconds = 0.5;

void newView(int width, int height) {
    ++view;
    viewWidth = width;
    viewHeight = height;
}

void startWindowManager(const std::string& command) {
    char* argv[] = {const_cast<char*>(command.c_str()), const_cast<char*>("--sm-disable"), nullptr};
    if (posix_spawnp(&windowManager, argv[0], nullptr, nullptr, argv, environ) != 0) fail("cannot start %s", argv[0]);
    note("started the window manager %s", argv[0]);
    usleep(1000000);
}

// Full screen over the root window: frames at its scale, kept for the
// replay, and the pointer hidden.
Observation watchFullScreen(const Screenshot& root, const char* what) {
    const Observation full = waitForFrameAt(root.width, root.height, what);
    note("full screen %dx%d: a frame at scale %d", full.image.width, full.image.height,
         expectedPlace(full.image.width, full.image.height).scale);
    watchFrames(kWatchSeconds, root.width, root.height);
    if (!pointerHidden(demo.window)) fail("the mouse pointer is shown in full screen");
    note("the pointer is hidden");
    return full;
}

// Started full screen (the program's --fullscreen, under a window manager
// started before it): frames fill the screen at its scale with the pointer
// hidden, and a close request ends the run with exit code 0.
int startedFullScreen() {
    anySize = true;
    const Screenshot root = screenshotOfScreen();
    stage = "started full screen";
    newView(root.width, root.height);
    const Observation full = watchFullScreen(root, "a full-screen frame");
    if (!sendDeleteWindow(demo.window)) fail("cannot send WM_DELETE_WINDOW");
    while (!pollExit()) {
        if (secondsNow() - full.time > kExitTimeout) fail("the program did not exit after the close request");
        usleep(10000);
    }
    if (demo.exitCode != 0) fail("exit code %d after the close request, expected 0", demo.exitCode);
    note("exit 0");
    return 0;
}

// The client area's size once it is no longer `from` (a resize or a switch
// of full screen has happened).
Observation waitForNewSize(int fromWidth, int fromHeight, const char* what) {
    const double began = secondsNow();
    Observation observation;
    for (;;) {
        if (pollExit()) fail("the program ended while waiting for %s", what);
        if (secondsNow() - began > kWindowTimeout)
            fail("the client area stayed %dx%d (%s)", fromWidth, fromHeight, what);
        if (observe(observation) && (observation.image.width != fromWidth || observation.image.height != fromHeight))
            return observation;
        usleep(20000);
    }
}

void expectWindowAt(int x, int y, const char* what) {
    int atX = 0, atY = 0, width = 0, height = 0;
    if (!windowGeometry(demo.window, atX, atY, width, height)) fail("the window went (%s)", what);
    if (atX != x || atY != y) fail("%s: the window is at (%d, %d), not (%d, %d)", what, atX, atY, x, y);
}

// Asks the window to close, as a window manager does, and waits for the
// program to end with exit code 0.
void closeAndExpectExitZero() {
    endAsked = true;
    if (!sendDeleteWindow(demo.window)) fail("cannot send WM_DELETE_WINDOW");
    const double sent = secondsNow();
    while (!pollExit()) {
        if (secondsNow() - sent > kExitTimeout) fail("the program did not exit after the close request");
        usleep(10000);
    }
    if (demo.exitCode != 0) fail("exit code %d after the close request, expected 0", demo.exitCode);
    note("exit 0");
}

// The Windows build under Wine with no window manager, in its first scene:
// resized from outside (RESIZER, a Windows program run by WINE, calls
// SetWindowPos), full screen by Alt+Enter and back by F11 to the same size
// at (16, 16), then moved to a monitor of 200 % (RESIZER --dpi 192: the
// WM_DPICHANGED of a window of 800 x 600 client at (40, 30)): each picture
// at its scale and place, no key taken for Enter, the scene going on.
int wineViews(const std::string& wine, const std::string& resizer) {
    Observation current = watchTitleCards();
    if (current.picture != Picture::other) fail("%s in place of the first frame", pictureName(current.picture));
    anySize = true;
    // A view of its own: the pictures of other sizes on the way to the
    // resized window (what X leaves there) are not kept.
    stage = "the first scene";
    newView(kClientWidth, kClientHeight);
    watchFrames(kWatchSeconds, kClientWidth, kClientHeight);
    stage = "resizing";
    if (runProgram({wine, resizer, "1000", "700"}) != 0) fail("%s could not resize the window", resizer.c_str());
    const Observation resized = waitForNewSize(kClientWidth, kClientHeight, "the resize");
    const int windowedWidth = resized.image.width, windowedHeight = resized.image.height;
    stage = "resized to " + std::to_string(windowedWidth) + "x" + std::to_string(windowedHeight);
    newView(windowedWidth, windowedHeight);
    waitForFrameAt(windowedWidth, windowedHeight, "the resized window");
    note("resized: %dx%d, a frame at scale %d", windowedWidth, windowedHeight,
         expectedPlace(windowedWidth, windowedHeight).scale);
    watchFrames(kWatchSeconds, windowedWidth, windowedHeight);
    const Screenshot root = screenshotOfScreen();
    stage = "full screen after Alt+Enter";
    newView(root.width, root.height);
    if (!pressKey("alt+Return")) fail("xdotool could not send Alt+Return");
    note("Alt+Enter");
    waitForFrameAt(root.width, root.height, "full screen after Alt+Enter");
    note("full screen %dx%d: a frame at scale %d", root.width, root.height,
         expectedPlace(root.width, root.height).scale);
    watchFrames(kWatchSeconds, root.width, root.height);
    stage = "back from full screen after F11";
    newView(windowedWidth, windowedHeight);
    if (!pressKey("F11")) fail("xdotool could not send F11");
    note("F11");
    waitForFrameAt(windowedWidth, windowedHeight, "the window back from full screen");
    expectWindowAt(16, 16, "back from full screen");
    note("back to %dx%d at (16, 16)", windowedWidth, windowedHeight);
    watchFrames(kWatchSeconds, windowedWidth, windowedHeight);
    const size_t afterKeys = keptShots.size() - 1;
    stage = "moved to a monitor of 200 %";
    newView(800, 600);
    if (runProgram({wine, resizer, "--dpi", "192", "40", "30", "846", "655"}) != 0)
        fail("%s could not send WM_DPICHANGED", resizer.c_str());
    waitForFrameAt(800, 600, "the window after WM_DPICHANGED");
    expectWindowAt(40, 30, "after WM_DPICHANGED");
    note("WM_DPICHANGED: 800x600 at (40, 30), the suggested rectangle");
    watchFrames(kWatchSeconds, 800, 600);
    closeAndExpectExitZero();
    if (options.replayLog.empty()) return 0;
    for (const std::string& line : runLogLines())
        if (line.rfind("enter", 0) == 0)
            fail("the run log has \"%s\": Alt+Enter or F11 was taken for Enter", line.c_str());
    const Replayed replayed = checkAgainstReplay();
    size_t present = 0;
    for (size_t k = afterKeys; present == 0 && k < keptShots.size(); --k) present = keptShots[k].present;
    if (present == 0) fail("no picture after F11 equals a replayed frame");
    const int scene = replayed.scenes[present - 1];
    if (scene != 1)
        fail("the last picture after F11 is present %zu, of scene %d: the first scene ended before the keys were done",
             present, scene);
    note("no enter line in the log; present %zu, the last picture after F11, is in scene 1", present);
    return 0;
}

// Started full screen with no window manager (the Windows build's
// --fullscreen under Wine): frames fill the screen at its scale; F11 brings
// back the window of --size, at --window-at and of --window-size, with
// frames at its scale; a close request ends the run with exit code 0.
int fullScreenThenWindowed() {
    anySize = true;
    const Screenshot root = screenshotOfScreen();
    stage = "started full screen";
    newView(root.width, root.height);
    waitForFrameAt(root.width, root.height, "a full-screen frame");
    note("full screen %dx%d: a frame at scale %d", root.width, root.height,
         expectedPlace(root.width, root.height).scale);
    watchFrames(kWatchSeconds, root.width, root.height);
    stage = "windowed after F11";
    newView(options.clientWidth, options.clientHeight);
    if (!pressKey("F11")) fail("xdotool could not send F11");
    note("F11");
    waitForFrameAt(options.clientWidth, options.clientHeight, "the window after F11");
    note("%dx%d: a frame at scale %d", options.clientWidth, options.clientHeight,
         expectedPlace(options.clientWidth, options.clientHeight).scale);
    checkWindowAsOpened();
    watchFrames(kWatchSeconds, options.clientWidth, options.clientHeight);
    closeAndExpectExitZero();
    return 0;
}

int screens(const std::string& windowManagerCommand) {
    anySize = true;
    Observation current = watchTitleCards();
    if (current.picture != Picture::other) fail("%s in place of the first frame", pictureName(current.picture));
    watchFrames(kWatchSeconds, kClientWidth, kClientHeight);
    const struct {
        int width, height;
    } sizes[] = {{1280, 800}, {800, 600}, {300, 180}};
    for (const auto& size : sizes) {
        stage = std::to_string(size.width) + "x" + std::to_string(size.height);
        newView(size.width, size.height);
        if (!resizeWindow(demo.window, size.width, size.height)) fail("xdotool could not resize the window");
        waitForFrameAt(size.width, size.height, "the resized window");
        const PicturePlace place = expectedPlace(size.width, size.height);
        note("%dx%d: a frame at scale %d at (%d, %d)", size.width, size.height, place.scale, place.x, place.y);
        watchFrames(kWatchSeconds, size.width, size.height);
    }
    if (!windowManagerCommand.empty()) {
        stage = "the window manager starting";
        newView(0, 0);
        startWindowManager(windowManagerCommand);
    }
    const Observation before = waitForFrameAt(0, 0, "a frame under the window manager");
    stage = "windowed, " + std::to_string(before.image.width) + "x" + std::to_string(before.image.height);
    watchFrames(kWatchSeconds, before.image.width, before.image.height);
    note("before full screen: %dx%d", before.image.width, before.image.height);
    const Screenshot root = screenshotOfScreen();
    stage = "full screen after Alt+Enter";
    newView(root.width, root.height);
    if (!pressKey("alt+Return")) fail("xdotool could not send Alt+Return");
    note("Alt+Enter");
    const Observation full = watchFullScreen(root, "full screen after Alt+Enter");
    stage = "back from full screen after F11";
    newView(before.image.width, before.image.height);
    if (!pressKey("F11")) fail("xdotool could not send F11");
    note("F11");
    waitForFrameAt(before.image.width, before.image.height, "the window back from full screen");
    note("back to %dx%d", before.image.width, before.image.height);
    watchFrames(kWatchSeconds, before.image.width, before.image.height);
    const size_t afterKeys = keptShots.size() - 1;
    if (!sendDeleteWindow(demo.window)) fail("cannot send WM_DELETE_WINDOW");
    while (!pollExit()) {
        if (secondsNow() - full.time > kExitTimeout) fail("the program did not exit after the close request");
        usleep(10000);
    }
    stopWindowManager();
    if (demo.exitCode != 0) fail("exit code %d after the close request, expected 0", demo.exitCode);
    note("exit 0");
    if (options.replayLog.empty()) return 0;
    for (const std::string& line : runLogLines())
        if (line.rfind("enter", 0) == 0) fail("the run log has \"%s\": Alt+Enter or F11 was taken for Enter", line.c_str());
    const Replayed replayed = checkAgainstReplay();
    size_t present = 0;
    for (size_t k = afterKeys; present == 0; --k) present = keptShots[k].present;
    const int scene = replayed.scenes[present - 1];
    if (scene != 1) fail("the last picture after F11 is present %zu, of scene %d: the first scene ended before the keys were done", present, scene);
    note("no enter line in the log; present %zu, the last picture after F11, is in scene 1", present);
    return 0;
}

int sizedWindow(int width, int height, bool resizable, const std::string& windowManagerCommand) {
    anySize = true;
    stage = "the window manager starting";
    startWindowManager(windowManagerCommand);
    stage = "as opened";
    const Observation first = waitForFrameAt(width, height, "the window as opened");
    const PicturePlace place = expectedPlace(width, height);
    note("%dx%d: a frame at scale %d at (%d, %d)", width, height, place.scale, place.x, place.y);
    watchFrames(kWatchSeconds, width, height);
    SizeHints hints{};
    if (!sizeHints(demo.window, hints)) fail("the window has no size hints");
    note("size hints: minimum %dx%d, maximum %dx%d", hints.minWidth, hints.minHeight, hints.maxWidth, hints.maxHeight);
    const bool fixed = hints.minWidth == width && hints.minHeight == height && hints.maxWidth == width &&
                       hints.maxHeight == height;
    if (!resizable && !fixed) fail("the size hints do not fix the window at %dx%d", width, height);
    if (resizable && fixed) fail("a resizable window's size hints fix it at %dx%d", width, height);
    stage = "maximised";
    if (!maximizeWindow(demo.window)) fail("cannot ask the window manager to maximise the window");
    note("maximise asked for");
    if (resizable) {
        Observation shot;
        const double began = secondsNow();
        for (;;) {
            if (pollExit()) fail("the program ended while maximised");
            if (secondsNow() - began > kWindowTimeout) fail("the window did not grow when maximised");
            if (observe(shot) && (shot.image.width > width || shot.image.height > height)) break;
            usleep(20000);
        }
        usleep(500000);  // the window manager's size settles
        const Observation grown = waitForFrameAt(0, 0, "the maximised window");
        const PicturePlace big = expectedPlace(grown.image.width, grown.image.height);
        note("maximised %dx%d: a frame at scale %d at (%d, %d)", grown.image.width, grown.image.height, big.scale,
             big.x, big.y);
        if (big.scale <= place.scale) fail("maximised, the picture is not larger (scale %d)", big.scale);
    } else {
        usleep(1500000);
        watchFrames(kWatchSeconds, width, height);
        note("maximise left the window at %dx%d", width, height);
    }
    if (!sendDeleteWindow(demo.window)) fail("cannot send WM_DELETE_WINDOW");
    while (!pollExit()) {
        if (secondsNow() - first.time > kExitTimeout + 30) fail("the program did not exit after the close request");
        usleep(10000);
    }
    stopWindowManager();
    if (demo.exitCode != 0) fail("exit code %d after the close request, expected 0", demo.exitCode);
    note("exit 0");
    return 0;
}

// XScreenSaver ends a hack with SIGTERM and expects it gone at once.
constexpr double kSaverEndSeconds = 1.0;

int saver(int width, int height, const std::vector<std::string>& program) {
    if (options.replayLog.empty()) fail("the saver mode needs --replay: the run log tells when frames begin");
    anySize = true;
    const unsigned long window = createWindow(width, height);
    if (window == 0) fail("cannot make a %dx%d window", width, height);
    char id[32];
    std::snprintf(id, sizeof id, "0x%lx", window);
    setenv("XSCREENSAVER_WINDOW", id, 1);
    note("made window %s, %dx%d, named in XSCREENSAVER_WINDOW", id, width, height);
    // Until the program draws, the window holds its own black.
    stage = "the saver's window";
    newView(width, height);
    demo.window = clientWindow = window;
    std::error_code ignored;
    std::filesystem::remove(options.replayLog, ignored);  // an older run's presents are not this one's
    startDemo(program);
    // Black and the title cards come first: wait for the first present,
    // which the log writes once its frame is on screen.
    const double began = secondsNow();
    for (;;) {
        if (pollExit()) fail("the program ended before its first present");
        if (secondsNow() - began > kCardTimeout) fail("no present in %s", options.replayLog.c_str());
        std::ifstream log(options.replayLog);
        std::string line;
        bool presented = false;
        while (!presented && std::getline(log, line)) presented = line.rfind("present ", 0) == 0;
        if (presented) break;
        usleep(20000);
    }
    waitForFrameAt(width, height, "a frame in the given window");
    // A run that loops says so in its log's first line, and starts at no scene.
    {
        std::ifstream log(options.replayLog);
        std::string first, second;
        std::getline(log, first);
        std::getline(log, second);
        if (first != kRunLogHeader2 || second.rfind(kRunLogSceneWord, 0) == 0)
            fail("the run log begins \"%s\", \"%s\": not a looping run of the whole sequence", first.c_str(),
                 second.c_str());
    }
    const PicturePlace place = expectedPlace(width, height);
    note("%dx%d: a frame at %s %d at (%d, %d), %dx%d", width, height, place.scale > 0 ? "scale" : "below 1x, scale",
         place.scale, place.x, place.y, place.width, place.height);
    watchFrames(2 * kWatchSeconds, width, height);
    if (kill(demo.pid, SIGTERM) != 0) fail("cannot send SIGTERM");
    const double sent = secondsNow();
    note("SIGTERM");
    while (!pollExit()) {
        if (secondsNow() - sent > kExitTimeout) fail("the program did not end after SIGTERM");
        usleep(2000);
    }
    const double took = demo.exitTime - sent;
    if (demo.exitCode != 0 && demo.exitSignal != SIGTERM)
        fail("after SIGTERM: exit code %d, signal %d; expected exit 0 or the signal itself", demo.exitCode,
             demo.exitSignal);
    if (took > kSaverEndSeconds) fail("the program took %.2f s to end after SIGTERM", took);
    if (!windowExists(window)) fail("the program destroyed the window it was given");
    if (firstChildWindow(window) != 0) fail("the program left a window inside the one it was given");
    note("ended %.3f s after SIGTERM (%s), the window left as it was given", took,
         demo.exitSignal == SIGTERM ? "by the signal, 143" : "exit 0");
    return 0;
}

// The Windows build's screensaver (tic-saver.scr /s) under Wine: full screen
// over the screen (--size and --window-at say where), a looping run; frames
// at their scale; a jiggle of the mouse by a few pixels goes by, then a key,
// a click or a real move of the mouse ends it: exit 0, no end card, the log
// ending in a close.
constexpr double kTitleCardsSeconds = 6.5;  // two cards of 3 s, and a little

int screensaverEndedBy(const std::string& ending) {
    if (ending != "key" && ending != "click" && ending != "move")
        fail("no ending called \"%s\" (key, click or move)", ending.c_str());
    if (options.replayLog.empty()) fail("the screensaver mode needs --replay: the log says the run loops");
    stage = "the screensaver";
    // Under Wine the switch to full screen may wipe a card: the frames after
    // the cards' time are checked, not the cards.
    while (secondsNow() - startTime < kTitleCardsSeconds) {
        if (pollExit()) fail("the program ended during the title cards");
        usleep(20000);
    }
    Observation frame;
    const double began = secondsNow();
    std::string why = "no frame";
    for (;;) {
        if (pollExit()) fail("the program ended before its first frame");
        if (secondsNow() - began > kWindowTimeout) fail("no frame after the title cards (%s)", why.c_str());
        if (observe(frame) && frame.picture == Picture::other && !allBlack(frame.image) &&
            frameShownRight(frame.image, why))
            break;
        usleep(20000);
    }
    const PicturePlace place = expectedPlace(frame.image.width, frame.image.height);
    note("%dx%d: a frame at scale %d at (%d, %d)", frame.image.width, frame.image.height, place.scale, place.x,
         place.y);
    watchFrames(kWatchSeconds, options.clientWidth, options.clientHeight);
    if (runProgram({"xdotool", "mousemove", "963", "541"}) != 0) fail("xdotool could not move the mouse");
    note("the mouse jiggled by 3 and 1 pixels");
    stage = "after a jiggle of the mouse";
    watchFrames(1.0, options.clientWidth, options.clientHeight);
    endAsked = true;
    const bool sent = ending == "key"     ? pressKey("space")
                      : ending == "click" ? runProgram({"xdotool", "click", "1"}) == 0
                                          : runProgram({"xdotool", "mousemove", "1400", "800"}) == 0;
    if (!sent) fail("xdotool could not make the %s", ending.c_str());
    note("a %s", ending.c_str());
    const double at = secondsNow();
    Observation observation;
    while (!pollExit()) {
        if (secondsNow() - at > 10) fail("the screensaver did not end within 10 s of the %s", ending.c_str());
        if (observe(observation) && observation.picture == Picture::endCard)
            fail("the end card appeared after the %s", ending.c_str());
        usleep(10000);
    }
    if (demo.exitCode != 0) fail("exit code %d after the %s, expected 0", demo.exitCode, ending.c_str());
    note("exit 0, %.2f s after the %s, no end card", demo.exitTime - at, ending.c_str());
    // A looping run says so in the log's first line, and starts at no scene.
    std::ifstream log(options.replayLog);
    std::string line;
    std::getline(log, line);
    if (line != kRunLogHeader2) fail("the run log begins \"%s\": not a looping run", line.c_str());
    while (std::getline(log, line))
        if (line.rfind(kRunLogSceneWord, 0) == 0)
            fail("the run log has \"%s\": not a run of the whole sequence", line.c_str());
    return 0;
}

void stopWindowManagerAtExit() { stopWindowManager(); }

// A whole number from 0 to 99999, the whole word.
bool readNumber(const std::string& word, int& value) {
    if (word.empty() || word.size() > 5 || word.find_first_not_of("0123456789") != std::string::npos) return false;
    value = std::atoi(word.c_str());
    return true;
}

// "AxB" (or "A,B"): two whole numbers.
bool readPair(const std::string& word, char between, int& first, int& second) {
    const size_t at = word.find(between);
    return at != std::string::npos && readNumber(word.substr(0, at), first) && readNumber(word.substr(at + 1), second);
}

int usage() {
    std::fprintf(stderr,
                 "usage: tic-x11-driver [--client child] [--focus] [--cards gdi] [--size WxH] [--window-at X,Y] "
                 "[--window-size WxH]\n"
                 "                      [--icon PNG]... [--shot-scale N] [--replay CAPTURE LOG] MODE [MODE-ARGUMENTS] "
                 "-- PROGRAM [ARGUMENTS...]\n"
                 "       modes: walk, esc, close, altf4, close-during group|presents|end, pause SECONDS, snapshot "
                 "MILLISECONDS OUT.png,\n"
                 "              screens [WM], fullscreen WM, fullscreen-f11, screensaver key|click|move,\n"
                 "              wine-views WINE RESIZER, window WIDTH HEIGHT [resizable] WM, saver WIDTH HEIGHT\n"
                 "       tic-x11-driver xwd2png IN.xwd OUT.png\n"
                 "       tic-x11-driver classify-gdi IN.xwd\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    startTime = secondsNow();
    std::vector<std::string> words(argv + 1, argv + argc);
    if (words.size() == 3 && words[0] == "xwd2png") return xwdToPng(words[1].c_str(), words[2].c_str());
    if (words.size() == 2 && words[0] == "classify-gdi") return classifyGdiFile(words[1].c_str());
    size_t at = 0;
    for (; at < words.size() && words[at].rfind("--", 0) == 0 && words[at] != "--"; ++at) {
        if (words[at] == "--focus") {
            options.focusBeforeKeys = true;
        } else if (words[at] == "--replay" && at + 2 < words.size()) {
            options.replayCapture = words[at + 1];
            options.replayLog = words[at + 2];
            at += 2;
        } else if (words[at] == "--client" && at + 1 < words.size() && words[at + 1] == "child") {
            options.clientIsChild = true;
            ++at;
        } else if (words[at] == "--cards" && at + 1 < words.size() && words[at + 1] == "gdi") {
            options.gdiCards = true;
            ++at;
        } else if (words[at] == "--size" && at + 1 < words.size() &&
                   readPair(words[at + 1], 'x', options.clientWidth, options.clientHeight)) {
            ++at;
        } else if (words[at] == "--window-at" && at + 1 < words.size() &&
                   readPair(words[at + 1], ',', options.windowX, options.windowY)) {
            options.checkPosition = true;
            ++at;
        } else if (words[at] == "--window-size" && at + 1 < words.size() &&
                   readPair(words[at + 1], 'x', options.windowWidth, options.windowHeight)) {
            options.checkSize = true;
            ++at;
        } else if (words[at] == "--icon" && at + 1 < words.size()) {
            options.icons.push_back(words[at + 1]);
            ++at;
        } else if (words[at] == "--shot-scale" && at + 1 < words.size() &&
                   readNumber(words[at + 1], options.shotScale) && options.shotScale >= 1) {
            ++at;
        } else {
            std::fprintf(stderr, "tic-x11-driver: unknown option %s\n", words[at].c_str());
            return usage();
        }
    }
    std::vector<std::string> mode;
    for (; at < words.size() && words[at] != "--"; ++at) mode.push_back(words[at]);
    if (at == words.size() || at + 1 == words.size() || mode.empty()) return usage();
    const std::vector<std::string> program(words.begin() + static_cast<std::ptrdiff_t>(at) + 1, words.end());
    if (std::getenv("DISPLAY") == nullptr) fail("DISPLAY is not set");
    static const Expected pictures;
    expected = &pictures;
    const std::string& name = mode[0];
    if (name == "walk" && mode.size() == 1) return startDemo(program), withReplay(walk());
    if (name == "esc" && mode.size() == 1) return startDemo(program), withReplay(escape(), "esc");
    if (name == "close" && mode.size() == 1) return startDemo(program), withReplay(closeWindow(false), "close");
    if (name == "altf4" && mode.size() == 1) return startDemo(program), withReplay(closeWindow(true), "close");
    if (name == "close-during" && mode.size() == 2) return startDemo(program), withReplay(closeDuringCard(mode[1]));
    if (name == "screens" && mode.size() <= 2) {
        const int code = (startDemo(program), screens(mode.size() == 2 ? mode[1] : ""));
        stopWindowManager();
        return code;
    }
    if (name == "screensaver" && mode.size() == 2) {
        // Where the pointer is when the saver starts is where it counts from.
        if (runProgram({"xdotool", "mousemove", "960", "540"}) != 0) fail("xdotool could not move the mouse");
        return startDemo(program), withReplay(screensaverEndedBy(mode[1]), "close");
    }
    if (name == "wine-views" && mode.size() == 3) return startDemo(program), wineViews(mode[1], mode[2]);
    if (name == "fullscreen-f11" && mode.size() == 1) {
        windowCheckedLater = true;
        return startDemo(program), withReplay(fullScreenThenWindowed(), "close");
    }
    if (name == "fullscreen" && mode.size() == 2) {
        startWindowManager(mode[1]);
        const int code = (startDemo(program), withReplay(startedFullScreen()));
        stopWindowManager();
        return code;
    }
    if (name == "window" && (mode.size() == 4 || (mode.size() == 5 && mode[3] == "resizable"))) {
        const int code = (startDemo(program), sizedWindow(std::atoi(mode[1].c_str()), std::atoi(mode[2].c_str()),
                                                          mode.size() == 5, mode.back()));
        stopWindowManager();
        return code;
    }
    if (name == "pause" && mode.size() == 2) {
        // The screenshot goes into the current folder: one of our own.
        const char* temporary = std::getenv("TMPDIR");
        std::string pattern = std::string(temporary != nullptr ? temporary : "/tmp") + "/tic-shot-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr || chdir(pattern.c_str()) != 0) fail("cannot make a folder for the screenshot");
        const int code = (startDemo(program), withReplay(pauseAndResume(std::atof(mode[1].c_str())), "esc"));
        std::error_code ignored;
        std::filesystem::remove_all(pattern, ignored);
        return code;
    }
    if (name == "saver" && mode.size() == 3)
        return withReplay(saver(std::atoi(mode[1].c_str()), std::atoi(mode[2].c_str()), program));
    if (name == "snapshot" && mode.size() == 3)
        return startDemo(program), snapshot(std::atof(mode[1].c_str()), mode[2].c_str());
    return usage();
}
