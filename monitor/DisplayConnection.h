// The X display the monitor shows on: whether one can be reached before the application starts,
// and what happens when it goes away while the monitor runs.
#pragma once

#include <functional>

// True when an X display can be reached (DISPLAY names a server that accepts us). Meant for
// the start, before the application object exists.
bool XDisplayReachable();

// Qt ends the program with exit(1) from inside its event loop when the X server goes away (it
// ended, the remote desktop dropped). From this call on, such an exit runs `closeAndLeave`
// first, in the main thread, before any of the program's static objects is destroyed; it must
// not return (it ends the process with its own status). An exit for any other reason, or after
// `StopWatchingDisplayLoss`, goes on as before. Call in the main thread.
void WatchDisplayLossAtExit(std::function<void()> closeAndLeave);
void StopWatchingDisplayLoss();

// The X connection of the application is broken (false on any other platform).
bool XConnectionBroken();
