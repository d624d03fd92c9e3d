// The K-line unit's trade signals on a real chart over stored bars: trade marks from hand-made
// rows (the library emits only opening and no-mark rows), the library's own run, ex-rights marks,
// the once-a-minute re-run, the trading-system commands, the next-day hint; the range statistics
// of the selection with its arrow moves; the group dialog over the real unit.
#include <cstring>
#include <functional>

#include "grafmint/TechGroup.h"
#include "quotaris/analysis/GPFXHelper.h"
#include "quotaris/drawtools/FigureSignalMarks.h"
#include "quotaris/drawtools/FigureTradeArrow.h"
#include "quotaris/services/CommandIds.h"
#include "quotaris/tests/KLineFixture.h"
#include "quotaris/analysis/KLineTipWnd.h"
#include "quotaris/shell/TabUnits.h"
#include "platform/Menu.h"
#include "testing/WindowSnapshot.h"

using namespace klinetest;

namespace {

// Builds one signal row. For the opening kinds 0 and 1 it adds a price 5000 above and one 5000
// below: price 100000 gives 105000 and 95000, and the first of these is the take-profit the tests
// look for on the mark. Other kinds get zero in both. The note argument travels in nPosition,
// where 3, 4 and 5 choose the three note texts and 0 gives none.
_SIG_TABLE Row(int kind, int trade, int date, int price, int note = 0)
{
    _SIG_TABLE r {};
    r.nKind = kind;
    r.nTrade = trade;
    r.nDate = date;
    r.nPrice = price;
    r.nPrice1 = kind < 2 ? price + 5000 : 0;
    r.nPrice2 = kind < 2 ? price - 5000 : 0;
    r.nPosition = note;
    return r;
}

// Picks the figures of kind 11 out of the pane's drawn figures, in list order. The kind test is
// what makes the cast valid, so no other class may sit in the list under kind 11. The pointers
// still belong to the pane's list, so read them again after a call that places or clears marks.
std::vector<CFigureTradeArrow*> TradeMarks(CATTLineView* p)
{
    std::vector<CFigureTradeArrow*> out;
    for (INT_PTR i = 0; i < p->m_arrDrawFigures.GetSize(); ++i)
        if (p->m_arrDrawFigures[i]->m_nKind == 11)
            out.push_back(static_cast<CFigureTradeArrow*>(p->m_arrDrawFigures[i]));
    return out;
}

// Adds up comparisons instead of casting, so it works for a kind of whatever class, such as the
// user tools of kind 1 or the ex-rights marks of kind 12.
int CountKind(CATTLineView* p, int kind)
{
    int n = 0;
    for (INT_PTR i = 0; i < p->m_arrDrawFigures.GetSize(); ++i)
        n += p->m_arrDrawFigures[i]->m_nKind == kind;
    return n;
}

class KLineSignalsTest : public KLineTest
{
protected:
    // Stores the daily bars and a quote record before the unit is made and given the stock, then
    // lets pending messages run so that the pane has its bars. It returns void because ASSERT_GT
    // can only be used in such a function.
    void Open(int bars = 120)
    {
        WriteDays(u"600000", bars);
        QUOTEREC q {};
        q.market = MARKET_SH;
        // The ex-rights tests file their records under tagStockID {MARKET_SH, 0}; this index has
        // to agree with it.
        q.index = 0;
        strcpy(q.code, "600000");
        quotes->m_cacheSH.Append(q);
        MakeUnit();
        unit->SetStock(u"600000", MARKET_SH);
        qvtest::PumpMessages();
        ASSERT_GT(Main()->m_nBarCount, 0);
    }
    // The index is not checked: 0 is the oldest bar and m_nBarCount - 1 the newest. It counts
    // bars, not positions on the time axis, which come from FindXAxisIdxByTime.
    const UNIKDATA& Bar(int i) { return Main()->m_pBars[i]; }
};

} // namespace

