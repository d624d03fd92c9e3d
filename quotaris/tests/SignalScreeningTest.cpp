// Screening by the trade-advice signals: the B/S conditions and the pool window on hand-made
// signal rows, the red zone's segment and its order, each kind's test, and whole runs over day
// files stored in a temporary program folder: a cancel honoured at stock 23, two runs at once
// each with its own stop, and the pool, B/S and fund-flow dialogs through their controls.
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

#include "indicalc/TechAnalysis.h"
#include "platform/Handles.h"
#include "platform/Sync.h"
#include "quotaris/analysis/ScreeningDialogs.h"
#include "quotaris/analysis/ZJLSettingDlg.h"
#include "quotaris/res/QuotarisResources.h"
#include "quotaris/services/MainFrameQuotes.h"
#include "quotaris/tests/AppFixture.h"
#include "testing/UiInput.h"
#include "testing/WindowSnapshot.h"
#include "tickvault/DataMng.h"
#include "tickvault/TickvaultContext.h"

namespace {

// The stored day data, the stock list, the records and the results are all keyed by this one
// market value, so a stock saved under it is found again under it.
const uint16_t SH = 0x4853;

// Makes one signal row with the rest zeroed. The bar goes into both nIndex and nBar, so a test
// cannot tell which of the two the code reads. In these tests kind 0 is a B point, 1 an S point
// and 3 a plain per-bar row.
_SIG_TABLE Row(int bar, int kind, int date, int price = 100000)
{
    _SIG_TABLE r = {};
    r.nIndex = bar;
    r.nBar = bar;
    r.nKind = kind;
    r.nDate = date;
    r.nPrice = price;
    return r;
}

// A per-bar table of n bars from bar b0, dated day 1, 2, ... of 2010 (one bar a day).
void PerBar(CArray<_SIG_TABLE>& t, int n, int b0 = 0)
{
    // Rows are dated by bar number and not by place in the table: with b0 = 3 the first row is bar
    // 3, dated 20100104. The date formula has to stay the same as in DateOfBar, because conditions
    // are built with that function and matched against these rows.
    t.RemoveAll();
    for (int i = b0; i < n; ++i)
        t.Add(Row(i, 3, 20100000 + 100 * (1 + i / 28) + 1 + i % 28));
}

// Months have 28 days here, so the dates rise with the bar and stay real calendar dates up to bar
// 335. Bar 20 is 20100121, bar 30 is 20100203 and bar 299 is 20101120.
int DateOfBar(int i) { return 20100000 + 100 * (1 + i / 28) + 1 + i % 28; }

// With recent = 1 the range is the last `days` bars and from/to are passed as 0; with recent = 0
// the two dates bound it. A value of -1 for b, s or order switches that test off, and the life
// line test is off throughout.
BS_CONDITION Cond(int recent, int days, int from, int to, int b, int s, int order = -1)
{
    BS_CONDITION c = {};
    c.nRecent = recent;
    c.nDays = days;
    c.nFrom = from;
    c.nTo = to;
    c.nB = b;
    c.nS = s;
    c.nOrder = order;
    c.nLifeLine = -1;
    return c;
}

} // namespace

