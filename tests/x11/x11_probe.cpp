/*
 * Finds, captures and drives windows on the X display from a test process. Queries and client
 * messages share one Xlib connection, opened on first use, while screenshots, key presses, focus
 * and resizing run xwd and xdotool as child processes and are judged by their exit status. Windows
 * are named by plain numeric ids, so that an id found through Xlib can be printed into a command
 * line. Failures come back as false, 0, -1, an empty list or an error text.
 */
#include "tests/x11/x11_probe.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>

#include "core/fnv1a.h"

// POSIX leaves this declaration to the program. Handing it to children gives them this process's
// DISPLAY, so xdotool acts on the same server.
extern char** environ;

namespace {

bool failWith(std::string& error, const char* what) {
    error = what;
    return false;
}

// A window can vanish between being listed and being asked about (the
// program under test makes short-lived windows as it starts); that request
// then fails with BadWindow, which Xlib's default handler would turn into
// the end of this process. Every other error goes to that handler.
XErrorHandler defaultErrorHandler;
// Xlib ignores the returned value; merely returning lets the failed request report zero to its
// caller. The handler is process-wide, so it also covers other Xlib connections in this process.
int ignoreVanishedWindows(Display* connection, XErrorEvent* event) {
    if (event->error_code == BadWindow) return 0;
    return defaultErrorHandler(connection, event);
}

// The handler goes in before the connection opens, so no request runs without it. The static is
// set once: a failed open stays null and is not tried again.
Display* display() {
    static Display* connection = [] {
        defaultErrorHandler = XSetErrorHandler(ignoreVanishedWindows);
        return XOpenDisplay(nullptr);
    }();
    return connection;
}

uint32_t bigEndian32(const uint8_t* p) {
    // Widened before shifting, because a byte of 0x80 or more shifted by 24 as an int would reach
    // the sign bit. Bytes 00 00 01 02 give 258.
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// The shift that brings a colour mask's component down to bit 0: 0x00ff0000 gives 16.
int lowestBit(uint32_t mask) {
    int shift = 0;
    while (shift < 32 && !(mask & (1u << shift))) ++shift;
    return shift;
}

// Depth first, each child tested before its own descendants. The recursion matters because a
// window manager may put a program's window inside a frame, so it need not be a direct child of
// the root. Titles must match exactly; 0 means no match.
unsigned long searchTree(Display* connection, Window parent, const char* title) {
    Window root = 0, parentOut = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // A window that vanished meanwhile counts as a branch without a match, and the search goes on
    // with its siblings.
    if (!XQueryTree(connection, parent, &root, &parentOut, &children, &count)) return 0;
    unsigned long found = 0;
    for (unsigned int i = 0; i < count && found == 0; ++i) {
        char* name = nullptr;
        if (XFetchName(connection, children[i], &name) && name != nullptr) {
            if (std::strcmp(name, title) == 0) found = children[i];
            XFree(name);
        }
        if (found == 0) found = searchTree(connection, children[i], title);
    }
    if (children != nullptr) XFree(children);
    return found;
}

}  // namespace

// Reads the header, then the colour map, then the rows. The image is written only after the last
// check, so a refused dump leaves it as it was.
bool parseXwd(const std::vector<uint8_t>& bytes, Screenshot& image, std::string& error) {
    // XWDFileHeader: 25 big-endian 32-bit fields, then the window name.
    enum {
        // The enumerators number the fields in file order and serve as indexes into field. The
        // count is set by hand because the last five fields are read but not named.
        headerSize, fileVersion, pixmapFormat, pixmapDepth, pixmapWidth, pixmapHeight, xOffset, byteOrder,
        bitmapUnit, bitmapBitOrder, bitmapPad, bitsPerPixel, bytesPerLine, visualClass, redMask, greenMask,
        blueMask, bitsPerRgb, colormapEntries, colorCount, fieldCount = 25
    };
    if (bytes.size() < fieldCount * 4) return failWith(error, "shorter than an XWD header");
    uint32_t field[fieldCount];
    for (int i = 0; i < fieldCount; ++i) field[i] = bigEndian32(bytes.data() + 4 * i);
    if (field[fileVersion] != 7) return failWith(error, "not an XWD version 7 file");
    // TrueColor (4), or DirectColor (5) whose colour map is then applied.
    if (field[pixmapFormat] != 2 /* ZPixmap */ || (field[visualClass] != 4 && field[visualClass] != 5))
        return failWith(error, "not a TrueColor or DirectColor ZPixmap dump");
    if (field[bitsPerPixel] != 32 && field[bitsPerPixel] != 24) return failWith(error, "unsupported pixel size");
    const uint64_t width = field[pixmapWidth], height = field[pixmapHeight];
    // The header size includes the window name, so the colour map starts right there, at 12 bytes
    // an entry. With a header of 104 bytes and 256 entries the pixels start at 104 + 3072 = 3176.
    const uint64_t dataStart = uint64_t{field[headerSize]} + uint64_t{field[colorCount]} * 12;
    // The size limit keeps both dimensions within int and the RGB result at or below 805,306,368
    // bytes. The sums are 64-bit so that large header values cannot wrap around and pass.
    if (width == 0 || height == 0 || width > 16384 || height > 16384 ||
        dataStart + uint64_t{field[bytesPerLine]} * height > bytes.size())
        return failWith(error, "image data missing or truncated");

    const int pixelBytes = static_cast<int>(field[bitsPerPixel] / 8);
    const bool msbFirst = field[byteOrder] == 1;
    const uint32_t masks[3] = {field[redMask], field[greenMask], field[blueMask]};
    // A mask of 0xff00 shifts down to 255 and passes; a 5-bit mask of 0xf800 gives 31 and is
    // refused. This keeps every masked value within the 256 entries of the tables below.
    for (uint32_t mask : masks)
        if ((mask >> lowestBit(mask)) != 255) return failWith(error, "not 8 bits per component");

    // Per component, the shown intensity of each value: the identity, or
    // what a DirectColor map says (entries: pixel, red, green, blue, flags).
    uint8_t shown[3][256];
    for (int k = 0; k < 3; ++k)
        for (int v = 0; v < 256; ++v) shown[k][v] = static_cast<uint8_t>(v);
    if (field[visualClass] == 5) {
        for (uint32_t i = 0; i < field[colorCount]; ++i) {
            const uint8_t* entry = bytes.data() + field[headerSize] + 12 * i;
            const uint32_t pixel = bigEndian32(entry);
            // One entry sets one value per component: pixel 0x050505 describes value 5 of red,
            // green and blue. Intensities are 16-bit big-endian at offsets 4, 6 and 8, and the
            // high byte is kept, so 0xffff becomes 255.
            for (int k = 0; k < 3; ++k) shown[k][(pixel & masks[k]) >> lowestBit(masks[k])] = entry[4 + 2 * k];
        }
    }
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    image.rgb.assign(width * height * 3, 0);
    for (uint64_t y = 0; y < height; ++y) {
        // Rows are stepped by the stored line length, not width times pixel size, because they may
        // end in padding.
        const uint8_t* row = bytes.data() + dataStart + y * field[bytesPerLine];
        for (uint64_t x = 0; x < width; ++x) {
            const uint8_t* p = row + x * pixelBytes;
            uint32_t value = 0;
            // Least significant byte first, 30 20 10 00 becomes 0x00102030, whose red under mask
            // 0xff0000 is 0x10. The other order reverses the shifts.
            for (int b = 0; b < pixelBytes; ++b)
                value |= uint32_t{p[b]} << (8 * (msbFirst ? pixelBytes - 1 - b : b));
            for (int k = 0; k < 3; ++k)
                image.rgb[(y * width + x) * 3 + k] = shown[k][(value & masks[k]) >> lowestBit(masks[k])];
        }
    }
    return true;
}

bool takeScreenshot(unsigned long window, Screenshot& image, std::string& error) {
    char command[96];
    std::snprintf(command, sizeof command, "xwd -silent -id 0x%lx 2>/dev/null", window);
    std::FILE* pipe = popen(command, "r");
    if (pipe == nullptr) return failWith(error, "cannot run xwd");
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
    // The output is read to its end first, since xwd would block on a full pipe. The status is
    // checked before parsing so that a partial dump is reported as xwd's failure.
    const int status = pclose(pipe);
    if (status != 0) return failWith(error, "xwd failed (the window is gone?)");
    return parseXwd(bytes, image, error);
}

unsigned long findWindow(const char* title) {
    Display* connection = display();
    if (connection == nullptr) return 0;
    return searchTree(connection, DefaultRootWindow(connection), title);
}

unsigned long firstChildWindow(unsigned long window) {
    Display* connection = display();
    if (connection == nullptr) return 0;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(connection, window, &root, &parent, &children, &count) == 0) return 0;
    // The server lists children from the bottom of the stacking order up, so this is the lowest
    // one; 0 when there is none.
    const unsigned long first = count > 0 ? children[0] : 0;
    if (children != nullptr) XFree(children);
    return first;
}

