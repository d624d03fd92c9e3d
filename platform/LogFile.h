#pragma once
// The log's own file, kept to a bounded size (the program's Log\quotaris.log).
#include "platform/PlatformApi.h"

// Sends the log to a file as well: each line with its date and time; a file that would pass
// maxBytes becomes `<path>.1` (the one previous file kept) and a new one starts. False when the
// file cannot be opened (the log then goes to stderr only). QvSetLogFile replaces it.
PLATFORM_API bool QvSetRotatingLogFile(const char* utf8Path, unsigned long maxBytes);