TEST_F(KLineSignalsTest, HandMadeRowsGiveMarksAtTheBarsWithTheirImagesProfitsAndNotes)
{
    Open();
    const int d10 = Bar(10).date, d20 = Bar(20).date, d30 = Bar(30).date, d40 = Bar(40).date;
    // Leaves only the eight rows below in the table, so that six marks can be accounted for row by
    // row.
    unit->m_arrSignals.RemoveAll();
    // Closing rows find their opening by trade number, not by position: trade 1 closes the buy at
    // 100000, trade 4 the sale at 120000, and trade 9 has no opening at all.
    const _SIG_TABLE rows[] = {
        Row(0, 1, d10, 100000, 3),                            // buy to open
        Row(2, 1, d10, 105670),                               // a long close on the same bar: sell mark at the high
        Row(0, 2, d20, 100000, 4), Row(0, 3, d20, 100000, 5), // second buy on the bar: 1000 under the low
        Row(3, 0, d20, 0),                                    // no mark
        Row(1, 4, d30, 120000),                               // sell to open
        Row(2, 4, d40, 110000),                               // its close: buy to close below, open - close
        Row(2, 9, d40, 110000),                               // closes nothing known: no mark
    };
    for (const _SIG_TABLE& r : rows)
        unit->m_arrSignals.Add(r);
    unit->PlaceTradeMarks();
    const auto marks = TradeMarks(Main());
    ASSERT_EQ(6u, marks.size());
    struct Want
    {
        int bar, image;
        bool below;
        LONG value;
        int side, action, profit, takeProfit;
        const char16_t* note;
    };
    // One entry for each row that gives a mark, in row order. Trade 1 gains 105670 - 100000 = 5670
    // but the mark carries 5600, the part below a hundred being dropped; trade 4 was sold first,
    // so its gain is 120000 - 110000 = 10000. The take-profit stands on opening marks alone.
    const Want want[] = {
        {10, 0, true, Bar(10).low, 1, 3, 0, 105000, u"注释: 止损价被动态调整过"},
        {10, 4, false, Bar(10).high, 2, 4, 5600, 0, u""},
        {20, 0, true, Bar(20).low, 1, 3, 0, 105000, u"注释: 止赢价被动态调整过"},
        {20, 0, true, Bar(20).low - 1000, 1, 3, 0, 105000, u"注释: 止损价和止赢价被动态调整过"},
        {30, 6, false, Bar(30).high, 2, 3, 0, 125000, u""},
        {40, 2, true, Bar(40).low, 1, 4, 10000, 0, u""},
    };
    for (size_t i = 0; i < marks.size(); ++i) {
        SCOPED_TRACE(i);
        const CFigureTradeArrow* m = marks[i];
        EXPECT_EQ(want[i].image, m->m_nImage);
        EXPECT_EQ(want[i].below, m->m_bBelow != 0);
        EXPECT_EQ(want[i].value, m->m_arrPoints[0].value);
        // The mark stores an axis index, so the bar's date is converted instead of comparing bar
        // numbers.
        EXPECT_EQ(Main()->FindXAxisIdxByTime(Bar(want[i].bar).date, 0), m->m_arrPoints[0].index);
        EXPECT_EQ(1, m->m_arrPoints[0].flag);
        EXPECT_EQ(want[i].side, m->m_bySide);
        EXPECT_EQ(want[i].action, m->m_byAction);
        EXPECT_EQ(want[i].profit, m->m_nProfitLoss);
        EXPECT_EQ(want[i].takeProfit, m->m_nTakeProfit);
        EXPECT_EQ(CString(want[i].note), m->m_strNote);
        EXPECT_TRUE(m->m_bLocked);
        EXPECT_EQ(255, m->m_byActiveNode);
        EXPECT_EQ(Main()->GetKLine(), m->m_pScaleFigure);
    }
    // Placing again replaces the marks; clearing takes them and the table, the user's tools stay.
    auto* own = new TestTool;
    // Any kind other than 11 would do to show that clearing goes by kind. The tool is handed to
    // the pane's list and not deleted here.
    own->m_nKind = 1;
    Main()->m_arrDrawFigures.Add(own);
    unit->PlaceTradeMarks();
    EXPECT_EQ(6u, TradeMarks(Main()).size());
    unit->ClearSignals(true);
    EXPECT_EQ(0u, TradeMarks(Main()).size());
    EXPECT_EQ(0, unit->m_arrSignals.GetSize());
    EXPECT_EQ(1, CountKind(Main(), 1));
}

