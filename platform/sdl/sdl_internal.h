// What the SDL backend's kernel file needs from its video file.
#pragma once

// Why the last thing asked of the video side could not be had (the window,
// the display, the context); platformReportFailure appends it to the host's
// line. An empty string when there is nothing to add.
const char* sdlVideoFailure();

// Closes the window and SDL: the last thing before the process ends.
void sdlCloseVideo();
