/*
 * Turns the command line into a CaptureOptions and prints the help and version texts. One table,
 * kOptions, drives both sides: the parser looks an argument up in it, checks the value by the
 * row's kind and range, and hands it to the row's handler, while the help walks the same rows
 * section by section. Handlers write straight into the caller's options, so a refused command line
 * leaves behind what was stored before the refusal. Rules that involve several options are checked
 * only once the whole line is read, so the order of the options does not matter to them. Paths are
 * kept as pointers into argv, not copied.
 */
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
#include "programs/capture/work_pool.h"
#include "sequence/scene_table.h"

namespace {

constexpr const char* kNoPng = "this build writes no PNG (built without libpng, TIC_PNG=OFF)";

// Takes decimal digits only, up to 4294967295; value is left as it was when the text is refused.
// Null and the empty text are refused too.
bool parseUnsigned(const char* text, uint32_t& value) {
    // strtoull by itself would skip leading spaces and accept a sign, turning "-1" into a huge
    // number, so the first character must be a digit.
    if (text == nullptr || *text < '0' || *text > '9') return false;
    // strtoull sets errno on overflow but does not clear it on success, so an old error would
    // otherwise refuse a good number.
    errno = 0;
    char* end = nullptr;
    const unsigned long long parsed = std::strtoull(text, &end, 10);
    // Three separate refusals: too large for unsigned long long (errno), text left after the
    // digits ("12x"), and a number that would be cut by the cast to 32 bits (4294967296).
    if (errno != 0 || *end != '\0' || parsed > UINT32_MAX) return false;
    value = static_cast<uint32_t>(parsed);
    return true;
}

// A present's number (1 or more), or a time on the video's clock.
bool parsePoint(const char* text, uint32_t& value, bool& isTime) {
    // The time forms are tried first, and what they do not accept must be a present number. isTime
    // tells the caller which unit value is in, so the two have to be kept together.
    isTime = parseVideoTime(text, value);
    return isTime || (parseUnsigned(text, value) && value > 0);
}

constexpr const char* kPointForms = "expects a present number of 1 or more, or a time on the video's clock "
                                    "(41.5s, 1:02, 1:02.250)";

// Matches the whole word exactly. Null, when --fail is the last argument, matches nothing and is
// refused like an unknown word; failure is then unchanged.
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
    // The longest path that still leaves room for the terminating null, for what a temporary name
    // adds, and for the added characters of a file name made inside a folder. It is worked out in
    // signed numbers and then cast, so the constants must leave it at zero or more.
    const size_t most = static_cast<size_t>(kPathBytes - 1 - kTemporaryExtraBytes - added);
    if (length <= most) return true;
    // Only the first 32 characters of the path are shown, so that the name being refused for its
    // length does not crowd the reason out of the message.
    std::snprintf(error, static_cast<size_t>(errorSize),
                  "tic-capture: %s %.32s...: the name is too long (%zu characters; with the names made from it, "
                  "at most %zu fit in a path)",
                  option, path, length, most);
    return false;
}

// --- the options: one table, from which the parser and --help both come ---

enum class Section : uint8_t { pictures, keys, developers };

// What a row takes after its name: nothing, a whole number from least to
// most (refused with the row's refusal), a word that is not empty (the
// same), or a value its handler reads itself.
enum class ValueKind : uint8_t { none, whole, word, other };

// A handler stores what it was given. Null when taken, or the reason,
// which follows "tic-capture: OPTION: "; kToldInFull when the handler
// wrote the whole line into error itself.
struct Given {
    // Also null for a row of kind none, whose handler has nothing to read. A handler of kind other
    // must check for null itself; for whole and word the parser has done so.
    const char* value;  // null when the command line ended
    // Filled in only for rows of kind whole, and already within the row's range when the handler
    // runs; 0 for the other kinds.
    uint32_t number;    // a whole number's value
    CaptureOptions& options;
    char* error;
    int errorSize;
};
using Handler = const char* (*)(Given& given);
// Recognised by its address, not its text: the parser compares pointers, so a handler has to
// return this very constant after filling error.
constexpr const char* kToldInFull = "";

