#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/cpu_features.h"
#include "programs/capture/capture.h"
#include "tests/capture/run_tool.h"

namespace {

// Every option, with a value it accepts.
const std::vector<std::vector<std::string>> kEveryOption = {
    {"--hashes"},           {"--picture-hashes"},    {"--frame-ms", "100"},   {"--key", "5:enter"}, {"--png", "/tmp"},
    {"--from", "3"},        {"--to", "9"},           {"--png-at", "4"},    {"--card-png", "/tmp"},
    {"--video", "x.mp4"},   {"--quiet"},             {"--fail", "window"}, {"--help"},
    {"--version"},          {"--png-threads", "3"},  {"--hash-threads", "8"}, {"--refresh", "60"},     {"--scale", "3"},        {"--size", "1920x1080"},
    {"--record", "run.txt"}, {"--replay", "run.txt"}, {"--scene", "4"}, {"--loop", "2"},
    {"--shot-scale", "3"},
};

// The options point into the words, which therefore outlive the call.
bool parse(std::vector<std::string>& words, CaptureOptions& options) {
    words.insert(words.begin(), "tic-capture");
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    char error[512];
    return parseCaptureOptions(static_cast<int>(argv.size()), argv.data(), options, error, sizeof error);
}

TEST(CaptureOptions, HelpListsEveryOptionOnceWithADescription) {
    const ToolRun run = runCaptureTool({"--help"});
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "");
    std::set<std::string> listed;
    for (const std::string& line : linesOf(run.out)) {
        if (line.rfind("  --", 0) != 0) continue;
        const size_t nameEnd = line.find(' ', 2);
        const std::string name = line.substr(2, nameEnd - 2);
        EXPECT_TRUE(listed.insert(name).second) << name << " listed twice";
        // Option, its value's name, then a description in words.
        const size_t text = line.find_first_not_of(' ', line.find("  ", nameEnd));
        ASSERT_NE(text, std::string::npos) << line;
        EXPECT_GE(line.size() - text, 10u) << line;
    }
    std::set<std::string> expected;
    for (const auto& words : kEveryOption) expected.insert(words[0]);
    EXPECT_EQ(listed, expected);
}

// The version is the project's (CMake's project()), on one line of its own,
// which the manual page and the packages rely on.
TEST(CaptureOptions, VersionPrintsTheProjectVersionAlone) {
    const ToolRun run = runCaptureTool({"--version"});
    EXPECT_EQ(run.exitCode, 0);
    const std::vector<std::string> lines = linesOf(run.out);
    ASSERT_EQ(lines.size(), 2u) << run.out;
    EXPECT_EQ(lines[0], "tic-capture " TIC_VERSION);
    EXPECT_EQ(run.err, "");
    // The second line names the set in use: the one TIC_ISA names, or the
    // best this CPU runs.
    EXPECT_EQ(lines[1].rfind(std::string("instruction set: ") + instructionSetName(bestInstructionSet()) + " (", 0),
              0u)
        << lines[1];
    for (const char* set : {"reference", "sse2"}) {
        ToolSetup chosen;
        const std::string variable = std::string("TIC_ISA=") + set;
        chosen.environment = variable.c_str();
        const std::vector<std::string> chosenLines = linesOf(runCaptureTool({"--version"}, chosen).out);
        ASSERT_EQ(chosenLines.size(), 2u) << set;
        EXPECT_EQ(chosenLines[1].rfind(std::string("instruction set: ") + set + " (", 0), 0u) << chosenLines[1];
    }
    ToolSetup unknown;
    unknown.environment = "TIC_ISA=mmx";
    const ToolRun refused = runCaptureTool({"--version"}, unknown);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("mmx"), std::string::npos) << refused.err;
    EXPECT_EQ(refused.out, "") << "a version beside a refusal";
    const ToolRun after = runCaptureTool({"--version", "--hashes"});
    EXPECT_EQ(after.exitCode, 0);
    EXPECT_EQ(after.out, run.out) << "--version runs no demo";
}

TEST(CaptureOptions, EveryListedOptionIsAccepted) {
    for (const auto& words : kEveryOption) {
        static CaptureOptions options;
        options = CaptureOptions{};
        std::vector<std::string> line = words;
        if (words[0] == "--png-at" || words[0] == "--scale" || words[0] == "--size")
            line.insert(line.begin(), {"--png", "/tmp"});
        EXPECT_TRUE(parse(line, options)) << words[0];
    }
}

