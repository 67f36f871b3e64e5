// The window system and message queue that the SDL, web and headless
// backends share: one window, its procedure, and the retrieval order Windows
// uses.
//
// Order of retrieval: posted messages (in the order posted), then the quit
// message once posted, then input (keys) in arrival order, then a paint
// request only while part of the window is invalid and nothing else is
// queued. Nothing is dispatched to a window that has been destroyed.
#pragma once
#include <cstdint>

#include "host/platform.h"

// The window's frame as the system draws it: the client area is the outer
// size less a 3-pixel border on each side and a 19-pixel caption.
constexpr int32_t kEmulatedFrameSide = 3;
constexpr int32_t kEmulatedCaptionHeight = 19;

// What each backend that uses this layer provides.
// Called at the start of every peek: turn pending outside events into queue
// entries (the only place input is looked at).
void emulatedPollInput();
// Open whatever stands behind the window (the SDL window, the page's canvas,
// or nothing); false when no window can be had. Called before the create
// message.
bool emulatedOpenNativeWindow(const PlatformNewWindow& newWindow);
// Fill the whole client area with a colour (0x00BBGGRR): background erase.
void emulatedFillClientArea(uint32_t color);
// Put the native window into full screen or back (platformSetFullScreen
// calls it only for a change); false when the display cannot. The size
// change is reported afterwards through emulatedResizeClient, whenever the
// display makes it.
bool emulatedSetNativeFullScreen(bool fullScreen);

// For the backends: put outside events into the queue.
// A key pressed (or released), with or without Alt held: queued as the
// system delivers it (msgKeyDown/Up, or msgSysKeyDown/Up with Alt, for F10
// and for Alt itself).
// A key held down repeats: each repeat is marked as the system marks it.
void emulatedQueueKey(uint32_t virtualKey, bool altHeld = false, bool released = false, bool repeated = false);
void emulatedQueueCloseRequest();  // the window manager's close: posted
// The client area changed size from outside (the display resized the
// window): the size message is sent to the procedure with the new size, and
// the class's redraw styles invalidate the window with its background. The
// drawable size is the client area in OpenGL's pixels where the display
// has more of them than window units (high DPI); by default the same.
void emulatedResizeClient(int32_t width, int32_t height);
void emulatedResizeClient(int32_t width, int32_t height, int32_t drawableWidth, int32_t drawableHeight);
void emulatedInvalidateWindow(bool erase);

// Who watches every message dispatched to the window, and every message the
// window procedure passes on to the default procedure (null: nobody); the
// headless backend's observers are wired here.
void emulatedObserve(void (*dispatched)(const PlatformMessage& message), void (*passedOn)(uint32_t message));

// Window state, for backends and tests.
bool emulatedWindowAlive();
PlatformWindow emulatedWindow();

// Back to the state of a process that has created no window (tests).
void emulatedResetWindowSystem();