struct CaptureOption {
    const char* name;
    const char* valueName;  // in the help; null for none
    ValueKind kind;
    // Both ends are allowed. Rows of another kind hold 0, 0 here, which the parser does not look
    // at.
    uint32_t least, most;  // a whole number's range
    // Must be set for kinds whole and word, as the parser passes it on as the reason. The other
    // rows leave it null, since their handlers return their own reasons.
    const char* refusal;   // a bad whole number or an empty word
    // 0: given once at most; otherwise the most times it may be given,
    // which the help states where its text says %d.
    int repeats;
    Section section;
    // A plain function pointer, so the lambdas in the table can capture nothing: everything they
    // need comes through Given.
    Handler handle;
    // Printed character by character, with %d as the one pattern replaced; any other percent sign
    // comes out as written.
    const char* help;  // lines, each ending in a newline
};

// Serves --png and --card-png, which differ only in the field passed as directory. The build is
// asked first: without PNG support no value could help, so that reason comes before a complaint
// about the value.
const char* parsePngDirectory(Given& given, const char*& directory) {
    if (!pngWritable()) return kNoPng;
    if (given.value == nullptr || *given.value == '\0') return "expects a directory";
    directory = given.value;
    return nullptr;
}

// Splits at the first colon: "120:space" gives present 120 and the text "space" for
// parseUserInput. Nothing is added to the events until both halves have been accepted.
const char* parseKey(Given& given) {
    const char* value = given.value;
    CaptureOptions& options = given.options;
    const char* colon = value != nullptr ? std::strchr(value, ':') : nullptr;
    if (colon == nullptr) return "expects N:KEY, KEY one of enter, esc, close, other, space, p, s";
    char number[16];
    const size_t length = static_cast<size_t>(colon - value);
    // The digits are copied out because parseUnsigned wants its text to end where the number does.
    // At most 15 fit beside the terminating null, more than the 10 digits of the largest 32-bit
    // number; ":enter" has none and is refused as well.
    if (length == 0 || length >= sizeof number) return "expects N:KEY with a present number N";
    std::memcpy(number, value, length);
    number[length] = '\0';
    ScriptedEvent scripted{};
    if (!parseUnsigned(number, scripted.present)) return "expects N:KEY with a present number N";
    // The key's name is passed as a begin and an end pointer, the end being the terminating null
    // of the argument.
    if (!parseUserInput(colon + 1, colon + 1 + std::strlen(colon + 1), scripted.event))
        return "unknown key (expected enter, esc, close, other, space, p or s)";
    // Keeps the write below inside the fixed array. The repeats field of the row is only printed
    // and tested for zero, so this is where the limit is enforced. Events stay in the order of the
    // command line, not sorted by present.
    if (options.eventCount == CaptureOptions::kMaxEvents) return "too many --key events";
    options.events[options.eventCount++] = scripted;
    return nullptr;
}

// Each point takes one slot in two parallel arrays, pngAt and pngAtIsTime, under the one count
// pngAtCount.
const char* parsePngAt(Given& given) {
    CaptureOptions& options = given.options;
    uint32_t point = 0;
    bool isTime = false;
    if (!parsePoint(given.value, point, isTime)) return kPointForms;
    if (options.pngAtCount == CaptureOptions::kMaxPngAt) return "too many presents";
    // Stored before the next line raises the count, so that both arrays are written at the same
    // index.
    options.pngAtIsTime[options.pngAtCount] = isTime;
    options.pngAt[options.pngAtCount++] = point;
    return nullptr;
}

const char* parseVideo(Given& given) {
    // Besides testing the ending, this call sets videoFormat, which the 4:2:0 check at the end of
    // parseCaptureOptions reads. The value cannot be null or empty here, as --video is a row of
    // kind word.
    if (!videoFormatForPath(given.value, given.options.videoFormat)) {
        // The reason has to quote the file name, which a constant string cannot do, so the whole
        // line is written here and kToldInFull returned.
        std::snprintf(given.error, static_cast<size_t>(given.errorSize),
                      "tic-capture: --video %s: the file name must end in .mp4, .webm, .mkv or .y4m",
                      echoed(given.value).text);
        return kToldInFull;
    }
    given.options.videoPath = given.value;
    return nullptr;
}

