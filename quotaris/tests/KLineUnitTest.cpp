// The K-line unit and its chart panes: the requests a security and a period send, F8's cycle and
// the two period messages, the live newest bar per period, today's minute bars from a thin
// stock, the history reply, zoom steps, blank bars and the value-pixel rule with a minimum at or
// below 0, the scale tables, the indicator names, the options of the parameter text and the rows.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/Conversions.h"
#include "grafmint/TechGroup.h"
#include "quotaris/analysis/ATTNames.h"
#include "quotaris/tests/KLineFixture.h"
#include "testing/WindowSnapshot.h"
#include "tickvault/BodyBytes.h"
#include "tickvault/EngineKinds.h"

using namespace klinetest;

int KLineIntervalCount(int height);
double KLinePercentStep(double p);

namespace {

QUOTEREC Quote(const char* code, int32_t time, float open, float high, float low, float latest, uint32_t volume,
               double amount)
{
    QUOTEREC q {};
    q.market = MARKET_SH;
    strcpy(q.code, code);
    strcpy(q.name, "TEST");
    q.time = time;
    q.open = open;
    q.high = high;
    q.low = low;
    q.latest = latest;
    q.prevClose = open;
    q.volume = volume;
    q.amount = amount;
    return q;
}

int32_t LocalSeconds(int date, int hhmmss)
{
    return int32_t(
        CTime(date / 10000, date / 100 % 100, date % 100, hhmmss / 10000, hhmmss / 100 % 100, hhmmss % 100).GetTime());
}

} // namespace

