/*
 * Checks the capture tool's command line at two levels. Some tests call the parser in this process
 * through parse() and read the filled CaptureOptions, or call the rate, frame and format helpers
 * directly. Others start the tool with runCaptureTool() and judge its exit code, stdout and
 * stderr, which a direct call cannot show. The accepted table and the refused table meet at the
 * limits: a value that is the last to fit in one has its neighbour one step further in the other.
 * Parsed options keep pointers into the words, so a test holds its word vector until its last
 * check.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/cpu_features.h"
#include "programs/capture/capture.h"
#include "programs/capture/video_clock.h"
#include "tests/capture/run_tool.h"

namespace {

// Every option, with a value it accepts.
// clang-format off
const std::vector<std::vector<std::string>> kEveryOption = {
    {"--hashes"},           {"--picture-hashes"},    {"--frame-ms", "100"},   {"--key", "5:enter"}, {"--png", "/tmp"},
    {"--from", "3"},        {"--to", "9"},           {"--png-at", "4"},    {"--card-png", "/tmp"},
    {"--video", "x.mp4"},   {"--quiet"},             {"--fail", "window"}, {"--help"},
    {"--version"},          {"--png-threads", "3"},  {"--hash-threads", "8"}, {"--refresh", "60"},     {"--scale", "3"},        {"--size", "1920x1080"},
    {"--record", "run.txt"}, {"--replay", "run.txt"},
    // The limits themselves.
    {"--frame-ms", "0"},    {"--frame-ms", "60000"}, {"--refresh", "1"},   {"--refresh", "1000"},
    {"--png-threads", "1"}, {"--png-threads", "16"},  {"--hash-threads", "1"}, {"--scale", "1"},
    {"--scale", "12"},      {"--size", "320x200"},   {"--size", "7680x4320"},
    {"--record", "run.txt"}, {"--replay", "run.txt"}, {"--scene", "4"}, {"--loop", "2"},
    {"--shot-scale", "3"},
};
// clang-format on

// The options point into the words, which therefore outlive the call.
bool parse(std::vector<std::string>& words, CaptureOptions& options) {
    // Stands in for argv[0], the program's own name. It is added to the caller's vector, which is
    // why the words are taken by non-const reference and a vector should be parsed once only.
    words.insert(words.begin(), "tic-capture");
    std::vector<char*> argv;
    // The pointers are taken after the insert, since inserting may move the strings and short
    // strings hold their characters inside themselves. The loop variable must be a reference:
    // data() of a copy would dangle after each step.
    for (std::string& word : words) argv.push_back(word.data());
    char error[512];
    // The message goes to a local buffer and is dropped here; tests that care about its wording
    // run the tool and read stderr. The pointer array has no closing null, so the count is its
    // only bound.
    return parseCaptureOptions(static_cast<int>(argv.size()), argv.data(), options, error, sizeof error);
}

// The version is the project's (CMake's project()), on one line of its own,
// which the manual page and the packages rely on.
TEST(CaptureOptions, VersionPrintsTheProjectVersionAlone) {
    const ToolRun run = runCaptureTool({"--version"});
    EXPECT_EQ(run.exitCode, 0);
    const std::vector<std::string> lines = linesOf(run.out);
    // An ASSERT, as the lines are indexed below and a shorter output must stop the test first.
    ASSERT_EQ(lines.size(), 2u) << run.out;
    EXPECT_EQ(lines[0], "tic-capture " TIC_VERSION);
    EXPECT_EQ(run.err, "");
    // The second line names the set in use: the one TIC_ISA names, or the
    // best this CPU runs.
    EXPECT_EQ(lines[1].rfind(std::string("instruction set: ") + instructionSetName(bestInstructionSet()) + " (", 0),
              0u)
        << lines[1];
    // Both sets must be ones the testing machine can run, because the tool is expected to accept
    // the variable and report that very name.
    for (const char* set : {"reference", "sse2"}) {
        ToolSetup chosen;
        // A named string, so that the pointer from c_str() stays valid until the run below has
        // ended.
        const std::string variable = std::string("TIC_ISA=") + set;
        chosen.environment = variable.c_str();
        const std::vector<std::string> chosenLines = linesOf(runCaptureTool({"--version"}, chosen).out);
        ASSERT_EQ(chosenLines.size(), 2u) << set;
        // rfind() with position 0 can match only at the start of the line, so a result of 0 means
        // "begins with". The text after the opening parenthesis is left free.
        EXPECT_EQ(chosenLines[1].rfind(std::string("instruction set: ") + set + " (", 0), 0u) << chosenLines[1];
    }
    // A set name the tool does not know ends it with 1, not with the 2 of a bad command line. The
    // message has to repeat the name given, and stdout has to stay empty.
    ToolSetup unknown;
    unknown.environment = "TIC_ISA=mmx";
    const ToolRun refused = runCaptureTool({"--version"}, unknown);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("mmx"), std::string::npos) << refused.err;
    EXPECT_EQ(refused.out, "") << "a version beside a refusal";
    // With --hashes a run would add at least its exit line to stdout. Output equal to the first
    // run's therefore shows that --version ended the tool before any present.
    const ToolRun after = runCaptureTool({"--version", "--hashes"});
    EXPECT_EQ(after.exitCode, 0);
    EXPECT_EQ(after.out, run.out) << "--version runs no demo";
}

TEST(CaptureOptions, EveryListedOptionIsAccepted) {
    for (const auto& words : kEveryOption) {
        static CaptureOptions options;
        // The object is static and keeps its contents from one row to the next. Without this reset
        // an option set by an earlier row would still be set when the next row is parsed.
        options = CaptureOptions{};
        // A copy, since the table is const and both the insert below and parse() change the
        // vector.
        std::vector<std::string> line = words;
        // These three are given a PNG output to act on; --scale 3 or --png-at 3 alone is refused,
        // as the bad command lines further down show. So {"--scale", "12"} is parsed as --png /tmp
        // --scale 12. Parsing alone writes nothing to /tmp.
        if (words[0] == "--png-at" || words[0] == "--scale" || words[0] == "--size")
            line.insert(line.begin(), {"--png", "/tmp"});
        EXPECT_TRUE(parse(line, options)) << words[0];
    }
}

TEST(CaptureOptions, ValuesLandWhereTheRunReadsThem) {
    static CaptureOptions options;
    options = CaptureOptions{};
    // The mixed case of "run.WebM" checks two things: the extension is matched whatever its case,
    // and the path is kept as it was typed.
    std::vector<std::string> words = {"--video", "run.WebM", "--from", "5", "--to", "7", "--card-png", "cards",
                                      "--quiet"};
    ASSERT_TRUE(parse(words, options));
    EXPECT_STREQ(options.videoPath, "run.WebM");
    EXPECT_EQ(options.videoFormat, VideoFormat::webm);
    EXPECT_EQ(options.from, 5u);
    EXPECT_EQ(options.to, 7u);
    // --png-at names its presents in place of a range.
    options = CaptureOptions{};
    // A second vector, not the first one extended: --png-at together with --from is refused, and
    // parse() has already put the program name into the first.
    std::vector<std::string> pictures = {"--png", "d", "--png-at", "6", "--png-at", "9", "--card-png", "cards",
                                         "--quiet"};
    ASSERT_TRUE(parse(pictures, options));
    // The count is asserted before the entries are read. The presents are expected in the order
    // given, 6 and then 9.
    ASSERT_EQ(options.pngAtCount, 2);
    EXPECT_EQ(options.pngAt[0], 6u);
    EXPECT_EQ(options.pngAt[1], 9u);
    EXPECT_STREQ(options.cardPngDirectory, "cards");
    EXPECT_TRUE(options.quiet);
}

// Times on the video's clock beside present numbers, and refresh rates as
// whole numbers, decimals and fractions.
TEST(CaptureOptions, TimesAndRatesTakeTheFormsPeopleWrite) {
    // A trailing "s" or a colon makes the text a time; a bare whole number is a present. "1:02.25"
    // is 62 s and 250 ms, so 62250; "1:02:03" is 3600 + 120 + 3 seconds, so 3723000; "4000" stays
    // present 4000 and is not 4 s.
    const struct {
        const char* text;
        bool isTime;
        uint32_t value;  // ms, or the present
    } kPoints[] = {
        {"41.5s", true, 41500}, {"41.5 s", true, 41500}, {"62s", true, 62000},   {"1:02", true, 62000},
        {"1:02.25", true, 62250}, {"0:00.016", true, 16}, {"1:02:03", true, 3723000}, {"0s", true, 0},
        {"4000", false, 4000},  {"1", false, 1},
    };
    for (const auto& c : kPoints) {
        static CaptureOptions options;
        options = CaptureOptions{};
        std::vector<std::string> words = {"--png", "d", "--png-at", c.text};
        ASSERT_TRUE(parse(words, options)) << c.text;
        EXPECT_EQ(options.pngAtIsTime[0], c.isTime) << c.text;
        EXPECT_EQ(options.pngAt[0], c.value) << c.text;
        options = CaptureOptions{};
        // The same text at both ends also shows that a range may begin and end at one point; only
        // an end before its beginning is refused.
        std::vector<std::string> range = {"--video", "v.y4m", "--from", c.text, "--to", c.text};
        ASSERT_TRUE(parse(range, options)) << c.text;
        EXPECT_EQ(options.fromIsTime, c.isTime) << c.text;
        EXPECT_EQ(options.toIsTime, c.isTime) << c.text;
        EXPECT_EQ(options.from, c.value) << c.text;
    }
    // Fractions come out in lowest terms: 120/2 is 60/1, and 75.5 is 755/10, so 151/2. The
    // decimals 23.976, 29.97, 59.94 and 119.88 are short forms of rates over 1001, so 59.94 must
    // give 60000/1001 and not 2997/50. Trailing zeros change nothing.
    const struct {
        const char* text;
        uint32_t numerator, denominator;
    } kRates[] = {
        {"60", 60, 1},          {"1000", 1000, 1},        {"1", 1, 1},           {"59.94", 60000, 1001},
        {"29.97", 30000, 1001}, {"23.976", 24000, 1001},  {"119.88", 120000, 1001}, {"60000/1001", 60000, 1001},
        {"120/2", 60, 1},       {"75.5", 151, 2},         {"60.0", 60, 1},       {"59.940", 60000, 1001},
    };
    for (const auto& c : kRates) {
        // Zeros match no row, so a parser that returned true without filling in the rate would
        // fail the checks below.
        FrameRate rate{0, 0};
        ASSERT_TRUE(parseRefreshRate(c.text, rate)) << c.text;
        EXPECT_EQ(rate.numerator, c.numerator) << c.text;
        EXPECT_EQ(rate.denominator, c.denominator) << c.text;
    }
    // The message for a bad rate names the forms taken.
    const ToolRun run = runCaptureTool({"--refresh", "fast"});
    EXPECT_EQ(run.exitCode, 2);
    for (const char* form : {"60", "59.94", "60000/1001"}) EXPECT_NE(run.err.find(form), std::string::npos) << run.err;
    // The video's frame at a time: the last to begin at or before it.
    EXPECT_EQ(videoFrameAt(41500, videoFrameRate()), 2593u);
    // The video's frames last 16 ms. 41500 / 16 is 2593.75, which gives frame 2593; 15 ms is still
    // inside frame 0, and 16 ms is exactly where frame 1 begins.
    EXPECT_EQ(videoFrameAt(15, videoFrameRate()), 0u);
    EXPECT_EQ(videoFrameAt(16, videoFrameRate()), 1u);
    // At 60000/1001 frame 60 begins at exactly 1001 ms, so a result rounded slightly low would
    // give 59. One millisecond earlier, 59.94 frames have passed and frame 59 is on screen.
    EXPECT_EQ(videoFrameAt(1001, FrameRate{60000, 1001}), 60u);
    EXPECT_EQ(videoFrameAt(1000, FrameRate{60000, 1001}), 59u);
}

TEST(CaptureOptions, VideoFormatComesFromTheExtension) {
    // Only the ending after the last dot of the file name counts: "a.mp4.txt" is not a video, and
    // "mp4" without a dot has no extension at all.
    const struct {
        const char* path;
        bool known;
        // Compared only where the path is known; in the other rows it merely fills the field.
        VideoFormat format;
    } kCases[] = {
        {"a.y4m", true, VideoFormat::y4m},   {"dir.mp4/a.mp4", true, VideoFormat::mp4},
        {"A.MP4", true, VideoFormat::mp4},   {"a.webm", true, VideoFormat::webm},
        {"a.mkv", true, VideoFormat::mkv},   {"a.MKV", true, VideoFormat::mkv},
        {"a.avi", false, VideoFormat::y4m},  {"mp4", false, VideoFormat::y4m},
        {"a.mp4.txt", false, VideoFormat::y4m}, {"a", false, VideoFormat::y4m},
    };
    for (const auto& c : kCases) {
        VideoFormat format = VideoFormat::y4m;
        EXPECT_EQ(videoFormatForPath(c.path, format), c.known) << c.path;
        if (c.known) {
            EXPECT_EQ(format, c.format) << c.path;
        }
    }
    // A .y4m is written by the tool itself, while the compressed formats need the ffmpeg program.
    EXPECT_FALSE(videoFormatNeedsFfmpeg(VideoFormat::y4m));
    EXPECT_TRUE(videoFormatNeedsFfmpeg(VideoFormat::mp4));
    EXPECT_TRUE(videoFormatNeedsFfmpeg(VideoFormat::webm));
}

// A bad command line: one line on stderr, exit code 2, and no run (with
// --hashes, only the exit line).
TEST(CaptureOptions, BadCommandLinesGetOneLineAndExitCode2) {
    // Gives the clashing-output rows real paths to name, and shows at the end whether a refused
    // command line left a file behind.
    TempDir dir;
    // Many rows lie one step outside a limit: 60001 ms, 17 threads, scale 13, 319x200. Others are
    // well formed but break a rule between options, such as --scale beside --size. Rates are
    // judged by value, so 1/2 is below 1 and 1001/1 above 1000. A video needs even sides, hence
    // 641x400 and 640x401. The row with "/../" leaves the folder and comes back, so two different
    // spellings name the same file.
    const std::vector<std::vector<std::string>> kBad = {
        {"--bogus"},
        {"--frame-ms"},
        {"--frame-ms", "fast"},
        {"--frame-ms", "60001"},
        {"--key", "5"},
        {"--key", "5:jump"},
        {"--key", ":esc"},
        {"--png"},
        {"--from", "0"},
        {"--from", "5", "--to", "4"},
        {"--png-at", "3"},
        {"--png", "d", "--png-at", "-1"},
        {"--png", "d", "--png-at", "3", "--from", "2"},
        {"--png-threads", "0"},
        {"--png-threads", "17"},
        {"--hash-threads", "0"},
        {"--hash-threads", "17"},
        {"--hash-threads"},
        {"--refresh", "0"},
        {"--refresh", "1001"},
        {"--refresh", "59.9.4"},
        {"--refresh", "60000/0"},
        {"--refresh", "1/2"},
        {"--refresh", "1001/1"},
        {"--refresh", "60/"},
        {"--png", "d", "--png-at", "41.5"},
        {"--png", "d", "--png-at", "1:60"},
        {"--png", "d", "--png-at", "41.5ms"},
        {"--png", "d", "--png-at", "1:02s"},
        {"--to", "-1s"},
        {"--from", "1:02", "--to", "1:01"},
        {"--png", "d", "--scale", "0"},
        {"--png", "d", "--scale", "13"},
        {"--png", "d", "--scale", "2x"},
        {"--png", "d", "--size", "319x200"},
        {"--png", "d", "--size", "320x199"},
        {"--png", "d", "--size", "7681x4320"},
        {"--png", "d", "--size", "1920"},
        {"--png", "d", "--size", "1920x1080x"},
        {"--png", "d", "--scale", "3", "--size", "1920x1080"},
        {"--scale", "3"},
        {"--video", "a.y4m", "--size", "641x400"},
        {"--video", "a.mp4", "--size", "640x401"},
        {"--png", "d", "--to", "9", "--png-at", "3"},
        {"--card-png"},
        {"--video"},
        {"--video", "run.avi"},
        {"--video", "run"},
        {"--fail", "disk"},
        // Which of two would be meant cannot be told.
        {"--record", "a.txt", "--record", "b.txt"},
        {"--replay", "a.txt", "--replay", "b.txt"},
        {"--video", "a.y4m", "--video", "b.y4m"},
        {"--quiet", "--quiet"},
        // Two outputs onto one file, one of a folder's files, or the log replayed.
        {"--record", dir.file("same.y4m"), "--video", dir.file("same.y4m")},
        {"--record", dir.path + "/../" + dir.path.substr(dir.path.rfind('/') + 1) + "/same.y4m", "--video",
         dir.file("same.y4m")},
        {"--png", dir.path, "--record", dir.file("present-00003.png")},
        {"--card-png", dir.path + "/", "--record", dir.path + "/./card-2.png"},
        {"--replay", dir.file("run.txt"), "--record", dir.file("run.txt")},
        {"--scene", "0"},
        {"--scene", "7"},
        {"--scene", "one"},
        {"--scene"},
        {"--loop", "0"},
        {"--loop", "1001"},
        {"--loop"},
        {"--shot-scale", "0"},
        {"--shot-scale", "13"},
    };
    for (const auto& words : kBad) {
        std::string shown;
        for (const std::string& word : words) shown += word + " ";
        const ToolRun run = runCaptureTool(words);
        EXPECT_EQ(run.exitCode, 2) << shown;
        EXPECT_EQ(run.out, "") << shown;
        const std::vector<std::string> lines = linesOf(run.err);
        // Stops the test before lines[0] is read when stderr was empty.
        ASSERT_EQ(lines.size(), 1u) << shown << run.err;
        EXPECT_EQ(lines[0].rfind("tic-capture: ", 0), 0u) << lines[0];

        std::vector<std::string> withHashes = words;
        // --hashes goes in front because several rows end in an option that lacks its value. Added
        // at the end, it would be taken as that value: --png --hashes would name a folder.
        withHashes.insert(withHashes.begin(), "--hashes");
        const ToolRun hashed = runCaptureTool(withHashes);
        EXPECT_EQ(hashed.exitCode, 2) << shown;
        // Readers of the hash lines learn the exit code from stdout even when nothing ran.
        EXPECT_EQ(hashed.out, "exit 2\n") << shown;
        EXPECT_EQ(hashed.err, run.err) << shown;
    }
    // Checked once after all the rows: no refused command line may have created an output in the
    // folder.
    EXPECT_TRUE(filesIn(dir.path).empty());
}

// The limits of the repeatable options: the last one that fits is
// accepted, one more refused.
TEST(CaptureOptions, RepeatedOptionsStopAtTheirLimits) {
    const struct {
        const char* option;
        int limit;
        std::vector<std::string> before;  // what the option needs beside it
        // Builds a different value for each repeat: --key gets 0:other, 1:other and so on,
        // --png-at gets 1, 2 and so on. The lambdas capture nothing, so they convert to this plain
        // function pointer.
        std::string (*value)(int i);
    } kLimits[] = {
        {"--key", CaptureOptions::kMaxEvents, {}, [](int i) { return std::to_string(i) + ":other"; }},
        {"--png-at", CaptureOptions::kMaxPngAt, {"--png", "/tmp"}, [](int i) { return std::to_string(i + 1); }},
    };
    for (const auto& limit : kLimits) {
        // Both sides of the limit are tried, and the expectation below turns with the count: true
        // at the limit, false at one more.
        for (const int count : {limit.limit, limit.limit + 1}) {
            std::vector<std::string> words = limit.before;
            for (int i = 0; i < count; ++i) words.insert(words.end(), {limit.option, limit.value(i)});
            static CaptureOptions options;
            options = CaptureOptions{};
            EXPECT_EQ(parse(words, options), count == limit.limit) << limit.option << " x " << count;
        }
    }
}

// --key N:KEY: N counts presents from 0 (in the queue from the start).
TEST(CaptureOptions, KeyTakesAPresentFromZeroAndAKeyName) {
    // 4294967295 is the largest present 32 bits hold, and 4294967296 must be refused, not wrapped
    // to 0. Leading zeros are fine, but signs and spaces are not, though strtoul() would take
    // them, so the digits need a stricter check. Key names must match exactly, case included.
    const struct {
        const char* value;
        bool accepted;
        uint32_t present;
        UserInput event;
    } kCases[] = {
        {"0:esc", true, 0, UserInput::esc},     {"00:close", true, 0, UserInput::close},
        {"7:enter", true, 7, UserInput::enter}, {"4294967295:other", true, 4294967295u, UserInput::other},
        {"3:space", true, 3, UserInput::space}, {"3:p", true, 3, UserInput::p},
        {"3:s", true, 3, UserInput::s},         {"1:e", false, 0, UserInput::esc},
        {"1:escape", false, 0, UserInput::esc}, {"4294967296:esc", false, 0, UserInput::esc},
        {"-1:esc", false, 0, UserInput::esc},   {"+1:esc", false, 0, UserInput::esc},
        {" 1:esc", false, 0, UserInput::esc},   {"1 :esc", false, 0, UserInput::esc},
        {"1:ESC", false, 0, UserInput::esc},    {"1:esc ", false, 0, UserInput::esc},
        {"1:", false, 0, UserInput::esc},
    };
    for (const auto& c : kCases) {
        static CaptureOptions options;
        options = CaptureOptions{};
        std::vector<std::string> words = {"--key", c.value};
        ASSERT_EQ(parse(words, options), c.accepted) << c.value;
        // After a refusal the contents of the options are not looked at, so the present and event
        // in those rows are fillers.
        if (!c.accepted) continue;
        // One --key must give exactly one event, asserted before events[0] is read.
        ASSERT_EQ(options.eventCount, 1) << c.value;
        EXPECT_EQ(options.events[0].present, c.present) << c.value;
        EXPECT_EQ(options.events[0].event, c.event) << c.value;
    }
}

}  // namespace