// --scale and --shot-scale: a frame pixel as N x N pixels.
constexpr const char* kScales = "expects a whole number from 1 to 12 (2 is the window's 640 x 400)";

// --scale and --size name the same thing two ways: one of them, once.
const char* parseSize(Given& given, const char* option, bool scale) {
    CaptureOptions& options = given.options;
    // The parser's own check for repeats works row by row and would not notice --scale followed by
    // --size; sizeOption, set by either, does.
    if (options.sizeOption != nullptr) return "only one of --scale and --size, once";
    if (scale && !outputSizeForScale(given.value, options.outputSize)) return kScales;
    if (!scale && !outputSizeForCanvas(given.value, options.outputSize))
        return "expects WIDTHxHEIGHT, at least 320x200 and at most 7680x4320";
    // Does two jobs: non-null marks the size as chosen, and the name is quoted later when no
    // output would use it.
    options.sizeOption = option;
    return nullptr;
}

constexpr const char* kThreadCount = "expects a number of threads from 1 to 16";
constexpr const char* kFileName = "expects a file name";

// One row an option, laid out by hand: the help text reads as it prints.
// clang-format off
const CaptureOption kOptions[] = {
    {"--video", "FILE", ValueKind::word, 0, 0, kFileName, 0, Section::pictures, parseVideo,
     "write the run as a video at 62.5 frames per second (or --refresh's\n"
     "rate), each present held for its ticks, each card for its sleep;\n"
     "FILE ends in .mp4 or .webm (4:2:0), .mkv (lossless RGB, FFV1, a\n"
     "master), all three encoded by ffmpeg, which must be on PATH, or .y4m\n"
     "(raw 4:2:0 in limited range, about 0.4 MB a frame); with --from/--to\n"
     "only that stretch, and a card only between presents of it (title\n"
     "cards need --from 1)\n"},
    {"--png", "DIR", ValueKind::other, 0, 0, nullptr, 0, Section::pictures,
     [](Given& given) { return parsePngDirectory(given, given.options.pngDirectory); },
     "write the window image of each present as DIR/present-NNNNN.png;\n"
     "DIR and its parents are made when missing\n"},
    {"--png-at", "WHEN", ValueKind::other, 0, 0, nullptr, CaptureOptions::kMaxPngAt, Section::pictures, parsePngAt,
     "with --png, write only the present on screen at WHEN (repeatable,\n"
     "at most %d times; not with --from/--to)\n"},
    {"--from", "WHEN", ValueKind::other, 0, 0, nullptr, 0, Section::pictures,
     [](Given& given) -> const char* {
         // from holds a present number or a time, and fromIsTime says which; the two are only
         // meaningful together.
         if (!parsePoint(given.value, given.options.from, given.options.fromIsTime)) return kPointForms;
         // Remembered apart from the value, because giving the default explicitly (--from 1) must
         // still clash with --png-at.
         given.options.fromGiven = true;
         return nullptr;
     },
     "first present that --png and --video write (default 1)\n"},
    {"--to", "WHEN", ValueKind::other, 0, 0, nullptr, 0, Section::pictures,
     [](Given& given) -> const char* {
         if (!parsePoint(given.value, given.options.to, given.options.toIsTime)) return kPointForms;
         given.options.toGiven = true;
         return nullptr;
     },
     "last present that --png and --video write (default: the last)\n"},
    {"--card-png", "DIR", ValueKind::other, 0, 0, nullptr, 0, Section::pictures,
     [](Given& given) { return parsePngDirectory(given, given.options.cardPngDirectory); },
     "write the window image at each card as DIR/card-K.png, K = 1, 2, ... in order\n"},
    {"--scale", "N", ValueKind::other, 0, 0, nullptr, 0, Section::pictures,
     [](Given& given) { return parseSize(given, "--scale", true); },
     "write the PNGs and the video with each frame pixel as N x N pixels,\n"
     "N = 1 to 12 (default 2: the window's 640 x 400); the cards scale too\n"},
    {"--size", "WxH", ValueKind::other, 0, 0, nullptr, 0, Section::pictures,
     [](Given& given) { return parseSize(given, "--size", false); },
     "the same at the largest N whose 320N x 200N fits in W x H, centred\n"
     "on black (3840x2160: N = 10); a 4:2:0 video needs an even W and H\n"},
    {"--refresh", "RATE", ValueKind::other, 0, 0, nullptr, 0, Section::pictures,
     [](Given& given) -> const char* {
         return parseRefreshRate(given.value, given.options.refresh) ? nullptr : kRefreshRateForms;
     },
     "run as on a display of RATE refreshes a second with vertical sync\n"
     "(each swap ends at the next refresh): 60, 59.94 (taken as\n"
     "60000/1001) or 60000/1001, 1 to 1000; the video is then at exactly\n"
     "that rate, each refresh showing the last picture swapped\n"},
    {"--png-threads", "N", ValueKind::whole, 1, WorkPool::kMostThreads, kThreadCount, 0, Section::pictures,
     [](Given& given) -> const char* { given.options.pngThreads = given.number; return nullptr; },
     "encode the PNGs on N threads, 1 to 16 (default: the cores but one,\n"
     "at most 10; one on two cores); the files are the same whatever N\n"},
    {"--scene", "N", ValueKind::whole, 1, kSceneCount, "expects a scene number from 1 to 6", 0, Section::pictures,
     [](Given& given) -> const char* {
         // The cast loses nothing: the parser has already held the number to 1 up to kSceneCount.
         given.options.startScene = static_cast<uint8_t>(given.number);
         return nullptr;
     },
     "start at scene N (1 to 6), the cards skipped and the scenes before\n"
     "it computed unseen: its frames are a whole run's at --frame-ms 0\n"},
    {"--loop", "N", ValueKind::whole, 1, 1000, "expects a number of passes from 1 to 1000", 0, Section::pictures,
     [](Given& given) -> const char* {
         given.options.passes = given.number;
         given.options.passesGiven = true;
         return nullptr;
     },
     "play the sequence N times (1 to 1000), each pass from a fresh state\n"},

    {"--record", "FILE", ValueKind::word, 0, 0, kFileName, 0, Section::keys,
     [](Given& given) -> const char* { given.options.recordPath = given.value; return nullptr; },
     "write this run's run log into FILE as it goes\n"},
    {"--replay", "FILE", ValueKind::word, 0, 0, kFileName, 0, Section::keys,
     [](Given& given) -> const char* { given.options.replayPath = given.value; return nullptr; },
     "play the run log FILE (from tic-demo --record): every present with\n"
     "its logged ticks, every key and close in its logged pump (not\n"
     "with --frame-ms, --key, --fail or --refresh); a log cut mid-line\n"
     "is replayed up to its last whole line; a log that does not fit is\n"
     "refused with its line number, nothing written\n"},
    {"--key", "N:KEY", ValueKind::other, 0, 0, nullptr, CaptureOptions::kMaxEvents, Section::keys, parseKey,
     "queue KEY (enter, esc, close, other, space, p, s) when present N\n"
     "returns; N = 0 queues it at start; repeatable, at most %d times;\n"
     "space and p pause and resume (a pause left with no key to come\n"
     "ends the run, exit code 1)\n"},
    {"--shot-scale", "N", ValueKind::whole, 1, static_cast<uint32_t>(kLargestShotScale), kScales, 0,
     Section::keys,
     [](Given& given) -> const char* {
         given.options.shotScale = static_cast<int32_t>(given.number);
         return nullptr;
     },
     "the PNG that the key s writes into the current folder, as the\n"
     "demo's S does: each frame pixel N x N pixels, N = 1 to 12 (default 2)\n"},
    {"--quiet", nullptr, ValueKind::none, 0, 0, nullptr, 0, Section::keys,
     [](Given& given) -> const char* { given.options.quiet = true; return nullptr; },
     "no progress line (it is shown only when stderr is a terminal)\n"},
    {"--help", nullptr, ValueKind::none, 0, 0, nullptr, 0, Section::keys,
     [](Given& given) -> const char* { given.options.help = true; return nullptr; },
     "show this help\n"},
    {"--version", nullptr, ValueKind::none, 0, 0, nullptr, 0, Section::keys,
     [](Given& given) -> const char* { given.options.version = true; return nullptr; },
     "show the version of tic and the instruction set in use\n"},

    {"--hashes", nullptr, ValueKind::none, 0, 0, nullptr, 0, Section::developers,
     [](Given& given) -> const char* { given.options.hashes = true; return nullptr; },
     "print a line per present (frame and palette hashes), then 'exit C'\n"},
    {"--picture-hashes", nullptr, ValueKind::none, 0, 0, nullptr, 0, Section::developers,
     [](Given& given) -> const char* { given.options.pictureHashes = true; return nullptr; },
     "print a line per present with a digest of the 640 x 400 picture\n"
     "the window shows (after its hash line with --hashes), then 'exit C'\n"},
    {"--hash-threads", "N", ValueKind::whole, 1, WorkPool::kMostThreads, kThreadCount, 0, Section::developers,
     [](Given& given) -> const char* { given.options.hashThreads = given.number; return nullptr; },
     "make the hash lines on N threads, 1 to 16 (default: the cores but\n"
     "one, at most 4; one on two cores); the lines are the same whatever N\n"},
    {"--frame-ms", "W", ValueKind::whole, 0, 60000, "expects a number of milliseconds from 0 to 60000", 0,
     Section::developers,
     [](Given& given) -> const char* {
         given.options.frameCostMs = given.number;
         // 0 is both the default and a value that may be given, so the number alone could not tell
         // whether the option was used.
         given.options.frameCostGiven = true;
         return nullptr;
     },
     "add W virtual ms to every present, like a slow machine (default 0)\n"},
    {"--fail", "WHAT", ValueKind::other, 0, 0, nullptr, 0, Section::developers,
     [](Given& given) -> const char* {
         return parseFailure(given.value, given.options.failure) ? nullptr
                                                                  : "expects arena, window, pixel-format or context";
     },
     "make WHAT unobtainable (arena, window, pixel-format, context)\n"},
};
// clang-format on
constexpr int kOptionCount = static_cast<int>(sizeof kOptions / sizeof kOptions[0]);

