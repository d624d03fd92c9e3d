// The intraday chart unit: engine blocks turned into the day's minutes (full days, increments,
// pushed quotes, time-outs, bad counts), the PARAM keys, the price scale, the minute mapping at
// every width, pictures of each kind of chart and the inverting cross-hair; the board picker
// choosing the list the chart pages through.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/File.h"
#include "platform/Gdi.h"
#include "platform/Resources.h"
#include "quotaris/analysis/DetailWnd.h"
#include "quotaris/quotes/BanKuaiSelDlg.h"
#include "quotaris/quotes/RtLineWnd.h"
#include "quotaris/services/CommandIds.h"
#include "quotaris/res/QuotarisResources.h"
#include "quotaris/services/UnitCommands.h"
#include "quotaris/tests/IntradayFixture.h"
#include "testing/UiInput.h"
#include "testing/WindowSnapshot.h"
#include "tickvault/EngineKinds.h"

using namespace intraday;

namespace {

// In the board picker once it is open: what was selected on opening, then the item of that
// text chosen with OK (none: Cancel).
void AnswerPicker(CString* selected, const char16_t* pick)
{
    qvtest::InNextModalLoop([selected, pick] {
        HWND hwnd = FindWindowW(nullptr, u"请选择板块");
        auto* dlg = dynamic_cast<CBanKuaiSelDlg*>(CWnd::FromHandlePermanent(hwnd));
        if (dlg == nullptr || !::IsWindowVisible(hwnd)) {
            AnswerPicker(selected, pick);
            return;
        }
        CTreeCtrl& tree = dlg->Tree();
        *selected = tree.GetSelectedItem() != nullptr ? tree.GetItemText(tree.GetSelectedItem()) : CString();
        if (pick != nullptr)
            for (HTREEITEM i = tree.GetChildItem(tree.GetRootItem()); i != nullptr; i = tree.GetNextSiblingItem(i))
                if (tree.GetItemText(i) == pick)
                    tree.SelectItem(i);
        PostMessageW(hwnd, WM_COMMAND, pick != nullptr ? IDOK : IDCANCEL, 0);
    });
}

class TestRtLine : public CRtLineWnd
{
public:
    void Arm()
    {
        m_bShowInFrame = true;
        m_bActive = true;
    }
    void SetStanding(int h) { m_nReqStanding = h; }
    void SetRefresh(int h) { m_nReqRefresh = h; }
    void SetOverlayStanding(int h) { m_nReqOverlay = h; }
    void SetCount(int n) { m_nCount = n; }
    void SetCursor(int minute, int y, bool on)
    {
        m_nCursorMinute = minute;
        m_nCursorY = y;
        m_bCursorMode = on;
        m_bTracking = on;
    }
    LRESULT Feed(const Bytes& b) { return OnEngineData(REQTYPE_RLINE, b.lparam()); }
    CFont* NumberFont() const { return m_pNumberFont; }
    CFont* SmallFont() const { return m_pSmallFont; }
    const CRect& PricePlot() const { return m_rcPricePlot; }
    const CRect& PriceArea() const { return m_rcPrice; }
    const CRect& ValueLine() const { return m_rcIndValue; }
    int PriceRows() const { return m_nPriceRows; }
};

} // namespace

