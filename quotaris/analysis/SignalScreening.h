#pragma once
// Screening of stocks by the trade-advice signals: the condition records of the pools and of the
// B/S screening, the tests of each screening kind, and the worker that walks a stock list over
// the stored day bars. The worker touches nothing the GUI owns: it reads stored bars (the data
// manager's locked store) and hands its members, pool entries and red-zone figures back in the
// result record, which the progress dialog applies on the GUI thread.
#include "indicalc/TechRecords.h"
#include "platform/Collections.h"
#include "platform/WinTypes.h"
#include "tickvault/BarRecords.h"
#include "tickvault/BoardRecords.h"
#include "tickvault/QuoteRecords.h"

class CTechAnalysis;

#pragma pack(push, 1)
// Conditions of the two stock pools (kinds 0 and 1), from the pool settings dialog.
struct POOL_CONDITION
{
    int32_t nQSRange;   // 0/1: the trend value must lie in [nRangeLow, nRangeHigh]
    int32_t nDays;      // days before the B point (3)
    int32_t nRangeLow;  // 1
    int32_t nRangeHigh; // 100
    int32_t nMainQS;    // -100: off
    int32_t nSubQS;     // -100: off
    int32_t nCompare;   // -1 none, 0 sub >= main, 1 sub > main
    int32_t nUnused;
    BYTE bMainUseRange;
    BYTE bSubUseRange;
    BYTE bLifeLineUp;
    BYTE bShortTerm;
    BYTE bFirstWindowOnly;
    BYTE bSARCheck;
    BYTE byUnused[2];
};
static_assert(sizeof(POOL_CONDITION) == 40, "POOL_CONDITION is 40 bytes");

// Conditions of the B/S screening (kind 6), from the B/S conditions dialog.
struct BS_CONDITION
{
    int32_t nRecent; // 1: the most recent N trading days; 0: the date range
    int32_t nDays;
    int32_t nFrom; // YYYYMMDD
    int32_t nTo;
    int32_t nB; // -1 off; 0 发出, 1 未发出, 2 出现, 3 未出现, 4 处于, 5 不处于
    int32_t nS;
    int32_t nOrder;    // -1 off; 0 B first, 1 S first
    int32_t nLifeLine; // -1 off; 0 down, 1 sideways, 2 up
    BYTE byUnused[8];
};
static_assert(sizeof(BS_CONDITION) == 40, "BS_CONDITION is 40 bytes");
#pragma pack(pop)

// A red-zone stock's two figures, written into its quote record on the GUI thread.
struct XG_REDZONE
{
    stockDefine stock;
    float fGain; // x: the segment's gain ratio
    float fHigh; // y: where the segment's high lies in it; +inf for a flat segment
};

// The worker's argument and result record (heap; the dialog frees it, or the worker when the
// dialog is gone).
struct XG_THREAD_PARAM
{
    int32_t nKind = 0;
    HWND hDlg = 0;
    int32_t nCondition = 0; // 1 when byCondition holds a record
    BYTE byCondition[40] = {};
    CArray<stockDefine> stocks;
    CArray<stockDefine> results;
    // Taken from the application when the run starts, so the worker reads nothing of it.
    int32_t nQuoteDate = 0;
    BYTE bVariant = 0;
    HANDLE hStop = 0; // the run's own stop event, owned by the dialog
    // Pool entries of kinds 0, 1 and 9 and the red-zone figures, applied on the GUI thread.
    CArray<StockPoolInfo> poolEntries;
    CArray<XG_REDZONE> redZone;
    bool bInterrupted = false;
    // Where the worker posts; a result for a gone dialog is freed by the worker.
    UINT nProgressMsg = WM_USER + 141;
    UINT nResultMsg = WM_USER + 142;
    // Tests: called as each stock's turn comes, after the stop check.
    void (*pfnStockHook)(INT_PTR index, void* context) = nullptr;
    void* pHookContext = nullptr;
};

// The board of each kind, its name and the operation label; false for a kind without a board.
bool XgBoardOfKind(int kind, int& boardId, const WCHAR*& name, const WCHAR*& label);

// The trade-advice rows and per-bar table of one stock's bars, as the tests read them.
struct XG_STOCK_DATA
{
    const UNIKDATA* bars = nullptr;
    int count = 0;
    const CArray<_SIG_TABLE>* signals = nullptr;
    const CArray<_SIG_TABLE>* perBar = nullptr;
    const FENXIDATA* lifeLine = nullptr; // count rows
    const FENXIDATA* sar = nullptr;      // count rows, or null
};

bool CompareQS(int mode, int mainQS, int subQS);
// The pool test of kinds 0 and 1; on success the bar t of the entry.
bool XgPoolTest(CTechAnalysis& ta, const XG_STOCK_DATA& d, const POOL_CONDITION& c, int& entryBar);
// The red-zone test: x and y of the chosen segment.
bool IsRedZone(const UNIKDATA* bars, int count, const CArray<_SIG_TABLE>& signals, float& x, float& y);
// The B/S conditions (the signal rows oldest first, the per-bar table).
bool MatchBSCondition(const CArray<_SIG_TABLE>& signals, const CArray<_SIG_TABLE>& perBar, const BS_CONDITION& c);
// The bar positions of the condition's range (bar indexes in both modes).
void GetBSRangeBars(const CArray<_SIG_TABLE>& perBar, const BS_CONDITION& c, int& first, int& last);
bool MatchLifeLine(CTechAnalysis& ta, const XG_STOCK_DATA& d, const BS_CONDITION& c);

// Tests one stock of a run; appends to the record's results (and pool entries, red zone).
void XgScreenStock(XG_THREAD_PARAM& p, CTechAnalysis& ta, const stockDefine& stock, const XG_STOCK_DATA& d);
// The whole walk (the worker's body); progress goes to the dialog by posts.
void XgRun(XG_THREAD_PARAM& p);
UINT XgThreadProc(LPVOID param);