// Runs MatchBSCondition on 40 daily bars. Most cases use the range of bars 20 to 30, so a signal
// at bar 5 lies before it, one at 22 or 25 inside it and one at 35 after it.
TEST(BSCondition, TheEdgeCasesOfTheConditions)
{
    CArray<_SIG_TABLE> bars;
    PerBar(bars, 40);
    struct Case
    {
        const char* what;
        std::vector<_SIG_TABLE> signals;
        BS_CONDITION c;
        bool pass;
    };
    // The condition codes show in the cases: 0 is 发出, 4 is 处于, 3 is 未出现, and 2 is met by a signal
    // in the range. Order 0 wants B first and 1 wants S first. Bar 39 is the newest, so a range
    // from DateOfBar(39) and "recent 1" select the same single bar.
    const Case cases[] = {
        {"发出: the first B one trading day after from fails",
         {Row(5, 0, DateOfBar(5)), Row(21, 0, DateOfBar(21))},
         Cond(0, 0, DateOfBar(20), DateOfBar(30), 0, -1),
         false},
        {"发出: the first B on from passes",
         {Row(5, 1, DateOfBar(5)), Row(20, 0, DateOfBar(20))},
         Cond(0, 0, DateOfBar(20), DateOfBar(30), 0, -1),
         true},
        {"处于: no signal in range and B before passes",
         {Row(5, 0, DateOfBar(5))},
         Cond(0, 0, DateOfBar(20), DateOfBar(30), 4, -1),
         true},
        {"处于: no signal in range and S before fails",
         {Row(5, 1, DateOfBar(5))},
         Cond(0, 0, DateOfBar(20), DateOfBar(30), 4, -1),
         false},
        {"处于: a signal in range fails",
         {Row(5, 0, DateOfBar(5)), Row(25, 0, DateOfBar(25))},
         Cond(0, 0, DateOfBar(20), DateOfBar(30), 4, -1),
         false},
        {"all off: no signal in range passes",
         {Row(5, 0, DateOfBar(5))},
         Cond(0, 0, DateOfBar(20), DateOfBar(30), -1, -1),
         true},
        {"all off: an older signal while the range starts on the newest bar fails",
         {Row(5, 0, DateOfBar(5))},
         Cond(0, 0, DateOfBar(39), DateOfBar(39), -1, -1),
         false},
        {"recent N = 1 with a signal before that day fails",
         {Row(5, 0, DateOfBar(5))},
         Cond(1, 1, 0, 0, -1, -1),
         false},
        {"recent N = 1 with the signal on that day passes", {Row(39, 0, DateOfBar(39))}, Cond(1, 1, 0, 0, 2, -1), true},
        {"recent N beyond the bars takes the whole history",
         {Row(0, 0, DateOfBar(0)), Row(9, 1, DateOfBar(9))},
         Cond(1, 500, 0, 0, 2, 2, 0),
         true},
        {"B first with no signal in range fails",
         {Row(5, 0, DateOfBar(5))},
         Cond(0, 0, DateOfBar(20), DateOfBar(30), -1, -1, 0),
         false},
        {"S first when S came first passes",
         {Row(22, 1, DateOfBar(22)), Row(25, 0, DateOfBar(25))},
         Cond(0, 0, DateOfBar(20), DateOfBar(30), 2, 2, 1),
         true},
        {"未出现 S with an S in range fails",
         {Row(22, 1, DateOfBar(22))},
         Cond(0, 0, DateOfBar(20), DateOfBar(30), -1, 3),
         false},
        {"a signal after the range is passed over",
         {Row(35, 0, DateOfBar(35))},
         Cond(0, 0, DateOfBar(20), DateOfBar(30), 3, -1),
         true},
    };
    for (const Case& k : cases) {
        CArray<_SIG_TABLE> sig;
        for (const _SIG_TABLE& r : k.signals)
            sig.Add(r);
        // The case text is printed on a failure, as all the cases share this one line.
        EXPECT_EQ(k.pass, MatchBSCondition(sig, bars, k.c)) << k.what;
    }
}

// A table that starts at bar 3 separates row positions from bar numbers. The last five rows stand
// at positions 32 to 36 but are bars 35 to 39, and the dated range stands at 17 to 27 but is bars
// 20 to 30. Bar numbers are expected back, so a caller must not use them as row positions in such
// a table.
TEST(BSCondition, RangePositionsAreBarIndexesInBothModes)
{
    CArray<_SIG_TABLE> table;
    PerBar(table, 40, 3); // the table starts at bar 3
    int first = 0, last = 0;
    GetBSRangeBars(table, Cond(1, 5, 0, 0, -1, -1), first, last);
    EXPECT_EQ(35, first);
    EXPECT_EQ(39, last);
    GetBSRangeBars(table, Cond(0, 0, DateOfBar(20), DateOfBar(30), -1, -1), first, last);
    EXPECT_EQ(20, first);
    EXPECT_EQ(30, last);
}

