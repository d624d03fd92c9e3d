// The daily buy/sell signal thread: when the day's check is due, its deliveries (window -3) as
// copies that it frees, a delivery after it ended, the alert text, and a whole day against
// quotesim with its clock at 14:26: the program starts the thread, one pass over the favourite
// folders posts one alert with the stocks whose newest signal is on today's bar, stores the day,
// and a pass stopped by the exit event stores nothing.
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "indicalc/TechAnalysis.h"
#include "platform/FileSystem.h"
#include "platform/Handles.h"
#include "platform/Sync.h"
#include "platform/Time.h"
#include "quotaris/analysis/BSGenThread.h"
#include "quotaris/shell/MainFrame.h"
#include "quotaris/tests/ProgramFixture.h"
#include "tickvault/BodyBytes.h"
#include "tickvault/DataMng.h"
#include "tickvault/RecvDataEngine.h"
#include "tickvault/TickvaultContext.h"
#include "tools/quotesim/market/MarketServer.h"

namespace {

// CTime takes its parts as local time, so the cases below mean the same wall clock in any time
// zone.
__time64_t At(int y, int m, int d, int hh, int mm, int ss) { return CTime(y, m, d, hh, mm, ss).GetTime(); }

// Creates the thread suspended, so that its settings are in place before any of its code runs. The
// caller owns the returned object and must delete it after the thread has ended; a failed creation
// gives null.
CBSGenThread* StartThread()
{
    auto* t = static_cast<CBSGenThread*>(
        AfxBeginThread(RUNTIME_CLASS(CBSGenThread), THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED));
    if (t == nullptr)
        return nullptr;
    // With automatic deletion the object would vanish when the thread ends, while the tests still
    // read its members and wait on its handle.
    t->m_bAutoDelete = FALSE;
    t->PrepareStart();
    t->ResumeThread();
    return t;
}

} // namespace

TEST(BSGenThreadDue, TheDayCheckIsDueFrom1426OnATradingDay)
{
    // Each row differs from a due one in a single condition where it can, so a failure points at
    // the rule that broke. Dates are yyyymmdd and quote times hhmmss as plain integers; the two
    // time limits are separate, the quote having to be later than 142500 and the server clock at
    // 14:26:00 or later. On the weekend rows the quote date is still Friday's, and 09:00 is
    // accepted although it is before 14:26.
    struct Case
    {
        const char* what;
        uint32_t quoteDate, lastDate;
        bool done;
        int quoteTime;
        __time64_t server;
        bool due;
    };
    // 2026-12-14 is a Monday, 2026-12-12 a Saturday.
    const Case cases[] = {
        {"quote at 14:25:00 is not late enough", 20261214, 20261211, false, 142500, At(2026, 12, 14, 14, 30, 0), false},
        {"quote at 14:25:01 is", 20261214, 20261211, false, 142501, At(2026, 12, 14, 14, 30, 0), true},
        {"server clock 14:25:59", 20261214, 20261211, false, 143000, At(2026, 12, 14, 14, 25, 59), false},
        {"server clock 14:26:00", 20261214, 20261211, false, 143000, At(2026, 12, 14, 14, 26, 0), true},
        {"Saturday morning", 20261211, 20261210, false, 150000, At(2026, 12, 12, 9, 0, 0), true},
        {"Sunday night", 20261211, 20261210, false, 150000, At(2026, 12, 13, 23, 0, 0), true},
        {"the day already checked", 20261214, 20261214, false, 143000, At(2026, 12, 14, 14, 30, 0), false},
        {"checked in this run", 20261214, 20261211, true, 143000, At(2026, 12, 14, 14, 30, 0), false},
        {"no quote yet", 0, 0, false, 0, At(2026, 12, 14, 14, 30, 0), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.due, CBSGenThread::IsCheckDue(c.quoteDate, c.lastDate, c.done, c.quoteTime, c.server)) << c.what;
}

TEST(BSGenThreadDue, SignalTimeMarksAndTradeSizes)
{
    // Pairs of a time and the mark after it. Early on the marks lie far apart, as 93300 to 94400;
    // from 144400 on they step by 100, and 150000 has no next mark and gives 0.
    const int marks[][2] = {{0, 93300},       {93300, 94400},   {142900, 144400},
                            {144400, 144500}, {145959, 146059}, {150000, 0}};
    for (const auto& m : marks)
        EXPECT_EQ(m[1], CBSGenThread::GetNextSignalTime(m[0])) << m[0];
    // The twelve slots are two groups of six: side 2 starts at r[0], side 1 at r[6]. Within a
    // group t and the volume are stored in pairs. A t of 10 goes whole into slots 4 and 5, while a
    // t of 100 is split into 85 and 15, with 85000 of the 100000 volume beside the 85.
    int32_t r[12] = {};
    CBSGenThread::ClassifyTradeSize(r, 1, 10.0f, 10.0f, 10000); // t = 10: small, side 1
    EXPECT_EQ(10, r[6 + 4]);
    EXPECT_EQ(10000, r[6 + 5]);
    CBSGenThread::ClassifyTradeSize(r, 2, 10.0f, 10.0f, 100000); // t = 100: large, side 2
    EXPECT_EQ(85, r[0]);
    EXPECT_EQ(85000, r[1]);
    EXPECT_EQ(15, r[4]);
    CBSGenThread::ClassifyTradeSize(r, 2, 0.0f, 10.0f, 100000); // no price: nothing
    EXPECT_EQ(85, r[0]);
    CArray<SIGNAL_PRESET_LINE> presets;
    CBSGenThread::FillPresetLines(2, presets);
    ASSERT_EQ(6, (int)presets.GetSize());
    EXPECT_STREQ("BIAS", presets[5].szName);
    EXPECT_EQ(30, presets[5].nParams[1]);
    // The array still holds the six lines of the call before, so an unknown preset must empty it
    // and not just add nothing.
    CBSGenThread::FillPresetLines(7, presets);
    EXPECT_EQ(0, (int)presets.GetSize());
}

class BSGenThreadTest : public AppTest
{
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        // The exit event is shared by the whole process. Were it still set from earlier, a thread
        // started by the test would end at once.
        ResetEvent(theApp.m_hExitEvent);
        theApp.m_bConnected = 0;
    }
    void TearDown() override
    {
        ResetEvent(theApp.m_hExitEvent);
        AppTest::TearDown();
    }
};

