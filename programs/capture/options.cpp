#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/cpu_features.h"
#include "programs/capture/capture.h"
#include "programs/capture/output_files.h"
#include "programs/capture/replay_run.h"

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

// A name too long for the files made from it: refused before the run, as
// the names would otherwise be cut short.
bool fitsWithNames(const char* option, const char* path, int added, char* error, int errorSize) {
    const size_t length = std::strlen(path);
    const size_t most = static_cast<size_t>(kPathBytes - 1 - kTemporaryExtraBytes - added);
    if (length <= most) return true;
    std::snprintf(error, static_cast<size_t>(errorSize),
                  "tic-capture: %s %.32s...: the name is too long (%zu characters; with the names made from it, "
                  "at most %zu fit in a path)",
                  option, path, length, most);
    return false;
}

}  // namespace

int formatPresentPngPath(char* out, int size, const char* folder, uint32_t present) {
    return std::snprintf(out, static_cast<size_t>(size), "%s/present-%05u.png", folder, present);
}

int formatCardPngPath(char* out, int size, const char* folder, uint32_t card) {
    return std::snprintf(out, static_cast<size_t>(size), "%s/card-%u.png", folder, card);
}

void printCaptureHelp(std::FILE* out) {
    std::fprintf(out,
        "Usage: tic-capture [options]\n"
        "Plays the whole demo on a virtual clock with no display.\n"
        "\n"
        "Options:\n"
        "  --hashes          print a line per present (frame and palette hashes), then 'exit C'\n"
        "  --picture-hashes  print a line per present with a digest of the 640 x 400 picture\n"
        "                    the window shows (after its hash line with --hashes), then 'exit C'\n"
        "  --hash-threads N  make the hash lines on N threads, 1 to 8 (default: the cores but\n"
        "                    one, at most 4; one on two cores); the lines are the same whatever N\n"
        "  --frame-ms W      add W virtual ms to every present, like a slow machine (default 0)\n"
        "  --refresh HZ      run as on a display of HZ refreshes a second with vertical sync (each\n"
        "                    swap ends at the next refresh); the video is then at HZ frames a\n"
        "                    second, each refresh showing the last picture swapped\n"
        "  --key N:KEY       queue KEY (enter, esc, close, other) when present N returns;\n"
        "                    N = 0 queues it at start; repeatable, at most %d times\n"
        "  --png DIR         write the window image of each present as DIR/present-NNNNN.png\n"
        "  --from N          first present that --png and --video write (default 1)\n"
        "  --to M            last present that --png and --video write (default: the last)\n"
        "  --png-at N        with --png, write present N only (repeatable, at most %d times;\n"
        "                    not with --from/--to)\n"
        "  --png-threads N   encode the PNGs on N threads, 1 to 8 (default: the cores but one,\n"
        "                    at most 4); the files are the same whatever N\n"
        "  --card-png DIR    write the window image at each card as DIR/card-K.png, K = 1, 2, ... in order\n"
        "  --video FILE      write the run as a video at 62.5 frames per second (or --refresh's\n"
        "                    rate), each present held for its ticks, each card for its sleep;\n"
        "                    FILE ends in .mp4 or .webm (4:2:0), .mkv (lossless RGB, FFV1, a\n"
        "                    master), all three encoded by ffmpeg, which must be on PATH, or .y4m\n"
        "                    (raw 4:2:0 in limited range, about 0.4 MB a frame); with --from/--to\n"
        "                    only that stretch, and a card only between presents of it (title\n"
        "                    cards need --from 1)\n"
        "  --scale N         write the PNGs and the video with each frame pixel as N x N pixels,\n"
        "                    N = 1 to 12 (default 2: the window's 640 x 400); the cards scale too\n"
        "  --size WxH        the same at the largest N whose 320N x 200N fits in W x H, centred\n"
        "                    on black (3840x2160: N = 10); a 4:2:0 video needs an even W and H\n"
        "  --record FILE     write this run's run log (docs/run-log.md) into FILE as it goes\n"
        "  --replay FILE     play the run log FILE: every present with its logged ticks, every\n"
        "                    key and close in its logged pump (not with --frame-ms, --key or --fail);\n"
        "                    a log that does not fit is refused with its line number, nothing written\n"
        "  --quiet           no progress line (it is shown only when stderr is a terminal)\n"
        "  --fail WHAT       make WHAT unobtainable (arena, window, pixel-format, context)\n"
        "  --help            show this help\n"
        "  --version         show the version of tic and the instruction set in use\n"
        "\n"
        "Files: each is written under a temporary name and renamed into place once complete;\n"
        "a FIFO or a device under the name is written in place. The run ends as soon as\n"
        "the PNGs and the video asked for are complete (not with --hashes, --picture-hashes,\n"
        "--record, --replay or --card-png, which read every present).\n"
        "\n"
        "Memory: all of it is taken before the first present, or the run is refused with\n"
        "one line (exit 1). About 15 MB at the default size; with PNGs at a canvas of\n"
        "W x H pixels, 4 x W x H bytes a PNG thread and 3 x W x H more (3840x2160: 34 MB\n"
        "a thread; 7680x4320: 650 MB with the default 4 threads, 1.2 GB with 8).\n"
        "\n"
        "Exit code: the demo's (0), 1 when start-up fails or an output cannot be written\n"
        "(a present that --from or --png-at names lies past the end of the run, a video\n"
        "of a run that showed nothing, ffmpeg missing or failing, a folder or the disk\n"
        "refuses a file, standard output is closed or full), 2 for a bad\n"
        "command line (a name too long for the files made from it included).\n",
        CaptureOptions::kMaxEvents, CaptureOptions::kMaxPngAt);
}