// Runs XgPoolTest on signals that end with a B point at bar 24 and checks both the verdict and the
// entry bar. The cases differ in the main QS values, the first bar of the per-bar table and the
// condition.
TEST(PoolTest, TheWindowFromTheBPoint)
{
    // Bars 0..29; the B point at bar 24; QS main/sub per bar from the table below.
    const int n = 30;
    // The close climbs by 100 a bar from 100000, so it stays well above the SAR of 50000 set for
    // each bar below.
    std::vector<UNIKDATA> bars(n);
    for (int i = 0; i < n; ++i)
        bars[i] = UNIKDATA {DateOfBar(i), 0, 100000, 110000, 90000, 100000 + i * 100, 1000, 100000};
    struct Case
    {
        const char* what;
        int b0;
        std::vector<int> mainQS; // bars 21..29
        POOL_CONDITION c;
        bool pass;
        int entry;
    };
    // Each condition is built from the one before it: rising turns on the main threshold at 0, and
    // firstOnly and ranged each add one switch to that. Changing rising therefore changes three
    // conditions.
    POOL_CONDITION plain = CPoolSetDlg::DefaultCondition();
    POOL_CONDITION rising = plain;
    rising.nMainQS = 0;
    POOL_CONDITION firstOnly = rising;
    firstOnly.bFirstWindowOnly = 1;
    POOL_CONDITION ranged = rising;
    ranged.bMainUseRange = 1;
    POOL_CONDITION sar = plain;
    sar.bSARCheck = 1;
    // In the "moves the window on" case bars 21, 22 and 23 hold 1, 2, 1, so the fall is from bar
    // 22 to 23. Entries 24 and 25 look back three bars and still span it. At entry 26 the bars 23
    // to 26 read 1, 4, 5, 6, which gives the expected 26.
    const Case cases[] = {
        {"no thresholds: passes at the B point", 0, {1, 1, 1, 1, 1, 1, 1, 1, 1}, plain, true, 24},
        {"main QS never falls", 0, {1, 2, 3, 4, 5, 6, 7, 8, 9}, rising, true, 24},
        {"a fall moves the window on", 0, {1, 2, 1, 4, 5, 6, 7, 8, 9}, rising, true, 26},
        {"a fall fails when only the first window counts", 0, {1, 2, 1, 4, 5, 6, 7, 8, 9}, firstOnly, false, 0},
        {"use-range keeps the threshold", 0, {1, 2, 1, 4, 5, 6, 7, 8, 9}, ranged, true, 24},
        {"a negative QS at the end fails every window", 0, {1, 2, 3, 4, 5, 6, 7, 8, -1}, rising, false, 0},
        {"a table from bar 22 starts there", 22, {0, 0, 0, 1, 2, 3, 4, 5, 6}, rising, true, 24},
        {"close above the SAR of the bar before", 0, {1, 1, 1, 1, 1, 1, 1, 1, 1}, sar, true, 24},
    };
    CTechAnalysis ta;
    for (const Case& k : cases) {
        CArray<_SIG_TABLE> perBar;
        for (int i = k.b0; i < n; ++i) {
            _SIG_TABLE r = Row(i, 3, DateOfBar(i));
            r.nQS = 50;
            // mainQS[0] belongs to bar 21, three bars before the B point; older bars get 0. With
            // b0 = 22 the first value is skipped, because that table has no row for bar 21.
            const int q = i >= 21 ? k.mainQS[i - 21] : 0;
            // A QS of -1 is stored as the byte 0xFF and has to be read back as signed. Read as 255
            // it would look like a rise from 8, and the case with the negative end would pass.
            r.byQS[0] = (BYTE)(int8_t)q;
            r.byQS[1] = 0;
            perBar.Add(r);
        }
        CArray<_SIG_TABLE> sig;
        // The S point at bar 10 comes first so that the B point at bar 24 is the newest signal,
        // the one the window is counted from.
        sig.Add(Row(10, 1, DateOfBar(10)));
        sig.Add(Row(24, 0, DateOfBar(24)));
        std::vector<FENXIDATA> sarRows(n);
        for (int i = 0; i < n; ++i)
            sarRows[i].dLine[4] = 50000;
        // The stock data holds bare pointers into the vectors and arrays of this pass, so these
        // must outlive the call to XgPoolTest.
        XG_STOCK_DATA d;
        d.bars = bars.data();
        d.count = n;
        d.signals = &sig;
        d.perBar = &perBar;
        d.sar = sarRows.data();
        int entry = -1;
        EXPECT_EQ(k.pass, XgPoolTest(ta, d, k.c, entry)) << k.what;
        // The entry bar is compared for passing cases only; the 0 listed for a failing case is a
        // filler and not an expected value.
        if (k.pass) {
            EXPECT_EQ(k.entry, entry) << k.what;
        }
    }
    // An S point as the newest signal fails at once; the SAR check fails at bar 0.
    EXPECT_TRUE(CompareQS(0, 5, 4));
    // The first argument selects the comparison: 0 takes 5 over 4 but refuses the tie 4 and 4, 1
    // accepts that tie, and -1 refuses even 9 over 0.
    EXPECT_FALSE(CompareQS(0, 4, 4));
    EXPECT_TRUE(CompareQS(1, 4, 4));
    EXPECT_FALSE(CompareQS(-1, 9, 0));
}