TEST_F(BSGenThreadTest, DeliveriesAreAnsweredAtOnceAndNotTakenAfterTheEnd)
{
    // The stored date is read by the thread's start code and shows up as m_nLastCheckDate below.
    WriteSys("SigCheckQVMMDate=20261211\r\n");
    CBSGenThread* t = StartThread();
    ASSERT_NE(nullptr, t);
    // A time-out status block, a reply that does not fit its count, a reply for nobody awaited.
    BYTE status[7] = {0x01, 0x25, 4};
    EXPECT_EQ((int)WAIT_OBJECT_0, t->Deliver(WM_DATA_NOTIFY, REQTYPE_KLINE, (LPARAM)status, 7, 5000));
    BYTE bad[17] = {0x01, 0x25, 1};
    // The count at offset 13 claims 1000 records, but the block ends at byte 17, right after the
    // count, so there is no room for even one.
    tv::PutI32(bad + 13, 1000);
    EXPECT_EQ((int)WAIT_OBJECT_0, t->Deliver(WM_DATA_NOTIFY, REQTYPE_KLINE, (LPARAM)bad, 17, 5000));
    EXPECT_EQ((int)WAIT_OBJECT_0, t->Deliver(WM_DATA_NOTIFY, REQTYPE_KLINE, 0, 0, 5000));
    // All three deliveries were answered, yet none may count as the data of a request.
    EXPECT_EQ(0, t->m_bDataArrived);
    // The limit is in microseconds: 0.2 s, far below the 5000 ms each call was willing to wait.
    EXPECT_LT(t->m_nLongestDeliveryUs, 200000);
    EXPECT_EQ(20261211u, t->m_nLastCheckDate);

    SetEvent(theApp.m_hExitEvent);
    // The thread must really have ended before the next delivery, or that call would test a live
    // thread again.
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(t->m_hThread, 5000));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(0, t->Deliver(WM_DATA_NOTIFY, REQTYPE_KLINE, (LPARAM)status, 7, 10000));
    // The call allowed 10000 ms, so coming back within 100 ms shows that Deliver notices the ended
    // thread and does not wait for an answer.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
    delete t;
}

