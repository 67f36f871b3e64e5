// The page's canvas behind the shared window system, and the page's key
// events turned into queue entries.
//
// The page names its canvas in Module.canvas. Key events are gathered by a
// listener in the page's own script context and taken from there only when
// the queue is looked at: the program is never called from an event.
#include <emscripten.h>

#include <cstddef>
#include <cstdio>

#include "host/platform.h"
#include "platform/emulated/window_system.h"

namespace {

// What webTakeInput returns besides a virtual key (0..255), which may
// carry the mark of a key held down.
constexpr int kNoInput = -1;
constexpr int kCloseRequest = 256;
constexpr int kRepeatedKey = 512;

}  // namespace

// clang-format off
// 1 when the page has a canvas with a 2D context, now sized to the client
// area; from then on key presses and the page's closing are gathered.
EM_JS(int, webOpenCanvas, (int width, int height, int closeRequest, int repeatedKey), {
    var canvas = Module['canvas'];
    var context = canvas && canvas.getContext && canvas.getContext('2d', {alpha: false});
    if (!context) return 0;
    canvas.width = width;
    canvas.height = height;
    var inputs = [];
    var web = Module['ticWeb'] = {context: context, inputs: inputs, running: true};
    // Virtual keys as the system numbers them: Enter, Esc and Space, letters
    // and digits by their upper-case character; any other key is 0, which
    // the window procedure ignores like every key but Enter and Esc.
    var virtualKey = function(key) {
        if (key === 'Enter') return 13;
        if (key === 'Escape' || key === 'Esc') return 27;
        if (key === ' ') return 32;
        if (key.length === 1) {
            var code = key.toUpperCase().charCodeAt(0);
            if ((code >= 65 && code <= 90) || (code >= 48 && code <= 57)) return code;
        }
        return 0;
    };
    var gather = function(input) {
        if (inputs.length < 256) inputs.push(input);  // a full queue drops, as the system's does
    };
    // The page's own controls (the full screen button, the links) keep
    // their keys, and so do the browser's shortcuts (with Ctrl, Alt or
    // Meta: Alt+Enter is not Enter). Once the demo has ended, every key is
    // the page's again.
    var pageControl = function(target) {
        return target && target.closest && target.closest('a[href], button, input, select, textarea, [contenteditable]');
    };
    window.addEventListener('keydown', function(event) {
        if (!web.running || event.ctrlKey || event.altKey || event.metaKey || pageControl(event.target)) return;
        var key = virtualKey(event.key);
        // The page's own use of these keys (scrolling, the browser's Esc)
        // would act besides the demo.
        if (key === 13 || key === 27 || key === 32) event.preventDefault();
        gather(event.repeat ? key | repeatedKey : key);
    });
    // Leaving the page is the window manager's close: the demo ends at its
    // next look at the queue, if it ever runs again.
    window.addEventListener('pagehide', function() { gather(closeRequest); });
    return 1;
});

EM_JS(int, webTakeInput, (int none), {
    var web = Module['ticWeb'];
    return web && web.inputs.length > 0 ? web.inputs.shift() : none;
});
// clang-format on

bool emulatedOpenNativeWindow(const PlatformNewWindow& newWindow) {
    const int32_t width = newWindow.width - 2 * kEmulatedFrameSide;
    const int32_t height = newWindow.height - 2 * kEmulatedFrameSide - kEmulatedCaptionHeight;
    // The canvas shows the software picture, which has one size.
    if (width != kClientWidth || height != kClientHeight) return false;
    return webOpenCanvas(width, height, kCloseRequest, kRepeatedKey) != 0;
}

// The page lays the canvas out; a window of another size is not had.
bool platformWorkArea(int32_t&, int32_t&) { return false; }

// The canvas keeps its size: the page lays it out, and the browser's own
// full screen (F11) is the viewer's.
bool emulatedSetNativeFullScreen(bool) { return false; }

void emulatedPollInput() {
    for (int input = webTakeInput(kNoInput); input != kNoInput; input = webTakeInput(kNoInput)) {
        if (input == kCloseRequest)
            emulatedQueueCloseRequest();
        else
            emulatedQueueKey(static_cast<uint32_t>(input & ~kRepeatedKey), false, false, (input & kRepeatedKey) != 0);
    }
}

// --- a file the viewer asked for: a download ---

// clang-format off
EM_JS(void, webBeginDownload, (), { Module['ticSaved'] = []; });
EM_JS(void, webAddToDownload, (const uint8_t* bytes, uint32_t length), {
    Module['ticSaved'].push(HEAPU8.slice(bytes, bytes + length));
});
// The browser's own download of the pieces under the name.
EM_JS(void, webFinishDownload, (const char* name), {
    var blob = new Blob(Module['ticSaved'], {type: 'image/png'});
    Module['ticSaved'] = null;
    var link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = UTF8ToString(name);
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(function() { URL.revokeObjectURL(link.href); }, 60000);
});
EM_JS(void, webDropDownload, (), { Module['ticSaved'] = null; });
// clang-format on

namespace {
char downloadName[256];
}

bool platformOpenSaved(const char* name, char*, int32_t) {
    std::snprintf(downloadName, sizeof downloadName, "%s", name);
    webBeginDownload();
    return true;
}

bool platformWriteSaved(const uint8_t* bytes, uint32_t length, char*, int32_t) {
    webAddToDownload(bytes, length);
    return true;
}

bool platformCloseSaved(char* where, int32_t whereSize, char*, int32_t) {
    webFinishDownload(downloadName);
    std::snprintf(where, static_cast<size_t>(whereSize), "downloaded as %s", downloadName);
    return true;
}

void platformAbandonSaved() { webDropDownload(); }