TEST_F(KLineSignalsTest, TheLibrarysRunMarksEveryOpeningRowAndTheToggleClearsThem)
{
    Open(600);
    // The choice of variant 0 below is a toggle only while 0 is the current variant, so the test
    // depends on this starting value.
    ASSERT_EQ(0, theApp.m_bQVMMDefault);
    // An ex-rights mark in the picture beside the trade marks.
    const int exDate = Bar(Main()->m_nBarCount - 120).date;
    // The date is a decimal yyyymmdd number: 20260105 splits into 2026, 1 and 5. The record wants
    // a time, so 9:00 on that day is used.
    tagRCV_POWER_STRUCTEx ex {int32_t(CTime(exDate / 10000, exDate / 100 % 100, exDate % 100, 9, 0, 0).GetTime()), 0.5f,
                              0, 0, 0.3f};
    quotes->SetCqcxData(&ex, 1, tagStockID {MARKET_SH, 0});
    unit->PlaceSplitMarks();
    ASSERT_EQ(1, CountKind(Main(), 12));
    unit->ChooseSignalVariant(0); // the current variant: toggles the marks on
    EXPECT_TRUE(unit->m_bSignalMarks);
    int opening = 0;
    for (INT_PTR i = 0; i < unit->m_arrSignals.GetSize(); ++i) {
        const _SIG_TABLE& r = unit->m_arrSignals[i];
        // Kind 2 rows, the closes, must not come from the library's run. Of the kinds allowed here
        // only 0 and 1 open a trade, and the count of marks must equal the count of those rows.
        ASSERT_TRUE(r.nKind == 0 || r.nKind == 1 || r.nKind == 3 || r.nKind == 4) << r.nKind;
        opening += r.nKind == 0 || r.nKind == 1;
    }
    ASSERT_GT(opening, 0) << "the fixture's bars give the system no trade";
    const auto marks = TradeMarks(Main());
    ASSERT_EQ(size_t(opening), marks.size());
    for (const CFigureTradeArrow* m : marks) {
        // Goes back from the mark's axis index to a bar number; the check that follows keeps a
        // failed lookup from being used as an array index.
        const int bar = Main()->GetKLine()->GetDataIdxOfAxisTime(m->m_arrPoints[0].index);
        ASSERT_GE(bar, 0);
        // A mark sits on its bar's low or high, or 1000 further out when another mark already
        // holds that place.
        EXPECT_TRUE(m->m_arrPoints[0].value == (m->m_bBelow ? Bar(bar).low : Bar(bar).high) ||
                    m->m_arrPoints[0].value == (m->m_bBelow ? Bar(bar).low - 1000 : Bar(bar).high + 1000));
    }
    qvtest::PumpMessages();
    qvtest::SaveWindowPng(unit->GetSafeHwnd(), "KLineSignals_TradeMarks");

    // The other variant switches the option and shows the marks; the same one again hides them.
    unit->ChooseSignalVariant(1);
    EXPECT_EQ(1, theApp.m_bQVMMDefault);
    EXPECT_TRUE(unit->m_bSignalMarks);
    EXPECT_GT(TradeMarks(Main()).size(), 0u);
    unit->ChooseSignalVariant(1);
    EXPECT_FALSE(unit->m_bSignalMarks);
    EXPECT_EQ(0u, TradeMarks(Main()).size());
    EXPECT_EQ(0, unit->m_arrSignals.GetSize());
    // The option belongs to the application object and outlives the test; left at 1 it would fail
    // the starting check when this test runs again.
    theApp.m_bQVMMDefault = 0;
}