class RtLineTest : public MarketTest
{
protected:
    void SetUp() override
    {
        MarketTest::SetUp();
        AddMarket(SH,
                  {{"000001", u"上证指数"}, {"510050", u"上证50ETF"}, {"600000", u"浦发银行"}, {"600100", u"新上市"}});
        AddMarket(SZ, {{"000002", u"万科Ａ"}, {"399001", u"深证成指"}});
        Quote(u"600000", SH, 10.0f, 10.0f, 10.03f, 9.95f, 10.01f, At(103000));
        Quote(u"000001", SH, 3000.0f, 3001.0f, 3050.0f, 2980.0f, 3030.0f, At(103000));
        Quote(u"399001", SZ, 10000.0f, 10010.0f, 10100.0f, 9900.0f, 10050.0f, At(103000));
        LPCWSTR cls = AfxRegisterWndClass(0, 0, (HBRUSH)::GetStockObject(BLACK_BRUSH), 0);
        ASSERT_TRUE(parent.CreateEx(0, cls, u"host", WS_POPUP | WS_VISIBLE, 0, 0, 1000, 700, 0, 0));
    }
    void TearDown() override
    {
        for (auto& u : units)
            if (u->GetSafeHwnd() != 0)
                u->DestroyWindow();
        units.clear();
        parent.DestroyWindow();
        MarketTest::TearDown();
    }
    void Quote(const char16_t* code, uint16_t market, float prev, float open, float high, float low, float latest,
               int32_t time, uint32_t volume = 1000000)
    {
        QUOTEREC& r = Rec(code, market);
        r.prevClose = prev;
        r.open = open;
        r.high = high;
        r.low = low;
        r.latest = latest;
        r.time = time;
        r.volume = volume;
        r.amount = (double)volume * latest;
        r.avgMinVolume5 = 1500;
    }
    TestRtLine* Unit(int cx = 800, int cy = 500, LPCWSTR param = nullptr)
    {
        units.push_back(std::make_unique<TestRtLine>());
        TestRtLine* u = units.back().get();
        EXPECT_TRUE(u->Create(&parent, nullptr));
        u->SetWindowPos(nullptr, 0, 0, cx, cy, SWP_NOZORDER | SWP_SHOWWINDOW);
        u->Arm();
        if (param != nullptr)
            u->Init(param);
        return u;
    }
    // A day of one tick per minute for minutes 0..n-1, 10 lots a minute, priced by `price`.
    template <class Price> static std::vector<Tick> DayOf(int n, Price price, bool hongKong = false)
    {
        std::vector<Tick> ticks;
        double amount = 0;
        for (int i = 0; i < n; ++i) {
            const int m = hongKong ? (i <= 150 ? 600 + i : 870 + (i - 151)) : (i < 121 ? 570 + i : 780 + (i - 121));
            const float p = price(i);
            amount += 10.0 * 100 * p;
            ticks.push_back({At((m / 60) * 10000 + (m % 60) * 100 + 20), p, 10.0f * (i + 1), (float)amount,
                             (float)(400 + i), (float)(500 + 2 * i)});
        }
        return ticks;
    }
    static std::vector<Tick> Day(int n, float base = 10.0f)
    {
        return DayOf(n, [base](int i) { return base + 0.01f * (float)((i * 7) % 11) - 0.05f; });
    }

    CWnd parent;
    std::vector<std::unique_ptr<TestRtLine>> units;
};

TEST_F(RtLineTest, AFullDayBecomesPerMinuteAndCopiesAcrossGaps)
{
    TestRtLine* u = Unit();
    u->SetStock(u"600000", SH, 0, true);
    u->SetStanding(7);
    // A leading record without price, two snapshots of minute 0, one with a bad time, minute 3.
    EXPECT_EQ(0, u->Feed(MinuteBlock(1, 7, SH, 1,
                                     {{At(93005), 0, 0, 0},
                                      {At(93010), 10.0f, 100, 100000},
                                      {At(93040), 10.01f, 150, 150100},
                                      {0, 11.0f, 999, 999},
                                      {At(93305), 10.02f, 300, 300400}})));
    ASSERT_EQ(4, u->GetCount());
    EXPECT_TRUE(u->HasData());
    EXPECT_EQ(kDay, u->GetDate());
    EXPECT_EQ(93305, u->GetTime());
    EXPECT_FLOAT_EQ(10.01f, u->Minute(0).price);
    EXPECT_EQ(150, u->Minute(0).volume);
    EXPECT_EQ(0, u->Minute(1).volume);
    EXPECT_FLOAT_EQ(10.01f, u->Minute(2).price);
    EXPECT_EQ(150, u->Minute(3).volume);
    EXPECT_DOUBLE_EQ(150100 - 150100, u->Minute(1).amount);
    EXPECT_DOUBLE_EQ(300, u->CumVolume(3));
    EXPECT_NEAR(150100.0 / 150 / 100, u->Average(0), 1e-4);
    EXPECT_NEAR(300400.0 / 300 / 100, u->Average(3), 1e-4);
    // The sell and buy volumes of the records.
    EXPECT_EQ(500, u->Minute(3).bidVolume);
    EXPECT_EQ(600, u->Minute(3).askVolume);
}

TEST_F(RtLineTest, AnIncrementFromMinute100KeepsTheMorningAndSplitsItsFirstMinute)
{
    TestRtLine* u = Unit();
    u->SetStock(u"600000", SH, 0, true);
    u->SetStanding(7);
    u->Feed(MinuteBlock(1, 7, SH, 1, Day(100)));
    ASSERT_EQ(100, u->GetCount());
    EXPECT_EQ(10, u->Minute(50).volume);
    const double cum99 = u->CumVolume(99);
    const double avg99 = u->Average(99);
    // 11:10 and 11:11: cumulative 1,020 and 1,035 lots.
    u->Feed(MinuteBlock(5, 7, SH, 1,
                        {{At(111020), 10.1f, 1020, 1020 * 1010.0f}, {At(111130), 10.2f, 1035, 1035 * 1011.0f}}));
    ASSERT_EQ(102, u->GetCount());
    EXPECT_EQ(10, u->Minute(50).volume);
    EXPECT_DOUBLE_EQ(cum99, u->CumVolume(99));
    EXPECT_EQ((int)(1020 - cum99), u->Minute(100).volume);
    EXPECT_NEAR(1020 * 1010.0 - avg99 * cum99 * 100, u->Minute(100).amount, 1.0);
    EXPECT_EQ(15, u->Minute(101).volume);
}

