#pragma once
// The connection to the display server, and what happens when it breaks.

namespace platform {

// Run once when the connection to the display breaks, from inside the window-system call that
// found it. It may save and close what is open; window-system calls made meanwhile change nothing
// on the display. The process ends with status 1 when it returns.
using DisplayLostHandler = void (*)();
void SetDisplayLostHandler(DisplayLostHandler handler);

// Watches the X server connection SDL's video opened (nothing on another video driver). Without
// it, Xlib ends the process with exit() when the server goes away, and the exit handlers' window
// teardown waits forever on the dead connection at full processor load.
void WatchDisplayConnection();

// True once the connection to the display has broken: the window system then makes no further
// calls to the display.
bool IsDisplayLost();

}  // namespace platform
