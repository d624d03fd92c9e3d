#pragma once
// CDataMng: the local history store under Data — intraday minutes, intraday history, five-minute
// history, day bars and ticks per stock — the merge of bars received from the quote server, the
// windows' requests for stored data (GetData), bar generation with ex-rights adjustment, and a
// registry of windows that want refreshes. Result blocks and arrays handed out are allocated
// with new / new[] and belong to the caller.
#include <mutex>

#include "platform/AfxString.h"
#include "platform/Collections.h"
#include "platform/WinTypes.h"
#include "tickvault/BarRecords.h"
#include "tickvault/BoardRecords.h"
#include "tickvault/QuoteRecords.h"
#include "tickvault/TickvaultApi.h"

class CFile;
class CFileIOTrace;

// A window's request to GetData.
struct _DM_REQ_DATA
{
    uint16_t market;
    WCHAR code[21];
    int32_t date;      // the day asked for (types 1 and 5); begin date of a tick range
    int32_t beginTime; // HHMMSS
    int32_t endDate;
    int32_t endTime;
    int32_t tickMode;  // 1 the latest records, 2 a span back from the latest, 3 an explicit range
    uint32_t spanKind; // 1 days, 2 weeks, 3 months, 4 years
    int32_t count;     // records (mode 1) or span length (mode 2)
    int32_t period;    // day bars: 2 week, 3 month, 4 quarter, 5 year; minute bars: minutes
    uint32_t exRights; // 0 none, 1 and 2 the two adjustment directions
    uint8_t includeToday;
};
static_assert(sizeof(_DM_REQ_DATA) == 84 && offsetof(_DM_REQ_DATA, date) == 44, "_DM_REQ_DATA layout");

enum
{
    DM_MINDATA = 1,    // intraday minutes of a day
    DM_DAYDATA = 2,    // day-based bars
    DM_HISMINDATA = 3, // minute-based bars
    DM_TICKDATA = 4,   // ticks
    DM_HISRTDATA = 5,  // intraday history of a day
};
enum
{
    MAX_RTMIN = 242
};

// Result of types 1 and 5: 242 slots each (count of them used); ext may be null.
struct DM_RET_RTMINDATA
{
    int32_t date;
    int32_t count;
    RTMINDATA* data;
    RTMINDATA_EXT* ext;
};

// Result of types 2, 3 and 4.
struct DM_RET_UNIKDATA
{
    int32_t count;
    UNIKDATA* data;
};

struct _DM_REFRESH_PARAM
{
    int32_t kind;
    int32_t value;
    uint16_t market;
    char code[20];
    CString text;
};

struct DM_REFRESH_ITEM
{
    _DM_REFRESH_PARAM param;
    CArray<HWND, HWND> windows;
};

class TICKVAULT_API CDataMng
{
public:
    static WCHAR m_szMinDataPath[MAX_PATH];
    static WCHAR m_szHisRtDataPath[MAX_PATH];
    static WCHAR m_szHisMinDataPath[MAX_PATH];
    static WCHAR m_szDayDataPath[MAX_PATH];
    static WCHAR m_szTickDataPath[MAX_PATH];
    static WCHAR m_szInfoDataPath[MAX_PATH];
    static WCHAR m_szDapanDataPath[MAX_PATH];
    static WCHAR m_szListDataPath[MAX_PATH];
    static WCHAR m_szFinDataPath[MAX_PATH];
    // The lock of the whole trace store (its critical section); never opened.
    static CFileIOTrace s_memfileTrace;

    CDataMng();
    ~CDataMng();
    CDataMng(const CDataMng&) = delete;
    CDataMng& operator=(const CDataMng&) = delete;

    bool InitializeSystem();
    bool IsReady() const;
    // DM_RET_RTMINDATA* for types 1 and 5, DM_RET_UNIKDATA* for 2, 3 and 4; null otherwise.
    void* GetData(DWORD type, HWND window, _DM_REQ_DATA* request);

    void AddRefreshItem(const _DM_REFRESH_PARAM& param, HWND window);
    void RemoveRefreshItem(HWND window);
    int GetRefreshItemCount();
    DM_REFRESH_ITEM* GetRefreshItem(int i);

