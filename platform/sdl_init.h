#pragma once
// SDL start-up, shared by the platform modules. SDL is started on first use, from whatever thread
// and at whatever time that is (static objects ask for the screen size and the clock before main),
// and shut down at process exit.

#include <string>

namespace platform {

// Starts SDL's core and its event queue once per process; true when SDL is usable. From then on
// SIGINT and SIGTERM arrive as SDL's quit event instead of ending the process, and SIGHUP (a
// closed terminal) as SIGTERM, unless it was ignored at start. Unless SDL_VIDEODRIVER names a
// driver, video only starts on a driver that shows windows to a person (not "offscreen" or
// "dummy").
bool EnsureSdl();

// Starts SDL's video subsystem on first use and keeps it running until SDL shuts down at process
// exit, so the process holds one display connection from its first question about the screen to
// its end. (An X server whose last client leaves resets itself and refuses connections while it
// does: a game that closed its connection and opened the next one failed to start now and then.)
// True while video runs. A start that fails leaves nothing running; the next call tries again,
// and VideoUnavailableReason says why it failed.
bool EnsureVideo();

// True once video runs.
bool IsVideoRunning();

// Why video did not start the last time it failed (SDL's own words).
std::string VideoUnavailableReason();

// Name of the video driver in use ("x11", "wayland", "offscreen", "dummy"), or "" when video
// cannot start.
const char* VideoDriverName();

// Keeps the OpenGL libraries loaded so far (dispatch, vendor and driver libraries) in memory for the
// rest of the process. Without this the GL driver is unloaded with the last window and loaded again
// for the next one, losing the driver's own allocations on the way. The window system calls it
// when it creates and destroys a window; the graphics device may call it after creating a context.
void KeepGlLibrariesLoaded();

// True when the video driver shows windows to a person (not "offscreen" or "dummy").
bool HasVisibleDisplay();

}  // namespace platform