// A page switch asks for the day again while the chart shows it: a reply repeating the drawn
// minutes paints nothing again; a changed minute or quote does.
TEST_F(RtLineTest, AReplyRepeatingTheDrawnDayPaintsNothingAgain)
{
    TestRtLine* u = Unit();
    u->SetStock(u"600000", SH, 0, true);
    u->SetStanding(7);
    auto invalid = [u] { return ::GetUpdateRect(u->GetSafeHwnd(), nullptr, FALSE) != FALSE; };
    std::vector<Tick> day = Day(60);
    u->Feed(MinuteBlock(1, 7, SH, 1, day));
    ASSERT_TRUE(invalid());
    u->UpdateWindow();
    ASSERT_FALSE(invalid());
    u->Feed(MinuteBlock(1, 7, SH, 1, day));
    EXPECT_FALSE(invalid());
    EXPECT_EQ(60, u->GetCount());

    day[30].price += 0.05f;
    u->Feed(MinuteBlock(1, 7, SH, 1, day));
    EXPECT_TRUE(invalid());
    EXPECT_FLOAT_EQ(day[30].price, u->Minute(30).price);
    u->UpdateWindow();
    Quote(u"600000", SH, 10.0f, 10.0f, 10.03f, 9.95f, 10.02f, At(103000));
    u->Feed(MinuteBlock(1, 7, SH, 1, day));
    EXPECT_TRUE(invalid());
}

TEST_F(RtLineTest, PushedQuotesFillTheirMinuteAndNeverShrinkTheDay)
{
    TestRtLine* u = Unit();
    u->SetStock(u"600000", SH, 0, true);
    u->SetStanding(9);
    QUOTEREC& r = Rec(u"600000", SH);
    // The first push of the day, at minute 0, takes the whole volume.
    r.time = At(93020);
    r.volume = 12300;
    r.curVolume = 5;
    r.latest = 10.02f;
    // The record's order book counts shares (the frame takes the full batches' lots x 100); the
    // minute counts lots, as the server's minutes do.
    r.bid[0].volume = 700;
    r.bid[1].volume = 800;
    r.ask[0].volume = 900;
    EXPECT_EQ(0, u->Feed(StatusBlock(3, 9)));
    ASSERT_EQ(1, u->GetCount());
    EXPECT_EQ(123, u->Minute(0).volume);
    EXPECT_EQ(15, u->Minute(0).bidVolume);
    EXPECT_EQ(9, u->Minute(0).askVolume);
    // Five minutes later: the gap takes the last minute's price, the minute the rest.
    r.time = At(93510);
    r.volume = 20000;
    r.latest = 10.05f;
    u->Feed(StatusBlock(3, 9));
    ASSERT_EQ(6, u->GetCount());
    EXPECT_FLOAT_EQ(10.02f, u->Minute(3).price);
    EXPECT_EQ(0, u->Minute(3).volume);
    EXPECT_EQ(77, u->Minute(5).volume);
    // An older push changes its minute but not the day's length; a push without trade volume
    // only marks the data.
    r.time = At(93210);
    u->Feed(StatusBlock(3, 9));
    EXPECT_EQ(6, u->GetCount());
    r.curVolume = 0;
    EXPECT_EQ(-1, u->Feed(StatusBlock(3, 9)));
    // A volume below the minutes before it is no negative minute.
    r.curVolume = 5;
    r.time = At(94010);
    r.volume = 100;
    u->Feed(StatusBlock(3, 9));
    EXPECT_EQ(0, u->Minute(10).volume);
}