TEST_F(KLineSignalsTest, QuoteUpdatesReRunAtMostOnceAMinuteAndANewSecurityDropsTheOldTable)
{
    Open(300);
    unit->m_bSignalMarks = true;
    // The command passes the address of this block in its LPARAM, so the order and types of the
    // fields must match what the handler reads.
    struct QuoteUpdate
    {
        HWND window;
        CString code;
        int market;
    } update {0, u"600000", MARKET_SH};
    // Sets the last run 61 seconds back, past the one-minute limit, so that the first update runs
    // the signals without waiting.
    unit->m_dwLastSignalRun = GetTickCount() - 61000;
    unit->ProcessCommand(UCMD_QUOTEUPDATE, LPARAM(&update));
    const INT_PTR rows = unit->m_arrSignals.GetSize();
    EXPECT_GT(rows, 0);
    const DWORD first = unit->m_dwLastSignalRun;
    // With the table emptied, rows can return only through a new run; its size therefore tells
    // whether the next update ran one.
    unit->m_arrSignals.RemoveAll();
    // The clock is not moved; the stored time is. Taking 30000 ms off makes the run look half a
    // minute old, and 60001 below puts it just over the limit.
    unit->m_dwLastSignalRun = first - 30000; // 30 s after the first run
    unit->ProcessCommand(UCMD_QUOTEUPDATE, LPARAM(&update));
    EXPECT_EQ(0, unit->m_arrSignals.GetSize());
    unit->m_dwLastSignalRun = first - 60001; // a minute after it
    unit->ProcessCommand(UCMD_QUOTEUPDATE, LPARAM(&update));
    EXPECT_EQ(rows, unit->m_arrSignals.GetSize());
    // Hidden marks: the time is still taken, nothing runs.
    unit->m_bSignalMarks = false;
    unit->m_arrSignals.RemoveAll();
    unit->m_dwLastSignalRun = GetTickCount() - 61000;
    unit->ProcessCommand(UCMD_QUOTEUPDATE, LPARAM(&update));
    EXPECT_EQ(0, unit->m_arrSignals.GetSize());
    // Had the update not taken the time, the difference would be at least 61000. Both values are
    // unsigned, so it also holds when the tick counter wraps.
    EXPECT_LT(GetTickCount() - unit->m_dwLastSignalRun, 5000u);

    // A table run for the hint alone is dropped with the security it belongs to.
    unit->ShowNextDayHint();
    EXPECT_GT(unit->m_arrSignals.GetSize(), 0);
    WriteDays(u"600001", 20);
    unit->SetStock(u"600001", MARKET_SH);
    EXPECT_EQ(0, unit->m_arrSignals.GetSize());
}

TEST_F(KLineSignalsTest, ExRightsRecordsGiveMarksWithTheirTextsAndATinyDividendNone)
{
    Open();
    const int d5 = Bar(5).date, d50 = Bar(50).date, d60 = Bar(60).date;
    auto at = [](int date) { return int32_t(CTime(date / 10000, date / 100 % 100, date % 100, 9, 0, 0).GetTime()); };
    // The amounts are per share while the texts are per ten shares: 0.25 becomes 2.50 yuan, 0.3
    // becomes 3.0 shares and 0.2 becomes 2.0. The last record comes to 0.005 yuan per ten shares.
    tagRCV_POWER_STRUCTEx recs[] = {
        {at(d5), 0.3f, 0, 0, 0.25f}, // bonus and dividend
        {at(d50), 0, 0.2f, 8.5f, 0}, // rights issue
        {at(d60), 0, 0, 0, 0.0005f}, // too small: no mark
    };
    quotes->SetCqcxData(recs, 3, tagStockID {MARKET_SH, 0});
    unit->PlaceSplitMarks();
    std::vector<CFigureSplitSig*> marks;
    for (INT_PTR i = 0; i < Main()->m_arrDrawFigures.GetSize(); ++i)
        if (Main()->m_arrDrawFigures[i]->m_nKind == 12)
            marks.push_back(static_cast<CFigureSplitSig*>(Main()->m_arrDrawFigures[i]));
    ASSERT_EQ(2u, marks.size());
    CString t1, t2;
    // The dividend line comes before the bonus line, although the record holds the bonus first.
    t1.Format(u" %d/%02d/%02d\n派息: 每10股派2.50元(含税)\n送股: 每10股送3.0股\n", d5 / 10000, d5 / 100 % 100,
              d5 % 100);
    t2.Format(u" %d/%02d/%02d\n增发配股: 每10股配2.0股,增发配股价格8.50元\n", d50 / 10000, d50 / 100 % 100, d50 % 100);
    EXPECT_EQ(t1, marks[0]->m_strText);
    EXPECT_EQ(t2, marks[1]->m_strText);
    EXPECT_EQ(d50, marks[1]->m_nDate);
    EXPECT_EQ(Main()->FindXAxisIdxByTime(d50, 0), marks[1]->m_arrPoints[0].index);
    // Rebuilt, not doubled.
    unit->PlaceSplitMarks();
    EXPECT_EQ(2, CountKind(Main(), 12));
}