TEST_F(KLineTest, ASecurityAsksForExRightsTheStandingQuoteAndBarsFromTheRightDate)
{
    WriteDays(u"600000", 7);
    MakeUnit();
    struct Sent
    {
        int type, kind, flag;
    };
    const struct
    {
        int type, length;
        bool connected;
        std::vector<Sent> sent;
    } cases[] = {
        {9, 1, true, {{3, 1, 0}, {15, 2, 0}, {2, 1, 0}}},
        {9, 2, false, {}}, // without a connection only the stored
                           // bars load
        {8, 5, true, {{3, 1, 0}, {15, 2, 0}, {2, 1, 1}}},
        {8, 60, false, {}},
        {11, 1, true, {{3, 1, 0}, {15, 2, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << "/" << c.length << " connected " << c.connected);
        theApp.m_bConnected = c.connected;
        Main()->m_nDataKind = c.type;
        Main()->m_nPeriod = c.length;
        Main()->m_nPushAsk = -1;
        requests.clear();
        unit->SetStock(u"600000", MARKET_SH);
        ASSERT_EQ(c.sent.size(), requests.size());
        for (size_t i = 0; i < c.sent.size(); ++i) {
            EXPECT_EQ(c.sent[i].type, requests[i].type) << i;
            EXPECT_EQ(c.sent[i].kind, requests[i].kind) << i;
            if (c.sent[i].type == 2) {
                EXPECT_EQ(c.sent[i].flag, requests[i].byteFlag);
            }
        }
        if (!c.sent.empty()) {
            EXPECT_EQ(nextAsk - (c.sent.size() > 2 ? 1 : 0), Main()->m_nPushAsk);
        }
    }
}

// A store of a trading year or more is caught up from its sixth bar from the end; a shorter one
// (the status bar keeps just a month of an index) gets the whole history asked for.
TEST_F(KLineTest, ADayChartAsksFromItsSixthLastBarOrForTheWholeHistoryAndTheStandingQuoteIsRenewed)
{
    WriteDays(u"600001", 249);
    MakeUnit();
    theApp.m_bConnected = 1;
    unit->SetStock(u"600001", MARKET_SH);
    ASSERT_EQ(249, Main()->m_nBarCount);
    requests.clear();
    Main()->RequestEngine();
    ASSERT_EQ(4u, requests.size());
    EXPECT_EQ(2, requests[3].type);
    EXPECT_EQ(0, requests[3].fromDate);

    WriteDays(u"600000", 250);
    unit->SetStock(u"600000", MARKET_SH);
    ASSERT_EQ(250, Main()->m_nBarCount);
    const int sixthLast = Main()->m_pBars[244].date;
    const int oldAsk = Main()->m_nPushAsk;
    ASSERT_NE(-1, oldAsk);
    requests.clear();
    Main()->RequestEngine();
    ASSERT_EQ(4u, requests.size());
    EXPECT_EQ(15, requests[1].type);
    EXPECT_EQ(REQKIND_DELETE, requests[1].kind);
    EXPECT_EQ(oldAsk, requests[1].window);
    EXPECT_EQ(2, requests[3].type);
    EXPECT_EQ(0, requests[3].byteFlag);
    EXPECT_EQ(sixthLast, requests[3].fromDate);
}

TEST_F(KLineTest, F8WalksThePeriodsAndTheTwoPeriodMessagesDifferOnTheSamePeriod)
{
    WriteDays(u"600000", 30);
    MakeUnit();
    theApp.m_bConnected = 1;
    unit->SetStock(u"600000", MARKET_SH);
    const struct
    {
        int type, length, nextType, nextLength;
    } cycle[] = {{8, 5, 8, 15}, {8, 15, 8, 30}, {8, 30, 8, 60}, {8, 60, 8, 120}, {8, 120, 9, 1},
                 {9, 1, 9, 2},  {9, 2, 9, 3},   {9, 3, 9, 4},   {9, 4, 9, 5},    {9, 5, 8, 5}};
    for (const auto& c : cycle) {
        Main()->m_nDataKind = c.type;
        Main()->m_nPeriod = c.length;
        Main()->OnUnitKeyDown(VK_F8, 1, 0);
        EXPECT_EQ(c.nextType, Main()->m_nDataKind) << c.type << "/" << c.length;
        EXPECT_EQ(c.nextLength, Main()->m_nPeriod) << c.type << "/" << c.length;
    }
    // Ranges of 0x472 by period.
    const struct
    {
        int type, length, unitKind, span;
    } spans[] = {{9, 4, 4, 5},  {9, 5, 4, 5},   {9, 2, 4, 10},  {9, 3, 4, 20},
                 {8, 5, 1, 10}, {8, 30, 1, 15}, {8, 60, 1, 30}, {8, 120, 1, 90}};
    for (const auto& s : spans) {
        Main()->SendMessage(WM_PANE_SETPERIODSPAN, s.type, s.length);
        EXPECT_EQ(2, Main()->m_nRangeMode);
        EXPECT_EQ(s.unitKind, Main()->m_nSpanUnit) << s.type << "/" << s.length;
        EXPECT_EQ(s.span, Main()->m_nSpan) << s.type << "/" << s.length;
    }
    Main()->SendMessage(WM_PANE_SETPERIODSPAN, 9, 1);
    requests.clear();
    Main()->SendMessage(WM_PANE_SETPERIODSPAN, 9, 1);
    EXPECT_FALSE(requests.empty()) << "0x472 reloads the period shown";
    requests.clear();
    Main()->SendMessage(WM_PANE_SETPERIOD, 9, 1);
    EXPECT_TRUE(requests.empty()) << "0x470 with the period shown does nothing";
    // Periods are checked where they enter.
    Main()->SendMessage(WM_PANE_SETPERIOD, 8, 7);
    Main()->SendMessage(WM_PANE_SETPERIOD, 9, 6);
    Main()->SendMessage(WM_PANE_SETPERIODSPAN, 0, 0);
    EXPECT_EQ(9, Main()->m_nDataKind);
    EXPECT_EQ(1, Main()->m_nPeriod);
    // Ticks force the close line; leaving them the candles.
    Main()->SendMessage(WM_PANE_SETPERIOD, 11, 1);
    EXPECT_EQ(1, Main()->m_nMainStyle);
    Main()->SendMessage(WM_PANE_SETPERIOD, 9, 1);
    EXPECT_EQ(0, Main()->m_nMainStyle);
}

TEST_F(KLineTest, ZoomStepsBlankBarsAndEmptyRanges)
{
    WriteDays(u"600000", 3000);
    MakeUnit();
    unit->SetStock(u"600000", MARKET_SH);
    CATTLineView* p = Main();
    AXISPARAM& a = p->AxisParam();
    ASSERT_GT(a.nBarCount, 2000);
    a.dPitch = 1;
    std::vector<double> in;
    for (int i = 0; i < 4; ++i) {
        p->Zoom(false);
        in.push_back(a.dPitch);
    }
    EXPECT_EQ((std::vector<double> {3, 5, 7, 9}), in);
    a.dPitch = 99;
    p->Zoom(false);
    EXPECT_EQ(100, a.dPitch);
    a.dPitch = 5;
    std::vector<double> out;
    for (int i = 0; i < 4; ++i) {
        p->Zoom(true);
        out.push_back(a.dPitch);
    }
    EXPECT_EQ(3, out[0]);
    EXPECT_EQ(1, out[1]);
    EXPECT_NEAR(0.9, out[2], 1e-9);
    EXPECT_NEAR(0.8, out[3], 1e-9);
    // Zoomed out until all bars fit, then no further.
    for (int i = 0; i < 20; ++i)
        p->Zoom(true);
    const double fit = double(p->m_nAreaRight - p->m_nAreaLeft) / (a.nBarCount + 2.0);
    EXPECT_NEAR(fit, a.dPitch, 1e-9);

    // MoveRight(10) at the end leaves three blank bars; at three nothing moves.
    a.dPitch = 4;
    p->MoveToEnd();
    a.nBlankBars = 0;
    a.nLastVisible = a.nBarCount - 1;
    p->MoveRight(10);
    EXPECT_EQ(3, a.nBlankBars);
    const int first = a.nFirstVisible;
    p->MoveRight(5);
    EXPECT_EQ(first, a.nFirstVisible);
    // At the first bar MoveLeft does nothing; an empty range changes nothing.
    a.nFirstVisible = 0;
    a.nLastVisible = 50;
    a.nBlankBars = 0;
    p->MoveLeft(4);
    EXPECT_EQ(0, a.nFirstVisible);
    const double pitch = a.dPitch;
    p->SetShowRange(10, 10);
    EXPECT_EQ(pitch, a.dPitch);
    p->SetShowRange(10, 20);
    EXPECT_EQ(10, a.nFirstVisible);
    EXPECT_EQ(20, a.nLastVisible);
    // SetFirstVisibleBar(-1) reports true once, then false whatever the argument.
    EXPECT_TRUE(p->SetFirstVisibleBar(-1));
    EXPECT_FALSE(p->SetFirstVisibleBar(-1));
    EXPECT_FALSE(p->SetFirstVisibleBar(5));
}

TEST_F(KLineTest, ValuesAndPixelsStayFiniteInEveryModeWithAMinimumAtOrBelowZero)
{
    WriteDays(u"600000", 100);
    MakeUnit();
    unit->SetStock(u"600000", MARKET_SH);
    CATTLineView* p = Main();
    CATTFigure* k = p->GetKLine();
    ASSERT_NE(nullptr, k);
    for (int mode : {0, 1, 2, 3}) {
        for (int minimum : {-100, 0, 50000}) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << " min " << minimum);
            k->m_axis.nMode = mode;
            k->m_axis.nMinY = minimum;
            k->m_axis.nMaxY = 150000;
            k->m_axis.nLower = minimum;
            k->m_axis.nUpper = 150000;
            RECT area {p->m_nAreaLeft, p->m_nAreaTop, p->m_nAreaRight, p->m_nAreaBottom};
            k->CalcAxisParam(&area);
            EXPECT_TRUE(std::isfinite(k->m_axis.fYScale));
            const int top = p->ValueToY(150000, true), bottom = p->ValueToY(std::max(minimum, 1), true);
            EXPECT_GE(top, p->m_nAreaTop);
            EXPECT_LE(bottom, p->m_nAreaBottom);
            EXPECT_LE(top, bottom);
            const int v = p->YToValue((p->m_nAreaTop + p->m_nAreaBottom) / 2, true);
            EXPECT_GT(v, INT32_MIN);
            EXPECT_LT(v, INT32_MAX);
        }
    }
}