// An index's pushed quote keeps its volume in tens of its unit: its minute follows the server's
// minutes of the day, which count the index's unit, and so does its average.
TEST_F(RtLineTest, AnIndexsPushedQuoteCountsTheUnitOfItsMinutes)
{
    TestRtLine* u = Unit();
    u->SetStock(u"000001", SH, 0, true);
    u->SetStanding(7);
    // Two minutes from the server: 30 million lots so far, at about 20 yuan a share.
    u->Feed(
        MinuteBlock(1, 7, SH, 0, {{At(93010), 3000.0f, 16000000, 3.2e10f}, {At(93130), 3001.0f, 30000000, 6.0e10f}}));
    ASSERT_EQ(2, u->GetCount());
    QUOTEREC& r = Rec(u"000001", SH);
    r.time = At(93210);
    r.volume = 31000000u * 10;
    r.amount = 6.2e10;
    r.curVolume = 10000000;
    r.latest = 3002.0f;
    EXPECT_EQ(0, u->Feed(StatusBlock(3, 7)));
    ASSERT_EQ(3, u->GetCount());
    EXPECT_EQ(1000000, u->Minute(2).volume);
    EXPECT_DOUBLE_EQ(31000000.0, u->CumVolume(2));
    EXPECT_NEAR(u->Average(1), u->Average(2), 1e-3);
    EXPECT_NEAR(6.2e10 / 31000000 / 100, u->Average(2), 1e-3);
}

TEST_F(RtLineTest, TimeOutsAndBadCountsChangeOnlyWhatTheyShould)
{
    TestRtLine* u = Unit();
    u->SetStock(u"600000", SH, 0, true);
    u->SetStanding(3);
    u->SetRefresh(4);
    u->Feed(StatusBlock(4, 3));
    EXPECT_EQ(3, u->GetStandingHandle());
    u->Feed(StatusBlock(4, 4));
    EXPECT_EQ(-1, u->GetRefreshHandle());
    for (int count : {0, -5}) {
        u->Feed(MinuteBlock(1, 3, SH, 1, {{At(93010), 10.0f, 100, 100000}}, count));
        EXPECT_EQ(0, u->GetCount()) << count;
    }
    // A block of another request is not the unit's.
    u->Feed(MinuteBlock(1, 99, SH, 1, {{At(93010), 10.0f, 100, 100000}}));
    EXPECT_EQ(0, u->GetCount());
    // Every record without a converting time: nothing.
    u->Feed(MinuteBlock(1, 3, SH, 1, {{0, 10.0f, 100, 100000}, {-7, 10.0f, 100, 100000}}));
    EXPECT_FALSE(u->HasData());
}

TEST_F(RtLineTest, ParamKeysSwitchesLocksAndResets)
{
    struct Case
    {
        const char16_t* param;
        const char16_t* code;
        int market;
        bool locked;
    } cases[] = {
        {u"CODE=18515.600000;", u"600000", SH, false},
        {u"code=23123.399001;LOCKCODE=1;", u"399001", SZ, true},
        {u"CODE=18515.CURCODE;", u"", 0, false},
        // "CODE=" is found inside "LOCKCODE=" when that comes first.
        {u"LOCKCODE=0;CODE=18515.600000;", u"0", 0, false},
        {u"CODE=600000;", u"600000", 600000 & 0xFFFF, false},
        {u"CODE=18515.600000", u"", 0, false},
    };
    for (const Case& c : cases) {
        TestRtLine* u = Unit(400, 300, c.param);
        EXPECT_EQ(CString(c.code), u->GetStockCode()) << QvToUtf8(CString(c.param));
        EXPECT_EQ(c.market, u->GetMarket()) << QvToUtf8(CString(c.param));
        EXPECT_EQ(c.locked, u->IsLocked()) << QvToUtf8(CString(c.param));
    }
    // ADL=1 keeps mode 5 for the composite index and falls back to 1 for a stock.
    TestRtLine* index = Unit(400, 300, u"CODE=18515.000001;ADL=1;");
    EXPECT_EQ(RTLINE_MODE_ADL, index->GetMode());
    TestRtLine* stock = Unit(400, 300, u"ADL=1;CODE=18515.CURCODE;");
    stock->SetStock(u"600000", SH, 0, true);
    EXPECT_EQ(RTLINE_MODE_PLAIN, stock->GetMode());

    // A locked unit ignores other securities and resets; its own security reloads.
    TestRtLine* locked = Unit(400, 300, u"CODE=18515.600000;LOCKCODE=1;");
    locked->SetStanding(5);
    locked->Feed(MinuteBlock(1, 5, SH, 1, Day(10)));
    UNIT_SETSTOCK other;
    other.strCode = u"000002";
    other.nMarket = SZ;
    locked->ProcessCommand(UCMD_SETSTOCK, (LPARAM)&other);
    EXPECT_EQ(CString(u"600000"), locked->GetStockCode());
    EXPECT_EQ(0, locked->ProcessCommand(UCMD_RESETSTOCK, 0));
    EXPECT_EQ(10, locked->GetCount());
    TestRtLine* free = Unit(400, 300, u"CODE=18515.600000;");
    free->SetStanding(6);
    free->Feed(MinuteBlock(1, 6, SH, 1, Day(10)));
    EXPECT_EQ(1, free->ProcessCommand(UCMD_RESETSTOCK, 0));
    EXPECT_EQ(0, free->GetCount());
}

