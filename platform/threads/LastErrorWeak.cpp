// Stand-in for the thread-local last error until the file layer's definition lands; weak, so
// the real one wins when both are linked.
#include "platform/threads/LastErrorBridge.h"

namespace {
thread_local DWORD t_lastError = 0;
}

__attribute__((weak)) DWORD GetLastError()
{
    return t_lastError;
}

__attribute__((weak)) void SetLastError(DWORD error)
{
    t_lastError = error;
}
