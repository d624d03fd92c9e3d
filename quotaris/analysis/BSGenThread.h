#pragma once
// CBSGenThread: the daily buy/sell signal thread. Once per trading day, from 14:26 on, it brings
// the day bars of every favourite stock up to date through the data engine, runs the trade-advice
// system over them and posts one alert text (WM_SIGNALALERT) to the main window for the stocks
// whose newest signal sits on today's bar.
//
// What the thread reads of the GUI's state it reads through a message-only window of the GUI
// thread (the link): copies of the favourite folders and of quote records, and the engine's
// Request, each by a synchronous send that the GUI serves even while it waits for this thread.
// So the thread takes none of the engine's locks, and a delivery to it (NotifyWindow with the
// window value -3) can never wait on a lock the thread holds. Stored bars are read here through
// the data manager, which has a lock of its own.
#include <mutex>
#include <vector>

#include "indicalc/TechRecords.h"
#include "platform/AfxString.h"
#include "platform/Collections.h"
#include "platform/ThreadMessageMap.h"
#include "platform/Time.h"
#include "tickvault/QuoteRecords.h"

#define WM_SIGNALALERT (WM_USER + 141)

// One line of the alert report.
struct _SIG_TABLE_REPT_
{
    CString strFolder; // empty for a stock of the A-share list
    int32_t nType = 0; // 1 band signal, 2 fund-flow signal
    stockDefine stock = {-1, 0, {}};
    _SIG_TABLE sig = {};
};

// A stock of a favourite folder copy, with the folder's name.
struct SIGNAL_FOLDER
{
    CString strName;
    CArray<stockDefine> stocks;
};

// One preset line of FillPresetLines.
struct SIGNAL_PRESET_LINE
{
    char szName[64];
    int32_t nCode;
    int32_t nParams[10];
};

class CBSGenThread : public CWinThread
{
    DECLARE_DYNCREATE(CBSGenThread)

public:
    CBSGenThread();
    ~CBSGenThread() override;

    BOOL InitInstance() override;
    int Run() override;
    int ExitInstance() override;

    // Called on the GUI thread before the thread is resumed: makes the link window there.
    int PrepareStart();

    // GUI side of NotifyWindow(-3): posts a heap copy of the body (length bytes) with the
    // message and waits for the data event at most waitMs, not at all when the thread no longer
    // takes deliveries. Returns what the wait returned, or 0 when nothing was posted.
    int Deliver(UINT message, WPARAM type, LPARAM body, int length, DWORD waitMs);

    // Thread message 1325: lParam is the copy Deliver posted, freed here; the data event is set
    // last whatever the content.
    void OnEngineData(WPARAM type, LPARAM delivery);

    // The day's check is due: quote date newer than the last check, not yet run in this program
    // run, the latest quote after 14:25:00 and the server clock at 14:26 or later (or a weekend).
    static bool IsCheckDue(uint32_t quoteDate, uint32_t lastCheckDate, bool checkDone, int quoteTime,
                           __time64_t serverTime);
    static bool IsWeekend(__time64_t serverTime);
    bool IsCheckDue();

    // One pass over the favourite folders; false when the exit event stopped it (no date stored).
    bool BuildBandTable(CArray<_SIG_TABLE_REPT_>& report);
    bool CheckBandSignal(const stockDefine& stock, _SIG_TABLE& out);
    // The alert text of the report; the number of lines it holds.
    int FormatAlertText(const CArray<_SIG_TABLE_REPT_>& report, CString& text);

    // Offered operations of the module that nothing in the program starts.
    int CheckFundFlow(const stockDefine& stock, _SIG_TABLE& out);
    static int GetNextSignalTime(int hhmmss);
    static void FillPresetLines(int set, CArray<SIGNAL_PRESET_LINE>& list);
    static void ClassifyTradeSize(int32_t* record, int side, float a, float b, int c);

    // Removes one message of the thread's queue and handles it; false on WM_QUIT.
    bool PumpOneMessage(bool& quit);

    // What the link window serves (GUI thread).
    bool CopyFavoriteFolders(CArray<SIGNAL_FOLDER*>& out);
    bool CopyQuoteRecord(uint16_t market, const char* code, QUOTEREC& out);
    int SendRequest(const stockDefine& stock, int fromDate, int toDate, bool minute);

    // The application's exit event, which ends the thread (another one in tests).
    HANDLE m_hExitEvent = 0;
    HANDLE m_hDataEvent = 0;
    uint32_t m_nLastCheckDate = 0;
    BYTE m_bDataArrived = 0;
    BYTE m_bDataMatched = 0;
    uint16_t m_wWaitMarket = 0;
    char m_szWaitCode[11] = {};
    BYTE m_bCheckDone = 0;

    // The time the last delivery kept the GUI thread, in microseconds, and the longest.
    long long m_nLastDeliveryUs = 0;
    long long m_nLongestDeliveryUs = 0;
    // All deliveries' times, to tell the usual one from the longest.
    std::vector<int> m_arrDeliveryUs;
    // Passes completed in this run (for tests and benchmarks).
    int m_nPasses = 0;

protected:
    DECLARE_MESSAGE_MAP()

private:
    void StopDeliveries();
    bool WaitForReply(DWORD startTick);
    static void FreeFolders(CArray<SIGNAL_FOLDER*>& folders);

    HWND m_hLink = 0;
    std::mutex m_deliveryLock;
    bool m_bAccepting = true;
};

// The delivery posted to the thread: the body as the engine gave it and the code of the body's
// stock as the GUI's quote manager knew it then.
struct SIGNAL_DELIVERY
{
    char szCode[11] = {};
    int nLength = 0;
    BYTE* pBody = nullptr;
    ~SIGNAL_DELIVERY() { delete[] pBody; }
};
