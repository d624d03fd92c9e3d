#pragma once
// Internal: what the GUI toolkit's loop calls to handle the GUI thread's queue when no
// GetMessageW/PeekMessageW of ours is waiting at that loop level.
#include "platform/threads/ThreadQueue.h"

namespace qv {

struct GuiDrainResult
{
    bool more = false; // posts are left for another round
    bool hasTimer = false;
    Clock::time_point nextTimer;
};

// Serves sent messages, dispatches the posts and due timers present now. WM_QUIT stays queued for
// the thread's message loop (qv::RunMessageLoop, CWinThread::Run): ending the toolkit's loops
// from here would end every later toolkit loop of the process as well.
GuiDrainResult DrainGuiQueue();
// Serves sent messages until a millisecond has gone since the toolkit's last turn; true when
// some are left for another turn.
bool ServeGuiSends();
bool NextGuiTimer(Clock::time_point& when);
// What window DCs drew outside WM_PAINT and still hold unreleased reaches the screen (the window
// layer's): the loop is about to wait or to handle the toolkit's events.
void ShowHeldDrawing();

} // namespace qv