// Checks IsRedZone on seven signal rows. x is the segment's gain relative to its start price; y is
// how far the bars' highs went above the start price, as a share of that gain.
TEST(RedZone, TheSegmentItsRatiosAndItsEdges)
{
    std::vector<UNIKDATA> bars(200);
    // Only the value 100000 + i * 10 changes from bar to bar, so the expected y shows which bar
    // the highest value was taken from.
    for (int i = 0; i < 200; ++i)
        bars[i] = UNIKDATA {DateOfBar(i), 0, 100000, 100000 + i * 10, 90000, 100000, 10, 10};
    CArray<_SIG_TABLE> a;
    // Refills the shared table. The size is read before the row is added, so rows alternate B, S,
    // B, S from the first one on.
    auto rows = [&a](std::vector<std::pair<int, int>> v) {
        a.RemoveAll();
        for (auto& [bar, price] : v)
            a.Add(Row(bar, a.GetSize() % 2 == 0 ? 0 : 1, DateOfBar(bar), price));
    };
    float x = 0, y = 0;
    // Spans s1 = 40, s2 = 10, s3 = 30: s1 > s2 and s1 > s3, so segment 1 (rows N-7, N-6).
    rows({{10, 100000}, {50, 120000}, {60, 0}, {70, 0}, {80, 0}, {110, 0}, {120, 0}});
    // The spans come from the row pairs (10, 50), (60, 70) and (80, 110); the seventh row opens a
    // pair that has no end yet.
    ASSERT_TRUE(IsRedZone(bars.data(), 200, a, x, y));
    // The price goes from 100000 to 120000, so x = 20000 / 100000 = 0.2.
    EXPECT_FLOAT_EQ(0.2f, x);
    // The highest value counted is that of bar 49, so the closing bar 50 is left out: 490 / 20000
    // = 0.0245.
    EXPECT_FLOAT_EQ((100000 + 49 * 10 - 100000) / 20000.0f, y);
    // A flat segment: x = 0 accepted, y infinite.
    rows({{10, 100000}, {50, 100000}, {60, 0}, {70, 0}, {80, 0}, {110, 0}, {120, 0}});
    ASSERT_TRUE(IsRedZone(bars.data(), 200, a, x, y));
    EXPECT_EQ(0.0f, x);
    // The gain is 0 while the highs still rose by 490, so the float division gives plus infinity
    // and not NaN. ApplyResult has to order such values, as the nine-stock test below does.
    EXPECT_TRUE(std::isinf(y) && y > 0);
    // A falling segment, a segment from price 0, short spans, too few rows: none.
    rows({{10, 100000}, {50, 90000}, {60, 0}, {70, 0}, {80, 0}, {110, 0}, {120, 0}});
    EXPECT_FALSE(IsRedZone(bars.data(), 200, a, x, y));
    // A start price of 0 would be the divisor of x, so such a segment is refused.
    rows({{10, 0}, {50, 90000}, {60, 0}, {70, 0}, {80, 0}, {110, 0}, {120, 0}});
    EXPECT_FALSE(IsRedZone(bars.data(), 200, a, x, y));
    // All three spans are 10 bars here, and the first has to be strictly longer than the others.
    rows({{10, 1}, {20, 2}, {30, 3}, {40, 4}, {50, 5}, {60, 6}, {70, 7}});
    EXPECT_FALSE(IsRedZone(bars.data(), 200, a, x, y));
    // With two rows, the row N-7 that the segment starts from does not exist.
    rows({{10, 1}, {50, 2}});
    EXPECT_FALSE(IsRedZone(bars.data(), 200, a, x, y));
}

// Puts one newest signal before XgScreenStock for each kind. Kinds 2 and 3 want a B or an S dated
// on the quote date, kinds 4 and 5 a B or an S from before it. Kinds 6 and 7 find nothing here, as
// no condition is set.
TEST(ScreeningKinds, EachKindOnHandMadeRows)
{
    const int today = 20100315;
    // The quote date is fixed and only the newest bar carries it; bar 8 is 20100309, the date used
    // for the older signals.
    std::vector<UNIKDATA> bars(10);
    for (int i = 0; i < 10; ++i)
        bars[i].date = i == 9 ? today : 20100301 + i;
    CArray<_SIG_TABLE> perBar;
    perBar.Add(Row(0, 3, 20100301));
    struct Case
    {
        int kind;
        _SIG_TABLE last;
        bool pass;
    };
    const Case cases[] = {
        {2, Row(5, 0, today), true}, // dated today, not on the newest bar: still today's B
        {2, Row(9, 1, today), false},   {3, Row(9, 1, today), true},  {3, Row(9, 0, today), false},
        {4, Row(8, 0, 20100309), true}, {4, Row(9, 0, today), false}, {5, Row(8, 1, 20100309), true},
        {6, Row(9, 0, today), false}, // kind 6 without a condition finds nothing
        {7, Row(9, 0, today), false},
    };
    CTechAnalysis ta;
    stockDefine s = {0, SH, "600000"};
    for (const Case& k : cases) {
        // A fresh parameter block for each case keeps the result count at 0 or 1; a shared one
        // would add up the hits of earlier cases.
        XG_THREAD_PARAM p;
        p.nKind = k.kind;
        p.nQuoteDate = today;
        CArray<_SIG_TABLE> sig;
        sig.Add(k.last);
        XG_STOCK_DATA d;
        d.bars = bars.data();
        d.count = 10;
        d.signals = &sig;
        d.perBar = &perBar;
        XgScreenStock(p, ta, s, d);
        EXPECT_EQ(k.pass ? 1 : 0, (int)p.results.GetSize()) << "kind " << k.kind;
    }
}

