// Memory, sleep, the millisecond clock, the end of the process and failure
// reports, in a browser page.
//
// The page has one thread, shared with the browser: while the program runs,
// nothing is drawn and no key arrives. The program is linked with Asyncify,
// so a wait can hand the thread back to the browser and resume where it
// stopped. Both waits of the host go through here: a card's sleep, and the
// presenter's wait for the end of its tick (platformWaitUntil).
#include <emscripten.h>

#include <cstdio>
#include <cstdlib>

#include "host/platform.h"
#include "platform/web/web_internal.h"

// clang-format off
// The demo's clock: the page's time less the time it spent hidden. A hidden
// page gets about one timer a second, so a clock that ran on would come back
// many ticks later; this one stops, and the run goes on with the frames it
// would have shown. Made on first use; visible() resolves once the page shows.
EM_JS(double, webClockNow, (), {
    var clock = Module['ticClock'];
    if (!clock) {
        clock = Module['ticClock'] = {hiddenTotal: 0, hiddenSince: document.hidden ? performance.now() : -1, shown: []};
        clock.visible = function() {
            return document.hidden ? new Promise(function(resume) { clock.shown.push(resume); }) : Promise.resolve();
        };
        document.addEventListener('visibilitychange', function() {
            var now = performance.now();
            if (document.hidden) {
                if (clock.hiddenSince < 0) clock.hiddenSince = now;
                return;
            }
            if (clock.hiddenSince >= 0) clock.hiddenTotal += now - clock.hiddenSince;
            clock.hiddenSince = -1;
            clock.shown.splice(0).forEach(function(resume) { resume(); });
        });
    }
    return (clock.hiddenSince >= 0 ? clock.hiddenSince : performance.now()) - clock.hiddenTotal;
});

// A card's sleep on the demo's clock: it too stops while the page is hidden.
EM_ASYNC_JS(void, webSleepFor, (double milliseconds), {
    var until = webClockNow() + milliseconds;
    for (;;) {
        await Module['ticClock'].visible();
        var left = until - webClockNow();
        if (left <= 0) return;
        await new Promise(function(resume) { setTimeout(resume, left); });
    }
});

// Until the demo's clock reaches a time. A timer ends most of a millisecond
// after its time; that fraction is in the clock's next read, and the tick
// after it is measured from that read's whole millisecond, so it is not lost
// from the demo's time.
EM_ASYNC_JS(void, webWaitUntil, (double time), {
    for (;;) {
        await Module['ticClock'].visible();
        var left = time - webClockNow();
        if (left <= 0) return;
        await new Promise(function(resume) { setTimeout(resume, Math.ceil(left)); });
    }
});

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
    await Module['ticClock'].visible();
});

// The end: the page's keys are the page's again.
EM_JS(void, webEndInput, (), {
    if (Module['ticWeb']) Module['ticWeb'].running = false;
});

// The program's end in a task of its own (webExitNow, below), while the
// program's stack unwinds into a wait that never ends and stays there. The
// exit ends by throwing its ExitStatus: here that is the end as planned.
EM_ASYNC_JS(void, webExitOutside, (int exitCode), {
    setTimeout(function() {
        try {
            Module['_webExitNow'](exitCode);
        } catch (thrown) {
            if (!thrown || thrown.name !== 'ExitStatus') throw thrown;
        }
    }, 0);
    await new Promise(function() {});
});
// clang-format on

void webYield(unsigned milliseconds) {
    webShowPicture();
    webClockNow();  // the clock exists before the first wait looks at it
    if (milliseconds == 0)
        webYieldBriefly();
    else
        webSleepFor(milliseconds);
}

void* platformObtainArena(uint32_t size) { return std::calloc(size, 1); }

void platformReleaseArena(void* block) { std::free(block); }

void platformSleep(uint32_t milliseconds) { webYield(milliseconds); }

// Keys arrive while the browser has the thread: a short sleep is the wait.
void platformWaitForInput(uint32_t milliseconds) { webYield(milliseconds); }

namespace {
uint32_t readMilliseconds() { return static_cast<uint32_t>(static_cast<uint64_t>(webClockNow())); }
}  // namespace

uint32_t platformMilliseconds() { return readMilliseconds(); }

// The presenter's wait is the browser's turn: it shows the picture and keys
// arrive. One turn a present at least, a brief one when the present took
// longer than its tick.
void platformWaitUntil(uint32_t time) {
    if (static_cast<int32_t>(time - readMilliseconds()) > 0) {
        webShowPicture();
        webWaitUntil(static_cast<double>(time));
    } else {
        webYield(0);
    }
}

extern "C" EMSCRIPTEN_KEEPALIVE void webExitNow(int exitCode) { emscripten_force_exit(exitCode); }

// The exit throws to unwind the stack it runs on, and the program's stack
// has almost always been resumed from a wait: the throw would reject a
// promise inside the runtime that no page can catch (Firefox reports it as
// an uncaught exception whatever the page does). So the exit runs outside
// the program's stack, in a task whose throw is caught.
void platformExitProcess(int exitCode) {
    // The last picture stays on the canvas; the page's onExit says the demo
    // has ended.
    webShowPicture();
    webEndInput();
    for (;;) webExitOutside(exitCode);
}

const char* platformProgramName = kDemoProgramName;

void platformReportFailure(const char* what) { std::fprintf(stderr, "%s: %s\n", platformProgramName, what); }

void platformShowText(const char*, const char* text) { std::fputs(text, stdout); }

// The page's console, as information: stderr is its error stream.
void platformTellUser(const char* line) {
    std::printf("%s: %s\n", platformProgramName, line);
    std::fflush(stdout);
}