TEST_F(BSGenThreadTest, AReportWhoseStocksHaveNoQuoteRecordGivesNoText)
{
    CQuoteMng quotes;
    // The context keeps a pointer to this local object, so it is set back to null at the end of
    // the test, before the object goes out of scope.
    CTickvaultContext::SetQuoteMng(&quotes);
    // The thread object is never started; FormatAlertText is called on it directly from the test's
    // own thread.
    CBSGenThread t;
    t.PrepareStart();
    CArray<_SIG_TABLE_REPT_> report;
    _SIG_TABLE_REPT_ line;
    line.strFolder = u"我的自选股";
    line.nType = REQTYPE_PANKOU;
    line.stock = stockDefine {0, 0x4853, "600000"};
    report.Add(line);
    CString text;
    EXPECT_EQ(0, t.FormatAlertText(report, text));
    EXPECT_TRUE(text.IsEmpty());
    CTickvaultContext::SetQuoteMng(nullptr);
}

// ---- a day against quotesim ----

namespace {

// Runs the message loop until done holds or the time is up, and returns whether it held. The
// condition is tested before any message is taken, so one that already holds returns without
// pumping. The time limit is looked at only between two drains of the queue.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs, const std::function<void(MSG&)>& take = nullptr)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        MSG msg;
        while (PeekMessageW(&msg, 0, 0, 0, PM_REMOVE)) {
            // The alert carries a heap string that its receiver must delete. With a take function
            // the test receives it and the window never sees it; without one it is dispatched like
            // the rest.
            if (msg.message == WM_SIGNALALERT && take)
                take(msg);
            else
                DispatchMessageW(&msg);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

} // namespace

class SignalDayTest : public AppTest
{
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        qvtest::CopyShippedFiles(PathOf(""));
        std::filesystem::create_directories(PathOf("Data"));
        quotesim::MarketOptions options;
        // A fixed seed makes the same market on each run, so the same stocks show signals.
        options.seed = 7;
        options.batchSlice = 5000;
        options.startTime = 1426;
        // A simulated minute lasts ten real ones, so the clock started at 14:26 does not run away
        // during a pass that may take up to two minutes.
        options.msPerMinute = 600000;
        options.date = 20261214;
        server = std::make_unique<quotesim::MarketServer>(sim, options);
        ASSERT_TRUE(sim.Start());
        // The simulator's port is known only once it has started, so the ini file is written after
        // Start.
        WriteSys("ServerList=quotesim;127.0.0.1;\r\nServerIp=127.0.0.1\r\nPort=" + std::to_string(sim.Port()) + "\r\n");
        qvtest::ReadyForStart(WinPathU16());
        theApp.m_bBSAlert = 0; // the pass starts when the test has set the folders
        theApp.m_bNoUpdateCheck = 1;
    }
    void TearDown() override
    {
        // The signal thread is stopped first, while the window and the connection it works with
        // still exist; the simulator goes only after the program has ended.
        theApp.StopSignalThread();
        qvtest::EndProgram();
        qv::SetModuleFileNameForTests(u"");
        // ResetApp does not touch these two members, so they are put back by hand for the tests
        // that follow.
        theApp.m_bBSAlert = 1;
        theApp.m_bNoUpdateCheck = 0;
        sim.Stop();
        server.reset();
        AppTest::TearDown();
    }

    // The first `count` Shanghai stocks of the market table in favourite folder 0.
    std::vector<std::string> FillFavorites(CMainFrame* frame, int count)
    {
        // The codes are returned in the folder's order, which the expected alert text relies on.
        // They are fewer than count when the table runs out, and none when the folder is missing,
        // so the caller checks the number.
        std::vector<std::string> codes;
        CArray<stockDefine>* list = frame->GetFavoriteList(0);
        if (list == nullptr)
            return codes;
        list->RemoveAll();
        CArray<stockDefine>* all = frame->GetSysStockList(25);
        for (INT_PTR i = 0; all != nullptr && i < all->GetSize() && (int)codes.size() < count; ++i) {
            if ((*all)[i].market != MARKET_SH)
                continue;
            list->Add((*all)[i]);
            codes.emplace_back((*all)[i].code);
        }
        return codes;
    }

