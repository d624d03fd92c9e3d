#pragma once
// Threads: CreateThread, the class library's CWinThread and AfxBeginThread, thread ids, Sleep.
// A thread handle is a waitable object: WaitForSingleObject on it joins the thread. Every thread
// created here has its message queue from the start, so PostThreadMessageW right after the
// thread was created (suspended or not) reaches it.
#include "platform/Object.h"
#include "platform/WinTypes.h"

class CWnd;
struct AFX_MSGMAP;
struct tagMSG;
typedef tagMSG MSG;

// The wide names, as the system's headers map them; defined here too so that the member of
// CWinThread and the free function are renamed alike wherever either header comes first.
#ifndef PostThreadMessage
#define PostThreadMessage PostThreadMessageW
#endif

typedef DWORD (*LPTHREAD_START_ROUTINE)(LPVOID parameter);
typedef UINT (*AFX_THREADPROC)(LPVOID parameter);

#define CREATE_SUSPENDED 0x00000004
#define STACK_SIZE_PARAM_IS_A_RESERVATION 0x00010000
#define STILL_ACTIVE 259

#define THREAD_PRIORITY_LOWEST (-2)
#define THREAD_PRIORITY_BELOW_NORMAL (-1)
#define THREAD_PRIORITY_NORMAL 0
#define THREAD_PRIORITY_HIGHEST 2
#define THREAD_PRIORITY_ABOVE_NORMAL 1
#define THREAD_PRIORITY_TIME_CRITICAL 15
#define THREAD_PRIORITY_IDLE (-15)

// The pseudo-handle of the calling thread; accepted where a thread handle is asked for.
PLATFORM_API HANDLE GetCurrentThread();
PLATFORM_API DWORD GetCurrentThreadId();

PLATFORM_API HANDLE CreateThread(LPSECURITY_ATTRIBUTES security, SIZE_T stackSize, LPTHREAD_START_ROUTINE start,
                                 LPVOID parameter, DWORD creationFlags, LPDWORD threadId);
// Returns the previous suspend count, or (DWORD)-1 for a handle that is not a thread.
PLATFORM_API DWORD ResumeThread(HANDLE thread);
// Only a thread created suspended and not yet started can be held; a running thread cannot be
// stopped from outside here: that fails with (DWORD)-1 and a log line.
PLATFORM_API DWORD SuspendThread(HANDLE thread);
PLATFORM_API BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode);
// A thread cannot be killed safely from outside; always FALSE, with a log line.
PLATFORM_API BOOL TerminateThread(HANDLE thread, DWORD exitCode);
// Ends the calling thread (unwinding its stack); only threads created here can be ended so.
[[noreturn]] PLATFORM_API void ExitThread(DWORD exitCode);
// Scheduling priorities are not changed on this platform; these succeed and keep the value.
PLATFORM_API BOOL SetThreadPriority(HANDLE thread, int priority);
PLATFORM_API int GetThreadPriority(HANDLE thread);
// Sleeps; a thread that owns windows still serves messages sent to them meanwhile, so a peer
// blocked in SendMessageW on it never waits for the whole sleep.
PLATFORM_API void Sleep(DWORD milliseconds);

// The class library's thread object. Either a worker (a thread function and its parameter) or a
// user-interface thread (a subclass overriding InitInstance/Run/ExitInstance, made from its
// run-time class by AfxBeginThread), started by CreateThread or AfxBeginThread. With
// m_bAutoDelete (the default) the object deletes itself when its thread ends; its handle is
// closed with it. (The window layer puts the command-target base between CObject and this class
// when it brings message maps.)
class PLATFORM_API CWinThread : public CObject
{
    DECLARE_DYNAMIC(CWinThread)

public:
    CWinThread();
    CWinThread(AFX_THREADPROC proc, LPVOID parameter);
    virtual ~CWinThread();

    BOOL CreateThread(DWORD creationFlags = 0, UINT stackSize = 0, LPSECURITY_ATTRIBUTES security = nullptr);
    DWORD ResumeThread();
    DWORD SuspendThread();
    int GetThreadPriority();
    BOOL SetThreadPriority(int priority);
    BOOL PostThreadMessage(UINT message, WPARAM wParam, LPARAM lParam);
    operator HANDLE() const { return m_hThread; }

    // User-interface threads: InitInstance, then Run (the message loop) when it returned TRUE;
    // Run returns ExitInstance's result, which becomes the exit code.
    virtual BOOL InitInstance();
    virtual int Run();
    virtual int ExitInstance();
    virtual BOOL PreTranslateMessage(MSG* msg);
    // One GetMessage/translate/dispatch step; FALSE when WM_QUIT arrived.
    virtual BOOL PumpMessage();
    virtual BOOL OnIdle(LONG count);
    // Called when the thread ends and m_bAutoDelete is set.
    virtual void Delete();

    // Thread messages (posted with no window) through the object's message map, whose entries
    // are ON_THREAD_MESSAGE (platform/ThreadMessageMap.h); TRUE when an entry took the message.
    // PreTranslateMessage calls it first, so a thread's own loop delivers them.
    BOOL DispatchThreadMessageEx(MSG* msg);
    static const AFX_MSGMAP* GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;

    HANDLE m_hThread = 0;
    DWORD m_nThreadID = 0;
    BOOL m_bAutoDelete = TRUE;
    CWnd* m_pMainWnd = nullptr;
    CWnd* m_pActiveWnd = nullptr;
    AFX_THREADPROC m_pfnThreadProc = nullptr;
    LPVOID m_pThreadParams = nullptr;

private:
    friend struct CWinThreadStarter;
};

// Starts a worker thread running proc(parameter). With CREATE_SUSPENDED the thread waits for
// ResumeThread. Returns null when the thread cannot be created.
PLATFORM_API CWinThread* AfxBeginThread(AFX_THREADPROC proc, LPVOID parameter, int priority = THREAD_PRIORITY_NORMAL,
                                        UINT stackSize = 0, DWORD creationFlags = 0,
                                        LPSECURITY_ATTRIBUTES security = nullptr);
// Starts a user-interface thread on a new object of a class derived from CWinThread (declared
// with DECLARE_DYNCREATE). Returns null when the class cannot be created or is no thread class.
PLATFORM_API CWinThread* AfxBeginThread(CRuntimeClass* threadClass, int priority = THREAD_PRIORITY_NORMAL,
                                        UINT stackSize = 0, DWORD creationFlags = 0,
                                        LPSECURITY_ATTRIBUTES security = nullptr);
// Ends the calling thread from anywhere in its stack (unwinding it), as its thread function
// returning exitCode would. On a thread not started here it logs and returns.
PLATFORM_API void AfxEndThread(UINT exitCode, BOOL deleteObject = TRUE);
// The CWinThread of the calling thread (null on threads not started through CWinThread, unless
// one was registered for it, as the application object is for the GUI thread).
PLATFORM_API CWinThread* AfxGetThread();
namespace qv {
// Makes `thread` what AfxGetThread answers on the calling thread (the application object on the
// GUI thread).
PLATFORM_API void SetCurrentThreadObject(CWinThread* thread);
// Whether the calling thread is the GUI thread (the one that ran AfxPlatformStartup).
PLATFORM_API bool IsGuiThread();
} // namespace qv
