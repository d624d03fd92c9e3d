/*
 * Serves LocalAlloc and LocalFree from the C heap, with fixed memory only, so a handle is the
 * block's address.
 */
#include "platform/LocalMemory.h"

#include <cstdlib>

#include "platform/LastError.h"
#include "platform/Log.h"

HLOCAL LocalAlloc(UINT flags, SIZE_T bytes)
{
    if (flags & ~LPTR) {
        QvLog("LocalAlloc: only fixed memory is offered (flags 0x%x)", flags);
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // A request for 0 bytes takes 1, so null means failure and not an empty block.
    void* p = (flags & LMEM_ZEROINIT) ? calloc(1, bytes ? bytes : 1) : malloc(bytes ? bytes : 1);
    if (!p)
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return p;
}

HLOCAL LocalFree(HLOCAL memory)
{
    free(memory);
    return nullptr;
}