unsigned long rootWindow() {
    Display* connection = display();
    return connection == nullptr ? 0 : DefaultRootWindow(connection);
}

unsigned long createWindow(int width, int height) {
    Display* connection = display();
    // A zero size would raise BadValue, which the error handler passes on instead of ignoring.
    if (connection == nullptr || width <= 0 || height <= 0) return 0;
    const int screen = DefaultScreen(connection);
    const Window window = XCreateSimpleWindow(connection, DefaultRootWindow(connection), 0, 0,
                                              static_cast<unsigned int>(width), static_cast<unsigned int>(height), 0,
                                              BlackPixel(connection, screen), BlackPixel(connection, screen));
    XMapWindow(connection, window);
    // Waits until the server has handled the requests, so that other clients can already find the
    // window by its id.
    XSync(connection, False);
    return window;
}

bool windowExists(unsigned long window) {
    Display* connection = display();
    XWindowAttributes attributes;
    // Relies on the handler that ignores BadWindow: for a destroyed window the call then just
    // returns 0. An unmapped window still exists.
    return connection != nullptr && XGetWindowAttributes(connection, window, &attributes) != 0;
}

// Moves the real pointer to (10, 10) in the window and leaves it there. False also covers a cursor
// that could not be read.
bool pointerHidden(unsigned long window) {
    Display* connection = display();
    if (connection == nullptr) return false;
    // The pointer over the window, then the cursor the server shows there.
    XWarpPointer(connection, None, window, 0, 0, 0, 0, 10, 10);
    XSync(connection, False);
    XFixesCursorImage* cursor = XFixesGetCursorImage(connection);
    if (cursor == nullptr) return false;
    bool blank = true;
    // Alpha is in the top 8 bits, so one pixel that is not fully transparent makes the cursor
    // visible.
    for (int i = 0; i < cursor->width * cursor->height; ++i)
        if ((cursor->pixels[i] >> 24) != 0) blank = false;
    XFree(cursor);
    return blank;
}