TEST_F(RtLineTest, ThePriceScaleSpansAtLeastOnePercentAboutThePreviousClose)
{
    TestRtLine* u = Unit();
    RTMINDATA series[RTLINE_SLOTS] = {};
    struct Case
    {
        const char* what;
        const char16_t* code;
        float prev, high, low;
        float minuteLow, minuteHigh;
        double low0, high0, percent;
    } cases[] = {
        {"narrow day: ±1 %", u"600000", 10.0f, 10.03f, 9.95f, 0, 0, 9.90, 10.10, 1.0},
        {"wide day: symmetric about the close", u"600000", 10.0f, 11.5f, 9.6f, 0, 0, 8.5, 11.5, 15.0},
        {"three decimals, no trades", u"510050", 1.0f, 0, 0, 0, 0, 0.99, 1.01, 1.0},
        {"minutes beyond the quote widen it", u"600000", 10.0f, 10.03f, 9.95f, 9.5f, 10.2f, 9.5, 10.5, 5.0},
        {"previous close 0: no scale", u"600100", 0.0f, 12.0f, 11.0f, 11.0f, 12.0f, 0, 0, 0},
    };
    for (const Case& c : cases) {
        u->SetStock(c.code, SH, 0, false);
        QUOTEREC q {};
        q.prevClose = c.prev;
        q.high = c.high;
        q.low = c.low;
        std::fill(std::begin(series), std::end(series), RTMINDATA {});
        series[0].price = c.minuteLow;
        series[1].price = c.minuteHigh;
        const RTLINE_RANGE r = u->CalcPriceRange(true, 2, q, series);
        EXPECT_NEAR(c.low0, r.low, 1e-4) << c.what;
        EXPECT_NEAR(c.high0, r.high, 1e-4) << c.what;
        EXPECT_NEAR(c.percent, r.highPercent, 1e-3) << c.what;
        EXPECT_NEAR(-c.percent, r.lowPercent, 1e-3) << c.what;
    }
    QUOTEREC q {};
    q.prevClose = 10;
    const RTLINE_RANGE none = u->CalcPriceRange(false, 0, q, series);
    EXPECT_EQ(0, none.high);
}

TEST_F(RtLineTest, MinutesAndPixelsMapBothWaysAtEveryWidth)
{
    // Client widths from a small grid cell to a full screen; the plot is the width less 120,
    // so 361-363 straddle the width where every minute gets a pixel of its own.
    for (int width : {100, 119, 120, 121, 122, 150,  200,  243,  300,  360,  361, 362,
                      363, 364, 480, 640, 800, 1024, 1280, 1366, 1600, 1919, 1920}) {
        TestRtLine* u = Unit(width, 300);
        u->SetCount(RTLINE_SLOTS);
        const CRect plot = u->PlotRect();
        SCOPED_TRACE(width);
        int last = -1;
        for (int m = 0; m <= 241; ++m) {
            const int x = u->MinuteToX(m);
            EXPECT_GE(x, last);
            last = x;
            if (plot.Width() > 1) {
                EXPECT_LT(x, plot.right);
                const int back = u->XToMinute(x);
                if (plot.Width() - 1 >= 241) {
                    EXPECT_EQ(m, back);
                }
                EXPECT_EQ(x, u->MinuteToX(back));
            }
        }
        for (int x = plot.left - 2; x < plot.right + 2; ++x) {
            const int m = u->XToMinute(x);
            if (x < plot.left || x >= plot.right || plot.Width() <= 1) {
                EXPECT_EQ(-1, m) << x;
                continue;
            }
            ASSERT_GE(m, 0) << x;
            EXPECT_LE(u->MinuteToX(m), x);
            if (m < 241) {
                EXPECT_GT(u->MinuteToX(m + 1), x);
            }
        }
        u->DestroyWindow();
        units.pop_back();
    }
}