void printCaptureVersion(std::FILE* out) {
    std::fprintf(out, "tic-capture %s\n", TIC_VERSION);
    std::fprintf(out, "instruction set: %s (this CPU runs", instructionSetName(activeInstructionSet()));
    for (int i = 0; i < kInstructionSetCount; ++i)
        if (cpuRunsInstructionSet(static_cast<InstructionSet>(i)))
            std::fprintf(out, " %s", instructionSetName(static_cast<InstructionSet>(i)));
    std::fprintf(out, "; TIC_ISA chooses)\n");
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
        } else if (std::strcmp(option, "--picture-hashes") == 0) {
            options.pictureHashes = true;
        } else if (std::strcmp(option, "--help") == 0) {
            options.help = true;
        } else if (std::strcmp(option, "--version") == 0) {
            options.version = true;
        } else if (std::strcmp(option, "--frame-ms") == 0) {
            if (!parseUnsigned(value, options.frameCostMs) || options.frameCostMs > 60000)
                return fail("expects a number of milliseconds from 0 to 60000");
            options.frameCostGiven = true;
            ++i;
        } else if (std::strcmp(option, "--refresh") == 0) {
            if (!parseUnsigned(value, options.refreshHz) || options.refreshHz < 1 || options.refreshHz > 1000)
                return fail("expects a refresh rate in Hz from 1 to 1000");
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
            if (!parseUnsigned(value, options.from) || options.from == 0)
                return fail("expects a present number of 1 or more");
            options.fromGiven = true;
            ++i;
        } else if (std::strcmp(option, "--to") == 0) {
            if (!parseUnsigned(value, options.to) || options.to == 0)
                return fail("expects a present number of 1 or more");
            options.toGiven = true;
            ++i;
        } else if (std::strcmp(option, "--png-at") == 0) {
            uint32_t present = 0;
            if (!parseUnsigned(value, present) || present == 0) return fail("expects a present number of 1 or more");
            if (options.pngAtCount == CaptureOptions::kMaxPngAt) return fail("too many presents");
            options.pngAt[options.pngAtCount++] = present;
            ++i;
        } else if (std::strcmp(option, "--hash-threads") == 0) {
            if (!parseUnsigned(value, options.hashThreads) || options.hashThreads < 1 || options.hashThreads > 8)
                return fail("expects a number of threads from 1 to 8");
            ++i;
        } else if (std::strcmp(option, "--png-threads") == 0) {
            if (!parseUnsigned(value, options.pngThreads) || options.pngThreads < 1 || options.pngThreads > 8)
                return fail("expects a number of threads from 1 to 8");
            ++i;
        } else if (std::strcmp(option, "--card-png") == 0) {
            if (value == nullptr || *value == '\0') return fail("expects a directory");
            options.cardPngDirectory = value;
            ++i;
        } else if (std::strcmp(option, "--video") == 0) {
            if (value == nullptr || *value == '\0') return fail("expects a file name");
            if (!videoFormatForPath(value, options.videoFormat)) {
                std::snprintf(error, static_cast<size_t>(errorSize),
                              "tic-capture: --video %s: the file name must end in .mp4, .webm, .mkv or .y4m",
                              value);
                return false;
            }
            options.videoPath = value;
            ++i;
        } else if (std::strcmp(option, "--scale") == 0 || std::strcmp(option, "--size") == 0) {
            if (options.sizeOption != nullptr) return fail("only one of --scale and --size, once");
            const bool scale = option[3] == 'c';
            if (scale && !outputSizeForScale(value, options.outputSize))
                return fail("expects a whole number from 1 to 12 (2 is the window's 640 x 400)");
            if (!scale && !outputSizeForCanvas(value, options.outputSize))
                return fail("expects WIDTHxHEIGHT, at least 320x200 and at most 7680x4320");
            options.sizeOption = option;
            ++i;
        } else if (std::strcmp(option, "--record") == 0) {
            if (value == nullptr || *value == '\0') return fail("expects a file name");
            options.recordPath = value;
            ++i;
        } else if (std::strcmp(option, "--replay") == 0) {
            if (value == nullptr || *value == '\0') return fail("expects a file name");
            options.replayPath = value;
            ++i;
        } else if (std::strcmp(option, "--quiet") == 0) {
            options.quiet = true;
        } else if (std::strcmp(option, "--fail") == 0) {
            if (!parseFailure(value, options.failure))
                return fail("expects arena, window, pixel-format or context");
            ++i;
        } else {
            std::snprintf(error, static_cast<size_t>(errorSize), "tic-capture: unknown option %s (see --help)", option);
            return false;
        }
    }
    if (options.replayPath != nullptr && !replayOptionsFit(options, error, errorSize)) return false;
    if (options.pngAtCount > 0 && options.pngDirectory == nullptr) {
        std::snprintf(error, static_cast<size_t>(errorSize), "tic-capture: --png-at needs --png DIR");
        return false;
    }
    // The range would be silently ignored for the PNGs.
    if (options.pngAtCount > 0 && (options.fromGiven || options.toGiven)) {
        std::snprintf(error, static_cast<size_t>(errorSize),
                      "tic-capture: --png-at names its presents itself: it cannot go with --from or --to");
        return false;
    }
    if (options.sizeOption != nullptr && options.pngDirectory == nullptr && options.cardPngDirectory == nullptr &&
        options.videoPath == nullptr) {
        std::snprintf(error, static_cast<size_t>(errorSize), "tic-capture: %s needs --png, --card-png or --video",
                      options.sizeOption);
        return false;
    }
    if (options.videoPath != nullptr && videoFormatIs420(options.videoFormat) &&
        (options.outputSize.width % 2 != 0 || options.outputSize.height % 2 != 0)) {
        std::snprintf(error, static_cast<size_t>(errorSize),
                      "tic-capture: --size %dx%d: a %s video is 4:2:0 and needs an even width and height",
                      options.outputSize.width, options.outputSize.height, videoFormatExtension(options.videoFormat));
        return false;
    }
    if (options.from > options.to) {
        std::snprintf(error, static_cast<size_t>(errorSize), "tic-capture: --from is after --to");
        return false;
    }
    if (options.pngDirectory != nullptr &&
        !fitsWithNames("--png", options.pngDirectory, kLongestPresentPngName, error, errorSize))
        return false;
    if (options.cardPngDirectory != nullptr &&
        !fitsWithNames("--card-png", options.cardPngDirectory, kLongestCardPngName, error, errorSize))
        return false;
    if (options.videoPath != nullptr && !fitsWithNames("--video", options.videoPath, 0, error, errorSize))
        return false;
    return true;
}