bool focusWindow(unsigned long window) {
    // The sync option waits for the focus to change, so a following sendKeyToFocus reaches this
    // window.
    return runProgram({"xdotool", "windowfocus", "--sync", std::to_string(window)}) == 0;
}

namespace {
// A client message of format 32 about window, sent to target with the mask.
bool sendClientMessage(unsigned long window, const char* type, const long (&data)[4], unsigned long target,
                       long mask) {
    Display* connection = display();
    if (connection == nullptr) return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(connection, type, False);
    event.xclient.format = 32;
    // The event carries five longs; the fifth stays zero from the initialisation.
    for (int i = 0; i < 4; ++i) event.xclient.data.l[i] = data[i];
    // Success means only that the event was sent, not that anyone acted on it.
    const Status sent = XSendEvent(connection, target == 0 ? DefaultRootWindow(connection) : target, False, mask, &event);
    XSync(connection, False);
    return sent != 0;
}

long atom(const char* name) {
    Display* connection = display();
    return connection == nullptr ? 0 : static_cast<long>(XInternAtom(connection, name, False));
}
}  // namespace

bool sendDeleteWindow(unsigned long window) {
    // With an empty event mask the server delivers the event to the client that created the
    // window. It is a request to close, which that program answers itself.
    return sendClientMessage(window, "WM_PROTOCOLS", {atom("WM_DELETE_WINDOW"), CurrentTime, 0, 0}, window,
                             NoEventMask);
}

