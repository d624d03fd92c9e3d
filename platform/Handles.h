#pragma once
#include "platform/WinTypes.h"

// Closes a kernel object's handle (file, mapping, event, mutex, semaphore, thread, process).
// A stale, forged or foreign handle fails with FALSE and never crashes.
PLATFORM_API BOOL CloseHandle(HANDLE h);
