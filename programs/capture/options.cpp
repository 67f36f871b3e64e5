#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/cpu_features.h"
#include "programs/capture/capture.h"
#include "programs/capture/output_files.h"
#include "programs/capture/png_writer.h"
#include "programs/capture/progress.h"
#include "programs/capture/replay_run.h"
#include "programs/capture/video_clock.h"
#include "sequence/scene_table.h"

namespace {

constexpr const char* kNoPng = "this build writes no PNG (built without libpng, TIC_PNG=OFF)";

bool parseUnsigned(const char* text, uint32_t& value) {
    if (text == nullptr || *text < '0' || *text > '9') return false;
    errno = 0;
    char* end = nullptr;
    const unsigned long long parsed = std::strtoull(text, &end, 10);
    if (errno != 0 || *end != '\0' || parsed > UINT32_MAX) return false;
    value = static_cast<uint32_t>(parsed);
    return true;
}

// A present's number (1 or more), or a time on the video's clock.
bool parsePoint(const char* text, uint32_t& value, bool& isTime) {
    isTime = parseVideoTime(text, value);
    return isTime || (parseUnsigned(text, value) && value > 0);
}

constexpr const char* kPointForms = "expects a present number of 1 or more, or a time on the video's clock "
                                    "(41.5s, 1:02, 1:02.250)";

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
        "Plays the whole tic demo on a virtual clock with no display, as fast as the\n"
        "machine goes, and writes it as a video or as PNG pictures; the same frames\n"
        "as tic-demo shows, on every run. With no output option it writes nothing.\n"
        "\n"
        "Options:\n"
        "Video and pictures:\n"
        "  --video FILE      write the run as a video at 62.5 frames per second (or --refresh's\n"
        "                    rate), each present held for its ticks, each card for its sleep;\n"
        "                    FILE ends in .mp4 or .webm (4:2:0), .mkv (lossless RGB, FFV1, a\n"
        "                    master), all three encoded by ffmpeg, which must be on PATH, or .y4m\n"
        "                    (raw 4:2:0 in limited range, about 0.4 MB a frame); with --from/--to\n"
        "                    only that stretch, and a card only between presents of it (title\n"
        "                    cards need --from 1)\n"
        "  --png DIR         write the window image of each present as DIR/present-NNNNN.png;\n"
        "                    DIR and its parents are made when missing\n"
        "  --png-at WHEN     with --png, write only the present on screen at WHEN (repeatable,\n"
        "                    at most %d times; not with --from/--to)\n"
        "  --from WHEN       first present that --png and --video write (default 1)\n"
        "  --to WHEN         last present that --png and --video write (default: the last)\n"
        "  --card-png DIR    write the window image at each card as DIR/card-K.png, K = 1, 2, ... in order\n"
        "  --scale N         write the PNGs and the video with each frame pixel as N x N pixels,\n"
        "                    N = 1 to 12 (default 2: the window's 640 x 400); the cards scale too\n"
        "  --size WxH        the same at the largest N whose 320N x 200N fits in W x H, centred\n"
        "                    on black (3840x2160: N = 10); a 4:2:0 video needs an even W and H\n"
        "  --refresh RATE    run as on a display of RATE refreshes a second with vertical sync\n"
        "                    (each swap ends at the next refresh): 60, 59.94 (taken as\n"
        "                    60000/1001) or 60000/1001, 1 to 1000; the video is then at exactly\n"
        "                    that rate, each refresh showing the last picture swapped\n"
        "  --png-threads N   encode the PNGs on N threads, 1 to 8 (default: the cores but one,\n"
        "                    at most 4); the files are the same whatever N\n"
        "  --scene N         start at scene N (1 to 6), the cards skipped and the scenes before\n"
        "                    it computed unseen: its frames are a whole run's at --frame-ms 0\n"
        "  --loop N          play the sequence N times (1 to 1000), each pass from a fresh state\n"
        "WHEN is a present's number (a whole run has %u) or a time on the video's\n"
        "clock: 41.5s, 1:02 or 1:02.250. A time names the present on screen then; a\n"
        "range of times keeps the presents that begin in it.\n"
        "\n"
        "Recorded runs and keys:\n"
        "  --record FILE     write this run's run log into FILE as it goes\n"
        "  --replay FILE     play the run log FILE (from tic-demo --record): every present with\n"
        "                    its logged ticks, every key and close in its logged pump (not\n"
        "                    with --frame-ms, --key, --fail or --refresh); a log cut mid-line\n"
        "                    is replayed up to its last whole line; a log that does not fit is\n"
        "                    refused with its line number, nothing written\n"
        "  --key N:KEY       queue KEY (enter, esc, close, other, space, p, s) when present N\n"
        "                    returns; N = 0 queues it at start; repeatable, at most %d times;\n"
        "                    space and p pause and resume (a pause left with no key to come\n"
        "                    ends the run, exit code 1)\n"
        "  --shot-scale N    the PNG that the key s writes into the current folder, as the\n"
        "                    demo's S does: each frame pixel N x N pixels, N = 1 to 12 (default 2)\n"
        "  --quiet           no progress line (it is shown only when stderr is a terminal)\n"
        "  --help            show this help\n"
        "  --version         show the version of tic and the instruction set in use\n"
        "\n"
        "For developers:\n"
        "  --hashes          print a line per present (frame and palette hashes), then 'exit C'\n"
        "  --picture-hashes  print a line per present with a digest of the 640 x 400 picture\n"
        "                    the window shows (after its hash line with --hashes), then 'exit C'\n"
        "  --hash-threads N  make the hash lines on N threads, 1 to 8 (default: the cores but\n"
        "                    one, at most 4; one on two cores); the lines are the same whatever N\n"
        "  --frame-ms W      add W virtual ms to every present, like a slow machine (default 0)\n"
        "  --fail WHAT       make WHAT unobtainable (arena, window, pixel-format, context)\n"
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
        "(a present or time that --from or --png-at names lies past the end of the run, a\n"
        "time that falls on a card, a video of a run that showed nothing, ffmpeg missing or\n"
        "failing, a folder or the disk refuses a file, standard output is closed or full),\n"
        "2 for a bad command line (a name too long for the files made from it included, an\n"
        "option given twice but --key and --png-at, two outputs onto one file).\n"
        "\n"
        "Examples:\n"
        "  tic-capture --video tic-4k.mp4 --size 3840x2160 --refresh 60\n"
        "                    the whole demo in 4K for a video site\n"
        "  tic-capture --video tic.mkv\n"
        "                    the lossless master (FFV1 RGB), to convert from later\n"
        "  tic-capture --png stills --png-at 41.5s\n"
        "                    the frame on screen at 41.5 s, as a PNG in the folder stills\n"
        "  tic-capture --replay run.log --video run.mp4\n"
        "                    a video of the run that tic-demo --record run.log kept\n",
        CaptureOptions::kMaxPngAt, kWholeRunPresents, CaptureOptions::kMaxEvents);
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
    // The options seen so far: which of two would be meant cannot be told.
    const char* given[64];
    int givenCount = 0;
    for (int i = 1; i < argc; ++i) {
        const char* option = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        auto fail = [&](const char* what) {
            std::snprintf(error, static_cast<size_t>(errorSize), "tic-capture: %s: %s", option, what);
            return false;
        };
        if (std::strcmp(option, "--key") != 0 && std::strcmp(option, "--png-at") != 0) {
            for (int k = 0; k < givenCount; ++k)
                if (std::strcmp(given[k], option) == 0) return fail("given twice (only --key and --png-at repeat)");
            if (givenCount < static_cast<int>(sizeof given / sizeof given[0])) given[givenCount++] = option;
        }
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
        } else if (std::strcmp(option, "--scene") == 0) {
            uint32_t scene = 0;
            if (!parseUnsigned(value, scene) || scene < 1 || scene > kSceneCount)
                return fail("expects a scene number from 1 to 6");
            options.startScene = static_cast<uint8_t>(scene);
            ++i;
        } else if (std::strcmp(option, "--loop") == 0) {
            if (!parseUnsigned(value, options.passes) || options.passes < 1 || options.passes > 1000)
                return fail("expects a number of passes from 1 to 1000");
            options.passesGiven = true;
            ++i;
        } else if (std::strcmp(option, "--shot-scale") == 0) {
            uint32_t scale = 0;
            if (!parseUnsigned(value, scale) || scale < 1 || scale > static_cast<uint32_t>(kLargestShotScale))
                return fail("expects a whole number from 1 to 12 (2 is the window's 640 x 400)");
            options.shotScale = static_cast<int32_t>(scale);
            ++i;
        } else if (std::strcmp(option, "--refresh") == 0) {
            if (!parseRefreshRate(value, options.refresh)) return fail(kRefreshRateForms);
            ++i;
        } else if (std::strcmp(option, "--key") == 0) {
            const char* colon = value != nullptr ? std::strchr(value, ':') : nullptr;
            if (colon == nullptr) return fail("expects N:KEY, KEY one of enter, esc, close, other, space, p, s");
            char number[16];
            const size_t length = static_cast<size_t>(colon - value);
            if (length == 0 || length >= sizeof number) return fail("expects N:KEY with a present number N");
            std::memcpy(number, value, length);
            number[length] = '\0';
            ScriptedEvent scripted{};
            if (!parseUnsigned(number, scripted.present)) return fail("expects N:KEY with a present number N");
            if (!parseUserInput(colon + 1, colon + 1 + std::strlen(colon + 1), scripted.event))
                return fail("unknown key (expected enter, esc, close, other, space, p or s)");
            if (options.eventCount == CaptureOptions::kMaxEvents) return fail("too many --key events");
            options.events[options.eventCount++] = scripted;
            ++i;
        } else if (std::strcmp(option, "--png") == 0) {
            if (!pngWritable()) return fail(kNoPng);
            if (value == nullptr || *value == '\0') return fail("expects a directory");
            options.pngDirectory = value;
            ++i;
        } else if (std::strcmp(option, "--from") == 0) {
            if (!parsePoint(value, options.from, options.fromIsTime)) return fail(kPointForms);
            options.fromGiven = true;
            ++i;
        } else if (std::strcmp(option, "--to") == 0) {
            if (!parsePoint(value, options.to, options.toIsTime)) return fail(kPointForms);
            options.toGiven = true;
            ++i;
        } else if (std::strcmp(option, "--png-at") == 0) {
            uint32_t point = 0;
            bool isTime = false;
            if (!parsePoint(value, point, isTime)) return fail(kPointForms);
            if (options.pngAtCount == CaptureOptions::kMaxPngAt) return fail("too many presents");
            options.pngAtIsTime[options.pngAtCount] = isTime;
            options.pngAt[options.pngAtCount++] = point;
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
            if (!pngWritable()) return fail(kNoPng);
            if (value == nullptr || *value == '\0') return fail("expects a directory");
            options.cardPngDirectory = value;
            ++i;
        } else if (std::strcmp(option, "--video") == 0) {
            if (value == nullptr || *value == '\0') return fail("expects a file name");
            if (!videoFormatForPath(value, options.videoFormat)) {
                std::snprintf(error, static_cast<size_t>(errorSize),
                              "tic-capture: --video %s: the file name must end in .mp4, .webm, .mkv or .y4m",
                              echoed(value).text);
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
            std::snprintf(error, static_cast<size_t>(errorSize), "tic-capture: unknown option %s (see --help)",
                          echoed(option).text);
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
    if (options.fromIsTime == options.toIsTime && options.from > options.to) {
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
