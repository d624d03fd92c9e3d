#pragma once
// The platform's log: one line per call, UTF-8, to stderr and, when set, to a log file.
// Secrets (passwords, session tokens) never go through here.
#include "platform/PlatformApi.h"

PLATFORM_API void QvLog(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Sends the log to a file as well (appending); an empty path stops that.
PLATFORM_API void QvSetLogFile(const char* utf8Path);
// Count of lines logged since start; tests use it to see that bad input was reported.
PLATFORM_API unsigned long QvLogCount();