// Gives each test its own quote frame and data store, registered in CTickvaultContext. The runs
// and ApplyResult take no pointer to either, so the tests look in these two objects for what was
// written.
class ScreeningRunTest : public AppTest
{
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        QuotarisRegisterResources();
        frame = std::make_unique<CMainFrameQuotes>();
        store = std::make_unique<CDataMng>();
        store->InitializeSystem();
        CTickvaultContext::SetQuoteMng(frame.get());
        CTickvaultContext::SetDataMng(store.get());
    }
    void TearDown() override
    {
        // The context is cleared before the objects go, so that it does not keep pointers to
        // destroyed ones.
        CTickvaultContext::SetQuoteMng(nullptr);
        CTickvaultContext::SetDataMng(nullptr);
        store.reset();
        frame.reset();
        AppTest::TearDown();
    }
    // Stocks 600000 + k with 300 day bars of a slow wave before 2011, each with signal rows.
    void StoreStocks(int count, CArray<stockDefine>& list)
    {
        list.RemoveAll();
        for (int k = 0; k < count; ++k) {
            // The modulo keeps the code to six digits, which fit the buffer with their terminator.
            char code[10] = {};
            std::snprintf(code, sizeof(code), "%06d", (600000 + k) % 1000000);
            std::vector<DAYDATA> days(300);
            for (int i = 0; i < 300; ++i) {
                // The close swings by 3 around 10 with a slight climb, so it stays positive. The
                // shift of k * 7 bars gives each stock a different phase, and the swings are there
                // to produce signals.
                const double c = 10 + 3 * std::sin((i + k * 7) / 9.0) + i * 0.01;
                days[i] =
                    DAYDATA {DateOfBar(i), (float)c, (float)c, (float)(c * 1.02), (float)(c * 0.98), 100000, c * 1e5};
            }
            store->UpdateDayData(days.data(), 300, SH, CString(code));
            // The empty braces zero the code field, so the six bytes copied next are followed by a
            // terminator.
            stockDefine s = {(int16_t)k, SH, {}};
            std::memcpy(s.code, code, 6);
            list.Add(s);
            // LoadDayData hands over an array that the caller must free with delete[]. Starting
            // from nullptr and 0 keeps both the analysis and the delete harmless if nothing is
            // loaded.
            UNIKDATA* stored = nullptr;
            LONG n = 0;
            store->LoadDayData(stored, n, SH, CString(code));
            CArray<_SIG_TABLE> sig;
            CTechAnalysis ta;
            if (n > 0)
                ta.MountVLMAdvSys(sig, true, code, SH, 0, 2, 0, 0, 0, 0, 0, 0, 0, n, stored, false, false, false, true,
                                  false);
            // Freed before the checks below, because a failed ASSERT returns from this function at
            // once. It ends only StoreStocks and not the test that called it.
            delete[] stored;
            ASSERT_EQ(300, (int)n) << code;
            ASSERT_GT(sig.GetSize(), 0) << code;
        }
    }
    // B, S and order are off and the range of 100000 days is far longer than the 300 stored bars,
    // so no signal can lie before it. The tests rely on each stored stock passing: 60 stocks give
    // 60 results in the run that is not cancelled.
    static BS_CONDITION Everything()
    {
        BS_CONDITION c = Cond(1, 100000, 0, 0, -1, -1);
        return c;
    }
    std::unique_ptr<CMainFrameQuotes> frame;
    std::unique_ptr<CDataMng> store;
};

