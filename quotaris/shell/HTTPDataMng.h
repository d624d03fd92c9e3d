#pragma once
// CHTTPDataMng: the program's one HTTP request manager beside the quote connection. It keeps the
// web host of the layout description and one worker that serves a bounded first-in, first-out
// queue of GET jobs against it: each job reports its stages to a window with WM_COM_STATUS
// (10, 40, 70, 90) and may store the response in a local file, anew or resumed at its end.
#include "platform/AfxString.h"
#include "platform/Collections.h"
#include "platform/Sync.h"
#include "platform/Threads.h"
#include "platform/WinTypes.h"

typedef void (*HTTP_CALLBACK)();

struct ssCmdUI
{
    HWND hWnd = 0;
    int nType = 0;
    CString strURL;
    CString strFile;
    HTTP_CALLBACK pfnCallback = nullptr;
    int bNewFile = 1;
    int nMarket = 0;
    CString strCode;
};

class CHTTPCmdQueue
{
public:
    explicit CHTTPCmdQueue(int capacity = 800);
    virtual ~CHTTPCmdQueue();
    CHTTPCmdQueue(const CHTTPCmdQueue&) = delete;
    CHTTPCmdQueue& operator=(const CHTTPCmdQueue&) = delete;

    // 1 and the head job, or 0 when none arrived within 200 ms.
    virtual int GetCmd(ssCmdUI& cmd);
    // A second job of kind 8 and a job beyond capacity - 1 are dropped without a word.
    virtual void PutCmd(const ssCmdUI& cmd);
    virtual int Init();

    int GetCount();

private:
    CList<ssCmdUI, const ssCmdUI&> m_list;
    CRITICAL_SECTION m_cs;
    HANDLE m_hJobs = 0;
    HANDLE m_hSpace = 0;
    int m_nCapacity;
};

class CHTTPDataMng
{
public:
    static CHTTPDataMng* Instance();
    static void Release();

    CString GetHost();
    BOOL AddRequest(HWND hWnd, CString url, int type);
    void PutCmd(const ssCmdUI& cmd) { m_queue.PutCmd(cmd); }

    // The progress texts of WM_COM_STATUS (constants: receivers neither free nor keep them).
    static const WCHAR* const kStageTexts[4];

private:
    CHTTPDataMng();
    ~CHTTPDataMng();
    static UINT WorkThread(LPVOID param);
    void Work();
    // One job from step 5 to its end; `ready` false: the connection could not be made, so the
    // job only ends.
    void RunJob(ssCmdUI& job, HANDLE connect, bool secure);

    CString m_strHost;
    CHTTPCmdQueue m_queue;
    HANDLE m_hStop = 0;
    CWinThread* m_pThread = nullptr;
    static CHTTPDataMng* s_pInstance;
};

// URL text for log lines: cut at "?", where the session token begins.
CString HttpLogUrl(const CString& url);
