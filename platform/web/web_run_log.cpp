// The run log in the page: the lines gather in globalThis.ticRunLog, where
// the page (a download link) and tests (through the page) read them.
//
//   globalThis.ticRunLog = {file, lines, ended}
//     file   the name the program was given (tic-web --record FILE)
//     lines  the log's lines so far, each without its newline; the file is
//            lines.join('\n') + '\n'
//     ended  true once the end line is in and the log is closed
// Made afresh when the log opens, so a reload starts a new one.
#include <emscripten.h>

#include "host/platform.h"

// clang-format off
EM_JS(void, webOpenRunLog, (const char* file), {
    globalThis['ticRunLog'] = {file: UTF8ToString(file), lines: [], ended: false};
});
EM_JS(void, webWriteRunLog, (const char* line, int length), {
    var log = globalThis['ticRunLog'];
    if (log) log.lines.push(UTF8ToString(line, length));
});
EM_JS(void, webCloseRunLog, (), {
    var log = globalThis['ticRunLog'];
    if (log) log.ended = true;
});
// clang-format on

bool platformCreateLogFile(const char* path, char*, int32_t) {
    webOpenRunLog(path);
    return true;
}

// The host hands over whole lines: each goes in without its line feed.
bool platformAppendLogFile(const char* bytes, int32_t length, char*, int32_t) {
    int32_t start = 0;
    for (int32_t i = 0; i < length; ++i) {
        if (bytes[i] != '\n') continue;
        webWriteRunLog(bytes + start, i - start);
        start = i + 1;
    }
    return true;
}

// Nothing is ever refused, so nothing is cut back.
bool platformTruncateLogFile(uint32_t) { return true; }

bool platformCloseLogFile(char*, int32_t) {
    webCloseRunLog();
    return true;
}
