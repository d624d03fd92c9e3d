#pragma once
// CWelcomeDlg: the loading window the main frame's creation runs modally. It shows the loading
// picture and a "loading" line with a growing row of dots while a worker loads the quote cache
// and the favourite folders, and closes by itself when that is done.
#include <functional>
#include <thread>

#include "platform/Dialog.h"
#include "platform/Gdi.h"

class CQuoteMng;

#define IDD_WELCOME 302
#define IDB_WELCOME 304
// The downloader's end of a task, success or not.
#define WM_DOWNLOAD_DONE 1163 // WM_PHXZ_DONE of the downloader

class CWelcomeDlg : public CDialog
{
public:
    // The quote manager the loads run on; null takes the parent's (the main frame is one).
    explicit CWelcomeDlg(CWnd* parent, CQuoteMng* quotes = nullptr);
    ~CWelcomeDlg() override;

    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}

    int m_nDots = 1;
    CRect m_rcText;
    // Run on the window's thread once the loads are done and only the pause is left to wait out
    // (not on the day's first start, whose advert download the program's start-up needs): the
    // start-up's work that does not wait for the window's end.
    std::function<void()> m_fnDuringPause;

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnDestroy();
    afx_msg void OnClose();
    afx_msg LRESULT OnServerReply(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnDownloadDone(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnPauseBegins(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void Loader(HWND window);
    void JoinLoader();

    CQuoteMng* m_pQuotes = nullptr;
    // The pause's work waits for the window's first picture: the user sees the loading window
    // at once, whatever the work costs.
    bool m_bPainted = false;
    bool m_bPauseWaiting = false;
    CBitmap m_bmp;
    CSize m_szPicture;
    std::thread m_loader;
    class CHTTPDownloader* m_pDownloader = nullptr;
    // Set when the window goes: the loader's one-second pause ends at once.
    HANDLE m_hStop = 0;
};