    // What a pass should find for a stock, from the bars the pass stored.
    static int Expected(const std::string& code)
    {
        // Rebuilds the signal table from the stored day bars, independently of the thread. The
        // result is the kind of the newest signal if it lies on today's bar, otherwise -1, also
        // when there are no bars.
        CDataMng* dm = CTickvaultContext::GetDataMng();
        _DM_REQ_DATA q = {};
        q.market = MARKET_SH;
        const CString wide(code.c_str());
        // No terminator is copied; the zeroed request supplies it. A character is two bytes here,
        // hence the factor.
        std::memcpy(q.code, (const WCHAR*)wide, (size_t)wide.GetLength() * 2);
        q.tickMode = 2;
        q.spanKind = 1;
        q.period = 1;
        q.exRights = 2;
        q.includeToday = 1;
        auto* b = static_cast<DM_RET_UNIKDATA*>(dm->GetData(DM_DAYDATA, 0, &q));
        int kind = -1;
        if (b != nullptr && b->count > 0) {
            CTechAnalysis ta;
            CArray<_SIG_TABLE> rows;
            ta.MountVLMAdvSys(rows, true, code.c_str(), MARKET_SH, 0, 2, 0, 0, 0, 0, 0, 0, 0, b->count, b->data, false,
                              false, false, true, theApp.m_bQVMMDefault != 0);
            // Only the last row counts, and only if it sits on the last bar and carries the
            // current quote date. An older signal, or a last bar from an earlier day, is no alert.
            if (rows.GetSize() > 0 && rows[rows.GetSize() - 1].nBar == b->count - 1 &&
                rows[rows.GetSize() - 1].nDate == theApp.m_nQuoteDate)
                kind = rows[rows.GetSize() - 1].nKind;
        }
        if (b != nullptr) {
            // The answer belongs to the caller. Its bars are a separate array and go first, since
            // the pointer to them is in the block.
            delete[] b->data;
            delete b;
        }
        return kind;
    }

    // Declared before the server, which is built on it, so that it is also destroyed after it.
    quotesim::QuoteSim sim;
    std::unique_ptr<quotesim::MarketServer> server;
};