// Each section's heading, and what follows its options.
const struct {
    // The help prints the sections in this order and the options of each in table order. A Section
    // value without a row here would have its options parsed but left out of the help.
    Section section;
    const char* heading;
} kSections[] = {
    {Section::pictures, "Video and pictures:\n"},
    {Section::keys, "Recorded runs and keys:\n"},
    {Section::developers, "For developers:\n"},
};

// "  --name VALUE" in 20 columns, then the help's lines, those after the
// first under the first; %d is the most times the option may be given.
void printOption(std::FILE* out, const CaptureOption& option) {
    // The name and value name must fit in 31 characters or they are cut, and in 18 for the help
    // text to stay in its column; "--picture-hashes" takes 16.
    char label[32];
    std::snprintf(label, sizeof label, "%s%s%s", option.name, option.valueName != nullptr ? " " : "",
                  option.valueName != nullptr ? option.valueName : "");
    std::fprintf(out, "  %-18s", label);
    // Walked by hand rather than used as a format string, so a percent sign in a help text needs
    // no doubling. Looking at at[1] is in bounds because at[0] is not the terminating null.
    for (const char* at = option.help; *at != '\0'; ++at) {
        if (at[0] == '%' && at[1] == 'd') {
            std::fprintf(out, "%d", option.repeats);
            ++at;
        } else {
            std::fputc(*at, out);
            // Twenty spaces match the two and the eighteen of the label. The last newline gets
            // none, so that the next option starts at the left edge.
            if (*at == '\n' && at[1] != '\0') std::fputs("                    ", out);
        }
    }
}

}  // namespace

