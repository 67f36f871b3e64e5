// The progress line: only on a terminal, never with --quiet, never on stdout,
// and never a change to a hash line.
#include <gtest/gtest.h>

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

}  // namespace
