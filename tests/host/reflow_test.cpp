// Help text for a terminal, reflowed for a message box: paragraphs joined,
// one line per option with a tab before what it does.
#include <gtest/gtest.h>

#include <string>

#include "platform/emulated/reflow.h"

namespace {

// Runs the reflow into a buffer of the given size and returns the text up to its terminator, or
// the returned length as digits when size is 0 or less. The '#' filling makes a missing terminator
// show: find then yields npos, which is not below size.
std::string reflowed(const std::string& text, int32_t size = 4096) {
    std::string out(static_cast<size_t>(size > 0 ? size : 1), '#');
    const int32_t length = reflowForProportionalFont(text.c_str(), out.data(), size);
    if (size <= 0) return std::to_string(length);
    EXPECT_LT(out.find('\0'), static_cast<size_t>(size)) << "not terminated";
    out.resize(out.find('\0'));
    // The returned length is that of the whole text, so it matches what was written only if
    // everything fitted.
    if (length < size) {
        EXPECT_EQ(static_cast<size_t>(length), out.size());
    }
    return out;
}

TEST(Reflow, JoinsParagraphsAndPutsEachOptionOnALineOfItsOwn) {
    const struct {
        const char* name;
        std::string text, expected;
    } kCases[] = {
        {"a help as tic-demo writes it",
         "usage: x [--a] [--bb B]\nPlays the\ndemo here.\n  --a      does a\n           and more\n  --bb B   does b\n"
         "Keys: Enter\ncuts.\n",
         "usage: x [--a] [--bb B]\n\nPlays the demo here.\n\n--a\tdoes a and more\n--bb B\tdoes b\n\nKeys: Enter cuts."},
        {"a blank line keeps paragraphs apart", "first\n\nb\nc\n\nd\n", "first\n\nb c\n\nd"},
        {"options under a heading", "first\nOptions:\n  --x  y\n  --z  w\n", "first\n\nOptions:\n--x\ty\n--z\tw"},
        {"an indented line that follows no option is text", "first\n      loose\ntext\n", "first\n\nloose text"},
        {"one space inside an option's value stays", "first\n  --key N:KEY  queue it\n", "first\n\n--key N:KEY\tqueue it"},
        {"no newline at the end", "first\nlast", "first\n\nlast"},
        {"nothing", "", ""},
    };
    // The default 4096 bytes leave room for each case, so nothing is cut here.
    for (const auto& c : kCases) EXPECT_EQ(reflowed(c.text), c.expected) << c.name;
}

TEST(Reflow, CutsToTheSpaceGivenAndSaysWhatTheWholeNeeds) {
    const std::string text = "usage: x\nPlays the\ndemo.\n";
    const std::string whole = reflowed(text);
    // The whole is "usage: x", a blank line and "Plays the demo.", 25 characters. Size 1 holds
    // just the terminator, 12 keeps 11 characters, 25 loses the last one and 26 is the first that
    // fits all.
    for (int32_t size : {1, 5, 12, static_cast<int32_t>(whole.size()), static_cast<int32_t>(whole.size()) + 1}) {
        std::string out(static_cast<size_t>(size), '#');
        EXPECT_EQ(reflowForProportionalFont(text.c_str(), out.data(), size), static_cast<int32_t>(whole.size()));
        EXPECT_EQ(out.substr(0, out.find('\0')), whole.substr(0, static_cast<size_t>(size - 1))) << size;
    }
    // With no room at all the call only measures, and a null buffer is accepted.
    EXPECT_EQ(reflowForProportionalFont(text.c_str(), nullptr, 0), static_cast<int32_t>(whole.size()));
}

}  // namespace