// Pads to at least five digits, so present 42 becomes present-00042.png and the files sort in
// order of present up to 99999; larger numbers simply grow longer. Returns snprintf's count, so a
// result of size or more means the path was cut.
int formatPresentPngPath(char* out, int size, const char* folder, uint32_t present) {
    return std::snprintf(out, static_cast<size_t>(size), "%s/present-%05u.png", folder, present);
}

// The card number is not padded: card 3 is card-3.png. The result is to be read as that of
// formatPresentPngPath.
int formatCardPngPath(char* out, int size, const char* folder, uint32_t card) {
    return std::snprintf(out, static_cast<size_t>(size), "%s/card-%u.png", folder, card);
}

// Does not test its writes: a failure stays recorded in the stream, and main finds it with fflush
// and ferror afterwards.
void printCaptureHelp(std::FILE* out) {
    std::fputs(
        "Usage: tic-capture [options]\n"
        "Plays the whole tic demo on a virtual clock with no display, as fast as the\n"
        "machine goes, and writes it as a video or as PNG pictures; the same frames\n"
        "as tic-demo shows, on every run. With no output option it writes nothing.\n"
        "\n"
        "Options:\n",
        out);
    for (const auto& section : kSections) {
        std::fputs(section.heading, out);
        // The whole table is walked once for each section, so a row may stand anywhere in kOptions
        // and still be printed under its own heading.
        for (const CaptureOption& option : kOptions)
            if (option.section == section.section) printOption(out, option);
        // WHEN is the value name of --png-at, --from and --to, all in this section, so its meaning
        // is explained right after them.
        if (section.section == Section::pictures)
            std::fprintf(out,
                         "WHEN is a present's number (a whole run has %u) or a time on the video's\n"
                         "clock: 41.5s, 1:02 or 1:02.250. A time names the present on screen then; a\n"
                         "range of times keeps the presents that begin in it.\n",
                         kWholeRunPresents);
        std::fputs("\n", out);
    }
    std::fputs(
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
        out);
}

