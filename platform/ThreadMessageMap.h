#pragma once
// Message maps of thread objects: a class derived from CWinThread declares DECLARE_MESSAGE_MAP()
// and lists its thread messages between BEGIN_MESSAGE_MAP(CMyThread, CWinThread) and
// END_MESSAGE_MAP() as
//
//     ON_THREAD_MESSAGE(WM_USER + 301, &CMyThread::OnEngineData)   // void (WPARAM, LPARAM)
//
// A thread message (posted with PostThreadMessage, no window) reaches the handler when the
// thread's loop hands it to CWinThread::PreTranslateMessage or DispatchThreadMessageEx.
#include "platform/Threads.h"
#include "platform/Wnd.h"

// The entry kind of thread messages; thread maps hold no other kind.
#define AfxSig_thread ((UINT_PTR)0x7FF0)

typedef void (CWinThread::*AFX_THREADMSG)(WPARAM, LPARAM);

// The handler is converted to the thread base's member type (a derived class's member is a
// base's member by static_cast) and stored as the generic pointer; dispatch converts it back.
template <class T> AFX_PMSG QvThreadMessageHandler(void (T::*handler)(WPARAM, LPARAM))
{
    return reinterpret_cast<AFX_PMSG>(static_cast<AFX_THREADMSG>(handler));
}

#define ON_THREAD_MESSAGE(message, memberFxn) \
    {(UINT)(message), 0, 0, 0, AfxSig_thread, QvThreadMessageHandler<ThisClass>(memberFxn)},