// Drives XgRun directly with a stop set from inside the run. Stocks 0 to 22 are still screened
// after the stop at stock 5, and the partial result is then applied as a board.
TEST_F(ScreeningRunTest, ACancelWhileStockFiveIsScreenedStopsBeforeStock23)
{
    CArray<stockDefine> stocks;
    StoreStocks(30, stocks);
    XG_THREAD_PARAM p;
    p.nKind = 6;
    // Kind 6 needs this set as well as the bytes of the condition; without a condition it finds
    // nothing.
    p.nCondition = 1;
    const BS_CONDITION c = Everything();
    std::memcpy(p.byCondition, &c, sizeof(c));
    p.stocks.Copy(stocks);
    // An auto-reset event, unset at the start: the wait that sees the stop also clears it.
    // bInterrupted is what still tells of the cancel after the run.
    p.hStop = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    p.pHookContext = &p;
    // The hook is a plain function pointer, so the lambda can capture nothing and gets the
    // parameter block through its context.
    p.pfnStockHook = [](INT_PTR i, void* context) {
        if (i == 5)
            SetEvent(static_cast<XG_THREAD_PARAM*>(context)->hStop);
    };
    std::thread worker([&] { XgRun(p); });
    // Joining first means the results are read below with no other thread writing them.
    worker.join();
    EXPECT_TRUE(p.bInterrupted);
    ASSERT_EQ(23, (int)p.results.GetSize());
    for (int i = 0; i < 23; ++i)
        EXPECT_STREQ(stocks[i].code, p.results[i].code);
    // ApplyResult runs here on the test's own thread and files the result of kind 6 as board 202,
    // also for an interrupted run.
    CQVxgDlg::ApplyResult(p);
    BANKUAIDATA* board = frame->FindBkRecord(202);
    ASSERT_NE(nullptr, board);
    // The length is capped at 32, so the read ends there even if the name has no terminator before
    // it.
    EXPECT_EQ(CString(u" B/S选股结果"), CString(CStringA(board->name, (int)strnlen(board->name, 32))));
    EXPECT_EQ(7, board->type);
    EXPECT_EQ(23, (int)board->members.GetSize());
    CloseHandle(p.hStop);
}

// Runs two dialogs side by side and cancels only the first. The second must still screen all 60
// stocks, which fails if the two share a stop.
TEST_F(ScreeningRunTest, TwoRunsAtOnceKeepTheirOwnStops)
{
    CArray<stockDefine> stocks;
    StoreStocks(60, stocks);
    const BS_CONDITION c = Everything();
    CQVxgDlg first, second;
    // Both dialogs are given pointers to the same condition and list, set before Create because
    // creating the window starts the run. The two locals must outlive both runs.
    for (CQVxgDlg* d : {&first, &second}) {
        d->m_nKind = 6;
        d->m_pCondition = &c;
        d->m_pStockList = &stocks;
    }
    // The first run waits at stock 5 until its cancel has been pressed, however fast the machine.
    HANDLE gate = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // The gate is manual-reset, so once opened it stays open. The hook gives up waiting after 10
    // seconds, so a test that fails early does not leave the worker blocked for good.
    first.m_pHookContext = &gate;
    first.m_pfnStockHook = [](INT_PTR i, void* context) {
        if (i == 5)
            WaitForSingleObject(*static_cast<HANDLE*>(context), 10000);
    };
    ASSERT_TRUE(first.Create(IDD_QVXG));
    ASSERT_TRUE(second.Create(IDD_QVXG));
    // The cancel is sent before the gate opens, so the first run cannot get past stock 5 without
    // its stop being set.
    first.SendMessage(WM_COMMAND, IDCANCEL);
    SetEvent(gate);
    // Messages must be pumped here for the dialogs to hear from their workers. The loop is
    // bounded, so a run that does not finish fails the next check instead of hanging.
    for (int i = 0; i < 2000 && !(first.m_bFinished && second.m_bFinished); ++i) {
        qvtest::PumpMessages();
        Sleep(2);
    }
    ASSERT_TRUE(first.m_bFinished && second.m_bFinished);
    EXPECT_TRUE(first.m_pParam->bInterrupted);
    // An upper bound and not an exact count, because the cancel may arrive before the run has
    // reached stock 5.
    EXPECT_LE((int)first.m_pParam->results.GetSize(), 23);
    EXPECT_FALSE(second.m_pParam->bInterrupted);
    EXPECT_EQ(60, (int)second.m_pParam->results.GetSize());

    // The progress line: 37 percent with 65 s left.
    second.m_tmStart = _time64(nullptr) - 38;
    second.OnProgress(0, 37);
    CString text;
    second.GetDlgItemText(1082, text);
    EXPECT_EQ(CString(u"进度: %37, 预计时间: 1分4秒"), text);
    // A first argument other than 0 is taken as a pointer to a text, which is shown as it is, and
    // the number is then not displayed.
    second.OnProgress((WPARAM)u"选股过程被中断！", 23);
    second.GetDlgItemText(1082, text);
    EXPECT_EQ(CString(u"选股过程被中断！"), text);
    second.GetDlgItemText(1083, text);
    EXPECT_EQ(CString(u"正在执行<B/S选股>操作，请稍候..."), text);
    first.DestroyWindow();
    second.DestroyWindow();
    // Closed last, since the first run's hook waits on this handle.
    CloseHandle(gate);
}