// Pictures: each kind of chart once, to look at.
TEST_F(RtLineTest, Pictures)
{
    theApp.m_nQuoteDate = kDay;
    theApp.m_nQuoteTime = 143000;
    theApp.m_bConnected = 1;
    // The composite index's advance/decline file.
    std::filesystem::create_directories(PathOf("Data/DpInfo"));
    {
        CFile f;
        ASSERT_TRUE(f.Open(WinPath() + u"\\Data\\DpInfo\\Sh.updown.dat", CFile::modeCreate | CFile::modeWrite));
        CCommonFun::WriteTag(f, u"VURudedOdoz", 1);
        int32_t head[2] = {kDay, 0};
        f.Write(head, 8);
        for (int i = 0; i < 200; ++i) {
            UPDOWNREC r {(uint16_t)(400 + (i * 13) % 90), 50, (uint16_t)(380 + (i * 7) % 60)};
            f.Write(&r, sizeof(r));
        }
    }
    struct Shot
    {
        const char* name;
        const char16_t* param;
        uint16_t market;
        const char16_t* code;
        int mode;
        bool overlay;
        int cx, cy;
    } shots[] = {
        {"RtLine_SH_stock", u"CODE=18515.CURCODE;", SH, u"600000", 1, false, 1000, 640},
        {"RtLine_index_overlay_ADL", u"CODE=18515.CURCODE;ADL=1;", SH, u"000001", 5, true, 1000, 640},
        {"RtLine_mode2_force", u"CODE=18515.CURCODE;", SH, u"600000", 2, true, 1000, 640},
        {"RtLine_mode3_ratio", u"CODE=18515.CURCODE;", SH, u"600000", 3, false, 1000, 640},
        {"RtLine_titled_cell", u"CODE=18515.CURCODE;TITLE=1;", SH, u"600000", 1, false, 330, 240},
        {"RtLine_prevclose0", u"CODE=18515.CURCODE;", SH, u"600100", 1, false, 800, 500},
    };
    Quote(u"600100", SH, 0.0f, 12.0f, 12.5f, 11.8f, 12.2f, At(143000));
    for (const Shot& s : shots) {
        TestRtLine* u = Unit(s.cx, s.cy, s.param);
        u->SetStock(s.code, s.market, s.mode, false);
        if (s.mode == 2)
            u->OnShowBuySellForce();
        if (s.mode == 3)
            u->OnShowVolumeRatio();
        u->SetStanding(11);
        const float base = CString(s.code) == u"000001" ? 3000.0f : CString(s.code) == u"600100" ? 12.0f : 10.0f;
        u->Feed(MinuteBlock(1, 11, s.market, 1,
                            DayOf(200, [base](int i) { return base * (1.0f + 0.004f * std::sin(i / 15.0f)); })));
        if (s.overlay) {
            u->OnOverlayIndex();
            u->SetOverlayStanding(12);
            u->Feed(MinuteBlock(1, 12, SH, 0,
                                DayOf(200, [](int i) { return 3000.0f * (1.0f - 0.006f * std::cos(i / 25.0f)); })));
        }
        u->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        EXPECT_FALSE(qvtest::SaveWindowPng(u->GetSafeHwnd(), s.name).empty()) << s.name;
    }
    // Hong Kong: its own time labels and midday break.
    AddMarket(HK, {{"00700", u"腾讯控股"}});
    Quote(u"00700", HK, 300.0f, 301.0f, 305.0f, 298.0f, 302.0f, At(143000));
    TestRtLine* hk = Unit(1000, 640, u"CODE=3.00700;");
    hk->SetStanding(13);
    hk->Feed(MinuteBlock(1, 13, HK, 0,
                         DayOf(
                             200, [](int i) { return 300.0f + 2.0f * std::sin(i / 20.0f); }, true)));
    hk->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_FALSE(qvtest::SaveWindowPng(hk->GetSafeHwnd(), "RtLine_HK").empty());
    theApp.m_bConnected = 0;
}

