#pragma once
#include "platform/PlatformApi.h"

// Start-up of the platform layer, once per process, before any other call: sets the market's
// time zone (Asia/Shanghai) and creates the GUI application that carries the GUI thread's loop.
// The calling thread becomes the GUI thread: its message queue is served by the toolkit's event
// loop from then on (posted messages, timers and sends to its windows), and GetMessageW on it
// keeps the toolkit's events flowing.
PLATFORM_API bool AfxPlatformStartup(int& argc, char** argv);
// For a program's start, after the start-up: reads the system's font configuration and lists its
// faces on a thread of its own while the GUI thread goes on (its first font waits for the listing
// rather than doing it). The configuration reads the environment: nothing may change it (setenv,
// setlocale) until the GUI thread has made its first font.
PLATFORM_API void AfxPlatformWarmUpFonts();
// Undoes the start-up at the end of main (and waits for the fonts' listing).
PLATFORM_API void AfxPlatformShutdown();