bool sendKeyToFocus(const char* key) { return runProgram({"xdotool", "key", key}) == 0; }

// Given a window, xdotool sends synthetic events straight to it, whatever has the focus; without
// one, as above, it simulates the keyboard.
bool sendKey(unsigned long window, const char* key) {
    char id[32];
    std::snprintf(id, sizeof id, "%lu", window);
    return runProgram({"xdotool", "key", "--window", id, key}) == 0;
}

// True once xdotool succeeds. The program learns of its new size through a later event, so callers
// have to wait for that.
bool resizeWindow(unsigned long window, int width, int height) {
    return runProgram({"xdotool", "windowsize", std::to_string(window), std::to_string(width),
                       std::to_string(height)}) == 0;
}

bool sizeHints(unsigned long window, SizeHints& hints) {
    Display* connection = display();
    if (connection == nullptr) return false;
    XSizeHints native{};
    long supplied = 0;
    if (XGetWMNormalHints(connection, window, &native, &supplied) == 0) return false;
    // Reset first, so a limit the window does not declare keeps the default of SizeHints.
    hints = SizeHints{};
    if ((native.flags & PMinSize) != 0) hints.minWidth = native.min_width, hints.minHeight = native.min_height;
    if ((native.flags & PMaxSize) != 0) hints.maxWidth = native.max_width, hints.maxHeight = native.max_height;
    return true;
}

// Sent to the root window, where a window manager listens. Without one nothing changes, yet the
// result is still true.
bool maximizeWindow(unsigned long window) {
    // _NET_WM_STATE_ADD both maximised states, from a normal application.
    return sendClientMessage(window, "_NET_WM_STATE",
                             {1, atom("_NET_WM_STATE_MAXIMIZED_VERT"), atom("_NET_WM_STATE_MAXIMIZED_HORZ"), 1}, 0,
                             SubstructureRedirectMask | SubstructureNotifyMask);
}

bool windowGeometry(unsigned long window, int& x, int& y, int& width, int& height) {
    Window root = 0, child = 0;
    int localX = 0, localY = 0;
    unsigned int w = 0, h = 0, border = 0, depth = 0;
    if (!XGetGeometry(display(), window, &root, &localX, &localY, &w, &h, &border, &depth)) return false;
    // XGetGeometry's position is relative to the parent, possibly a window manager's frame, so the
    // window's origin is translated to the root. At (4, 24) in a borderless frame at (100, 50) it
    // gives (104, 74).
    if (!XTranslateCoordinates(display(), window, root, 0, 0, &x, &y, &child)) return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

std::vector<unsigned long> windowIcon(unsigned long window) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom property = XInternAtom(display(), "_NET_WM_ICON", False);
    // The length limit counts 32-bit units, so up to 4,194,304 words are fetched. A window without
    // the property yields type None and thus an empty list.
    const bool got = XGetWindowProperty(display(), window, property, 0, 1 << 22, False, XA_CARDINAL, &type, &format,
                                        &count, &after, &data) == Success &&
                     type == XA_CARDINAL && format == 32;
    // Format 32 comes as longs.
    std::vector<unsigned long> words;
    if (got) words.assign(reinterpret_cast<unsigned long*>(data), reinterpret_cast<unsigned long*>(data) + count);
    if (data != nullptr) XFree(data);
    return words;
}

// Runs the program found on PATH and waits for it to end. No shell is involved, so arguments need
// no quoting. Gives the exit code, or -1 if it could not start or was ended by a signal.
int runProgram(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    // The pointers borrow from arguments, which outlives the call; the list must end in a null
    // pointer.
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// Covers the pixel bytes alone: a 2 x 3 and a 3 x 2 image with the same bytes hash alike.
uint64_t imageHash(const Screenshot& image) { return fnv1a64(image.rgb.data(), image.rgb.size()); }

// The steady clock has an arbitrary start, so only differences between two calls mean anything;
// changes to the system time do not disturb them.
double secondsNow() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
