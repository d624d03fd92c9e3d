#pragma once
// CPatchwellDlg: the update dialog. One run checks the server's signed manifest against the
// installed one, fetches release notes and every outdated file on a worker thread, renews the
// outside update program when the manifest says so, and puts the files in place all or nothing;
// what it cannot put in place it leaves to "Update.exe -copy" (m_bNeedCopy).
#include <cstdio>

#include "patchwell/PatchwellApi.h"
#include "platform/Dialog.h"

#define UPDATE_IDLE 0
#define UPDATE_CHECKING 1
#define UPDATE_DOWNLOADING 2
#define UPDATE_CANCELLING 3
#define UPDATE_FINISHED 4
#define UPDATE_FAILED 5

// Buttons the dialog answers; its template shows neither.
#define IDC_PATCHWELL_DETAIL 1001
#define IDC_PATCHWELL_ABOUT 1004

class CUpdateDownload;

class PATCHWELL_API CPatchwellDlg : public CDialog
{
public:
    explicit CPatchwellDlg(CWnd* parent = nullptr);
    ~CPatchwellDlg() override;

    bool m_bAutoUpdate = false;
    bool m_bHidden = false;
    bool m_bShowNoUpdate = true;
    bool m_bNeedCopy = false;

    int m_nState = UPDATE_IDLE;
    HANDLE m_hCancelEvent = 0;
    CUpdateDownload* m_pDownload = nullptr;
    int m_nFileCount = 0;
    FILE* m_hLocalLog = nullptr;
    HICON m_hIcon = 0;

    bool IsDownloading();
    void UpdateMessage(LPCWSTR text, unsigned ms);
    void WriteLocalLog(LPCWSTR text);
    void OnFinishDownload();
    void CleanTemp();
    static bool ParseUrlList(const WCHAR* text, int length, int& count);

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    afx_msg LRESULT OnProgressSetRange(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnProgressSetPos(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnProgressStepIt(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnProgressError(WPARAM wParam, LPARAM lParam);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnDestroy();
    afx_msg void OnPaint();
    afx_msg LRESULT OnQueryDragIcon(WPARAM wParam, LPARAM lParam);
    afx_msg void OnBnClickedButtonDetail();
    afx_msg void OnBnClickedButtonAbout();
    DECLARE_MESSAGE_MAP()

private:
    void Fail(LPCWSTR text, unsigned ms);
    void HoldText(unsigned ms);
    bool FetchUpdater();

    WCHAR m_urls[2600] = {};
    WCHAR m_dirs[2600] = {};
    int m_nUrlLength = 0;
    int m_nDirLength = 0;
    int m_nRangeLow = 0;
    int m_nRangeHigh = 0;
};