TEST(KLineScale, IntervalsAndPercentSteps)
{
    const struct
    {
        int height, intervals;
    } heights[] = {{39, 2}, {40, 3}, {74, 3}, {75, 4}, {100, 5}, {150, 6}, {250, 8}, {449, 8}, {450, 12}};
    for (const auto& h : heights)
        EXPECT_EQ(h.intervals, KLineIntervalCount(h.height)) << h.height;
    const struct
    {
        double p, step;
    } steps[] = {{0.07, 0.1}, {0.10, 0.1}, {0.12, 0.15}, {0.16, 0.2}, {0.25, 0.3}};
    for (const auto& s : steps)
        EXPECT_NEAR(s.step, KLinePercentStep(s.p), 1e-9) << s.p;
}

// A page switch shows the unit (which loads its security) and then sends the security to the
// page's units: the same security in that turn is not loaded again; later, or another one, is.
TEST_F(KLineTest, APageSwitchLoadsTheSecurityOnce)
{
    WriteDays(u"600000", 60, 20260901);
    WriteDays(u"600036", 60, 20260901);
    MakeUnit();
    theApp.m_bConnected = 1;
    unit->SetStock(u"600000", MARKET_SH);
    qvtest::PumpMessages();
    auto loads = [this] {
        int n = 0;
        for (const Request& r : requests)
            n += r.type == REQTYPE_KLINE;
        return n;
    };
    auto send = [this](const char16_t* code) {
        UNIT_SETSTOCK rec;
        rec.strCode = code;
        rec.nMarket = MARKET_SH;
        unit->ProcessCommand(UCMD_SETSTOCK, LPARAM(&rec));
    };
    const struct
    {
        const char* what;
        bool activate, settle;
        const char16_t* code;
        int loads;
    } cases[] = {
        {"shown, then the same security in the same turn", true, false, u"600000", 1},
        {"shown, then the same security after the turn", true, true, u"600000", 2},
        {"shown, then another security in the same turn", true, false, u"600036", 2},
        {"the same security without a show", false, false, u"600036", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        qvtest::PumpMessages();
        requests.clear();
        if (c.activate)
            unit->ProcessActivate2(true);
        if (c.settle)
            qvtest::PumpMessages();
        send(c.code);
        EXPECT_EQ(c.loads, loads());
        EXPECT_EQ(CString(c.code), Main()->m_strCode);
        // The chart has the keys, as after any load.
        EXPECT_EQ(Main()->GetSafeHwnd(), ::GetFocus());
    }
    theApp.m_bConnected = 0;
}

// The security shown again while the store holds the bars the panes show: the bars and what was
// computed over them stand, no pane waits for data, the newest bars are still asked for, and a
// reply that brings nothing new draws nothing. Bars the store got meanwhile load anew.
TEST_F(KLineTest, TheSameSecurityShownAgainKeepsItsBarsAndAReplyWithNothingNewDrawsNothing)
{
    WriteDays(u"600000", 60, 20260901);
    MakeUnit();
    theApp.m_bConnected = 1;
    BYTE empty[17] = {}; // a day-bar reply of no records: the store stays as it is
    empty[2] = 1;
    auto reply = [&] { Main()->OnEngineData(REQTYPE_KLINE, empty, sizeof empty); };
    auto drawn = [&] {
        for (INT_PTR i = 0; i < unit->m_arrPanes.GetSize(); ++i)
            unit->m_arrPanes[i]->UpdateWindow();
    };
    auto toDraw = [&] {
        int n = 0;
        for (INT_PTR i = 0; i < unit->m_arrPanes.GetSize(); ++i)
            n += unit->m_arrPanes[i]->IsWindowVisible() &&
                 ::GetUpdateRect(unit->m_arrPanes[i]->GetSafeHwnd(), nullptr, FALSE);
        return n;
    };
    unit->SetStock(u"600000", MARKET_SH);
    EXPECT_EQ(0, Main()->m_nDataState);
    reply();
    ASSERT_EQ(2, Main()->m_nDataState);
    const UNIKDATA* bars = Main()->m_pBars;

    requests.clear();
    unit->SetStock(u"600000", MARKET_SH);
    EXPECT_EQ(bars, Main()->m_pBars);
    for (INT_PTR i = 0; i < unit->m_arrPanes.GetSize(); ++i)
        EXPECT_EQ(2, unit->m_arrPanes[i]->m_nDataState) << i;
    EXPECT_TRUE(
        std::any_of(requests.begin(), requests.end(), [](const Request& r) { return r.type == REQTYPE_KLINE; }));
    EXPECT_EQ(Main()->GetSafeHwnd(), ::GetFocus());
    drawn();
    ASSERT_EQ(0, toDraw());
    reply();
    EXPECT_EQ(0, toDraw());
    EXPECT_EQ(bars, Main()->m_pBars);

    WriteDays(u"600000", 61, 20260901);
    unit->SetStock(u"600000", MARKET_SH);
    EXPECT_EQ(61, Main()->m_nBarCount);
    EXPECT_EQ(0, Main()->m_nDataState);
    drawn();
    reply();
    EXPECT_EQ(2, Main()->m_nDataState);
    EXPECT_GT(toDraw(), 0); // the titles leave "waiting for data"
    theApp.m_bConnected = 0;
}

// Quotes reach a hidden unit: the newest bar follows them, the indicators are computed when a
// pane next paints; a quote that leaves the newest bar as it is computes nothing.
TEST_F(KLineTest, AHiddenUnitComputesItsIndicatorsWhenItPaints)
{
    WriteDays(u"600000", 60, 20260901);
    MakeUnit();
    theApp.m_bConnected = 0;
    unit->SetStock(u"600000", MARKET_SH);
    CATTLineView* p = Main();
    ASSERT_GT(p->m_nBarCount, 0);
    const int date = p->m_pBars[p->m_nBarCount - 1].date;
    auto quote = [&](float latest) {
        quotes->m_cacheSH.Clear();
        quotes->m_cacheSH.Append(Quote("600000", LocalSeconds(date, 100000), 10.0f, 99.0f, 0.5f, latest, 777700, 1e7));
        p->UpdateLiveBar();
    };
    quote(12.34f);
    qvtest::PumpMessages();
    EXPECT_FALSE(unit->m_bPanesStale);
    const UNIKDATA* bars = p->m_pBars;

    // The same quote again: nothing to compute or paint.
    p->UpdateWindow();
    quote(12.34f);
    EXPECT_FALSE(::GetUpdateRect(p->GetSafeHwnd(), nullptr, FALSE));
    EXPECT_EQ(bars, p->m_pBars);

    host->ShowWindow(SW_HIDE);
    quote(12.50f);
    EXPECT_EQ(125000, p->m_pBars[p->m_nBarCount - 1].close);
    EXPECT_TRUE(unit->m_bPanesStale);
    host->ShowWindow(SW_SHOW);
    p->Invalidate(FALSE);
    p->UpdateWindow();
    EXPECT_FALSE(unit->m_bPanesStale);
    // Shown, a quote computes at once.
    quote(12.60f);
    EXPECT_FALSE(unit->m_bPanesStale);
    EXPECT_TRUE(::GetUpdateRect(p->GetSafeHwnd(), nullptr, FALSE));
}

// A quote of a new day reaches a unit whose page is covered: the bar is added, the array moves,
// and the figures stay as computed over the bars before, which stay readable; the page back, the
// figures are those of a fresh computation.
TEST_F(KLineTest, ACoveredUnitKeepsTheBarsItsFiguresReadUntilItComputesThemAgain)
{
    WriteDays(u"600000", 60, 20260901);
    MakeUnit();
    theApp.m_bConnected = 0;
    unit->SetStock(u"600000", MARKET_SH);
    unit->ShowIndicatorInNewRow(12);
    CATTLineView* p = Main();
    ASSERT_EQ(60, p->m_nBarCount);
    auto figures = [&] {
        std::vector<std::vector<double>> out;
        for (INT_PTR r = 0; r < unit->m_arrPanes.GetSize(); ++r)
            for (INT_PTR k = 0; k < unit->m_arrPanes[r]->m_arrFigures.GetSize(); ++k) {
                const CATTFigure* f = unit->m_arrPanes[r]->m_arrFigures[k];
                std::vector<double> v;
                for (int i = 0; f->m_pBars && i < f->m_nBarCount; ++i)
                    v.push_back(f->m_pBars[i].close);
                for (int i = 0; f->m_pRows && i < f->m_nBarCount; ++i)
                    v.insert(v.end(), f->m_pRows[i].dLine, f->m_pRows[i].dLine + 21);
                out.push_back(std::move(v));
            }
        return out;
    };
    const auto before = figures();
    const UNIKDATA* bars = p->m_pBars;

    unit->OnMDIActivate(FALSE, nullptr, nullptr);
    quotes->m_cacheSH.Clear();
    quotes->m_cacheSH.Append(Quote("600000", LocalSeconds(20261201, 100000), 10.0f, 12.0f, 9.5f, 11.0f, 777700, 1e7));
    p->UpdateLiveBar();
    ASSERT_EQ(61, p->m_nBarCount);
    ASSERT_NE(bars, p->m_pBars) << "the array moved";
    EXPECT_TRUE(unit->m_bPanesStale);
    EXPECT_EQ(before, figures()) << "computed over the bars before, still there";

    unit->OnMDIActivate(TRUE, nullptr, nullptr);
    EXPECT_FALSE(unit->m_bPanesStale);
    const auto back = figures();
    EXPECT_NE(before, back);
    unit->RefreshAllPanes();
    EXPECT_EQ(back, figures());
}

TEST_F(KLineTest, TheNewestBarFollowsTheQuoteByPeriod)
{
    WriteDays(u"600000", 60, 20260901);
    MakeUnit();
    theApp.m_bConnected = 0;
    unit->SetStock(u"600000", MARKET_SH);
    CATTLineView* p = Main();
    ASSERT_GT(p->m_nBarCount, 0);
    const int lastDate = p->m_pBars[p->m_nBarCount - 1].date;
    const struct
    {
        const char* what;
        int length;
        int quoteDate; // 0: the last bar's date
        int grows;
        bool keepsVolume;
    } cases[] = {
        {"day, same day: in place", 1, 0, 0, false},
        {"day, next day: appends", 1, 20261201, 1, false},
        {"week, same week: widens, keeps the volume", 2, 0, 0, true},
        {"quarter never appends", 4, 20271201, 0, true},
        {"year never appends", 5, 20281201, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        p->SendMessage(WM_PANE_SETPERIODSPAN, 9, c.length);
        ASSERT_GT(p->m_nBarCount, 0);
        const int n = p->m_nBarCount;
        const UNIKDATA before = p->m_pBars[n - 1];
        const int date = c.quoteDate ? c.quoteDate : before.date;
        quotes->m_cacheSH.Clear();
        quotes->m_cacheSH.Append(Quote("600000", LocalSeconds(date, 100000), 10.0f, 99.0f, 0.5f, 12.34f, 777700, 1e7));
        p->UpdateLiveBar();
        EXPECT_EQ(n + c.grows, p->m_nBarCount);
        const UNIKDATA& last = p->m_pBars[p->m_nBarCount - 1];
        EXPECT_EQ(123400, last.close);
        if (!c.grows) {
            EXPECT_EQ(990000, last.high);
            EXPECT_EQ(before.open, last.open);
            if (c.keepsVolume)
                EXPECT_EQ(before.volume, last.volume);
            else
                EXPECT_EQ(7777, last.volume);
        }
    }
    (void)lastDate;
    // Prices below 0.01 merge nothing.
    const int n = p->m_nBarCount;
    const UNIKDATA before = p->m_pBars[n - 1];
    quotes->m_cacheSH.Clear();
    quotes->m_cacheSH.Append(Quote("600000", LocalSeconds(20291201, 100000), 0.0f, 1.0f, 0.0f, 0.0f, 5, 5));
    p->UpdateLiveBar();
    EXPECT_EQ(n, p->m_nBarCount);
    EXPECT_EQ(0, memcmp(&before, &p->m_pBars[n - 1], sizeof before));
}

// Quotes merged into the newest bar of a shown unit (price, volume and MACD rows): each pane
// shows what a whole repaint shows. A pane whose scale, labels and values of older bars stay
// paints only its titles and the newest bar's place; one whose scale moves paints whole.
TEST_F(KLineTest, AQuoteMergedIntoTheNewestBarShowsWhatAWholeRepaintShows)
{
    WriteDays(u"600000", 400, 20250102);
    MakeUnit(1200, 800);
    theApp.m_bConnected = 0;
    unit->SetStock(u"600000", MARKET_SH);
    unit->SetSubRowCount(3);
    qvtest::PumpMessages();
    CATTLineView* p = Main();
    ASSERT_EQ(400, p->m_nBarCount);
    std::vector<CATTLineView*> panes;
    for (int r = 0; r < unit->GetShownRowCount(); ++r)
        if (CATTLineView* pane = unit->Pane(r); pane && pane->IsWindowVisible())
            panes.push_back(pane);
    ASSERT_EQ(3u, panes.size());
    for (CATTLineView* pane : panes)
        pane->UpdateWindow();
    const UNIKDATA last = p->m_pBars[p->m_nBarCount - 1];
    const float high = float(last.high) / 10000, low = float(last.low) / 10000;
    const uint32_t volume = uint32_t(last.volume) * 100;
    // Whether a pane paints a part: a spot of its plot far left of the newest bar is left alone.
    auto partly = [](CATTLineView* pane) {
        CRgn rgn;
        rgn.CreateRectRgn(0, 0, 0, 0);
        ::GetUpdateRgn(pane->GetSafeHwnd(), HRGN(rgn.GetSafeHandle()), FALSE);
        const int y = (pane->m_nAreaTop + pane->m_nAreaBottom) / 2;
        return !rgn.PtInRegion(pane->m_nAreaLeft + 20, y) && rgn.PtInRegion(pane->m_nAreaRight - 2, y) &&
               rgn.PtInRegion(pane->m_nAreaLeft + 20, 2);
    };
    const struct
    {
        const char* what;
        float latest, high, low;
        uint32_t volume;
        bool pricePart, volumePart;
    } cases[] = {
        {"a close between the bar's high and low", (high + low) / 2, high, low, volume, true, true},
        {"a lower close and more volume", low + 0.01f, high, low, volume + 20000, true, true},
        {"a close at a new low of the bar", low - 0.03f, high, low - 0.03f, volume + 30000, true, true},
        {"the volume past every bar's", low, high, low, 4000000000u, true, false},
        {"a high past the price scale", low, 99.0f, low, 4000000000u, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        quotes->m_cacheSH.Clear();
        quotes->m_cacheSH.Append(
            Quote("600000", LocalSeconds(last.date, 100000), 10.0f, c.high, c.low, c.latest, c.volume, 1e9));
        p->UpdateLiveBar();
        ASSERT_EQ(400, p->m_nBarCount);
        EXPECT_EQ(c.pricePart, partly(panes[0]));
        EXPECT_EQ(c.volumePart, partly(panes[1]));
        std::vector<std::vector<uint32_t>> shown;
        for (CATTLineView* pane : panes) {
            pane->UpdateWindow();
            shown.push_back(qvtest::ClientPixels(pane->GetSafeHwnd()));
        }
        for (size_t i = 0; i < panes.size(); ++i) {
            panes[i]->Invalidate(TRUE);
            panes[i]->UpdateWindow();
            EXPECT_TRUE(shown[i] == qvtest::ClientPixels(panes[i]->GetSafeHwnd())) << "pane " << i;
        }
    }
}

// Today's minute records of a thin stock: quiet slots carry the previous close and the volumes
// never go negative.
TEST_F(KLineTest, TodaysMinutesOfAThinStockHaveNoZeroPriceAndNoNegativeVolume)
{
    MakeUnit();
    CATTLineView* p = Main();
    p->m_nDataKind = 8;
    p->m_nPeriod = 5;
    p->m_strCode = u"600001";
    p->m_nMarket = short(MARKET_SH);
    const int today = 20261214;
    struct Rec
    {
        int hhmmss;
        float price, vol, amt;
    } recs[] = {{93100, 0, 0, 0},
                {93200, 10.0f, 100, 1000},
                {94600, 10.2f, 150, 1510},
                {94700, 10.1f, 140, 1500},
                {103100, 9.9f, 300, 3500}};
    std::vector<BYTE> body(27 + sizeof recs / sizeof recs[0] * 28, 0);
    tv::PutU16(body.data(), 1);
    body[2] = 1;
    float prev = 9.8f;
    memcpy(body.data() + 15, &prev, 4);
    tv::PutI32(body.data() + 23, int32_t(sizeof recs / sizeof recs[0]));
    for (size_t i = 0; i < sizeof recs / sizeof recs[0]; ++i) {
        BYTE* r = body.data() + 27 + i * 28;
        tv::PutI32(r, LocalSeconds(today, recs[i].hhmmss));
        memcpy(r + 12, &recs[i].price, 4);
        memcpy(r + 16, &recs[i].vol, 4);
        memcpy(r + 20, &recs[i].amt, 4);
    }
    p->OnEngineData(REQTYPE_PANKOU, body.data(), (long long)body.size());
    ASSERT_GT(p->m_nBarCount, 4);
    for (int i = 0; i < p->m_nBarCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_GT(p->m_pBars[i].close, 0);
        EXPECT_GT(p->m_pBars[i].low, 0);
        EXPECT_GE(p->m_pBars[i].volume, 0);
    }
    // A day chart takes no minute bars; a reply whose prices are all 0 adds none.
    const int n = p->m_nBarCount;
    p->m_nDataKind = 9;
    p->OnEngineData(REQTYPE_PANKOU, body.data(), (long long)body.size());
    EXPECT_EQ(n, p->m_nBarCount);
    p->m_nDataKind = 8;
    for (size_t i = 0; i < sizeof recs / sizeof recs[0]; ++i)
        memset(body.data() + 27 + i * 28 + 12, 0, 4);
    p->OnEngineData(REQTYPE_PANKOU, body.data(), (long long)body.size());
    EXPECT_EQ(n, p->m_nBarCount);
    // A count that the body does not hold is dropped.
    tv::PutI32(body.data() + 23, 1000);
    p->OnEngineData(REQTYPE_PANKOU, body.data(), (long long)body.size());
    EXPECT_EQ(n, p->m_nBarCount);
}

TEST_F(KLineTest, AHistoryReplyWithAnotherStatusLeavesTheBars)
{
    WriteDays(u"600000", 20);
    MakeUnit();
    unit->SetStock(u"600000", MARKET_SH);
    const int n = Main()->m_nBarCount;
    BYTE body[17] = {};
    body[2] = 2;
    EXPECT_EQ(-1, Main()->OnEngineData(REQTYPE_KLINE, body, sizeof body));
    EXPECT_EQ(n, Main()->m_nBarCount);
    body[2] = 1;
    tv::PutI32(body + 13, 5); // five records announced, none there
    EXPECT_EQ(0, Main()->OnEngineData(REQTYPE_KLINE, body, sizeof body));
    EXPECT_EQ(n, Main()->m_nBarCount);
}

TEST(KLineNames, ShortChineseAndEnglishNames)
{
    const struct
    {
        DWORD code;
        const char16_t *shortName, *chinese, *english;
    } names[] = {
        {0, u"MA1", u"算术移动平均线1", u""},
        {5, u"EMA", u"指数移动平均线", u"Moving Average Exponential"},
        {7, u"EMA", u"指数移动平均线", u"Moving Average Exponential"},
        {11, u"VOL", u"成交量均线", u"Volume Avg"},
        {15, u"W%R", u"威廉指标", u""},
        {42, u"VOL", u"成交量", u"Volume"},
        {45, u"Kavor生命线", u"生命线", u"Life Line"},
        {60, u"UNKNOWN", u"", u""},
        {74, u"机构能量", u"机构资金", u"机构能量"},
        {76, u"BIAS交易", u"BIAS交易", u""},
        {88, u"VR交易", u"VR交易", u""},
        {89, u"UNKNOWN", u"", u""},
    };
    for (const auto& n : names) {
        EXPECT_EQ(CString(n.shortName), CString(GetATTShortName(n.code))) << n.code;
        EXPECT_EQ(CString(n.chinese), CString(GetATTChineseName(n.code))) << n.code;
        EXPECT_EQ(CString(n.english), CString(GetATTEnglishName(n.code))) << n.code;
    }
    // One buffer per function: the first answer is overwritten by the second.
    const WCHAR* a = GetATTShortName(12);
    const WCHAR* b = GetATTShortName(13);
    EXPECT_EQ(a, b);
    EXPECT_EQ(CString(u"RSI"), CString(a));
}

// CODE= goes through the program's one reader: whole keys, one digit is the server's market
// number, several digits a market word, market 99 sets nothing.
TEST_F(KLineTest, TheCodeKeyOfInitSetsTheUnitsSecurity)
{
    WriteDays(u"600000", 30);
    WriteDays(u"000001", 30, 20200102, MARKET_SZ);
    const struct
    {
        const char16_t* param;
        const char16_t* code;
        int market;
    } cases[] = {
        {u"CODE=0:600000;", u"600000", MARKET_SH},
        {u"X=1;CODE=1:000001;ACPTCODE=1;", u"000001", MARKET_SZ},
        {u"CODE=18515:600000;", u"600000", MARKET_SH},
        {u"LOCKCODE=1:000001;", u"", 0},
        {u"CODE=99:000001;", u"", 0},
    };
    for (const auto& c : cases) {
        MakeUnit();
        unit->Init(c.param);
        EXPECT_EQ(CString(c.code), Main()->m_strCode) << QvToUtf8(c.param);
        EXPECT_EQ(c.market, int(Main()->m_nMarket)) << QvToUtf8(c.param);
        unit.reset();
        host.reset();
    }
}

TEST_F(KLineTest, TechListFillsRowsUpToTheLastCompleteCode)
{
    MakeUnit();
    unit->Init(u"TECHLIST=12|13|;");
    EXPECT_EQ(3, unit->GetShownRowCount());
    EXPECT_EQ(DWORD(12), unit->Pane(1)->m_arrFigures[0]->GetATT());
    EXPECT_EQ(DWORD(13), unit->Pane(2)->m_arrFigures[0]->GetATT());
    unit->Init(u"TECHLIST=12|13;");
    EXPECT_EQ(2, unit->GetShownRowCount());
    // Plus on 41 gives 11; minus on 11 gives 41.
    unit->m_pSelView = unit->Pane(1);
    unit->Pane(1)->DeleteAllFigures();
    unit->Pane(1)->AddAnalysisTechnique(41);
    unit->CycleSubIndicator(true);
    EXPECT_EQ(DWORD(11), unit->Pane(1)->m_arrFigures[0]->GetATT());
    unit->CycleSubIndicator(false);
    EXPECT_EQ(DWORD(41), unit->Pane(1)->m_arrFigures[0]->GetATT());
    // A main-chart code replaces the overlays but keeps the price chart first.
    unit->ShowIndicator(5);
    ASSERT_EQ(2, Main()->m_arrFigures.GetSize());
    EXPECT_EQ(DWORD(10), Main()->m_arrFigures[0]->GetATT());
    EXPECT_EQ(DWORD(5), Main()->m_arrFigures[1]->GetATT());
    // Removing row 1 while row 2 is shown moves row 2 up.
    unit->SetSubRowCount(4);
    EXPECT_EQ(4, unit->GetShownRowCount());
    const DWORD third = unit->Pane(3)->m_arrFigures[0]->GetATT();
    unit->RemoveRow(2);
    EXPECT_EQ(3, unit->GetShownRowCount());
    EXPECT_EQ(third, unit->Pane(2)->m_arrFigures[0]->GetATT());
    unit->SetSubRowCount(1);
    EXPECT_EQ(1, unit->GetShownRowCount());
}

TEST_F(KLineTest, RowHeightsFollowTheRowsInUse)
{
    MakeUnit(800, 540);
    unit->SetSubRowCount(3);
    CRect rc;
    unit->m_splitter.GetClientRect(&rc);
    const int H = rc.Height() - 20;
    int cur = 0, minimum = 0;
    unit->m_splitter.GetRowInfo(0, cur, minimum);
    EXPECT_NEAR(H * 4.0 / 7.0, cur, 2.0);
    unit->m_splitter.GetRowInfo(1, cur, minimum);
    EXPECT_NEAR(H * 1.5 / 7.0, cur, 2.0);
    EXPECT_NEAR(4.0f / 7.0f, unit->m_splitter.m_fRowRates[0], 1e-6);
}

TEST_F(KLineTest, ScrollingPastTheOldestMinuteBarAsksForOlderOnes)
{
    MakeUnit();
    CATTLineView* p = Main();
    p->m_nDataKind = 8;
    p->m_nPeriod = 5;
    UNIKDATA* bars = new UNIKDATA[2]();
    bars[0].date = 20261201;
    bars[0].time = 93500;
    bars[0].close = bars[0].low = 100000;
    bars[1] = bars[0];
    bars[1].time = 94000;
    p->SetBars(bars, 2);
    theApp.m_bConnected = 1;
    requests.clear();
    p->SetFirstVisibleBar(-1);
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ(2, requests[0].type);
    EXPECT_EQ(1, requests[0].byteFlag);
    EXPECT_EQ(20261101, requests[0].fromDate);
    EXPECT_TRUE(p->m_bNeedMore);
    // Day charts and a second call ask for nothing.
    requests.clear();
    p->SetFirstVisibleBar(-1);
    EXPECT_TRUE(requests.empty());
}

TEST_F(KLineTest, AnIndicatorGroupOrAListReplacesTheRows)
{
    MakeUnit();
    const int codes[] = {13, 14, 15};
    KLINE_INDICATOR_LAYOUT list;
    list.pCodes = codes;
    list.nCount = 3;
    unit->ProcessCommand(24, LPARAM(&list));
    ASSERT_EQ(4, unit->GetShownRowCount());
    EXPECT_EQ(DWORD(15), unit->Pane(3)->m_arrFigures[0]->GetATT());
    // A group of the chart library: row 0 keeps its price chart, rows follow the group's lists.
    CTechGroup* groups = CDayLineBase::GetTechGroup();
    ASSERT_NE(nullptr, groups);
    auto* g = new CTechGroup::TECH_GROUP_ITEM;
    for (DWORD pane : {2u, 12u}) {
        auto* items = new CArray<CTechGroup::TECH_ITEM, CTechGroup::TECH_ITEM>;
        CTechGroup::TECH_ITEM item {};
        CATTFigure::GetDefaultParam(pane, &item.param);
        item.param.dwATT = pane;
        items->Add(item);
        g->arrPanes.Add(items);
    }
    const int before = int(groups->m_arrGroups.GetSize()), oldCur = groups->m_nCurGroup;
    groups->m_arrGroups.Add(g);
    groups->m_nCurGroup = before;
    KLINE_INDICATOR_LAYOUT group;
    group.bUseGroup = true;
    unit->ProcessCommand(24, LPARAM(&group));
    EXPECT_EQ(2, unit->GetShownRowCount());
    ASSERT_EQ(2, Main()->m_arrFigures.GetSize());
    EXPECT_EQ(DWORD(10), Main()->m_arrFigures[0]->GetATT());
    EXPECT_EQ(DWORD(2), Main()->m_arrFigures[1]->GetATT());
    EXPECT_EQ(DWORD(12), unit->Pane(1)->m_arrFigures[0]->GetATT());
    groups->m_arrGroups.RemoveAt(before);
    groups->m_nCurGroup = oldCur;
    delete g;
}
