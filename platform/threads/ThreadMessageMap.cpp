// The message map of thread objects and the dispatch of thread messages through it.
#include "platform/ThreadMessageMap.h"

const AFX_MSGMAP* CWinThread::GetThisMessageMap()
{
    // The single end entry matches nothing and the null base link stops the walk in
    // DispatchThreadMessageEx here.
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, AfxSig_end, nullptr}};
    static const AFX_MSGMAP map = {nullptr, &entries[0]};
    return &map;
}

const AFX_MSGMAP* CWinThread::GetMessageMap() const { return GetThisMessageMap(); }

BOOL CWinThread::DispatchThreadMessageEx(MSG* msg)
{
    // Messages that belong to a window are left to the caller.
    if (msg == nullptr || msg->hwnd != 0)
        return FALSE;
    // Goes from the map GetMessageMap returns through its bases and stops at the first match, so
    // an earlier entry hides a later one for the same message.
    for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e && e->nSig != AfxSig_end; ++e) {
            if (e->nSig != AfxSig_thread || e->nMessage != msg->message)
                continue;
            (this->*reinterpret_cast<AFX_THREADMSG>(e->pfn))(msg->wParam, msg->lParam);
            return TRUE;
        }
    }
    return FALSE;
}