// The price labels at every size: the widest four-digit price fits the left margin and two
// neighbouring labels (the outer ones moved half a line inwards) keep apart; the value line of
// the indicator modes holds a whole line of its font.
TEST_F(RtLineTest, PriceLabelsFitTheirMarginAndKeepApartAtEverySize)
{
    const struct
    {
        int cx, cy, mode;
        const char16_t* param;
    } sizes[] = {{1920, 1000, 1, u"CODE=18515.CURCODE;"},
                 {1920, 1000, 2, u"CODE=18515.CURCODE;"},
                 {1000, 640, 1, u"CODE=18515.CURCODE;"},
                 {600, 260, 2, u"CODE=18515.CURCODE;"},
                 {330, 240, 1, u"CODE=18515.CURCODE;TITLE=1;"}};
    for (const auto& s : sizes) {
        SCOPED_TRACE(std::to_string(s.cx) + "x" + std::to_string(s.cy) + " mode " + std::to_string(s.mode));
        TestRtLine* u = Unit(s.cx, s.cy, s.param);
        u->SetStock(u"000001", SH, s.mode, false);
        if (s.mode == 2)
            u->OnShowBuySellForce();
        ASSERT_NE(nullptr, u->NumberFont());
        CClientDC dc(u);
        CFont* old = dc.SelectObject(u->NumberFont());
        TEXTMETRICW tm {};
        dc.GetTextMetrics(&tm);
        const int width = dc.GetTextExtent(CString(u"2521.88")).cx;
        dc.SelectObject(old);
        EXPECT_LE(width, u->PricePlot().left - 2 - u->PriceArea().left);
        const int rowSpace = u->PricePlot().Height() / u->PriceRows();
        EXPECT_LE(tm.tmHeight * 3, rowSpace * 2) << tm.tmHeight << " px labels, rows " << rowSpace << " px apart";
        if (s.mode == 2) {
            old = dc.SelectObject(u->SmallFont());
            dc.GetTextMetrics(&tm);
            dc.SelectObject(old);
            EXPECT_GE(u->ValueLine().Height(), tm.tmHeight);
        }
        u->DestroyWindow();
    }
}

TEST_F(RtLineTest, TheCrossHairDrawnTwiceRestoresEveryPixel)
{
    TestRtLine* u = Unit(600, 400, u"CODE=18515.600000;");
    u->SetStanding(3);
    u->Feed(MinuteBlock(1, 3, SH, 1, Day(120)));
    u->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    const CRect plot = u->PlotRect();
    u->SetCursor(60, (plot.top + plot.bottom) / 2, true);
    CClientDC dc(u);
    const int x = u->MinuteToX(60), y = (plot.top + plot.bottom) / 2;
    auto sample = [&] {
        std::vector<COLORREF> px;
        for (int i = 0; i < 600; i += 3)
            px.push_back(dc.GetPixel(i, y));
        for (int j = 0; j < 400; j += 3)
            px.push_back(dc.GetPixel(x, j));
        return px;
    };
    const auto before = sample();
    u->DrawCrossHair(&dc);
    EXPECT_NE(before, sample());
    u->DrawCrossHair(&dc);
    EXPECT_EQ(before, sample());
}

TEST_F(RtLineTest, KeysStepTheCursorAndBrowseTheFramesList)
{
    FakeFrame frame;
    theApp.m_pMainWnd = &frame;
    CDetailWnd popup;
    ASSERT_TRUE(popup.Create(&parent));
    CDetailWnd::SetProgramPopup(&popup);
    TestRtLine* u = Unit(800, 500, u"CODE=18515.600000;");
    u->SetStanding(3);
    u->Feed(MinuteBlock(1, 3, SH, 1, Day(100)));

    // Left and Right: cursor mode at the last minute, then a step, the popup filled.
    u->SendMessage(WM_KEYDOWN, VK_LEFT, 1);
    EXPECT_TRUE(u->IsCursorMode());
    EXPECT_EQ(98, u->GetCursorMinute());
    EXPECT_EQ(DETAIL_MODE_MINUTE, popup.GetMode());
    EXPECT_FLOAT_EQ(u->Minute(98).price, (float)popup.Value(DV_PRICE));
    for (int i = 0; i < 5; ++i)
        u->SendMessage(WM_KEYDOWN, VK_RIGHT, 1);
    EXPECT_EQ(99, u->GetCursorMinute());
    // Esc leaves cursor mode first; the next one is the frame's back command.
    frame.log.clear();
    u->SendMessage(WM_KEYDOWN, VK_ESCAPE, 1);
    EXPECT_FALSE(u->IsCursorMode());
    EXPECT_TRUE(frame.log.empty());
    u->SendMessage(WM_KEYDOWN, VK_ESCAPE, 1);
    EXPECT_EQ(std::vector<std::string> {"back 分类报价"}, frame.log);

    // PageDown walks the frame's list with resets; releasing it opens the last one reached.
    frame.m_nListKind = 0;
    frame.m_nListParam = 2;
    frame.log.clear();
    u->SendMessage(WM_KEYDOWN, VK_NEXT, 1);
    u->SendMessage(WM_KEYDOWN, VK_NEXT, 1);
    // The Shanghai A list holds 600000 and 600100: the second step wraps round.
    EXPECT_EQ((std::vector<std::string> {"broadcast 21 600100", "broadcast 21 600000"}), frame.log);
    u->SendMessage(WM_KEYUP, VK_NEXT, 1);
    EXPECT_EQ("broadcast 1 600000", frame.log.back());
    EXPECT_TRUE(u->GetBrowseCode().IsEmpty());
    // An empty list: no reset that would clear every chart.
    frame.m_nListParam = 38;
    frame.log.clear();
    u->SendMessage(WM_KEYDOWN, VK_NEXT, 1);
    EXPECT_TRUE(frame.log.empty());

    // The right button in cursor mode only leaves it.
    u->SendMessage(WM_KEYDOWN, VK_LEFT, 1);
    ASSERT_TRUE(u->IsCursorMode());
    u->SendMessage(WM_RBUTTONDOWN, 0, MAKELPARAM(200, 100));
    EXPECT_FALSE(u->IsCursorMode());
    CDetailWnd::SetProgramPopup(nullptr);
    popup.DestroyWindow();
    theApp.m_pMainWnd = nullptr;
}

