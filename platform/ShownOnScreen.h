#pragma once
// A window's picture on the screen before the GUI thread goes on to long work.
#include "platform/PlatformApi.h"
#include "platform/WinTypes.h"

// The shown top-level window that holds hwnd is painted where it is invalid and waits, at most
// timeoutMs, until the window system has exposed it and its pixels are on the screen. Only the
// toolkit's own events are served meanwhile: no message is taken from the queue. TRUE when the
// window is on the screen; FALSE for a hidden window or when the time ran out.
PLATFORM_API BOOL QvWaitShownOnScreen(HWND hwnd, DWORD timeoutMs);
