#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "programs/capture/capture.h"
#include "tests/capture/run_tool.h"

namespace {

// Every option, with a value it accepts.
const std::vector<std::vector<std::string>> kEveryOption = {
    {"--hashes"},           {"--frame-ms", "100"},   {"--key", "5:enter"}, {"--png", "/tmp"},
    {"--from", "3"},        {"--to", "9"},           {"--png-at", "4"},    {"--card-png", "/tmp"},
    {"--video", "x.mp4"},   {"--quiet"},             {"--fail", "window"}, {"--help"},
    {"--version"},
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
    EXPECT_EQ(run.out, "tic-capture " TIC_VERSION "\n");
    EXPECT_EQ(run.err, "");
    const ToolRun after = runCaptureTool({"--version", "--hashes"});
    EXPECT_EQ(after.exitCode, 0);
    EXPECT_EQ(after.out, run.out) << "--version runs no demo";
}

TEST(CaptureOptions, EveryListedOptionIsAccepted) {
    for (const auto& words : kEveryOption) {
        static CaptureOptions options;
        options = CaptureOptions{};
        std::vector<std::string> line = words;
        if (words[0] == "--png-at") line.insert(line.begin(), {"--png", "/tmp"});
        EXPECT_TRUE(parse(line, options)) << words[0];
    }
}

TEST(CaptureOptions, ValuesLandWhereTheRunReadsThem) {
    static CaptureOptions options;
    options = CaptureOptions{};
    std::vector<std::string> words = {"--video", "run.WebM", "--from",     "5",     "--to",   "7",
                                      "--png",   "d",        "--png-at",   "6",     "--png-at", "9",
                                      "--card-png", "cards", "--quiet"};
    ASSERT_TRUE(parse(words, options));
    EXPECT_STREQ(options.videoPath, "run.WebM");
    EXPECT_EQ(options.videoFormat, VideoFormat::webm);
    EXPECT_EQ(options.from, 5u);
    EXPECT_EQ(options.to, 7u);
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
        {"--card-png"},
        {"--video"},
        {"--video", "run.avi"},
        {"--video", "run"},
        {"--fail", "disk"},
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

}  // namespace
