#pragma once
#include "platform/PlatformApi.h"

// Start-up of the platform layer, once per process, before any other call: sets the market's
// time zone (Asia/Shanghai) and creates the GUI application that carries the GUI thread's loop.
// The calling thread becomes the GUI thread: its message queue is served by the toolkit's event
// loop from then on (posted messages, timers and sends to its windows), and GetMessageW on it
// keeps the toolkit's events flowing.
PLATFORM_API bool AfxPlatformStartup(int& argc, char** argv);
// Undoes the start-up at the end of main.
PLATFORM_API void AfxPlatformShutdown();