TEST(CaptureOptions, ValuesLandWhereTheRunReadsThem) {
    static CaptureOptions options;
    options = CaptureOptions{};
    std::vector<std::string> words = {"--video", "run.WebM", "--from", "5", "--to", "7", "--card-png", "cards",
                                      "--quiet"};
    ASSERT_TRUE(parse(words, options));
    EXPECT_STREQ(options.videoPath, "run.WebM");
    EXPECT_EQ(options.videoFormat, VideoFormat::webm);
    EXPECT_EQ(options.from, 5u);
    EXPECT_EQ(options.to, 7u);
    // --png-at names its presents in place of a range.
    options = CaptureOptions{};
    std::vector<std::string> pictures = {"--png", "d", "--png-at", "6", "--png-at", "9", "--card-png", "cards",
                                         "--quiet"};
    ASSERT_TRUE(parse(pictures, options));
    ASSERT_EQ(options.pngAtCount, 2);
    EXPECT_EQ(options.pngAt[0], 6u);
    EXPECT_EQ(options.pngAt[1], 9u);
    EXPECT_STREQ(options.cardPngDirectory, "cards");
    EXPECT_TRUE(options.quiet);
}

TEST(CaptureOptions, VideoFormatComesFromTheExtension) {
    const struct {
        const char* path;
        bool known;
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
    EXPECT_FALSE(videoFormatNeedsFfmpeg(VideoFormat::y4m));
    EXPECT_TRUE(videoFormatNeedsFfmpeg(VideoFormat::mp4));
    EXPECT_TRUE(videoFormatNeedsFfmpeg(VideoFormat::webm));
}

// A bad command line: one line on stderr, exit code 2, and no run (with
// --hashes, only the exit line).
TEST(CaptureOptions, BadCommandLinesGetOneLineAndExitCode2) {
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
        {"--png-threads", "9"},
        {"--hash-threads", "0"},
        {"--hash-threads", "9"},
        {"--hash-threads"},
        {"--refresh", "0"},
        {"--refresh", "1001"},
        {"--refresh", "59.94"},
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
        ASSERT_EQ(lines.size(), 1u) << shown << run.err;
        EXPECT_EQ(lines[0].rfind("tic-capture: ", 0), 0u) << lines[0];

        std::vector<std::string> withHashes = words;
        withHashes.insert(withHashes.begin(), "--hashes");
        const ToolRun hashed = runCaptureTool(withHashes);
        EXPECT_EQ(hashed.exitCode, 2) << shown;
        EXPECT_EQ(hashed.out, "exit 2\n") << shown;
        EXPECT_EQ(hashed.err, run.err) << shown;
    }
}

// The limits of the repeatable options: the help states them, the parser
// keeps them, and the last one that fits is accepted.
TEST(CaptureOptions, HelpStatesTheLimitsThatTheParserKeeps) {
    const std::string help = runCaptureTool({"--help"}).out;
    const struct {
        const char* option;
        int limit;
        std::vector<std::string> before;  // what the option needs beside it
        std::string (*value)(int i);
    } kLimits[] = {
        {"--key", CaptureOptions::kMaxEvents, {}, [](int i) { return std::to_string(i) + ":other"; }},
        {"--png-at", CaptureOptions::kMaxPngAt, {"--png", "/tmp"}, [](int i) { return std::to_string(i + 1); }},
    };
    for (const auto& limit : kLimits) {
        // The option's lines in the help, up to the next option.
        const size_t start = help.find(std::string("  ") + limit.option + " ");
        ASSERT_NE(start, std::string::npos) << limit.option;
        const size_t end = help.find("\n  --", start + 1);
        const std::string lines = help.substr(start, end - start);
        // Appended, not joined with operator+: GCC 12 at -O3 warns falsely
        // (-Wrestrict) inside operator+(const char*, std::string&&).
        const std::string stated = std::string(" ").append(std::to_string(limit.limit)).append(" ");
        EXPECT_NE(lines.find(stated), std::string::npos)
            << limit.option << " does not state its limit:\n" << lines;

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
    const struct {
        const char* value;
        bool accepted;
        uint32_t present;
        HeadlessEvent event;
    } kCases[] = {
        {"0:esc", true, 0, HeadlessEvent::esc},
        {"00:close", true, 0, HeadlessEvent::close},
        {"7:enter", true, 7, HeadlessEvent::enter},
        {"4294967295:other", true, 4294967295u, HeadlessEvent::other},
        {"4294967296:esc", false, 0, HeadlessEvent::esc},
        {"-1:esc", false, 0, HeadlessEvent::esc},
        {"+1:esc", false, 0, HeadlessEvent::esc},
        {" 1:esc", false, 0, HeadlessEvent::esc},
        {"1 :esc", false, 0, HeadlessEvent::esc},
        {"1:ESC", false, 0, HeadlessEvent::esc},
        {"1:esc ", false, 0, HeadlessEvent::esc},
        {"1:", false, 0, HeadlessEvent::esc},
    };
    for (const auto& c : kCases) {
        static CaptureOptions options;
        options = CaptureOptions{};
        std::vector<std::string> words = {"--key", c.value};
        ASSERT_EQ(parse(words, options), c.accepted) << c.value;
        if (!c.accepted) continue;
        ASSERT_EQ(options.eventCount, 1) << c.value;
        EXPECT_EQ(options.events[0].present, c.present) << c.value;
        EXPECT_EQ(options.events[0].event, c.event) << c.value;
    }
}

}  // namespace
