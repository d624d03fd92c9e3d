/*
 * Runs a background pass over the stocks in the favourite folders once the quotes are past 14:25,
 * and posts the signals found as one text to the main window. For each stock it asks the engine
 * for bars, pumps its own queue until the reply is stored, then has CTechAnalysis look at the
 * series. Folders, quote records and the engine are reached on the GUI thread, by messages sent to
 * a hidden link window that PrepareStart must make first. Replies come the other way: Deliver
 * copies them on the GUI thread and OnEngineData handles them on the worker.
 */
#include "quotaris/analysis/BSGenThread.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>

#include "indicalc/TechAnalysis.h"
#include "platform/Conversions.h"
#include "platform/Handles.h"
#include "platform/Log.h"
#include "platform/Sync.h"
#include "platform/Time.h"
#include "quotaris/analysis/ZJLSettingDlg.h"
#include "quotaris/services/UnitServices.h"
#include "tickvault/CommonFun.h"
#include "tickvault/DataMng.h"
#include "tickvault/Profile.h"
#include "tickvault/QuoteMng.h"
#include "tickvault/QuoteReplies.h"
#include "tickvault/RecvDataEngine.h"
#include "tickvault/TickvaultContext.h"
#include "tickvault/WindowReplies.h"

IMPLEMENT_DYNCREATE(CBSGenThread, CWinThread)

BEGIN_MESSAGE_MAP(CBSGenThread, CWinThread)
ON_THREAD_MESSAGE(WM_DATA_NOTIFY, &CBSGenThread::OnEngineData)
END_MESSAGE_MAP()