TEST_F(SignalDayTest, OnePassPostsOneAlertStoresTheDayAndAStoppedPassStoresNothing)
{
    CMainFrame* frame = qvtest::StartAsGuest();
    ASSERT_NE(nullptr, frame);
    ASSERT_NE(nullptr, theApp.m_pSignalThread);
    auto* thread = static_cast<CBSGenThread*>(theApp.m_pSignalThread);
    // A quote later than 14:25:00 is one of the conditions of the day's check, so the simulator
    // sends a round and the test waits until the program has taken it in.
    server->PushRound();
    ASSERT_TRUE(PumpUntil([] { return theApp.m_nQuoteTime > 142500; }, 10000));
    EXPECT_EQ(20261214, theApp.m_nQuoteDate);
    const std::vector<std::string> codes = FillFavorites(frame, 40);
    ASSERT_EQ(40u, codes.size());

    // The pass: one alert, posted to the main window, with a line per stock found.
    int alerts = 0;
    CString text;
    // Alerts were switched off in SetUp, so the thread could not begin before the forty favourites
    // were in place. This lets the pass start.
    theApp.m_bBSAlert = 1;
    auto take = [&](MSG& msg) {
        ++alerts;
        EXPECT_EQ(frame->GetSafeHwnd(), msg.hwnd);
        CString* s = reinterpret_cast<CString*>(msg.wParam);
        text = *s;
        delete s;
    };
    ASSERT_TRUE(PumpUntil([&] { return thread->m_bCheckDone != 0; }, 120000, take));
    // The condition never holds, so this just pumps for another 50 ms to catch an alert still in
    // the queue, or a second one that should not be there.
    PumpUntil([] { return false; }, 50, take);
    EXPECT_EQ(1, thread->m_nPasses);
    CArray<stockDefine> first;
    // The alert names the folder, so its name is taken from the first list found. The search
    // handle has to be closed after use.
    void* it = frame->FindFirstFavoriteList(first);
    ASSERT_NE(nullptr, it);
    const CString folder = frame->GetFavoriteListName(it);
    frame->FindCloseFavoriteList(it);
    CString expected;
    for (const std::string& code : codes) {
        const int kind = Expected(code);
        if (kind < 0)
            continue;
        QUOTEREC rec;
        ASSERT_TRUE(frame->GetRecord(MARKET_SH, CString(code.c_str()), rec, false));
        CString line;
        line.Format(kind == 0 ? u"[%s]中 %s(%s) 出现波段B点 \r\n" : u"[%s]中 %s(%s) 出现波段S点 \r\n", (LPCWSTR)folder,
                    (LPCWSTR)CString(CStringA(rec.name)), (LPCWSTR)CString(code.c_str()));
        expected += line;
    }
    // With no signal among the forty stocks there must be no alert at all, and the text stays
    // empty like the expected one.
    EXPECT_EQ(expected.IsEmpty() ? 0 : 1, alerts);
    EXPECT_EQ(expected, text);
    // The day bars the pass stored set each record's average minute volume, in shares as the
    // standard batch sends it.
    for (const std::string& code : codes) {
        const quotesim::SimStock* s = server->Market().FindCode(quotesim::SIM_SH, code);
        QUOTEREC rec;
        ASSERT_TRUE(s != nullptr && frame->GetRecord(MARKET_SH, CString(code.c_str()), rec, false)) << code;
        EXPECT_EQ(server->Market().AvgMinuteVolume(*s), rec.avgMinVolume5) << code;
    }
    EXPECT_NE(std::string::npos, Sys().find("SigCheckQVMMDate=20261214")) << Sys();
    EXPECT_LT(thread->m_nLongestDeliveryUs, 1000000);
    RecordProperty("longest_delivery_us", (int)thread->m_nLongestDeliveryUs);

    // A new run of the thread on a day not yet stored, stopped mid-pass by its exit event (its
    // own here: the application's would end the connection too).
    // The program's thread stays, idle with its day done; the second takes the deliveries.
    CWinThread* programThread = theApp.m_pSignalThread;
    // WriteSys replaces the whole file, so the server lines are written again along with the
    // earlier date that makes the check due once more.
    WriteSys("ServerList=quotesim;127.0.0.1;\r\nServerIp=127.0.0.1\r\nPort=" + std::to_string(sim.Port()) +
             "\r\nSigCheckQVMMDate=20261211\r\n");
    // Manual reset keeps the event set after a first wait has seen it, so each later wait in the
    // thread sees it too.
    HANDLE exitEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    thread = static_cast<CBSGenThread*>(
        AfxBeginThread(RUNTIME_CLASS(CBSGenThread), THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED));
    ASSERT_NE(nullptr, thread);
    thread->m_bAutoDelete = FALSE;
    thread->m_hExitEvent = exitEvent;
    thread->PrepareStart();
    // The new thread is made the application's before it runs, so that the answers to its first
    // requests reach it and not the idle one.
    theApp.m_pSignalThread = thread;
    thread->ResumeThread();
    // A first delivery shows that the pass is under way; setting the event earlier would only test
    // a thread that had not begun.
    ASSERT_TRUE(PumpUntil([&] { return thread->m_nLastDeliveryUs > 0; }, 30000));
    SetEvent(exitEvent);
    // Messages are pumped while waiting for the end, so this thread keeps serving the program and
    // the worker is not held up by it.
    ASSERT_TRUE(PumpUntil([&] { return WaitForSingleObject(thread->m_hThread, 0) == WAIT_OBJECT_0; }, 10000));
    // The broken-off pass is not counted, and the stored date stays 20261211, so the day would be
    // checked again at a next start.
    EXPECT_EQ(0, thread->m_nPasses);
    EXPECT_NE(std::string::npos, Sys().find("SigCheckQVMMDate=20261211")) << Sys();
    // The program's own thread is put back before the second is deleted, so that TearDown stops a
    // living object and not a freed one.
    theApp.m_pSignalThread = programThread;
    delete thread;
    CloseHandle(exitEvent);
    ResetEvent(theApp.m_hExitEvent);
}
