/*
 * Closes a handle in two steps: Get checks that its kind allows it, then Remove lets just one of
 * several racing callers run Close.
 */
#include "platform/Handles.h"

#include "platform/core/HandleTable.h"

BOOL CloseHandle(HANDLE h)
{
    auto& table = qv::HandleTable::Instance();
    auto object = table.Get(h);
    if (!object || !object->ClosableByCloseHandle())
        return FALSE;
    object = table.Remove(h);
    if (!object)
        return FALSE;
    object->Close();
    return TRUE;
}
