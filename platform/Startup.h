#pragma once
#include "platform/PlatformApi.h"

// Start-up of the platform layer, once per process, before any other call: sets the market's
// time zone (Asia/Shanghai) and creates the GUI application that carries the GUI thread's loop.
// The calling thread becomes the GUI thread: its message queue is served by the toolkit's event
// loop from then on (posted messages, timers and sends to its windows), and GetMessageW on it
// keeps the toolkit's events flowing.
PLATFORM_API bool AfxPlatformStartup(int& argc, char** argv);
// For a program's start, first thing in main: the C library's heap in the system's large pages
// (2 MB) where the system gives them on request. A program that writes across megabytes of data
// it has left alone for seconds (a list's new minute) pays a page-table walk for each 4 KB page
// it touches, far more in a virtual machine; in large pages a handful. The C library takes that
// setting (glibc.malloc.hugetlb) only from the environment at a process's start: the program is
// started again in its own place, once, with the setting added to what the environment had.
// Returns where it is not done (the setting is there already, the system gives no large pages on
// request, the start again fails): the program goes on as it was.
PLATFORM_API void AfxPlatformUseLargePages(char** argv);
// For a program's start, after the start-up: reads the system's font configuration and lists its
// faces on a thread of its own while the GUI thread goes on (its first font waits for the listing
// rather than doing it). The configuration reads the environment: nothing may change it (setenv,
// setlocale) until the GUI thread has made its first font.
PLATFORM_API void AfxPlatformWarmUpFonts();
// Undoes the start-up at the end of main (and waits for the fonts' listing).
PLATFORM_API void AfxPlatformShutdown();