// Applies a hand-made result of kind 9 without running a screening. The board takes four of the
// nine stocks, while the pool list and the ratios in the quote records cover stocks outside it
// too.
TEST_F(ScreeningRunTest, NineRedZoneStocksKeepTheFourWithTheSmallestHighRatio)
{
    // One zeroed block holds the header and the nine entries behind it. Feeding it to the frame
    // creates the records that FindRecord returns below.
    auto table = std::vector<BYTE>(sizeof(tagMarket) + 9 * sizeof(tagMarketStock), 0);
    auto* t = reinterpret_cast<tagMarket*>(table.data());
    t->market = SH;
    t->count = 9;
    for (int i = 0; i < 9; ++i)
        std::snprintf(t->Stocks()[i].code, 10, "%06d", (600000 + i) % 1000000);
    frame->HandleStockList(t);
    XG_THREAD_PARAM p;
    p.nKind = 9;
    // y: 9, 8, ..., with stocks 7 and 8 flat (infinite); x falls with the index.
    const float inf = std::numeric_limits<float>::infinity();
    const float ys[9] = {5, 3, 4, 1, 2, 6, 0.5f, inf, inf};
    for (int i = 0; i < 9; ++i) {
        stockDefine s = {(int16_t)i, SH, {}};
        std::snprintf(s.code, sizeof(s.code), "%06d", (600000 + i) % 1000000);
        p.results.Add(s);
        // The three arrays are filled in step, so index i is the same stock in results, redZone
        // and poolEntries.
        p.redZone.Add(XG_REDZONE {s, 1.0f - i * 0.1f, ys[i]});
        p.poolEntries.Add(StockPoolInfo {s, 20100101, 100000});
        frame->FindRecord(SH, i)->latest = 10.0f;
    }
    CQVxgDlg::ApplyResult(p);
    BANKUAIDATA* board = frame->FindBkRecord(211);
    ASSERT_NE(nullptr, board);
    // The four smallest y are stocks 6, 3, 4, 1; ordered by x: 6, 4, 3, 1.
    ASSERT_EQ(4, (int)board->members.GetSize());
    // The x values of the chosen stocks are 0.4 for 6, 0.6 for 4, 0.7 for 3 and 0.9 for 1, which
    // gives this order. Ordering by y would put stock 3 before 4.
    const char* expected[] = {"600006", "600004", "600003", "600001"};
    for (int i = 0; i < 4; ++i)
        EXPECT_STREQ(expected[i], board->members[i].code);
    EXPECT_EQ(9, (int)frame->m_poolLists[3].GetSize());
    EXPECT_FLOAT_EQ(0.4f, frame->FindRecord(SH, 6)->gainRatio);
    // Stock 8 is not on the board, yet its record gets the ratio, infinite as it is.
    EXPECT_TRUE(std::isinf(frame->FindRecord(SH, 8)->highRatio));
}

