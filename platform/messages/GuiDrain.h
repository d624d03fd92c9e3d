#pragma once
// Internal: what the GUI toolkit's loop calls to handle the GUI thread's queue when no
// GetMessageW/PeekMessageW of ours is waiting at that loop level.
#include "platform/threads/ThreadQueue.h"

namespace qv {

struct GuiDrainResult {
    bool quit = false; // WM_QUIT came: end the toolkit's loop with exitCode
    int exitCode = 0;
    bool more = false; // posts are left for another round
    bool hasTimer = false;
    Clock::time_point nextTimer;
};

// Serves sent messages, dispatches the posts and due timers present now. `loopRunning`: a
// toolkit loop runs that WM_QUIT can end.
GuiDrainResult DrainGuiQueue(bool loopRunning);
void ServeGuiSends();
bool NextGuiTimer(Clock::time_point& when);

} // namespace qv