TEST_F(KLineSignalsTest, ATradingSystemCommandReplacesTheOverlaysAndIsChecked)
{
    Open(60);
    // Puts an overlay there first, so that its absence after the command proves a replacement and
    // not just an addition. The price chart, code 10, has to stay.
    Main()->AddAnalysisTechnique(11);
    Main()->SetFiguresData();
    unit->SendMessage(WM_COMMAND, ID_TRADESYS_MACD);
    EXPECT_TRUE(Main()->FindAnalysisTechnique(83));
    EXPECT_TRUE(Main()->FindAnalysisTechnique(10));
    EXPECT_FALSE(Main()->FindAnalysisTechnique(11));
    struct CheckUI : CCmdUI
    {
        // Starts at -1 so that an item whose check was never set differs from one set to
        // unchecked, 0.
        int checked = -1;
        void SetCheck(int c) override { checked = c; }
    };
    for (UINT id : {33575u, 33568u}) {
        CheckUI ui;
        ui.m_nID = id;
        // DoUpdate returns true only when the unit has a handler for the id; FALSE keeps it from
        // disabling an item without one.
        EXPECT_TRUE(ui.DoUpdate(unit.get(), FALSE));
        EXPECT_EQ(id == 33575u ? 1 : 0, ui.checked) << id;
    }
}

TEST_F(KLineSignalsTest, TheNextDayHintShowsForTheNewestBarAndForAHoveredBar)
{
    Open(400);
    unit->ProcessCommand(UCMD_NEXTDAYHINT, 0);
    ASSERT_GT(unit->m_arrSignals.GetSize(), 0);
    CString text;
    ASSERT_NE(0, unit->GetNextDayTips(Main()->m_nBarCount - 1, text));
    EXPECT_TRUE(Main()->m_bHintShown);
    EXPECT_TRUE(unit->m_pTips[0]->m_bShown);
    EXPECT_EQ(text, unit->m_pTips[0]->m_strText);
    EXPECT_NE(-1, text.Find(u"明日提示"));
    qvtest::PumpMessages();
    qvtest::SaveWindowPng(unit->m_pTips[0]->GetSafeHwnd(), "KLineSignals_NextDayHint");

    // Hovering a bar between its high and low shows its own text; off the candles hides it.
    const int bar = Main()->m_nBarCount - 5;
    const int axis = Main()->FindXAxisIdxByTime(Bar(bar).date, 0);
    // Halfway between the pixels of the high and the low, the point is sure to lie on the candle.
    CPoint pt(Main()->BarToX(axis),
              (Main()->ValueToY(Bar(bar).high, false) + Main()->ValueToY(Bar(bar).low, false)) / 2);
    CRect client;
    Main()->GetClientRect(&client);
    CPoint screen = pt;
    Main()->ClientToScreen(&screen);
    // Takes screen coordinates, hence the conversion above. It returns 0 when the hint is shown
    // and 1 when it is hidden.
    EXPECT_EQ(0, Main()->TrackHintTip(screen.x, screen.y, &client));
    CString hovered;
    unit->GetNextDayTips(bar, hovered);
    EXPECT_EQ(hovered, unit->m_pTips[0]->m_strText);
    // Only the height changes: the point stays over the same bar's column, so it is the distance
    // from the candle that hides the hint.
    CPoint off(screen.x, screen.y - 2000);
    EXPECT_EQ(1, Main()->TrackHintTip(off.x, off.y, &client));
    EXPECT_FALSE(Main()->m_bHintShown);
    EXPECT_FALSE(unit->m_pTips[0]->m_bShown);
    // No signals: no hint.
    unit->ClearSignalMarks();
    EXPECT_EQ(0, unit->GetNextDayTips(Main()->m_nBarCount - 1, text));
    EXPECT_EQ(1, Main()->ShowLastBarHint());
}

