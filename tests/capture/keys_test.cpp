// --key through the tool itself: what each key does to the run, counted in
// presents and in the cards the window showed.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/capture/run_tool.h"

namespace {

size_t presentLines(const std::string& out) {
    size_t count = 0;
    for (const std::string& line : linesOf(out)) count += line.rfind("present ", 0) == 0;
    return count;
}

TEST(CaptureKeys, EachKeyEndsTheRunWhereItSays) {
    const struct {
        std::vector<std::string> keys;
        size_t presents;
        size_t cards;  // sleeps, each written as a card PNG
    } kCases[] = {
        // At present 0 the key is in the queue from the start: the group
        // card's pump meets it before the card is drawn.
        {{"0:esc"}, 0, 1},
        {{"0:close"}, 0, 0},
        {{"5:esc"}, 5, 3},
        {{"5:close"}, 5, 2},
        // Enter and other keys during the title cards change nothing.
        {{"0:enter", "0:other", "5:esc"}, 5, 3},
    };
    for (const auto& c : kCases) {
        std::vector<std::string> words = {"--hashes"};
        std::string shown;
        for (const std::string& key : c.keys) words.insert(words.end(), {"--key", key}), shown += key + " ";
        TempDir dir;
        words.insert(words.end(), {"--card-png", dir.path});
        const ToolRun run = runCaptureTool(words);
        EXPECT_EQ(run.exitCode, 0) << shown << run.err;
        EXPECT_EQ(presentLines(run.out), c.presents) << shown;
        ASSERT_FALSE(linesOf(run.out).empty()) << shown;
        EXPECT_EQ(linesOf(run.out).back(), "exit 0") << shown;
        EXPECT_EQ(filesIn(dir.path).size(), c.cards) << shown;
    }
}

}  // namespace
