// The progress line: only on a terminal, never with --quiet, never on stdout,
// and never a change to a hash line.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "programs/capture/progress.h"
#include "tests/capture/run_tool.h"

namespace {

TEST(CaptureProgress, ShownInPlaceOnATerminalOnly) {
    TempDir dir;
    const std::vector<std::string> words = {"--hashes", "--key", "40:esc", "--video", dir.file("run.y4m")};
    ToolSetup terminal;
    terminal.stderrOnTerminal = true;

    const ToolRun piped = runCaptureTool(words);
    const ToolRun shown = runCaptureTool(words, terminal);
    std::vector<std::string> quietWords = words;
    quietWords.push_back("--quiet");
    const ToolRun quiet = runCaptureTool(quietWords, terminal);

    ASSERT_EQ(piped.exitCode, 0);
    ASSERT_EQ(shown.exitCode, 0);
    ASSERT_EQ(quiet.exitCode, 0);
    EXPECT_EQ(piped.err, "") << "stderr is not a terminal";
    EXPECT_EQ(quiet.err, "") << "--quiet";

    // One line, rewritten in place, ended by one newline at the exit.
    ASSERT_FALSE(shown.err.empty());
    EXPECT_EQ(shown.err.front(), '\r');
    EXPECT_EQ(shown.err.back(), '\n');
    EXPECT_EQ(shown.err.find('\n'), shown.err.size() - 1);
    const std::string last = shown.err.substr(shown.err.rfind('\r') + 1);
    EXPECT_EQ(last.rfind("tic-capture: ", 0), 0u) << last;
    EXPECT_NE(last.find("present "), std::string::npos) << last;
    EXPECT_NE(last.find("video "), std::string::npos) << last;
    EXPECT_NE(last.find(" s elapsed"), std::string::npos) << last;
    EXPECT_EQ(shown.err.find("frame "), std::string::npos) << "a hash line on stderr";

    EXPECT_EQ(shown.out, piped.out);
    EXPECT_EQ(quiet.out, piped.out);
}

// The total the line counts towards is the length of a whole run: a change
// to the logo or a scene that alters the run's length fails here, rather
// than leaving the percentage silently wrong.
TEST(CaptureProgress, AWholeRunEndsAtTheKnownTotal) {
    ToolSetup terminal;
    terminal.stderrOnTerminal = true;
    const ToolRun run = runCaptureTool({"--hashes"}, terminal);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    uint32_t presents = 0;
    for (const std::string& line : linesOf(run.out)) presents += line.rfind("present ", 0) == 0;
    EXPECT_EQ(presents, kWholeRunPresents) << "kWholeRunPresents must be the presents of a whole run";
    const std::string last = run.err.substr(run.err.rfind('\r') + 1);
    const std::string total = "present " + std::to_string(presents) + " of " + std::to_string(presents) + " (100%)";
    EXPECT_NE(last.find(total), std::string::npos) << last;
}

// A run ends at the last present its outputs need (the progress line's
// last count says where), and what it wrote is what the whole run writes.
TEST(CaptureProgress, ARunEndsOnceItsOutputsAreComplete) {
    const struct {
        std::vector<std::string> words;  // DIR: a folder of the test's
        uint32_t lastPresent;            // 0: the whole run
        const char* file;                // written by both runs, compared; null: none
    } cases[] = {
        {{"--png", "DIR", "--to", "12"}, 12, "DIR/present-00012.png"},
        {{"--png", "DIR", "--png-at", "9", "--png-at", "4"}, 9, "DIR/present-00009.png"},
        {{"--video", "DIR/v.y4m", "--from", "5", "--to", "20"}, 20, "DIR/v.y4m"},
        // The last picture's frames are known when the next present shows.
        {{"--video", "DIR/v.y4m", "--to", "20", "--refresh", "60"}, 21, "DIR/v.y4m"},
        // Every present is read: the hash lines, the run log, the cards.
        {{"--png", "DIR", "--to", "12", "--hashes"}, 0, nullptr},
        {{"--png", "DIR", "--to", "12", "--record", "DIR/log.txt"}, 0, nullptr},
        {{"--png", "DIR", "--to", "12", "--card-png", "DIR"}, 0, nullptr},
        {{}, 0, nullptr},
    };
    ToolSetup terminal;
    terminal.stderrOnTerminal = true;
    for (const auto& c : cases) {
        std::string shown;
        for (const std::string& word : c.words) shown += word + " ";
        TempDir early, whole;
        const ToolRun run = runCaptureTool(early.placed(c.words), terminal);
        ASSERT_EQ(run.exitCode, 0) << shown << run.err;
        const std::string last = run.err.substr(run.err.rfind('\r') + 1);
        const uint32_t presents = c.lastPresent != 0 ? c.lastPresent : kWholeRunPresents;
        const std::string count = "present " + std::to_string(presents);
        const size_t at = last.find(count);
        EXPECT_TRUE(at != std::string::npos && !std::isdigit(static_cast<unsigned char>(last[at + count.size()])))
            << shown << last;
        if (c.file == nullptr) continue;
        // --card-png keeps the whole run going.
        std::vector<std::string> wholeWords = c.words;
        for (const char* word : {"--card-png", "DIR"}) wholeWords.push_back(word);
        ASSERT_EQ(runCaptureTool(whole.placed(wholeWords)).exitCode, 0) << shown;
        const std::string name = std::string(c.file).substr(4);
        const std::string bytes = fileText(early.file(name.c_str()));
        EXPECT_FALSE(bytes.empty()) << shown;
        EXPECT_TRUE(bytes == fileText(whole.file(name.c_str()))) << shown << ": differs from the whole run's";
    }
}

}  // namespace