    bool LoadMinData(RTMINDATA*& records, int& count, int& date, uint16_t market, const WCHAR* code,
                     RTMINDATA_EXT*& ext);
    // The day's minutes are written on a thread of their own (LoadMinData sees them at once);
    // FlushFiles waits until they are on disk.
    void UpdateMinData(const RTMINDATA* records, int count, int date, uint16_t market, const WCHAR* code,
                       const RTMINDATA_EXT* ext);
    static void FlushFiles();
    bool LoadHisRtData(RTMINDATA*& records, int& count, uint16_t market, const WCHAR* code, int date);
    bool SaveHisRtData(const RTMINDATA* records, int count, uint16_t market, const WCHAR* code, int date);
    bool LoadHisMinData(UNIKDATA*& bars, LONG& count, uint16_t market, const WCHAR* code, LONG from, LONG to);
    bool LoadLastHismin(UNIKDATA* buffer, int capacity, int& count, uint16_t market, const WCHAR* code);
    bool FlushLastHismin(bool append, const UNIKDATA& bar, uint16_t market, const WCHAR* code);
    void UpdateEngineMinData(const tagRCV_HISTORY_STRUCTEx* records, int count, tagStockID stock);
    void UpdateHisMinData(const DAYDATA* records, int count, uint16_t market, const WCHAR* code);
    void MergeHisminData(const UNIKDATA* stored, int storedCount, const UNIKDATA* fresh, int freshCount,
                         UNIKDATA*& merged, int& mergedCount);
    bool LoadDayData(UNIKDATA*& bars, LONG& count, uint16_t market, const WCHAR* code);
    void UpdateEngineDayData(const tagRCV_HISTORY_STRUCTEx* records, int count, tagStockID stock);
    void UpdateDayData(const DAYDATA* records, int count, uint16_t market, const WCHAR* code);
    LONG Evg5Volume(uint16_t market, const WCHAR* code);
    bool LoadTickData(UNIKDATA*& records, int& count, int& lastDate, uint16_t market, const WCHAR* code);
    void UpdateTickData(const UNIKDATA* records, int count, uint16_t market, const WCHAR* code);
    void FilterErrorRecord(UNIKDATA*& records, int& count);
    static bool WriteTag(CFile& file, const WCHAR* tag, LONG version);

    // Request handlers of GetData.
    DM_RET_RTMINDATA* GenerateMinData(_DM_REQ_DATA* request, HWND window);
    DM_RET_RTMINDATA* GenerateHisRtData(_DM_REQ_DATA* request, HWND window);
    DM_RET_UNIKDATA* GenerateDayData(_DM_REQ_DATA* request, HWND window);
    DM_RET_UNIKDATA* GenerateHisMinData(_DM_REQ_DATA* request, HWND window);
    DM_RET_UNIKDATA* GenerateTickData(_DM_REQ_DATA* request, HWND window);

    // --- Bar generation and ex-rights adjustment ---
    void ReSplit(uint16_t market, const WCHAR* code, int mode, UNIKDATA* bars, LONG count);
    void ReSplitOneDay(uint16_t market, const WCHAR* code, const UNIKDATA* bars, LONG count, int index, UNIKDATA& out);
    int GetCqcxDatePos(const UNIKDATA* bars, LONG count, const CQCXDATA& record);
    void CalcSplit(int position, int mode, UNIKDATA* bars, LONG count, const CQCXDATA& record);
    static void FormatMinute(int date, int time, int length, int& outDate, int& outTime);
    static bool IsNewMinute(int dateA, int timeA, int dateB, int timeB, int length);
    static int GetTradingDate(int year, int month, int day, int hour, int minute, int second, int hours);
    static bool GetBeginDateForLatestType(int latest, int spanKind, int length, int& begin);
    static void CalcMinKRecord(int length, int unused, const UNIKDATA* bars, int count, UNIKDATA*& out, int& outCount);
    static bool IsSameMonth(int a, int b);
    static bool IsSameQuarter(int a, int b);
    static bool IsSameYear(int a, int b);

private:
    CString MarketFolder(const WCHAR* relative, uint16_t market) const;
    // The file of a stock under a data folder; empty when the code may not become a path.
    CString StockFile(const WCHAR* relative, uint16_t market, const WCHAR* code, const WCHAR* suffix) const;
    bool WriteBars(const CString& path, const UNIKDATA* bars, int count);
    bool PrepareMarketFolder(const WCHAR* relative, uint16_t market);

    bool m_bReady = false;
    CArray<DM_REFRESH_ITEM*> m_refresh;
    // The daily signal thread reads through GetData while the GUI thread writes.
    mutable std::recursive_mutex m_lock;
};
