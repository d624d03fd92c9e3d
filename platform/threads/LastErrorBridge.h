/*
 * Declares the last-error pair and supplies error codes, each under its own #ifndef so that a
 * definition included earlier stays in force.
 */
#pragma once
// Until platform/LastError.h lands: the two calls the thread and window layers need.
#include "platform/WinTypes.h"

PLATFORM_API DWORD GetLastError();
// The weak definition in LastErrorWeak.cpp stores the code per thread, so read it on the thread
// that set it.
PLATFORM_API void SetLastError(DWORD error);

#ifndef ERROR_SUCCESS
#define ERROR_SUCCESS 0L
#endif
#ifndef ERROR_ACCESS_DENIED
#define ERROR_ACCESS_DENIED 5L
#endif
#ifndef ERROR_INVALID_HANDLE
#define ERROR_INVALID_HANDLE 6L
#endif
#ifndef ERROR_NOT_ENOUGH_MEMORY
#define ERROR_NOT_ENOUGH_MEMORY 8L
#endif
#ifndef ERROR_INVALID_PARAMETER
#define ERROR_INVALID_PARAMETER 87L
#endif
#ifndef ERROR_CALL_NOT_IMPLEMENTED
#define ERROR_CALL_NOT_IMPLEMENTED 120L
#endif
#ifndef ERROR_ALREADY_EXISTS
#define ERROR_ALREADY_EXISTS 183L
#endif
#ifndef ERROR_NOT_OWNER
#define ERROR_NOT_OWNER 288L
#endif
#ifndef ERROR_TOO_MANY_POSTS
// ErrorCodes.h defines this too; keep both values equal, or include order decides.
#define ERROR_TOO_MANY_POSTS 298L
#endif
#ifndef ERROR_FILE_NOT_FOUND
#define ERROR_FILE_NOT_FOUND 2L
#endif
#ifndef ERROR_TIMEOUT
#define ERROR_TIMEOUT 1460L
#endif