namespace {

// What the thread asks of the link window on the GUI thread (wParam the thread object).
enum
{
    // These are sent, not posted: the worker stands still until LinkProc returns, so lParam may
    // point at objects on the worker's stack.
    LINK_COPY_FOLDERS = WM_USER + 1, // lParam CArray<SIGNAL_FOLDER*>*
    LINK_COPY_RECORD = WM_USER + 2,  // lParam LINK_RECORD*
    LINK_REQUEST = WM_USER + 3,      // lParam _ReqDataMsg*
};

struct LINK_RECORD
{
    uint16_t market;
    const char* code;
    QUOTEREC* out;
};

// Three minutes, counted per stock and not per pass.
const int kReplyWaitMs = 180000;

// The strnlen bound allows for a code that fills its field without a closing zero.
CString WideCode(const char* code, size_t max) { return CString(CStringA(code, (int)strnlen(code, max))); }

// Takes the date as a number YYYYMMDD. 20240229 splits into 2024, 2 and 29 and passes; 20230229
// fails the leap rule, and 0 fails on the year.
bool ValidDate(int date)
{
    const int y = date / 10000, m = date / 100 % 100, d = date % 100;
    if (y < 1900 || m < 1 || m > 12 || d < 1)
        return false;
    static const int days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (d > days[m - 1])
        return false;
    return m != 2 || d < 29 || (y % 4 == 0 && (y % 100 != 0 || y % 400 == 0));
}

// Splits the time in the machine's own time zone, so the hour and weekday tests depend on that
// setting.
bool LocalParts(__time64_t t, struct tm& out) { return _localtime64_s(&out, &t) == 0; }

// Runs on the thread that made the window, whichever thread sends. That is how the worker's calls
// for folders, records and requests move to the GUI thread without a lock.
LRESULT CALLBACK LinkProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // For system messages wParam is no thread, so the pointer may be used in the two copy cases
    // alone.
    auto* thread = reinterpret_cast<CBSGenThread*>(wParam);
    switch (message) {
    case LINK_COPY_FOLDERS:
        return thread->CopyFavoriteFolders(*reinterpret_cast<CArray<SIGNAL_FOLDER*>*>(lParam)) ? 1 : 0;
    case LINK_COPY_RECORD: {
        auto* r = reinterpret_cast<LINK_RECORD*>(lParam);
        return thread->CopyQuoteRecord(r->market, r->code, *r->out) ? 1 : 0;
    }
    case LINK_REQUEST: {
        CRecvDataEngine* engine = CRecvDataEngine::Instance(nullptr, nullptr);
        // SendRequest passes this on, and its callers take a negative result as not sent and don't
        // start waiting.
        if (engine == nullptr)
            return -1;
        return engine->Request(reinterpret_cast<_ReqDataMsg*>(lParam), nullptr, true);
    }
    default: return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

const WCHAR* LinkClass()
{
    // The static's initializer registers the class on the first call and not again; registering
    // the same name twice would fail.
    static ATOM atom = [] {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = &LinkProc;
        wc.hInstance = 0;
        wc.lpszClassName = u"QuotarisSignalLink";
        return RegisterClassW(&wc);
    }();
    (void)atom;
    return u"QuotarisSignalLink";
}

} // namespace

// The exit event is borrowed from UnitServices, so the destructor leaves it open; the data event
// is the object's own.
CBSGenThread::CBSGenThread() : m_hExitEvent(UnitServices().ExitEvent())
{
    // Auto-reset and unset at first: one SetEvent releases one waiting Deliver, and the event then
    // falls back by itself.
    m_hDataEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (m_hDataEvent == 0)
        throw std::runtime_error("signal thread: no data event");
}

// Windows lets a window be destroyed just by the thread that made it, so the object has to be
// deleted on the thread that ran PrepareStart.
CBSGenThread::~CBSGenThread()
{
    if (m_hLink != 0 && IsWindow(m_hLink))
        DestroyWindow(m_hLink);
    if (m_hDataEvent != 0)
        CloseHandle(m_hDataEvent);
}

// Call it on the GUI thread before the worker starts: a window's messages are handled by the
// thread that made it. A second call keeps the window. The answer is 0 even when none could be
// made.
int CBSGenThread::PrepareStart()
{
    if (m_hLink == 0)
        m_hLink = CreateWindowExW(0, LinkClass(), u"", 0, 0, 0, 0, 0, HWND_MESSAGE, 0, 0, nullptr);
    if (m_hLink == 0)
        QvLog("signal thread: the link window could not be made; passes read nothing");
    return 0;
}

// Reads the date of the last full pass from the profile. If that can't be opened the date stays 0,
// and quotes of any real day count as new.
BOOL CBSGenThread::InitInstance()
{
    m_bCheckDone = 0;
    m_nLastCheckDate = 0;
    CProfile profile;
    if (profile.OpenReadOnly(0, u"\\SysParam") == 0) {
        DWORD value = 0;
        profile.Read(u"SigCheckQVMMDate", value);
        m_nLastCheckDate = value;
        profile.Close();
    }
    return TRUE;
}

int CBSGenThread::ExitInstance() { return CWinThread::ExitInstance(); }

int CBSGenThread::Run()
{
    MSG msg;
    // Until a thread has a message queue, PostThreadMessage to it fails. Peeking without removing
    // makes the queue.
    PeekMessageW(&msg, 0, WM_USER, WM_USER, PM_NOREMOVE);
    int code = 0;
    CArray<_SIG_TABLE_REPT_> report;
    const HANDLE exitEvent = m_hExitEvent;
    for (;;) {
        // The idle wait ends at once for a delivery, so the GUI's NotifyWindow never waits long.
        const DWORD w = MsgWaitForMultipleObjects(1, &exitEvent, FALSE, 300, QS_ALLPOSTMESSAGE);
        if (w == WAIT_OBJECT_0 || w == WAIT_FAILED)
            break;
        bool quit = false;
        // The queue is emptied whole, because the wait above wakes for newly arrived messages and
        // not for those an earlier look left behind.
        while (PumpOneMessage(quit)) {}
        if (quit) {
            code = -1;
            break;
        }
        if (UnitServices().Connected() && UnitServices().BSAlert() && IsCheckDue()) {
            report.RemoveAll();
            if (BuildBandTable(report))
                ++m_nPasses;
            if (report.GetSize() > 0) {
                // The text travels as a bare pointer. Once posted it belongs to the receiver; with
                // no lines, no main window or a failed post it is deleted here.
                auto* text = new CString;
                const HWND main = UnitServices().MainWnd() != nullptr ? UnitServices().MainWnd()->GetSafeHwnd() : 0;
                // A text whose lines all dropped out is not worth a prompt.
                if (FormatAlertText(report, *text) == 0 || main == 0 || !IsWindow(main) ||
                    !PostMessageW(main, WM_SIGNALALERT, (WPARAM)text, 0))
                    delete text;
            }
            // Set whatever the pass found, so the due test, repeated about every 300 ms, does not
            // start the same pass again.
            m_bCheckDone = 1;
        }
    }
    StopDeliveries();
    return code;
}

// Deliver posts while holding this same lock, so once the flag is down no post can slip in between
// the drain and the end of the thread.
void CBSGenThread::StopDeliveries()
{
    {
        std::lock_guard<std::mutex> hold(m_deliveryLock);
        m_bAccepting = false;
    }
    // Deliveries posted before the door closed are freed here; none can follow.
    MSG msg;
    while (PeekMessageW(&msg, 0, 0, 0, PM_REMOVE)) {
        if (msg.hwnd == 0 && msg.message == WM_DATA_NOTIFY)
            delete reinterpret_cast<SIGNAL_DELIVERY*>(msg.lParam);
    }
    // Releases a Deliver whose message was thrown away in the drain, since OnEngineData will not
    // set the event for it.
    SetEvent(m_hDataEvent);
}

// False means an empty queue or WM_QUIT, and quit tells them apart.
bool CBSGenThread::PumpOneMessage(bool& quit)
{
    MSG msg;
    if (!PeekMessageW(&msg, 0, 0, 0, PM_REMOVE))
        return false;
    if (msg.message == WM_QUIT) {
        quit = true;
        return false;
    }
    // Thread messages have no window, and DispatchMessageW would drop them. PreTranslateMessage
    // takes them to the message map and so to OnEngineData.
    if (!PreTranslateMessage(&msg)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return true;
}

// Hands a copy of a reply to the worker and waits until it is picked up, the thread has ended or
// waitMs has passed. The limit matters: a worker blocked in a send to the link window can pick
// nothing up until this thread handles messages again. Returns the wait result, or 0 for a
// delivery refused.
int CBSGenThread::Deliver(UINT message, WPARAM type, LPARAM body, int length, DWORD waitMs)
{
    const auto start = std::chrono::steady_clock::now();
    auto* d = new SIGNAL_DELIVERY;
    if (body == 0 || length < 0)
        length = 0;
    d->nLength = length;
    d->pBody = new BYTE[(size_t)length + 1];
    if (length > 0)
        std::memcpy(d->pBody, reinterpret_cast<const void*>(body), (size_t)length);
    // The stock's code as the quote manager on this (the GUI) thread knows it now.
    if (tagStockID stock; tv::ReadReplyStock(d->pBody, length, stock)) {
        CQuoteMng* mng = CTickvaultContext::GetQuoteMng();
        const QUOTEREC* rec = mng != nullptr ? mng->FindRecord(stock.market, stock.index) : nullptr;
        if (rec != nullptr)
            std::memcpy(d->szCode, rec->code, sizeof(rec->code));
    }
    {
        std::lock_guard<std::mutex> hold(m_deliveryLock);
        if (!m_bAccepting || m_hThread == 0) {
            delete d;
            return 0;
        }
        // A delivery that timed out earlier may have set the event afterwards, and that old signal
        // would end this wait at once.
        ResetEvent(m_hDataEvent);
        // After a successful post d belongs to the worker, which may already have deleted it, so
        // it must not be touched below.
        if (!PostThreadMessage(message, type, (LPARAM)d)) {
            delete d;
            return 0;
        }
    }
    // The thread handle is in the list so that a worker that ends doesn't hold the GUI for the
    // full time. After a timeout the message stays queued and can still be handled.
    const HANDLE waits[2] = {m_hDataEvent, m_hThread};
    const DWORD result = WaitForMultipleObjects(2, waits, FALSE, waitMs);
    if (result == WAIT_TIMEOUT)
        QvLog("signal thread: no answer to message %u within %u ms", message, (unsigned)waitMs);
    m_nLastDeliveryUs =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
    if (m_nLastDeliveryUs > m_nLongestDeliveryUs)
        m_nLongestDeliveryUs = m_nLastDeliveryUs;
    if (m_arrDeliveryUs.size() < 100000)
        m_arrDeliveryUs.push_back((int)std::min<long long>(m_nLastDeliveryUs, INT_MAX));
    return (int)result;
}

// Runs from the pump in Run or, during a pass, from the one in WaitForReply. It stores the bars
// before raising the flags, so the waiting check finds them in the data manager, and it owns the
// delivery.
void CBSGenThread::OnEngineData(WPARAM type, LPARAM lParam)
{
    auto* d = reinterpret_cast<SIGNAL_DELIVERY*>(lParam);
    // The delivery is a copy of our own: the engine's caller may go on at once, before the bars
    // are stored (the pass itself waits for them through m_bDataArrived).
    SetEvent(m_hDataEvent);
    tv::BarReply reply;
    // Other message types, timeout notices and bodies under 3 bytes count as Short: they are
    // dropped without a log line, and a waiting check goes on waiting.
    const tv::ReplyFit fit = d != nullptr && type == REQTYPE_KLINE && d->nLength >= 3 &&
                                     tv::ReplyHead {d->pBody}.Status() != REQSTATUS_TIMEOUT
                                 ? tv::ReadBarReply(d->pBody, d->nLength, reply)
                                 : tv::ReplyFit::Short;
    if (fit != tv::ReplyFit::Short) {
        const tagStockID stock = reply.stock;
        const int32_t count = reply.count;
        CDataMng* dm = CTickvaultContext::GetDataMng();
        if (fit == tv::ReplyFit::Lying)
            QvLog("signal thread: a bar reply of %d records does not fit its %d bytes; dropped", count, d->nLength);
        else {
            // A reply with no bars stores nothing but still reaches the comparison below, so a
            // stock with nothing new doesn't wait out the three minutes.
            if (dm != nullptr && count > 0) {
                if (reply.kind == 0)
                    dm->UpdateEngineDayData(reply.bars.data(), count, stock);
                else if (reply.kind == 1)
                    dm->UpdateEngineMinData(reply.bars.data(), count, stock);
            }
            // The awaited stock is compared by its whole code.
            if (d->szCode[0] != 0 && stock.market == m_wWaitMarket &&
                std::strncmp(d->szCode, m_szWaitCode, sizeof(d->szCode)) == 0) {
                // A late reply for another stock is stored yet leaves both flags alone, so it
                // can't end the wait for this one.
                m_bDataArrived = 1;
                m_bDataMatched = 1;
            }
        }
    }
    delete d;
}

bool CBSGenThread::IsWeekend(__time64_t serverTime)
{
    struct tm t = {};
    if (!LocalParts(serverTime, t))
        return false;
    return t.tm_wday == 0 || t.tm_wday == 6;
}

// On a weekday the clock must be past 14:25 as well as the quotes, with its seconds dropped:
// 14:25:59 gives 142500 and is not due, 14:26:00 gives 142600 and is. On a weekend the hour
// doesn't matter, so Friday's quotes can be checked on Saturday morning.
bool CBSGenThread::IsCheckDue(uint32_t quoteDate, uint32_t lastCheckDate, bool checkDone, int quoteTime,
                              __time64_t serverTime)
{
    if (!(quoteDate > lastCheckDate) || checkDone || !(quoteTime > 142500))
        return false;
    if (IsWeekend(serverTime))
        return true;
    struct tm t = {};
    if (!LocalParts(serverTime, t))
        return false;
    return t.tm_hour * 10000 + t.tm_min * 100 > 142500;
}

bool CBSGenThread::IsCheckDue()
{
    CUnitServices& app = UnitServices();
    return IsCheckDue((uint32_t)app.QuoteDate(), m_nLastCheckDate, m_bCheckDone != 0, app.QuoteTime(),
                      app.GetServerTime());
}

void CBSGenThread::FreeFolders(CArray<SIGNAL_FOLDER*>& folders)
{
    for (INT_PTR i = 0; i < folders.GetSize(); ++i)
        delete folders[i];
    folders.RemoveAll();
}

// Folders added to out are the caller's to free, with FreeFolders. True with an empty list means
// there are no favourites; false means no quote manager.
bool CBSGenThread::CopyFavoriteFolders(CArray<SIGNAL_FOLDER*>& out)
{
    CQuoteMng* mng = CTickvaultContext::GetQuoteMng();
    if (mng == nullptr)
        return false;
    auto* folder = new SIGNAL_FOLDER;
    void* it = mng->FindFirstFavoriteList(folder->stocks);
    if (it == nullptr) {
        delete folder;
        return true;
    }
    // Works one folder ahead: a new one is made for the next list, and the last, for which there
    // was no list, is deleted after the loop.
    for (;;) {
        folder->strName = mng->GetFavoriteListName(it);
        // The index of a stock is that of its quote record now.
        for (INT_PTR i = 0; i < folder->stocks.GetSize(); ++i) {
            stockDefine& s = folder->stocks[i];
            const QUOTEREC* rec = mng->Find(WideCode(s.code, sizeof(s.code)), s.market);
            // A stock without a record keeps the index it came with; if that is negative,
            // CheckBandSignal passes it over.
            if (rec != nullptr)
                s.index = rec->index;
        }
        out.Add(folder);
        folder = new SIGNAL_FOLDER;
        if (!mng->FindNextFavoriteList(it, folder->stocks))
            break;
    }
    delete folder;
    mng->FindCloseFavoriteList(it);
    return true;
}

bool CBSGenThread::CopyQuoteRecord(uint16_t market, const char* code, QUOTEREC& out)
{
    CQuoteMng* mng = CTickvaultContext::GetQuoteMng();
    return mng != nullptr && mng->GetRecord(market, WideCode(code, 10), out, false);
}

// The send returns once the engine call has returned, not when the bars arrive; WaitForReply
// covers that part. Negative means not sent.
int CBSGenThread::SendRequest(const stockDefine& stock, int fromDate, int toDate, bool minute)
{
    _ReqDataMsg req;
    req.nType = REQTYPE_KLINE;
    req.nKind = REQKIND_ONCE;
    req.hWnd = (HWND)(uint32_t)-3;
    req.nAskIndex = 0;
    req.stock.market = stock.market;
    req.stock.index = stock.index;
    req.nTimeOut = 60;
    req.SetWord(24, minute ? 1 : 0);
    req.SetInt(28, fromDate);
    req.SetInt(32, toDate);
    if (m_hLink == 0)
        return -1;
    return (int)SendMessageW(m_hLink, LINK_REQUEST, (WPARAM)this, (LPARAM)&req);
}

// Has to pump while waiting, since the flag is set by OnEngineData on this same thread. False on
// exit, on WM_QUIT or after the time limit.
bool CBSGenThread::WaitForReply(DWORD startTick)
{
    const HANDLE exitEvent = m_hExitEvent;
    while (!m_bDataArrived) {
        // Ends at once on a delivery; the GUI waits for nothing longer than its handling.
        if (MsgWaitForMultipleObjects(1, &exitEvent, FALSE, 10, QS_ALLPOSTMESSAGE) == WAIT_OBJECT_0)
            return false;
        // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFF00 to 0x100
        // gives 512 ms.
        if (GetTickCount() - startTick > (DWORD)kReplyWaitMs)
            return false;
        bool quit = false;
        PumpOneMessage(quit);
        if (quit) {
            // The pump has taken WM_QUIT out of the queue; it is put back for Run, which ends the
            // thread on it.
            PostQuitMessage(-1);
            return false;
        }
    }
    return true;
}

// Finds the last stored day, asks for bars from there to the quote date, waits until they are
// stored, then analyses the series read back. Any failure on the way gives false, the same as no
// signal.
bool CBSGenThread::CheckBandSignal(const stockDefine& stock, _SIG_TABLE& out)
{
    CDataMng* dm = CTickvaultContext::GetDataMng();
    if (dm == nullptr || stock.index < 0)
        return false;
    const CString code = WideCode(stock.code, sizeof(stock.code));
    int lastDate = 0;
    {
        UNIKDATA* bars = nullptr;
        LONG count = 0;
        if (dm->LoadDayData(bars, count, stock.market, code) && bars != nullptr && count > 0)
            lastDate = bars[count - 1].date;
        delete[] bars;
    }
    const int quoteDate = UnitServices().QuoteDate();
    if (!ValidDate(quoteDate))
        return false;
    // Cleared for each stock, or the flags of the one before would end the wait at once.
    m_bDataArrived = 0;
    m_bDataMatched = 0;
    m_wWaitMarket = stock.market;
    // The zeroing matters for short codes: AB written over WXYZ would otherwise read ABYZ and miss
    // its reply.
    std::memset(m_szWaitCode, 0, sizeof(m_szWaitCode));
    std::memcpy(m_szWaitCode, stock.code, strnlen(stock.code, sizeof(stock.code)));
    const DWORD start = GetTickCount();
    if (SendRequest(stock, lastDate, quoteDate, false) < 0)
        return false;
    const bool replied = WaitForReply(start);
    if (!replied || !m_bDataMatched)
        return false;

    _DM_REQ_DATA query = {};
    query.market = stock.market;
    std::memcpy(query.code, (const WCHAR*)code, (size_t)std::min(code.GetLength(), 20) * sizeof(WCHAR));
    query.tickMode = 2;
    query.spanKind = 1;
    query.count = 0;
    query.period = 1;
    query.exRights = 2;
    query.includeToday = 1;
    // The block and its array are freed here after use, the array first because the block holds
    // its pointer.
    auto* block = static_cast<DM_RET_UNIKDATA*>(dm->GetData(DM_DAYDATA, (HWND)(uint32_t)-3, &query));
    if (block == nullptr)
        return false;
    bool found = false;
    if (block->count >= 1 && block->data != nullptr) {
        CTechAnalysis ta;
        CArray<_SIG_TABLE> rows;
        const CStringA ansi(code);
        ta.MountVLMAdvSys(rows, true, ansi, stock.market, 0, 2, 0, 0, 0, 0, 0, 0, 0, block->count, block->data, false,
                          CCommonFun::IsST(stock.market, code), CCommonFun::IsZhiShu(stock.market, code), true,
                          UnitServices().SignalVariant() != 0);
        if (rows.GetSize() > 0) {
            const _SIG_TABLE& last = rows[rows.GetSize() - 1];
            // With 250 bars the newest row must have nBar 249 and bear the quote date. An older
            // signal is not reported.
            if (last.nBar == block->count - 1 && last.nDate == quoteDate) {
                out = last;
                found = true;
            }
        }
    }
    delete[] block->data;
    delete block;
    return found;
}

// A stock that fails or gets no reply is passed over without stopping the pass. False means the
// exit event ended it; the date is then not stored, so a later start can do the pass again.
bool CBSGenThread::BuildBandTable(CArray<_SIG_TABLE_REPT_>& report)
{
    // Taken before the loop, as waits of up to three minutes a stock can carry the pass past
    // midnight.
    const __time64_t started = UnitServices().GetServerTime();
    const HANDLE exitEvent = m_hExitEvent;
    // The folders as they stand when the pass starts; edits made meanwhile count tomorrow.
    CArray<SIGNAL_FOLDER*> folders;
    if (m_hLink != 0)
        SendMessageW(m_hLink, LINK_COPY_FOLDERS, (WPARAM)this, (LPARAM)&folders);
    for (INT_PTR f = 0; f < folders.GetSize(); ++f) {
        const SIGNAL_FOLDER& folder = *folders[f];
        for (INT_PTR i = 0; i < folder.stocks.GetSize(); ++i) {
            _SIG_TABLE sig = {};
            if (CheckBandSignal(folder.stocks[i], sig)) {
                _SIG_TABLE_REPT_ line;
                line.strFolder = folder.strName;
                line.nType = REQTYPE_PANKOU;
                line.stock = folder.stocks[i];
                line.sig = sig;
                report.Add(line);
            }
            if (WaitForSingleObject(exitEvent, 1) == WAIT_OBJECT_0) {
                FreeFolders(folders);
                return false;
            }
        }
    }
    FreeFolders(folders);
    struct tm t = {};
    // This is the clock's date, not the quotes'. A Saturday pass over Friday's quotes stores
    // Saturday, so Friday is no longer later than the last check and Sunday brings no second pass.
    m_nLastCheckDate =
        LocalParts(started, t) ? (uint32_t)((t.tm_year + 1900) * 10000 + (t.tm_mon + 1) * 100 + t.tm_mday) : 0;
    CProfile profile;
    if (profile.Open(0, u"\\SysParam") == 0) {
        profile.Write(u"SigCheckQVMMDate", (DWORD)m_nLastCheckDate);
        profile.Close();
    }
    return true;
}

// Returns the number of stock lines without counting the heading, so 0 tells Run that there is
// nothing to show.
int CBSGenThread::FormatAlertText(const CArray<_SIG_TABLE_REPT_>& report, CString& text)
{
    text.Empty();
    int lines = 0;
    if (report.GetSize() == 0)
        return 0;
    const HANDLE exitEvent = m_hExitEvent;
    auto lineOf = [&](const _SIG_TABLE_REPT_& r, const WCHAR* format) {
        QUOTEREC rec = {};
        LINK_RECORD ask = {r.stock.market, r.stock.code, &rec};
        // A stock whose record can't be copied at this moment loses its line and isn't counted.
        if (m_hLink == 0 || !SendMessageW(m_hLink, LINK_COPY_RECORD, (WPARAM)this, (LPARAM)&ask))
            return;
        CString line;
        line.Format(format, (LPCWSTR)r.strFolder,
                    (LPCWSTR)CString(CStringA(rec.name, (int)strnlen(rec.name, sizeof(rec.name)))),
                    (LPCWSTR)WideCode(r.stock.code, sizeof(r.stock.code)));
        text += line;
        ++lines;
    };
    bool bands = false, flows = false;
    for (INT_PTR i = 0; i < report.GetSize(); ++i) {
        bands = bands || report[i].nType == 1;
        flows = flows || report[i].nType == 2;
    }
    if (bands) {
        for (INT_PTR i = 0; i < report.GetSize(); ++i) {
            if (WaitForSingleObject(exitEvent, 0) == WAIT_OBJECT_0)
                break;
            const _SIG_TABLE_REPT_& r = report[i];
            if (r.nType != 1)
                continue;
            lineOf(r, r.sig.nKind == 0 ? u"[%s]中 %s(%s) 出现波段B点 \r\n" : u"[%s]中 %s(%s) 出现波段S点 \r\n");
        }
    }
    if (flows) {
        CString head;
        head.Format(u"\r\n%s自选股机构资金流预警提示：\r\n\r\n", u"Velmar");
        text += head;
        for (INT_PTR i = 0; i < report.GetSize(); ++i) {
            const _SIG_TABLE_REPT_& r = report[i];
            if (r.nType == 2)
                lineOf(r, r.sig.nKind == 0 ? u"[%s]中 %s(%s) 资金开始流入, 请关注! \r\n"
                                           : u"[%s]中 %s(%s) 资金开始流出, 请警惕! \r\n");
        }
    }
    return lines;
}

// Goes the way of CheckBandSignal, but with minute bars and a period of 15. Returns 2, the type
// FormatAlertText lists under fund flow, or 0 for no signal and for any failure.
int CBSGenThread::CheckFundFlow(const stockDefine& stock, _SIG_TABLE& out)
{
    CDataMng* dm = CTickvaultContext::GetDataMng();
    if (dm == nullptr || stock.index < 0)
        return 0;
    const CString code = WideCode(stock.code, sizeof(stock.code));
    int lastDate = 0;
    {
        UNIKDATA* bars = nullptr;
        LONG count = 0;
        if (dm->LoadHisMinData(bars, count, stock.market, code, 0, 0) && bars != nullptr && count > 0)
            lastDate = bars[count - 1].date;
        delete[] bars;
    }
    const int quoteDate = UnitServices().QuoteDate();
    if (!ValidDate(quoteDate))
        return 0;
    m_bDataArrived = 0;
    m_bDataMatched = 0;
    m_wWaitMarket = stock.market;
    std::memset(m_szWaitCode, 0, sizeof(m_szWaitCode));
    std::memcpy(m_szWaitCode, stock.code, strnlen(stock.code, sizeof(stock.code)));
    const DWORD start = GetTickCount();
    if (SendRequest(stock, lastDate, quoteDate, true) < 0 || !WaitForReply(start) || !m_bDataMatched)
        return 0;
    _DM_REQ_DATA query = {};
    query.market = stock.market;
    std::memcpy(query.code, (const WCHAR*)code, (size_t)std::min(code.GetLength(), 20) * sizeof(WCHAR));
    query.tickMode = 2;
    query.period = 15;
    query.exRights = 2;
    query.includeToday = 1;
    auto* block = static_cast<DM_RET_UNIKDATA*>(dm->GetData(DM_HISMINDATA, (HWND)(uint32_t)-3, &query));
    if (block == nullptr)
        return 0;
    int result = 0;
    if (block->count >= 2 && block->data != nullptr) {
        CTechAnalysis ta;
        FENXIDATA* rows = nullptr;
        FENXIDATA_PROPERTY prop = {};
        ta.GenerateZJLDXFX(block->data, rows, block->count, 65, &prop);
        if (rows != nullptr) {
            // A change of sign between the last two bars is the signal: -0.4 then 0.7 is inflow,
            // 0.7 then -0.4 outflow. Exactly 0 on either side gives none.
            const double p = rows[block->count - 2].dLine[13], l = rows[block->count - 1].dLine[13];
            out = _SIG_TABLE {};
            if (p < 0 && l > 0) {
                if (CZJLSettingDlg::m_bAlertInflow) {
                    out.nKind = 0;
                    result = 2;
                }
            } else if (p > 0 && l < 0 && CZJLSettingDlg::m_bAlertOutflow) {
                out.nKind = 1;
                result = 2;
            }
        }
    }
    delete[] block->data;
    delete block;
    return result;
}

// Times are HHMMSS numbers, and the next mark is strictly later: 93300 gives 94400, and 112900
// leaps the midday break to 131400. From 144400 the step is one minute, 144430 giving 144530; past
// 145999 the answer is 0.
int CBSGenThread::GetNextSignalTime(int hhmmss)
{
    static const int marks[] = {93300,  94400,  95900,  101400, 102900, 104400, 105900, 111400,
                                112900, 131400, 132900, 134400, 135900, 141400, 142900, 144400};
    for (int m : marks)
        if (m > hhmmss)
            return m;
    if (hhmmss >= 144400 && hhmmss <= 145999)
        return hhmmss + 100;
    return 0;
}

// Replaces the list with the rows of the asked set, six for 2 and two for 3; another number leaves
// it empty.
void CBSGenThread::FillPresetLines(int set, CArray<SIGNAL_PRESET_LINE>& list)
{
    list.RemoveAll();
    struct Row
    {
        int set;
        const char* name;
        int code;
        int p[3];
    };
    // The number after a name is its code in the indicator name table, 44 being MACHANEL.
    // Parameters left out are 0, so {10} means 10, 0, 0.
    static const Row rows[] = {
        {2, "MACHANEL_1", 44, {10}}, {2, "MACHANEL_2", 44, {20}}, {2, "MA1", 0, {65}},
        {2, "VOL_1", 11, {20, 20}},  {2, "OBV", 29, {40, 20}},    {2, "BIAS", 16, {20, 30, 20}},
        {3, "MACHANEL_3", 44, {30}}, {3, "MACHANEL_4", 44, {60}},
    };
    for (const Row& r : rows) {
        if (r.set != set)
            continue;
        SIGNAL_PRESET_LINE line = {};
        std::strncpy(line.szName, r.name, sizeof(line.szName) - 1);
        line.nCode = r.code;
        for (int i = 0; i < 3; ++i)
            line.nParams[i] = r.p[i];
        list.Add(line);
    }
}

// Adds one trade to a record of 12 numbers: side 2 uses 0 to 5, side 1 uses 6 to 11, as three
// pairs of amount and volume. The size t is the mean of a and b times c, over 10000. With a and b
// 10 and c 30000 it is 30, the middle class: 18 and 18000 go to the second pair, 12 and 12000 to
// the third.
void CBSGenThread::ClassifyTradeSize(int32_t* record, int side, float a, float b, int c)
{
    if (record == nullptr || a < 0.001f || b < 0.001f || c < 0)
        return;
    const float t = (float)((a + b) / 20000.0 * c);
    auto add = [&](int s, float amount, double volume) {
        if (s != 1 && s != 2)
            return;
        int32_t* r = record + (s == 2 ? 0 : 6);
        // The fraction is cut at each add and not carried over: 0.6 added twice to 0 leaves 0.
        auto put = [](int32_t& v, double x) { v = (int32_t)((double)v + x); };
        if (t >= 70) {
            put(r[0], 0.85 * amount);
            put(r[1], 0.85 * volume);
            put(r[4], 0.15 * amount);
            put(r[5], 0.15 * volume);
        } else if (t >= 20) {
            put(r[2], 0.6 * amount);
            put(r[3], 0.6 * volume);
            put(r[4], 0.4 * amount);
            put(r[5], 0.4 * volume);
        } else {
            put(r[4], amount);
            put(r[5], volume);
        }
    };
    // The trade is halved between both sides, but its class still comes from the whole t. c / 2 is
    // whole-number division, so 101 gives 50 to each.
    if (side == 3) {
        add(2, t * 0.5f, c / 2);
        add(1, t * 0.5f, c / 2);
    } else
        add(side, t, c);
}