TEST_F(KLineSignalsTest, RangeStatisticsOfTheVisibleChartAndItsArrowMoves)
{
    Open(200);
    // The lambda below captures nothing and can reach only static variables. These outlive the
    // test, so the lists are cleared before use.
    static CRangeSum* shown;
    static std::vector<int> firsts, lasts;
    firsts.clear();
    lasts.clear();
    // The hook runs in place of the dialog and drives the unit as its arrows would, while the
    // selection still exists. It is static and must be set back to null, or later tests would call
    // it too.
    CKLineWnd::s_pfnRunRangeSum = [](CTechRangeSum& dlg) -> INT_PTR {
        shown = &dlg;
        firsts.push_back(dlg.m_nFirstBar);
        lasts.push_back(dlg.m_nLastBar);
        // The start one later, the end one earlier, then the start past the first bar.
        CKLineWnd* u = static_cast<CKLineWnd*>(dlg.m_pUnit);
        struct Step
        {
            int end, dir, step;
        } steps[] = {{0, 1, 1}, {1, -1, 1}, {0, -1, 5000}};
        // Each move adds one entry after the opening one. With 200 bars loaded, the last bar reads
        // 199, 199, 198, 198, and the first bar f, f + 1, f + 1, 0, since the step of 5000 stops
        // at bar 0.
        for (const Step& s : steps) {
            u->MoveRangeEnd(&dlg, s.end, s.dir, s.step);
            firsts.push_back(dlg.m_nFirstBar);
            lasts.push_back(dlg.m_nLastBar);
        }
        return IDOK;
    };
    // Drops what opening the chart sent, so that the three broadcasts of 35 counted below match
    // the three moves, the one stopped at bar 0 included.
    broadcasts.clear();
    unit->StatVisibleRange();
    CKLineWnd::s_pfnRunRangeSum = nullptr;
    ASSERT_EQ(4u, firsts.size());
    const AXISPARAM& a = Main()->AxisParam();
    EXPECT_EQ(Main()->IndexFromPoint(CPoint(Main()->m_nAreaLeft, 0)), firsts[0]);
    EXPECT_EQ(Main()->m_nBarCount - 1, lasts[0]);
    EXPECT_GE(firsts[0], a.nFirstVisible - 1);
    EXPECT_EQ(firsts[0] + 1, firsts[1]);
    EXPECT_EQ(lasts[0] - 1, lasts[2]);
    EXPECT_EQ(0, firsts[3]);
    EXPECT_EQ(lasts[2], lasts[3]);
    EXPECT_EQ(3, std::count(broadcasts.begin(), broadcasts.end(), 35u));
    // The dialog's end drops the selection.
    EXPECT_FALSE(unit->m_bRangeSelect);
    EXPECT_EQ(nullptr, unit->m_pRangePane);
    // No selection: nothing filled.
    CTechRangeSum empty;
    EXPECT_FALSE(unit->ComputeRangeSum(&empty));
    EXPECT_EQ(0, empty.m_nBarCount);
    (void)shown;
}

TEST_F(KLineSignalsTest, TheRangeCommandRoutesToTheStatisticsOfTheRubberBand)
{
    Open(200);
    unit->m_bSignalMarks = true;
    unit->RunSignals(true);
    // Both ends count: with 200 bars loaded the range is 170 to 199, which makes 30 bars.
    const int s = Main()->m_nBarCount - 30, e = Main()->m_nBarCount - 1;
    unit->m_pRangePane = Main();
    unit->m_bRangeSelect = true;
    // The later bar goes into the first corner and the earlier one into the second, as in a drag
    // from right to left; the statistics must still come out with the earlier bar first.
    unit->m_rcSelect[0] = Main()->BarToX(Main()->FindXAxisIdxByTime(Bar(e).date, 0));
    unit->m_rcSelect[1] = Main()->m_nAreaTop + 5;
    unit->m_rcSelect[2] = Main()->BarToX(Main()->FindXAxisIdxByTime(Bar(s).date, 0));
    unit->m_rcSelect[3] = Main()->m_nAreaBottom - 5;
    static int first, last, count;
    CKLineWnd::s_pfnRunRangeSum = [](CTechRangeSum& dlg) -> INT_PTR {
        first = dlg.m_nFirstBar;
        last = dlg.m_nLastBar;
        count = dlg.m_nBarCount;
        return IDOK;
    };
    unit->SendMessage(WM_COMMAND, ID_RANGE_STATS);
    CKLineWnd::s_pfnRunRangeSum = nullptr;
    EXPECT_EQ(s, first);
    EXPECT_EQ(e, last);
    EXPECT_EQ(30, count);
}

