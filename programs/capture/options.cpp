#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "programs/capture/capture.h"

namespace {

bool parseUnsigned(const char* text, uint32_t& value) {
    if (text == nullptr || *text < '0' || *text > '9') return false;
    errno = 0;
    char* end = nullptr;
    const unsigned long long parsed = std::strtoull(text, &end, 10);
    if (errno != 0 || *end != '\0' || parsed > UINT32_MAX) return false;
    value = static_cast<uint32_t>(parsed);
    return true;
}

bool parseFailure(const char* text, HeadlessFailure& failure) {
    static const struct { const char* name; HeadlessFailure failure; } kNames[] = {
        {"arena", HeadlessFailure::arena}, {"window", HeadlessFailure::window},
        {"pixel-format", HeadlessFailure::pixelFormat}, {"context", HeadlessFailure::context},
    };
    for (const auto& entry : kNames) {
        if (text != nullptr && std::strcmp(text, entry.name) == 0) {
            failure = entry.failure;
            return true;
        }
    }
    return false;
}

}  // namespace

void printCaptureHelp(std::FILE* out) {
    std::fputs(
        "usage: tic-capture [options]\n"
        "Plays the whole demo on a virtual clock with no display.\n"
        "  --hashes          print a line per present (frame and palette hashes), then 'exit C'\n"
        "  --frame-ms W      add W virtual ms to every present, like a slow machine (default 0)\n"
        "  --key N:KEY       queue KEY (enter, esc, close, other) when present N returns;\n"
        "                    N = 0 queues it at start; repeatable\n"
        "  --png DIR         write the window image of each present as DIR/present-NNNNN.png\n"
        "  --from N          first present to write with --png (default 1)\n"
        "  --to M            last present to write with --png (default: the last)\n"
        "  --fail WHAT       make WHAT unobtainable (arena, window, pixel-format, context)\n"
        "  --help            show this help\n",
        out);
}

bool parseCaptureOptions(int argc, char** argv, CaptureOptions& options, char* error, int errorSize) {
    for (int i = 1; i < argc; ++i) {
        const char* option = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        auto fail = [&](const char* what) {
            std::snprintf(error, static_cast<size_t>(errorSize), "tic-capture: %s: %s", option, what);
            return false;
        };
        if (std::strcmp(option, "--hashes") == 0) {
            options.hashes = true;
        } else if (std::strcmp(option, "--help") == 0) {
            options.help = true;
        } else if (std::strcmp(option, "--frame-ms") == 0) {
            if (!parseUnsigned(value, options.frameCostMs) || options.frameCostMs > 60000)
                return fail("expects a number of milliseconds from 0 to 60000");
            ++i;
        } else if (std::strcmp(option, "--key") == 0) {
            const char* colon = value != nullptr ? std::strchr(value, ':') : nullptr;
            if (colon == nullptr) return fail("expects N:KEY, KEY one of enter, esc, close, other");
            char number[16];
            const size_t length = static_cast<size_t>(colon - value);
            if (length == 0 || length >= sizeof number) return fail("expects N:KEY with a present number N");
            std::memcpy(number, value, length);
            number[length] = '\0';
            ScriptedEvent scripted{};
            if (!parseUnsigned(number, scripted.present)) return fail("expects N:KEY with a present number N");
            if (!parseHeadlessEvent(colon + 1, scripted.event))
                return fail("unknown key (expected enter, esc, close or other)");
            if (options.eventCount == CaptureOptions::kMaxEvents) return fail("too many --key events");
            options.events[options.eventCount++] = scripted;
            ++i;
        } else if (std::strcmp(option, "--png") == 0) {
            if (value == nullptr || *value == '\0') return fail("expects a directory");
            options.pngDirectory = value;
            ++i;
        } else if (std::strcmp(option, "--from") == 0) {
            if (!parseUnsigned(value, options.pngFrom) || options.pngFrom == 0)
                return fail("expects a present number of 1 or more");
            ++i;
        } else if (std::strcmp(option, "--to") == 0) {
            if (!parseUnsigned(value, options.pngTo) || options.pngTo == 0)
                return fail("expects a present number of 1 or more");
            ++i;
        } else if (std::strcmp(option, "--fail") == 0) {
            if (!parseFailure(value, options.failure))
                return fail("expects arena, window, pixel-format or context");
            ++i;
        } else {
            std::snprintf(error, static_cast<size_t>(errorSize), "tic-capture: unknown option %s (see --help)", option);
            return false;
        }
    }
    if (options.pngFrom > options.pngTo) {
        std::snprintf(error, static_cast<size_t>(errorSize), "tic-capture: --from is after --to");
        return false;
    }
    return true;
}