// Sets the controls of both dialogs by id, presses OK and reads back the conditions built from
// them.
TEST_F(ScreeningRunTest, ThePoolSettingsMapToTheConditionAndTheBSChoicesStay)
{
    CPoolSetDlg pool;
    ASSERT_TRUE(pool.Create(IDD_POOLSET));
    EXPECT_EQ(3u, pool.GetDlgItemInt(1127));
    pool.SetDlgItemText(1127, u"5");
    pool.SetDlgItemText(1129, u"20");
    pool.CheckDlgButton(1131, BST_CHECKED);
    pool.SendDlgItemMessage(1128, CB_SETCURSEL, 2);
    pool.CheckDlgButton(1144, BST_CHECKED);
    pool.CheckDlgButton(1146, BST_CHECKED);
    pool.ShowWindow(SW_SHOW);
    qvtest::PumpMessages();
    qvtest::SaveWindowPng(pool.m_hWnd, "pool_settings_dialog");
    pool.SendMessage(WM_COMMAND, IDOK);
    POOL_CONDITION c;
    pool.GetCondition(c);
    EXPECT_EQ(5, c.nDays);
    EXPECT_EQ(20, c.nMainQS);
    EXPECT_EQ(-100, c.nSubQS);
    // The list position is one above the stored value: the third entry, index 2, is stored as 1.
    EXPECT_EQ(1, c.nCompare);
    EXPECT_EQ(1, c.bShortTerm);
    EXPECT_EQ(1, c.bSARCheck);
    EXPECT_EQ(0, c.bLifeLineUp);
    pool.DestroyWindow();

    CBSXGDlg bs;
    ASSERT_TRUE(bs.Create(IDD_BSXG));
    bs.CheckDlgButton(1114, BST_CHECKED);
    bs.SendDlgItemMessage(1116, CB_SETCURSEL, 4);
    bs.CheckDlgButton(1125, BST_CHECKED);
    bs.SetDlgItemText(1124, u"20");
    bs.ShowWindow(SW_SHOW);
    qvtest::PumpMessages();
    qvtest::SaveWindowPng(bs.m_hWnd, "bs_conditions_dialog");
    bs.SendMessage(WM_COMMAND, IDOK);
    bs.DestroyWindow();
    // The window is already destroyed, so these answers come from the object and not from its
    // controls. The list index is returned unchanged for a ticked box, and -1 for one left
    // unticked.
    EXPECT_EQ(4, bs.GetCondition('B'));
    EXPECT_EQ(-1, bs.GetCondition('S'));
    EXPECT_EQ(1, bs.GetCondition(149));
    EXPECT_EQ(-1, bs.GetCondition('K'));
    EXPECT_EQ(-1, bs.GetCondition('X'));
    BS_CONDITION b;
    bs.BuildCondition(b);
    EXPECT_EQ(1, b.nRecent);
    EXPECT_EQ(20, b.nDays);
    // Opened again, the dialog shows the previous choices.
    ASSERT_TRUE(bs.Create(IDD_BSXG));
    EXPECT_EQ(BST_CHECKED, bs.IsDlgButtonChecked(1114));
    EXPECT_EQ(4, (int)bs.SendDlgItemMessage(1116, CB_GETCURSEL));
    EXPECT_EQ(BST_CHECKED, bs.IsDlgButtonChecked(1125));
    bs.DestroyWindow();
}

// Makes the same changes twice, first ended by Cancel and then by OK, so only the button explains
// the different outcome.
TEST_F(ScreeningRunTest, TheFundFlowSettingsLiveForTheRunAndCancelKeepsThem)
{
    // These settings are static and outlive each dialog and test, so they are set to 0 at the
    // start and again at the end.
    CZJLSettingDlg::m_bAlertInflow = 0;
    CZJLSettingDlg::m_bAllAShares = 0;
    {
        CZJLSettingDlg dlg;
        ASSERT_TRUE(dlg.Create(IDD_ZJLSETTING));
        EXPECT_EQ(BST_CHECKED, dlg.IsDlgButtonChecked(1154));
        dlg.CheckDlgButton(1141, BST_CHECKED);
        // CheckDlgButton changes only the control it is given, so 1154 is cleared by hand when
        // 1035 is ticked.
        dlg.CheckDlgButton(1154, BST_UNCHECKED);
        dlg.CheckDlgButton(1035, BST_CHECKED);
        dlg.ShowWindow(SW_SHOW);
        qvtest::PumpMessages();
        qvtest::SaveWindowPng(dlg.m_hWnd, "fund_flow_settings_dialog");
        dlg.SendMessage(WM_COMMAND, IDCANCEL);
        dlg.DestroyWindow();
    }
    EXPECT_EQ(0, CZJLSettingDlg::m_bAlertInflow.load());
    EXPECT_EQ(0, CZJLSettingDlg::m_bAllAShares.load());
    CZJLSettingDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_ZJLSETTING));
    dlg.CheckDlgButton(1141, BST_CHECKED);
    dlg.CheckDlgButton(1154, BST_UNCHECKED);
    dlg.CheckDlgButton(1035, BST_CHECKED);
    dlg.SendMessage(WM_COMMAND, IDOK);
    dlg.DestroyWindow();
    EXPECT_EQ(1, CZJLSettingDlg::m_bAlertInflow.load());
    EXPECT_EQ(0, CZJLSettingDlg::m_bAlertOutflow.load());
    EXPECT_EQ(1, CZJLSettingDlg::m_bAllAShares.load());
    CZJLSettingDlg::m_bAlertInflow = 0;
    CZJLSettingDlg::m_bAllAShares = 0;
}