TEST_F(KLineSignalsTest, TheFunctionBarsRangeButtonCountsTheVisibleChartAndItsMenusGoToThePane)
{
    Open(200);
    static int count;
    // A value no run can give, so a count above 0 proves that the hook was called.
    count = -1;
    CKLineWnd::s_pfnRunRangeSum = [](CTechRangeSum& dlg) -> INT_PTR {
        count = dlg.m_nBarCount;
        return IDOK;
    };
    CTabFrameActions actions; // the program's own, as the function bar uses them
    actions.ChartFunction(unit.get(), u"QYTJ");
    CKLineWnd::s_pfnRunRangeSum = nullptr;
    EXPECT_GT(count, 0) << "the statistics of the visible bars ran";
    EXPECT_FALSE(unit->m_bRangeSelect);
    EXPECT_EQ(static_cast<CWnd*>(unit->GetCurView()), actions.DayPane(unit.get()));

    // The bar's drop-downs are the pane menu's parts: first and last command of each (the Kavor
    // part ends with the trading systems' popup).
    const struct
    {
        UINT menu, first, last;
        int count;
    } drops[] = {{270, ID_PERIOD_MIN5, ID_PERIOD_YEAR, 11},
                 {271, ID_LAYOUT_1, ID_LAYOUT_7, 7},
                 {272, ID_EXRIGHTS_NONE, ID_EXRIGHTS_UP, 3},
                 {275, ID_PANE_LIFE_LINE, UINT(-1), 10},
                 {277, ID_VOLUME_ROW, ID_INDICATOR_BOLL, 17}};
    for (const auto& d : drops) {
        CMenu menu;
        ASSERT_TRUE(menu.LoadMenu(d.menu)) << d.menu;
        CMenu* items = menu.GetSubMenu(0);
        ASSERT_NE(nullptr, items) << d.menu;
        EXPECT_EQ(d.count, items->GetMenuItemCount()) << d.menu;
        EXPECT_EQ(d.first, items->GetMenuItemID(0)) << d.menu;
        EXPECT_EQ(d.last, items->GetMenuItemID(items->GetMenuItemCount() - 1)) << d.menu;
    }
}

TEST_F(KLineSignalsTest, SaveGroupReadsTheShownRowsOfTheRealUnit)
{
    Open(60);
    unit->ShowIndicatorInNewRow(2);
    ASSERT_EQ(2, unit->GetPaneCount());
    EXPECT_EQ(Main()->m_arrFigures.GetSize(), unit->GetFigureCount(0));
    ASSERT_GE(unit->GetFigureCount(1), 1);
    EXPECT_EQ(2u, unit->GetFigure(1, 0)->GetATT());
    // A row past the last one and a figure past the row's end both give null, which lets a caller
    // probe without knowing the counts.
    EXPECT_EQ(nullptr, unit->GetFigure(2, 0));
    EXPECT_EQ(nullptr, unit->GetFigure(1, 99));
}

TEST_F(KLineSignalsTest, EveryChangeOfTheBarsReRunsTheSignalsWhileTheyAreShown)
{
    Open(300);
    WriteDays(u"600001", 300);
    // The changes run in turn on one unit and again in the second pass, each starting from the
    // state the last one left. The ex-rights entry therefore switches between 1 and 2 instead of
    // setting a fixed mode, which would change nothing the second time.
    const struct
    {
        const char* name;
        std::function<void(CKLineWnd&)> change;
    } changes[] = {
        {"security", [](CKLineWnd& u) { u.SetStock(u"600001", MARKET_SH); }},
        {"ex-rights mode", [](CKLineWnd& u) { u.SetExRightsMode(u.m_nExRights == 2 ? 1 : 2); }},
        {"stored bars (25)", [](CKLineWnd& u) { u.ProcessCommand(25, 0); }},
        {"period command", [](CKLineWnd& u) { u.GetCurView()->SendMessage(WM_COMMAND, ID_PERIOD_WEEK); }},
    };
    for (bool shown : {true, false}) {
        unit->m_bSignalMarks = shown;
        for (const auto& c : changes) {
            SCOPED_TRACE(testing::Message() << c.name << (shown ? " shown" : " hidden"));
            // Empties the table and the marks before each change, so what is found afterwards can
            // only come from that change.
            unit->ClearSignalMarks();
            c.change(*unit);
            // Checks both directions: a change must fill the table while the marks are shown and
            // must leave it empty while they are hidden.
            EXPECT_EQ(shown, unit->m_arrSignals.GetSize() > 0);
            EXPECT_EQ(shown, !TradeMarks(Main()).empty());
        }
    }
}
