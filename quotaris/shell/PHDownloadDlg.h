#pragma once
// CPHDownloadDlg: the after-hours download. It runs a fixed list of tasks one after another:
// three fetch compressed files from the web host and install them (finance figures, ex-rights
// records, the board list), three walk the stock list and ask the quote server for each stock's
// intraday data, day bars or minute bars. A log, a progress bar and a progress text show it.
#include <vector>

#include "platform/Controls.h"
#include "platform/Dialog.h"
#include "tickvault/QuoteRecords.h"

class CHTTPDownloader;
class CPHDownloadDlg;

#define IDD_PHDOWNLOAD 185
// The check boxes and radio buttons whose clicks the dialog handles.
#define IDC_PHXZ_DAY_BARS 1059
#define IDC_PHXZ_MINUTE_BARS 1062
#define IDC_PHXZ_INCREMENTAL 1071
#define IDC_PHXZ_FULL 1072

struct PHXZ_TASK
{
    BYTE bSelected;
    WCHAR szName[260];
    WCHAR szURL[260];
    WORD bWithParams;
    WCHAR szLocalFile[260];
    CButton* pCheck;
    bool (*pfnAfter)(CPHDownloadDlg* dlg);
};

class CPHDownloadDlg : public CDialog
{
public:
    CPHDownloadDlg(CWnd* parent, bool autoMode = false, bool screening = false);
    ~CPHDownloadDlg() override;

    int GetState() const { return m_nState; }
    // Set by an opener that creates the dialog modeless: closing then destroys it.
    bool m_bModeless = false;
    void Close(int result);
    CString GetLog();
    void RunNextTask();
    void SetState(int state);

    // Post-processing of the HTTP tasks: true when the new table is in place.
    static bool AfterFinList(CPHDownloadDlg* dlg);
    static bool AfterCqcx(CPHDownloadDlg* dlg);
    static bool AfterBKData(CPHDownloadDlg* dlg);
    static bool AfterPankou(CPHDownloadDlg* dlg);
    // A gz file inflated whole within 64 MB; false for a corrupt or oversized one.
    static bool InflateGzip(const CString& path, std::vector<BYTE>& out);

    // The stock list of the engine tasks, for tests.
    int GetStocksLeft() const { return (int)m_arrStocks.size(); }

protected:
    void DoDataExchange(CDataExchange*) override {}
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void AddLog(const CString& line);
    void ApplyDayRule();
    void Start();
    void RequestNextPankou();
    void RequestNextBars(bool day);
    void Finish();
    PHXZ_TASK& Task() { return m_tasks[(size_t)m_nTask]; }

    afx_msg LRESULT OnRange(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnProgress(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnDone(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnEngineData(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnServerReply(WPARAM wParam, LPARAM lParam);
    afx_msg void OnDayOrMinute();
    afx_msg void OnIncremental();
    afx_msg void OnFull();
    DECLARE_MESSAGE_MAP()

    std::vector<PHXZ_TASK> m_tasks;
    CHTTPDownloader* m_pDownloader = nullptr;
    bool m_bAuto;
    bool m_bScreening;
    int m_nTask = -1;
    bool m_bIncremental = true;
    HANDLE m_hStop = 0;
    int m_nState = 0;
    bool m_bAbort = false;
    std::vector<stockDefine> m_arrStocks;
    stockDefine m_curStock {};
    bool m_bEngineTask = false;
    int m_nDone = 0;
    uint64_t m_nUpper = 0;
    CButton m_checks[6];
    CProgressCtrl m_progress;
};
