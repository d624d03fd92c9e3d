#pragma once
// CHTTPDownloader: one HTTP GET into a local file on a thread of its own, for the after-hours
// download and the loading window's advert. It posts WM_PHXZ_RANGE (the Content-Length, when
// known), WM_PHXZ_PROGRESS (bytes so far, each time the percent changes) and, at its end, always
// WM_PHXZ_DONE with its result: 0 done, 1 failed (GetError says why), 2 stopped.
#include "platform/AfxString.h"
#include "platform/Collections.h"
#include "platform/Threads.h"
#include "platform/WinTypes.h"

#define WM_PHXZ_RANGE 1161
#define WM_PHXZ_PROGRESS 1162
#define WM_PHXZ_DONE 1163

enum
{
    PHXZ_DONE_OK = 0,
    PHXZ_DONE_FAILED = 1,
    PHXZ_DONE_STOPPED = 2,
};

class CHTTPDownloader
{
public:
    // localFile: a format taking the program folder. The stop event is the owner's.
    CHTTPDownloader(CString url, CString localFile, HANDLE stopEvent);
    ~CHTTPDownloader();
    CHTTPDownloader(const CHTTPDownloader&) = delete;
    CHTTPDownloader& operator=(const CHTTPDownloader&) = delete;

    void AddNotifyWnd(HWND hWnd);
    bool Start();
    // On the downloader's thread; true when done or stopped.
    bool Download(CString& error, DWORD& bytes);
    CString GetError() const { return m_strError; }
    CString GetLocalPath() const;

private:
    static UINT ThreadProc(LPVOID param);
    void Post(UINT message, WPARAM wParam);
    bool Stopped() const;
    static CString SystemErrorText(DWORD code);

    CString m_strURL;
    CString m_strLocalFile;
    HANDLE m_hStop;
    CWinThread* m_pThread = nullptr;
    HANDLE m_hRunning = 0;
    CArray<HWND> m_arrNotify;
    CString m_strError;
    bool m_bStopped = false;
};
