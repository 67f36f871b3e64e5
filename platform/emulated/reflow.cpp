/*
 * Walks the text once, line by line: strips the indent, classes the line, writes the separator
 * that joins it to the line before or parts them, then copies its characters. The separator
 * depends on the previous line's kind and last character and on any blank line between. All output
 * but the terminator passes through Writer.
 */
#include "platform/emulated/reflow.h"

namespace {

struct Writer {
    char* out;
    int32_t size, length = 0;
    void put(char c) {
        // One byte stays free for the terminator; length counts on past size, so the caller learns
        // the room needed.
        if (length + 1 < size) out[length] = c;
        ++length;
    }
};

enum class Line : uint8_t { none, first, text, option };

}  // namespace

int32_t reflowForProportionalFont(const char* text, char* out, int32_t size) {
    Writer writer{out, size};
    Line previous = Line::none;
    bool blank = false;     // a blank line since the last line of text
    char lastChar = '\0';   // the last one of the previous line
    for (const char* at = text; *at != '\0';) {
        int32_t indent = 0;
        while (at[indent] == ' ') ++indent;
        const char* start = at + indent;
        const char* end = start;
        while (*end != '\0' && *end != '\n') ++end;
        at = *end == '\n' ? end + 1 : end;
        if (start == end) {
            blank = true;
            continue;
        }
        const bool continuation = indent >= 4 && previous == Line::option && !blank;
        Line kind = indent > 0 && indent < 4 && start[0] == '-' ? Line::option : Line::text;
        // No later line is of kind first, so a text line after this one gets the double newline
        // even without a blank line.
        if (previous == Line::none) {
            kind = Line::first;
        } else if (continuation) {
            kind = Line::option;
            writer.put(' ');
        } else if (!blank && kind == previous && kind == Line::text) {
            writer.put(' ');
        } else if (!blank && kind == Line::option && (previous == Line::option || lastChar == ':')) {
            writer.put('\n');
        } else {
            writer.put('\n');
            writer.put('\n');
        }
        // An option's name and value, then a tab for the column of spaces.
        bool tabbed = kind != Line::option || continuation;
        for (const char* c = start; c < end;) {
            // "-v  verbose" becomes -v, a tab, verbose; later runs of spaces are copied unchanged.
            if (!tabbed && c + 1 < end && c[0] == ' ' && c[1] == ' ') {
                writer.put('\t');
                while (c < end && *c == ' ') ++c;
                tabbed = true;
                continue;
            }
            writer.put(*c++);
        }
        lastChar = end[-1];
        previous = kind;
        blank = false;
    }
    if (size > 0) out[writer.length < size ? writer.length : size - 1] = '\0';
    return writer.length;
}