// Reports the instruction set in use, so the choice has to be made before: main calls
// chooseInstructionSet first and does not get here when that fails.
void printCaptureVersion(std::FILE* out) {
    std::fprintf(out, "tic-capture %s\n", TIC_VERSION);
    std::fprintf(out, "instruction set: %s (this CPU runs", instructionSetName(activeInstructionSet()));
    // Casts each index to the enum, which relies on the values of InstructionSet running from 0 to
    // kInstructionSetCount - 1 without gaps.
    for (int i = 0; i < kInstructionSetCount; ++i)
        if (cpuRunsInstructionSet(static_cast<InstructionSet>(i)))
            std::fprintf(out, " %s", instructionSetName(static_cast<InstructionSet>(i)));
    std::fprintf(out, "; TIC_ISA chooses)\n");
}

// Returns true when the options are complete and agree with each other. On false, error holds one
// line without a newline, and options may be partly filled; the caller still reads them to decide
// whether an exit line is due. The strings of argv must outlive options, which points into them.
bool parseCaptureOptions(int argc, char** argv, CaptureOptions& options, char* error, int errorSize) {
    // Which of an option given twice would be meant cannot be told.
    bool given[kOptionCount] = {};
    // i moves on by one here and by one more inside when the option takes a value, so a value is
    // not itself looked up as an option.
    for (int i = 1; i < argc; ++i) {
        const char* name = argv[i];
        int row = 0;
        while (row < kOptionCount && std::strcmp(kOptions[row].name, name) != 0) ++row;
        // Puts the option's name before the reason and returns false, so that a refusal can be
        // written as one return statement.
        auto fail = [&](const char* what) {
            std::snprintf(error, static_cast<size_t>(errorSize), "tic-capture: %s: %s", name, what);
            return false;
        };
        // Names are compared whole, so "--scale=2" or a shortened name ends here, as does a stray
        // word that is no option.
        if (row == kOptionCount) {
            std::snprintf(error, static_cast<size_t>(errorSize), "tic-capture: unknown option %s (see --help)",
                          echoed(name).text);
            return false;
        }
        const CaptureOption& option = kOptions[row];
        // Rows with repeats above 0 pass here any number of times; their handlers stop when the
        // array is full.
        if (option.repeats == 0 && given[row]) return fail("given twice (only --key and --png-at repeat)");
        given[row] = true;
        Given value{nullptr, 0, options, error, errorSize};
        if (option.kind != ValueKind::none) {
            // The next argument is the value whatever it looks like: "--png --hashes" names a
            // folder called --hashes and does not turn the hash lines on. At the end of the
            // command line it is null, which the checks below or the handler turn into a refusal.
            value.value = i + 1 < argc ? argv[i + 1] : nullptr;
            ++i;
        }
        // parseUnsigned runs first and fills number, so the range tests read a parsed value; a
        // missing value fails there too. For --loop, 1000 is taken while 1001 and 0 get the row's
        // refusal.
        if (option.kind == ValueKind::whole &&
            (!parseUnsigned(value.value, value.number) || value.number < option.least || value.number > option.most))
            return fail(option.refusal);
        if (option.kind == ValueKind::word && (value.value == nullptr || *value.value == '\0'))
            return fail(option.refusal);
        // Null means the value was stored. Otherwise the reason still needs the option's name in
        // front, unless the handler has already written the full line.
        if (const char* refused = option.handle(value); refused != nullptr)
            return refused == kToldInFull ? false : fail(refused);
    }
    // From here on the checks compare options with each other. The first that fails gives the
    // message, and replayOptionsFit writes its own into error.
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
    // A size changes only the PNGs and the video, so without any of them it would have no effect;
    // the message quotes whichever of the two options was used.
    if (options.sizeOption != nullptr && options.pngDirectory == nullptr && options.cardPngDirectory == nullptr &&
        options.videoPath == nullptr) {
        std::snprintf(error, static_cast<size_t>(errorSize), "tic-capture: %s needs --png, --card-png or --video",
                      options.sizeOption);
        return false;
    }
    // 4:2:0 stores one colour sample for each 2 x 2 pixels, so an odd side would leave half a
    // sample. --size 1281x720 is refused for an .mp4 but passes for an .mkv, which is kept as RGB.
    // A --scale canvas is 320N x 200N, even on both sides, which is why the message can name
    // --size.
    if (options.videoPath != nullptr && videoFormatIs420(options.videoFormat) &&
        (options.outputSize.width % 2 != 0 || options.outputSize.height % 2 != 0)) {
        std::snprintf(error, static_cast<size_t>(errorSize),
                      "tic-capture: --size %dx%d: a %s video is 4:2:0 and needs an even width and height",
                      options.outputSize.width, options.outputSize.height, videoFormatExtension(options.videoFormat));
        return false;
    }
    // Compared only when both are in the same unit: --from 300 --to 200 is refused here, while
    // --from 41.5s --to 200 passes, as a time and a present number cannot be ordered without
    // knowing the run. Equal ends are allowed and name a single point.
    if (options.fromIsTime == options.toIsTime && options.from > options.to) {
        std::snprintf(error, static_cast<size_t>(errorSize), "tic-capture: --from is after --to");
        return false;
    }
    // The folder must leave room for the longest present file name, so that formatPresentPngPath
    // cannot cut a path in the middle of a run.
    if (options.pngDirectory != nullptr &&
        !fitsWithNames("--png", options.pngDirectory, kLongestPresentPngName, error, errorSize))
        return false;
    if (options.cardPngDirectory != nullptr &&
        !fitsWithNames("--card-png", options.cardPngDirectory, kLongestCardPngName, error, errorSize))
        return false;
    // Nothing is added for the video, as its path already is the file's name; only the room for
    // the temporary name is kept free.
    if (options.videoPath != nullptr && !fitsWithNames("--video", options.videoPath, 0, error, errorSize))
        return false;
    return true;
}
