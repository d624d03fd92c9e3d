/*
 * Ties a drop target to one live window at a time by remembering its handle.
 */
#include "platform/OleDropTarget.h"

#include "platform/Wnd.h"

COleDropTarget::~COleDropTarget() { Revoke(); }

BOOL COleDropTarget::Register(CWnd* wnd)
{
    if (!wnd || !::IsWindow(wnd->GetSafeHwnd()) || m_hWnd != 0)
        return FALSE;
    m_hWnd = wnd->GetSafeHwnd();
    return TRUE;
}

void COleDropTarget::Revoke() { m_hWnd = 0; }
