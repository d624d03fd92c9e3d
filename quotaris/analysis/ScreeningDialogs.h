#pragma once
// The dialogs of the signal screening: the progress dialog that runs one screening on its worker
// (CQVxgDlg), the pool settings (CPoolSetDlg) and the B/S conditions (CBSXGDlg).
#include "platform/Collections.h"
#include "platform/Controls.h"
#include "platform/Dialog.h"
#include "platform/Static.h"
#include "platform/Time.h"
#include "quotaris/analysis/SignalScreening.h"

#define IDD_QVXG 214
#define IDD_POOLSET 300
#define IDD_BSXG 294
#define WM_XG_PROGRESS (WM_USER + 141)
#define WM_XG_RESULT (WM_USER + 142)

class CQVxgDlg : public CDialog
{
public:
    explicit CQVxgDlg(CWnd* parent = nullptr);
    ~CQVxgDlg() override;

    BOOL OnInitDialog() override;
    void OnCancel() override;
    LRESULT OnProgress(WPARAM text, LPARAM percent);
    LRESULT OnResult(WPARAM record, LPARAM);

    // The result of a run on the GUI thread: pool lists 1, 2 and 4, the red zone's figures and
    // order, and the board's members.
    static void ApplyResult(XG_THREAD_PARAM& p);

    __time64_t m_tmStart = 0;
    int m_nKind = 0;
    const void* m_pCondition = nullptr; // 40 bytes, the caller's
    const CArray<stockDefine>* m_pStockList = nullptr;
    // Called by the worker before each stock (tests hold a run at a stock with it).
    void (*m_pfnStockHook)(INT_PTR index, void* context) = nullptr;
    void* m_pHookContext = nullptr;
    CProgressCtrl m_wndProgress;
    CStatic m_wndText;
    // The run's own stop event (not shared with any other run) and its worker.
    HANDLE m_hStop = 0;
    CWinThread* m_pWorker = nullptr;
    XG_THREAD_PARAM* m_pParam = nullptr;
    bool m_bFinished = false;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void OnDestroy();
    void StopWorker();
    DECLARE_MESSAGE_MAP()
};

class CPoolSetDlg : public CDialog
{
public:
    explicit CPoolSetDlg(CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    void OnOK() override;
    // The condition record of the choices (kinds 0 and 1 of the screening).
    void GetCondition(POOL_CONDITION& out) const;
    static POOL_CONDITION DefaultCondition();

    POOL_CONDITION m_cond;
    int m_nMainQSValue = 0;
    int m_nSubQSValue = 0;
    BOOL m_bMainQS = FALSE;
    BOOL m_bSubQS = FALSE;
};

class CBSXGDlg : public CDialog
{
public:
    explicit CBSXGDlg(CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    void OnOK() override;
    int GetCondition(int key) const;
    // The record the caller builds after OK.
    void BuildCondition(BS_CONDITION& out) const;

    CStatic m_wndNote;
    int m_nRangeMode = 0; // 0 "最近交易天数", 1 "从"
    CTime m_tmFrom;
    CTime m_tmTo;
    int m_nDays = 1;
    int m_nBIndex = 0;
    int m_nSIndex = 0;
    int m_nBeforeIndex = 0;
    int m_nLifeIndex = 0;
    int m_bBOn = 0;
    int m_bSOn = 0;
    int m_bBFirst = 0;
    int m_bSFirst = 0;
    int m_bLifeLine = 0;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT type);
    DECLARE_MESSAGE_MAP()
};