TEST_F(RtLineTest, TheValuePopupSizesByModeAndShowsItsRows)
{
    CDetailWnd popup;
    ASSERT_TRUE(popup.Create(&parent));
    DETAIL_DATA d;
    std::memset(&d, 0, sizeof(d));
    std::strcpy(d.szName, "\xC6\xD6\xB7\xA2\xD2\xF8\xD0\xD0"); // 浦发银行
    std::strcpy(d.szCode, "600000");
    d.nDecimals = 2;
    d.nHour = 10;
    d.nMinute = 31;
    d.dPrice = 10.05;
    d.dPrevClose = 10.0;
    d.dAverage = 10.02;
    d.dPointVolume = 120;
    d.dVolume = 34000;
    d.dTurnover = 0.35;
    struct Case
    {
        int mode;
        bool indexRow, minuteBar;
        int rows, height;
    } cases[] = {
        {DETAIL_MODE_MINUTE, true, false, 16, 280},        {DETAIL_MODE_MINUTE, false, false, 14, 280},
        {DETAIL_MODE_MINUTE_INDEX, false, false, 12, 280}, {DETAIL_MODE_BAR, false, true, 20, 325},
        {DETAIL_MODE_BAR, false, false, 18, 310},          {DETAIL_MODE_BAR_INDEX, false, false, 16, 295},
    };
    for (const Case& c : cases) {
        d.bMinuteBar = c.minuteBar;
        popup.SetDetailData(c.mode, &d, c.indexRow);
        CRect r;
        popup.GetWindowRect(&r);
        EXPECT_EQ(c.rows, popup.GetRowCount()) << c.mode;
        EXPECT_EQ(c.height, r.Height()) << c.mode;
        EXPECT_EQ(70, r.Width()) << c.mode;
    }
    EXPECT_EQ(CString(u"浦发银行"), popup.GetName());
    d.bMinuteBar = 0;
    popup.SetDetailData(DETAIL_MODE_MINUTE, &d, false);
    popup.ShowWindow(SW_SHOWNA);
    popup.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_FALSE(qvtest::SaveWindowPng(popup.GetSafeHwnd(), "DetailWnd_Minute").empty());
    d.nYear = 0;
    d.dOpen = 9.9;
    d.dHigh = 10.2;
    d.dLow = 9.8;
    d.dClose = 10.1;
    popup.SetDetailData(DETAIL_MODE_BAR, &d, false);
    popup.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_FALSE(qvtest::SaveWindowPng(popup.GetSafeHwnd(), "DetailWnd_BarWithoutDate").empty());
    popup.DestroyWindow();
}

TEST_F(RtLineTest, TheBoardPickerSetsTheFramesListAndStepsIntoIt)
{
    QuotarisRegisterResources();
    FakeFrame frame;
    theApp.m_pMainWnd = &frame;
    frame.m_nListKind = 0;
    frame.m_nListParam = 12;
    TestRtLine* u = Unit(800, 500, u"CODE=18515.600000;");
    // Cancelled: the picker opened on the frame's list, and nothing changes.
    CString selected;
    AnswerPicker(&selected, nullptr);
    u->SendMessage(WM_COMMAND, ID_RT_BOARD, 0);
    EXPECT_EQ(CString(u"深证指数"), selected);
    EXPECT_EQ(12, frame.m_nListParam);
    EXPECT_TRUE(frame.log.empty());
    // 上证A股: it becomes the frame's list and the chart steps to its next security.
    AnswerPicker(&selected, u"上证A股");
    u->SendMessage(WM_COMMAND, ID_RT_BOARD, 0);
    EXPECT_EQ(0, frame.m_nListKind);
    EXPECT_EQ(2, frame.m_nListParam);
    EXPECT_EQ(std::vector<std::string> {"broadcast 21 600100"}, frame.log);
    theApp.m_pMainWnd = nullptr;
}
