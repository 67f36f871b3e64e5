// Memory, sleep, the millisecond clock, the end of the process and failure
// reports, in a browser page.
//
// The page has one thread, shared with the browser: while the program runs,
// nothing is drawn and no key arrives. The program is linked with Asyncify,
// so a wait can hand the thread back to the browser and resume where it
// stopped. Both waits of the host go through here: a card's sleep, and the
// presenter's wait for its tick, which reads the clock until enough time has
// passed. Each clock read therefore yields first, and the host's wait loop
// stays as it is everywhere else.
#include <emscripten.h>

#include <cstdio>
#include <cstdlib>

#include "host/platform.h"
#include "host/platform/web/web_internal.h"

namespace {
int moduleToken;
}

// clang-format off
// About a millisecond for the browser. A timer set from a timer's callback
// waits at least 4 ms once five are nested, and the presenter's polls, each
// set from the last, would then miss the end of a tick by up to 4 ms: 18 ms
// frames in place of 16, the whole demo 10% slower. A message to the page's
// own port is not a timer, so the timer it sets is not nested and keeps its
// 1 ms.
EM_ASYNC_JS(void, webYieldBriefly, (), {
    var turn = Module['ticTurn'];
    if (!turn) {
        turn = Module['ticTurn'] = {channel: new MessageChannel(), waiting: []};
        turn.channel.port1.onmessage = function() { setTimeout(turn.waiting.shift(), 1); };
    }
    await new Promise(function(resume) {
        turn.waiting.push(resume);
        turn.channel.port2.postMessage(0);
    });
});
// clang-format on

void webYield(unsigned milliseconds) {
    webShowPicture();
    if (milliseconds == 0)
        webYieldBriefly();
    else
        emscripten_sleep(milliseconds);
}

void* platformModuleHandle() { return &moduleToken; }

void* platformObtainArena(uint32_t size) { return std::calloc(size, 1); }

void platformReleaseArena(void* block) { std::free(block); }

void platformSleep(uint32_t milliseconds) { webYield(milliseconds); }

uint32_t platformMilliseconds() {
    webYield(0);
    const double now = emscripten_get_now();  // ms since the page began, fractional
    return static_cast<uint32_t>(static_cast<uint64_t>(now));
}

void platformExitProcess(int exitCode) {
    // The last picture stays on the canvas; the page's onExit says the demo
    // has ended.
    webShowPicture();
    emscripten_force_exit(exitCode);
}

void platformReportFailure(const char* what) { std::fprintf(stderr, "tic: %s\n", what); }

void platformShowText(const char*, const char* text) { std::fputs(text, stdout); }
