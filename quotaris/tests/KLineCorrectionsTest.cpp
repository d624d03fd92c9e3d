// The K-line chart where the user sees or keeps something: the titles follow the bar under the
// cross-hair, every road to another period drops the old period's signals, the value popup is
// fed again when the bars under it change, F6 and the scroll position of the unit.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>

#include "platform/Conversions.h"
#include "platform/Messages.h"
#include "quotaris/analysis/DetailWnd.h"
#include "quotaris/services/CommandIds.h"
#include "quotaris/tests/KLineFixture.h"
#include "testing/MessageBoxAnswers.h"

using namespace klinetest;

namespace {

// The close shown in the price chart's title: the piece after "收:".
CString TitleClose(CATTLineView* p)
{
    // The value is its own title item directly after its label, so the loop stops one short of the
    // end: a label in last place has no value to return. The label must match exactly; without one
    // the result is empty, which no Price() text equals.
    for (INT_PTR i = 0; i + 1 < p->m_TitleItems.GetSize(); ++i)
        if (p->m_TitleItems[i].strText == u"收:")
            return p->m_TitleItems[i + 1].strText;
    return CString();
}

// Bars hold prices as integers in ten-thousandths, so 123400 gives "12.34 ". The trailing space
// belongs to the title's text, and the comparisons with TitleClose are exact, so it must stay.
CString Price(int value)
{
    CString s;
    s.Format(u"%.02f ", value / 10000.0);
    return s;
}

// Adds to the K-line fixture a security that can be both charted and found in the quote and
// definition lists, and short access to the main pane's bars.
class KLineCorrectionsTest : public KLineTest
{
protected:
    // Day bars go to the store first, then the quote record and the definition entry, all under
    // the same code. The code also serves as the name, which is what the popup test compares
    // GetName() with. Two calls register two neighbouring securities, and PgDn relies on the order
    // of the calls.
    void Security(const char* code, int bars)
    {
        WriteDays(CString(code), bars);
        QUOTEREC q {};
        q.market = MARKET_SH;
        strcpy(q.code, code);
        strcpy(q.name, code);
        quotes->m_cacheSH.Append(q);
        stockDefine d {};
        d.index = -1;
        d.market = MARKET_SH;
        strcpy(d.code, code);
        quotes->m_defineList.Add(d);
    }
    // Reads through the main pane on each call, so after a reload or a change of security the same
    // index gives the new bar. There is no bounds check; callers keep below m_nBarCount.
    const UNIKDATA& Bar(int i) { return Main()->m_pBars[i]; }
};

} // namespace

TEST_F(KLineCorrectionsTest, TheTitlesShowTheBarUnderTheCrossHairAndChangeWhenItCrossesIntoTheNext)
{
    Security("600000", 200);
    MakeUnit();
    unit->SetStock(u"600000", MARKET_SH);
    unit->SetSubRowCount(2);
    CATTLineView* p = Main();
    ASSERT_EQ(Price(Bar(p->m_nBarCount - 1).close), TitleClose(p)) << "no cursor: the newest bar";
    unit->SetCursorMode(1);
    const AXISPARAM& a = p->AxisParam();
    // A bar away from the newest one. The two checks below make sure its close differs from the
    // newest bar's and from its right neighbour's; with equal closes a title that never changed
    // would pass.
    const int bar = a.nFirstVisible + 20;
    ASSERT_NE(Bar(bar).close, Bar(p->m_nBarCount - 1).close);
    ASSERT_NE(Bar(bar).close, Bar(bar + 1).close);
    const int x = p->BarToX(bar);
    qvtest::MouseMove(p->GetSafeHwnd(), x, 100);
    EXPECT_EQ(bar, p->m_nSelectedBar);
    EXPECT_EQ(Price(Bar(bar).close), TitleClose(p));
    // The volume row's title is of the same bar.
    CATTLineView* volume = unit->Pane(1);
    // The main pane's bar is read from m_nSelectedBar, the volume pane's from m_nCursorIndex; both
    // are indexes into the same bars and must agree after one mouse move in the main pane.
    EXPECT_EQ(bar, volume->m_nCursorIndex);
    CString volumeTitle;
    // All pieces are joined, since only a difference between the two bars' titles matters here and
    // not which piece changes.
    for (INT_PTR i = 0; i < volume->m_TitleItems.GetSize(); ++i)
        volumeTitle += volume->m_TitleItems[i].strText;
    // Into the next bar: a new title.
    qvtest::MouseMove(p->GetSafeHwnd(), p->BarToX(bar + 1), 100);
    EXPECT_EQ(Price(Bar(bar + 1).close), TitleClose(p));
    CString volumeNext;
    for (INT_PTR i = 0; i < volume->m_TitleItems.GetSize(); ++i)
        volumeNext += volume->m_TitleItems[i].strText;
    EXPECT_NE(volumeTitle, volumeNext);
    unit->SetCursorMode(0);
}

// Every road to the week chart: the day chart's table and marks go; while the marks are shown
// the table is the week bars' own.
TEST_F(KLineCorrectionsTest, EveryRoadToAnotherPeriodReplacesTheOldPeriodsSignals)
{
    Security("600000", 400);
    MakeUnit();
    unit->SetStock(u"600000", MARKET_SH);
    // Each entry takes the unit from the day chart to the week chart through a different entry
    // point; the loop below demands the same result from all three.
    const struct
    {
        const char* name;
        std::function<void(CKLineWnd&)> toWeek;
    } roads[] = {
        {"menu command", [](CKLineWnd& u) { u.GetCurView()->SendMessage(WM_COMMAND, ID_PERIOD_WEEK); }},
        {"F8",
         [](CKLineWnd& u) {
             qvtest::KeyDown(u.GetCurView()->GetSafeHwnd(), VK_F8);
             qvtest::KeyUp(u.GetCurView()->GetSafeHwnd(), VK_F8);
         }},
        {"broadcast 3",
         [](CKLineWnd& u) {
             // Family 9 with length 2 is the week chart, as ChangePeriod(9, 1) below is the day
             // chart; the loop checks the length through m_nPeriod.
             UNIT_SETPERIOD week;
             week.nFamily = 9;
             week.nLength = 2;
             u.ProcessCommand(UCMD_SETPERIOD, LPARAM(&week));
         }},
    };
    // Packs date and kind into one number so that two tables compare as plain vectors: 20260105
    // with kind 2 becomes 202601052. This needs a kind of one digit, and the result still fits an
    // int.
    auto dates = [&] {
        std::vector<int> out;
        for (INT_PTR i = 0; i < unit->m_arrSignals.GetSize(); ++i)
            out.push_back(unit->m_arrSignals[i].nDate * 10 + unit->m_arrSignals[i].nKind);
        return out;
    };
    // Signal marks are draw figures of kind 11 in the main pane; other figures in the same list
    // are not counted.
    auto marks = [&] {
        int n = 0;
        for (INT_PTR i = 0; i < Main()->m_arrDrawFigures.GetSize(); ++i)
            n += Main()->m_arrDrawFigures[i]->m_nKind == 11;
        return n;
    };
    for (bool shown : {true, false}) {
        for (const auto& r : roads) {
            SCOPED_TRACE(testing::Message() << r.name << (shown ? ", marks shown" : ", marks hidden"));
            // The pass before left the unit on the week chart, so each one starts again from the
            // day chart, with table and marks cleared before the signals are run.
            unit->ChangePeriod(9, 1, true);
            ASSERT_EQ(1, Main()->m_nPeriod);
            unit->m_bSignalMarks = shown;
            unit->ClearSignalMarks();
            unit->RunSignals(shown);
            // A copy, because the switch replaces the table it was made from. It must not be
            // empty, or finding the day signals gone afterwards would prove nothing.
            const std::vector<int> day = dates();
            ASSERT_FALSE(day.empty());
            r.toWeek(*unit);
            ASSERT_EQ(2, Main()->m_nPeriod);
            // With the marks hidden the switch only has to empty the table and take the marks
            // away; there is no week table to compare, so the pass ends here.
            if (!shown) {
                EXPECT_EQ(0, unit->m_arrSignals.GetSize()) << "the next-day hint would read the day chart's table";
                EXPECT_EQ(0, marks());
                continue;
            }
            // The table as the switch itself left it. Clearing it and running the signals once
            // more on the week bars must give the same entries and the same number of marks, so
            // neither old day signals nor doubled marks can remain.
            const std::vector<int> after = dates();
            const int afterMarks = marks();
            unit->ClearSignalMarks();
            unit->RunSignals(true);
            EXPECT_EQ(dates(), after) << "the table of the week bars";
            EXPECT_NE(day, after);
            EXPECT_EQ(marks(), afterMarks);
        }
    }
}

TEST_F(KLineCorrectionsTest, ThePopupFollowsTheNewestBarsValuesAndTheSecurityReachedByPgDn)
{
    // The second security has fewer bars on purpose: index 59, selected in the first, does not
    // exist in the second, so the popup cannot simply keep the old index.
    Security("600000", 60);
    Security("600001", 30);
    MakeUnit();
    CDetailWnd popup;
    ASSERT_TRUE(popup.Create(host.get()));
    // The chart feeds whichever popup is set here. It is a local object while the unit belongs to
    // the fixture, so it has to be taken out again before the test ends.
    CDetailWnd::SetProgramPopup(&popup);
    unit->SetExRightsMode(0);
    unit->SetStock(u"600000", MARKET_SH);
    CATTLineView* p = Main();
    const int last = p->m_nBarCount - 1;
    ASSERT_EQ(59, last);
    unit->SetCursorMode(1);
    // The newest bar is selected by hand and the popup fed once directly, so the later checks
    // start from a known value without a mouse move.
    p->m_nSelectedBar = last;
    p->FeedDetailWnd();
    ASSERT_NEAR(Bar(last).close / 10000.0, popup.Value(DV_CLOSE), 1e-9);

    // A quote of the newest bar's day: the bar takes its price, and so does the popup.
    QUOTEREC* q = quotes->m_cacheSH.Find(u"600000", MARKET_SH);
    ASSERT_NE(nullptr, q);
    // The quote has to fall on the newest bar's own day, or it would not belong to that bar. The
    // date is split by division: 20260105 gives year 2026, month 1 and day 5.
    const int d = Bar(last).date;
    q->time = int32_t(CTime(d / 10000, d / 100 % 100, d % 100, 10, 30, 0).GetTime());
    // The open stays the bar's own while the latest price moves by 0.37, a change of 3700 in the
    // bar's units. High and low are placed outside both, so the quote is consistent in itself.
    q->open = Bar(last).open / 10000.0f;
    q->latest = Bar(last).close / 10000.0f + 0.37f;
    q->high = q->latest + 0.1f;
    q->low = q->open - 0.1f;
    q->volume = 123400;
    q->amount = 1.5e6;
    // Passed by address through an LPARAM, so the receiver sees only the layout: the order and
    // types of the members must stay as they are.
    struct
    {
        HWND window;
        CString code;
        int market;
    } update {0, u"600000", MARKET_SH};
    unit->ProcessCommand(UCMD_QUOTEUPDATE, LPARAM(&update));
    ASSERT_EQ(last, p->m_nBarCount - 1) << "updated in place";
    // The bar's close is the quote's float rounded to the nearest ten-thousandth; without the
    // added 0.5 a product just below a whole number would be cut to one less.
    ASSERT_EQ(int(q->latest * 10000 + 0.5f), Bar(last).close);
    EXPECT_NEAR(Bar(last).close / 10000.0, popup.Value(DV_CLOSE), 1e-9);

    // PgDn to a security with fewer bars: its newest bar, not the previous security's.
    const double before = popup.Value(DV_CLOSE);
    qvtest::KeyDown(p->GetSafeHwnd(), VK_NEXT);
    qvtest::KeyUp(p->GetSafeHwnd(), VK_NEXT);
    ASSERT_EQ(CString(u"600001"), Main()->m_strCode);
    ASSERT_EQ(30, Main()->m_nBarCount);
    ASSERT_NE(Bar(29).close / 10000.0, before);
    EXPECT_EQ(CString(u"600001"), popup.GetName());
    EXPECT_NEAR(Bar(29).close / 10000.0, popup.Value(DV_CLOSE), 1e-9);

    // The cross-hair ends and the program popup is unset before the window is destroyed, so the
    // unit, which outlives this function, keeps no pointer to a dead popup.
    unit->SetCursorMode(0);
    CDetailWnd::SetProgramPopup(nullptr);
    popup.DestroyWindow();
}

TEST_F(KLineCorrectionsTest, DraggingTheTimeAxisSetsTheUnitsScrollPosition)
{
    Security("600000", 600);
    MakeUnit();
    unit->SetStock(u"600000", MARKET_SH);
    // Windows limits a scroll position to the bar's range. A range up to 1000 holds every index of
    // the 600 bars, so the position read at the end is not a clipped one.
    unit->SetScrollRange(SB_HORZ, 0, 1000, FALSE);
    CATTLineView* p = Main();
    // A reference, so it shows the axis after the drag, while `first` keeps the value from before
    // it.
    const AXISPARAM& a = p->AxisParam();
    const int first = a.nFirstVisible;
    CRect rc;
    p->GetClientRect(&rc);
    // Halfway between the bottom of the plot area and the bottom of the window, which is the strip
    // of the time axis; a drag inside the plot would not test this.
    const int y = (p->m_nAreaBottom + rc.bottom) / 2;
    qvtest::Drag(p->GetSafeHwnd(), 600, y, 400, y);
    ASSERT_NE(first, a.nFirstVisible) << "the drag scrolled";
    EXPECT_EQ(a.nFirstVisible, unit->GetScrollPos(SB_HORZ));
}

// Minute charts: the shown time labels never run into each other, and every day that starts in
// the chart has its date label.
TEST_F(KLineCorrectionsTest, MinuteTimeLabelsDoNotOverlapAndEveryDayKeepsItsDate)
{
    // The day bars only give the unit a security to show; the loop below replaces them with minute
    // bars built by hand.
    Security("600000", 30);
    MakeUnit(1000, 300);
    unit->SetStock(u"600000", MARKET_SH);
    CATTLineView* p = Main();
    // Label widths are measured with the pane's own label font. The old font goes back into the
    // device context at the end, before the context is released.
    CClientDC dc(p);
    CFont* old = dc.SelectObject(&p->m_fontLabel);
    // Six trading days across a weekend and a change of month, so neighbouring labels have
    // different widths, such as 11/30 and 12/1.
    const int days[] = {20261124, 20261125, 20261126, 20261127, 20261130, 20261201};
    for (int length : {5, 15, 30}) {
        std::vector<UNIKDATA> bars;
        int close = 100000;
        // A day has 48 five-minute bars, so lengths 5, 15 and 30 give 48, 16 and 8 bars a day, or
        // 288, 96 and 48 in all.
        for (int d : days)
            for (int i = 0; i < 48 / (length / 5); ++i) {
                UNIKDATA b {};
                b.date = d;
                b.time = CCommonFun::IndexToHismin(MARKET_SH, i, length);
                b.open = close;
                // A fixed pattern of steps between -250 and +250, the same in each run: i = 1
                // gives 37 % 11 = 4, so 200 - 250 = -50.
                close += (i * 37 % 11) * 50 - 250;
                b.close = close;
                b.high = std::max(b.open, b.close) + 100;
                b.low = std::min(b.open, b.close) - 100;
                b.volume = 1000 + i * 10;
                bars.push_back(b);
            }
        // Kind 8 marks minute bars. Kind and length are set before the bars are handed over and
        // the axis is rebuilt, so that the axis is laid out for the right period.
        p->m_nDataKind = 8;
        p->m_nPeriod = length;
        // A heap copy for the pane; the test does not delete it after SetBars. The vector stays
        // behind for the date checks below.
        UNIKDATA* copy = new UNIKDATA[bars.size()];
        std::copy(bars.begin(), bars.end(), copy);
        p->SetBars(copy, int(bars.size()));
        // The axis is built from the new bars first, then the bars are shared with the other rows,
        // then all panes are refreshed; a refresh before that would work on the day bars.
        unit->RebuildTimeAxis();
        unit->ShareBars();
        unit->RefreshAllPanes();
        // The pitch is the distance from one bar to the next in pixels. With 30-minute bars a day
        // is 8 pixels wide at pitch 1 and 160 at pitch 20, so both crowded and roomy labels occur.
        for (double pitch : {1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 6.5, 7.0, 9.0, 12.0, 20.0}) {
            SCOPED_TRACE(testing::Message() << length << "-minute bars, pitch " << pitch);
            p->AxisParam().dPitch = pitch;
            // Far more than there are bars, so the chart ends at its right end whatever the pitch;
            // the layout after it makes the labels for that position.
            p->MoveRight(100000);
            p->Relayout();
            struct Shown
            {
                int x;
                CString text;
            };
            std::vector<Shown> shown;
            for (INT_PTR i = 0; i < p->m_TimeLabels.GetSize(); ++i) {
                const CAV_AXIS_LABEL_ITEM& l = p->m_TimeLabels[i];
                // Labels with flag 0x20 or without text are not counted as shown, so they may lie
                // over others.
                if (!(l.nFlags & 0x20) && !l.strText.IsEmpty())
                    shown.push_back({l.x, l.strText});
            }
            // Without this check a chart with no labels at all would pass the overlap loop.
            ASSERT_FALSE(shown.empty());
            // Texts drawn from their x: each ends, with a gap, before the next begins.
            for (size_t i = 1; i < shown.size(); ++i)
                EXPECT_GE(shown[i].x - shown[i - 1].x, dc.GetTextExtent(shown[i - 1].text).cx + 3)
                    << QvToUtf8(shown[i - 1].text) << " runs into " << QvToUtf8(shown[i].text);
            // A day whose start is a label's width and gap after the previous day's has its date.
            const AXISPARAM& a = p->AxisParam();
            // The space a date needs: the width of a five-character date and a small gap, used
            // both against the previous day's start and against the right edge.
            const int room = dc.GetTextExtent(u"12/31").cx + 4;
            // Far to the left, so the first change of day has room. The day that begins at bar 0
            // is not checked, because the loop looks only for changes between neighbours.
            int previousStart = -100000;
            for (int b = 1; b < int(bars.size()); ++b) {
                if (bars[b].date == bars[b - 1].date)
                    continue;
                const int x = p->BarToX(b);
                // The start is recorded before any skip, so a day without room still counts as the
                // predecessor of the next. With 30-minute bars at pitch 3 the starts are 24 pixels
                // apart, and if a label needs more than that, each day after the first change is
                // skipped.
                const int before = previousStart;
                previousStart = x;
                if (b < a.nFirstVisible || b > a.nLastVisible || x - before < room || x >= p->m_nAreaRight - room)
                    continue;
                CString date;
                // Month and day without leading zeros: 20261201 reads 12/1.
                date.Format(u"%d/%d", bars[b].date / 100 % 100, bars[b].date % 100);
                bool found = false;
                for (const Shown& s : shown)
                    found = found || s.text == date;
                // Built only for the failure message: each label as text@x/flags, including the
                // hidden ones.
                std::string all;
                for (INT_PTR i = 0; i < p->m_TimeLabels.GetSize(); ++i)
                    all += " " + QvToUtf8(p->m_TimeLabels[i].strText) + "@" + std::to_string(p->m_TimeLabels[i].x) +
                           "/" + std::to_string(p->m_TimeLabels[i].nFlags);
                EXPECT_TRUE(found) << "no label " << QvToUtf8(date) << " at " << x << ", labels:" << all;
            }
        }
    }
    dc.SelectObject(old);
}

// The operations the chart offers without a caller of its own.
TEST_F(KLineCorrectionsTest, TheOfferedOperationsScrollByPagesSetTheRangeWriteTheSettingsAndSave)
{
    Security("600000", 600);
    MakeUnit();
    unit->SetStock(u"600000", MARKET_SH);
    CATTLineView* p = Main();
    // `a` follows the live axis while `first` and `span` are copies from before the paging. There
    // must be more than one page of bars to the left, or PageLeft would stop at the start and move
    // less than a span.
    AXISPARAM& a = p->AxisParam();
    const int first = a.nFirstVisible, span = a.nScrollSpan;
    ASSERT_GT(span, 10);
    ASSERT_GT(first, span);
    p->PageLeft();
    EXPECT_EQ(first - span, a.nFirstVisible);
    p->PageRight();
    EXPECT_EQ(first, a.nFirstVisible);
    EXPECT_EQ(p->m_nBarCount - 1, a.nLastVisible);
    // Maximum first, then minimum, in the bars' units: 15.00 and 9.00.
    p->SetValueRange(150000, 90000);
    EXPECT_EQ(150000, a.nMaxY);
    EXPECT_EQ(90000, a.nMinY);
    p->SetPeriodLength(2);
    EXPECT_EQ(2, p->m_nPeriod);
    p->SetPaneCursorMode(1);
    EXPECT_EQ(1, p->m_nCursorMode);
    p->EnablePaint(false);
    EXPECT_FALSE(p->m_bPaintEnabled);
    p->EnablePaint(true);

    // The colours and the axis sides written come back in the next chart (the writers only
    // write into sections that exist).
    WriteBytes(PathOf("config/QuotarisSys.ini"),
               "[\\SysParam\\Color]\r\nclrTitle=16777215\r\n[\\SysParam\\General]\r\nRightAxis=1\r\n");
    // The axis sides are the reverse of the RightAxis=1 just written to the file, so reading 0
    // back shows that the writer replaced the value.
    p->m_crBack = 0x102030;
    p->m_crScale = 0x405060;
    p->m_bLeftAxis = 1;
    p->m_bRightAxis = 0;
    p->WriteColours();
    p->WriteAxisSides();
    // The old unit is destroyed first, so the values checked below can only come from the settings
    // file. `p` points into the old unit until it is fetched again further down.
    unit.reset();
    MakeUnit();
    EXPECT_EQ(COLORREF(0x102030), Main()->m_crBack);
    EXPECT_EQ(COLORREF(0x405060), Main()->m_crScale);
    EXPECT_EQ(1, Main()->m_bLeftAxis);
    EXPECT_EQ(0, Main()->m_bRightAxis);

    // Relative display with the last bar as base: its close reads 0 (the title shows the newest
    // bar), the bars stay as they were.
    unit->SetStock(u"600000", MARKET_SH);
    p = Main();
    const int close = Bar(p->m_nBarCount - 1).close;
    unit->SetRelativeBase(1);
    for (int r = 0; r < unit->GetRowCount(); ++r)
        EXPECT_TRUE(unit->Pane(r)->m_bRelative);
    EXPECT_EQ(close, Bar(p->m_nBarCount - 1).close);
    EXPECT_EQ(Price(0), TitleClose(p)) << "the base bar's close, relative to itself";
    unit->SetRelativeDisplay(false);
    EXPECT_FALSE(p->m_bRelative);

    // The save of the rows: only when logged on, with its message.
    const std::string file = PathOf("TechData.dat");
    // Logged off, the save returns false and creates no file; checking the file here also shows
    // that the one measured below comes from the second call.
    theApp.m_bLoggedOn = 0;
    EXPECT_FALSE(p->SaveUnitLayout());
    EXPECT_FALSE(std::filesystem::exists(file));
    theApp.m_bLoggedOn = 1;
    {
        // Answers the message box with OK, so the save does not wait for a user, and records its
        // text for the check.
        qvtest::MessageBoxAnswers boxes({IDOK});
        EXPECT_TRUE(p->SaveUnitLayout());
        ASSERT_EQ(1u, boxes.Texts().size());
        EXPECT_EQ(u"技术指标组保存成功！", boxes.Texts()[0]);
    }
    theApp.m_bLoggedOn = 0;
    // The exact size of the saved file; a change to the layout of the saved records shows up here.
    EXPECT_EQ(180256u, std::filesystem::file_size(file));
}

// The row and pane operations offered without a caller, on a chart of three rows.
TEST_F(KLineCorrectionsTest, TheRowOperationsOfferedWithoutACaller)
{
    Security("600000", 600);
    // Each case gets a fresh unit with three rows from the loop below, so none depends on what
    // another left behind. An ASSERT that fails inside a lambda leaves only that lambda, and the
    // next case still runs.
    const struct
    {
        const char* what;
        std::function<void(CKLineWnd&)> run;
    } cases[] = {
        {"a relayout puts the cursor back over the selected bar only when asked",
         [](CKLineWnd& u) {
             CATTLineView* p = u.GetCurView();
             const int bar = p->AxisParam().nFirstVisible + 7;
             p->m_nSelectedBar = bar;
             // A cursor position of 0 serves as a marker: it must survive the relayout that is not
             // asked to move the cursor.
             p->m_nCursorX = 0;
             u.RelayoutRows(false);
             EXPECT_EQ(0, p->m_nCursorX);
             u.RelayoutRows(true);
             EXPECT_EQ(p->BarToX(bar), p->m_nCursorX);
         }},
        {"the first selected tool of the rows goes, the others stay",
         [](CKLineWnd& u) {
             // The selected tool sits in the lower of the two rows, so the search has to pass over
             // an unselected one in the row above before it finds it.
             TestTool* kept = new TestTool;
             TestTool* chosen = new TestTool;
             kept->m_pView = u.Pane(1);
             chosen->m_pView = u.Pane(2);
             u.Pane(1)->m_arrDrawFigures.Add(kept);
             u.Pane(2)->m_arrDrawFigures.Add(chosen);
             chosen->SelectFigure();
             ASSERT_TRUE(chosen->m_bSelected);
             EXPECT_TRUE(u.DeleteFirstSelectedTool());
             EXPECT_EQ(1, u.Pane(1)->m_arrDrawFigures.GetSize());
             EXPECT_EQ(0, u.Pane(2)->m_arrDrawFigures.GetSize());
             EXPECT_FALSE(u.DeleteFirstSelectedTool()) << "none selected";
         }},
        {"one time point replaced in place; an absent one changes nothing",
         [](CKLineWnd& u) {
             ASSERT_GT(u.m_arrTimeAxis.GetSize(), 10);
             // A copy, because the entry itself is overwritten. After the replacement the old date
             // and time are no longer on the axis, so the second call, which asks for the same
             // pair, returns -1.
             const _TIME_AXIS_PNT_ old = u.m_arrTimeAxis[5];
             const INT_PTR n = u.m_arrTimeAxis.GetSize();
             EXPECT_EQ(5, u.ReplaceTimePoint(old.date, old.time, old.date, 150000));
             EXPECT_EQ(old.date, u.m_arrTimeAxis[5].date);
             EXPECT_EQ(150000, u.m_arrTimeAxis[5].time);
             EXPECT_EQ(-1, u.ReplaceTimePoint(old.date, old.time, 1, 1));
             EXPECT_EQ(n, u.m_arrTimeAxis.GetSize());
         }},
        {"the hover text is the row's under the point",
         [](CKLineWnd& u) {
             CATTLineView* volume = u.Pane(1);
             CRect r;
             volume->GetWindowRect(&r);
             // The same point in two coordinate systems: half the width and height inside the
             // volume pane, and the centre of its screen rectangle converted to the unit's client
             // area.
             CPoint at = r.CenterPoint();
             u.ScreenToClient(&at);
             CString rowText, unitText;
             ASSERT_TRUE(volume->GetHoverText(r.Width() / 2, r.Height() / 2, rowText));
             EXPECT_TRUE(u.GetRowsHoverText(at, unitText));
             EXPECT_EQ(rowText, unitText);
             EXPECT_FALSE(u.GetRowsHoverText(CPoint(10, 100000), unitText)) << "under no row";
         }},
        {"a date's bar shows 12 bars from the left in every row, from the current pane only",
         [](CKLineWnd& u) {
             CATTLineView* p = u.GetCurView();
             const int date = p->m_pBars[100].date;
             // A pane that is not the current one refuses and returns false. From the current pane
             // all rows move together: bar 100 less 12 gives 88 as the first visible bar.
             EXPECT_FALSE(u.Pane(1)->ScrollToDate(date));
             EXPECT_TRUE(p->ScrollToDate(date));
             for (int r = 0; r < 3; ++r)
                 EXPECT_EQ(88, u.Pane(r)->AxisParam().nFirstVisible) << r;
             // A date beyond all bars: nothing to scroll to, so false.
             EXPECT_FALSE(p->ScrollToDate(30000101));
         }},
        {"selection mode on out of the cross-hair ends it",
         [](CKLineWnd& u) {
             u.m_bSelectMode = false;
             u.SetCursorMode(1);
             u.GetCurView()->ToggleSelectMode();
             EXPECT_TRUE(u.m_bSelectMode);
             EXPECT_EQ(0, u.m_nCursorMode);
             EXPECT_EQ(0, u.Pane(1)->m_nCursorMode);
             u.GetCurView()->ToggleSelectMode();
             EXPECT_FALSE(u.m_bSelectMode);
             EXPECT_TRUE(CATTLineView::IsDrawToolKind(13));
             EXPECT_FALSE(CATTLineView::IsDrawToolKind(14));
         }},
        {"the refresh list holds the current pane alone, under its period, market and code",
         [this](CKLineWnd& u) {
             // The lower pane is refused, so the count taken next is the true starting point. The
             // new item is appended, which makes `before` its index.
             EXPECT_FALSE(u.Pane(1)->AddToRefreshList());
             const int before = store->GetRefreshItemCount();
             ASSERT_TRUE(u.GetCurView()->AddToRefreshList());
             ASSERT_EQ(before + 1, store->GetRefreshItemCount());
             const DM_REFRESH_ITEM* item = store->GetRefreshItem(before);
             EXPECT_EQ(9, item->param.kind);
             EXPECT_EQ(MARKET_SH, item->param.market);
             EXPECT_STREQ("600000", item->param.code);
             // Removing from a pane that is not the current one leaves the item in the list.
             u.Pane(1)->RemoveFromRefreshList();
             EXPECT_EQ(before + 1, store->GetRefreshItemCount());
             u.GetCurView()->RemoveFromRefreshList();
             EXPECT_EQ(before, store->GetRefreshItemCount());
         }},
        {"the day chart at pitch 8; months between two dates",
         [](CKLineWnd& u) {
             CATTLineView* p = u.GetCurView();
             // Leaves the day chart first; otherwise kind 9 and period 1 would already hold and
             // the call could do nothing unnoticed.
             p->SendMessage(WM_COMMAND, ID_PERIOD_WEEK, 0);
             ASSERT_FALSE(p->m_nDataKind == 9 && p->m_nPeriod == 1) << "a week chart first";
             p->DayChartAtPitch8();
             EXPECT_EQ(9, p->m_nDataKind);
             EXPECT_EQ(1, p->m_nPeriod);
             EXPECT_DOUBLE_EQ(8.0, p->AxisParam().dPitch);
             // Counts calendar months and ignores the days: 12 for the year plus 3 - 1 gives 14.
             // The second pair is one day apart but crosses a month, and the earlier date comes
             // first, so -1.
             EXPECT_EQ(14, CATTLineView::MonthsBetween(20260315, 20250105));
             EXPECT_EQ(-1, CATTLineView::MonthsBetween(20251231, 20260101));
         }},
        {"comparison figures: the first, the one of a security, and the refresh of a minute chart",
         [](CKLineWnd& u) {
             CATTLineView* p = u.GetCurView();
             EXPECT_EQ(nullptr, p->FindComparison());
             p->AddAnalysisTechnique(43);
             p->AddAnalysisTechnique(43);
             ASSERT_EQ(3, p->m_arrFigures.GetSize());
             // Index 0 is the price chart; the two comparisons follow in the order they were
             // added.
             CATTFigure* first = p->m_arrFigures[1];
             CATTFigure* second = p->m_arrFigures[2];
             // The compared security as a restored figure holds it: in its own record.
             strcpy(first->m_cmp.szCode, "600010");
             first->m_cmp.wMarket = short(MARKET_SH);
             strcpy(second->m_cmp.szCode, "000001");
             second->m_cmp.wMarket = short(MARKET_SZ);
             EXPECT_EQ(first, p->FindComparison());
             EXPECT_EQ(second, p->FindComparison(u"000001", MARKET_SZ));
             // Code and market must both match: 000001 is held for Shenzhen only, so the same code
             // in Shanghai finds nothing.
             EXPECT_EQ(nullptr, p->FindComparison(u"000001", MARKET_SH));
             // The refresh is tried on a connected minute chart, with m_bNeedMore set so that its
             // return to 0 can be seen. theApp is shared by all tests, so the connected flag is
             // put back at the end.
             theApp.m_bConnected = 1;
             p->m_nDataKind = 8;
             p->m_bNeedMore = 1;
             p->RefreshComparison();
             EXPECT_EQ(0, p->m_bNeedMore);
             theApp.m_bConnected = 0;
         }},
        {"back to one row: the price chart alone",
         [](CKLineWnd& u) {
             // An extra figure beside the price chart, so the reset has something to take out of
             // the main row as well as the lower rows. The figure that remains is number 10, the
             // price chart.
             u.GetCurView()->AddAnalysisTechnique(3);
             u.ResetToSingleRow();
             EXPECT_EQ(1, u.GetShownRowCount());
             ASSERT_EQ(1, u.GetCurView()->m_arrFigures.GetSize());
             EXPECT_EQ(10u, u.GetCurView()->m_arrFigures[0]->GetATT());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MakeUnit();
        unit->SetStock(u"600000", MARKET_SH);
        unit->SetSubRowCount(3);
        ASSERT_EQ(3, unit->GetShownRowCount());
        c.run(*unit);
        unit.reset();
    }
}

// The selected price chart removed: alone in a lower row the row goes; alone in the main row or
// in the last shown row it stays, with the message; beside another figure it leaves the list and
// the pane binds its other figures again. A price chart never bound has no parameter block and
// stays.
TEST_F(KLineCorrectionsTest, TheSelectedPriceChartLeavesItsRowOrItsPane)
{
    Security("600000", 300);
    MakeUnit();
    unit->SetStock(u"600000", MARKET_SH);
    const std::u16string kLastView = u"Cannot remove the last view in current frame window!";
    // Removal works on the selected figure, so the first one in the list is selected each time;
    // the callers make sure that this is the price chart.
    auto removeFirst = [](CATTLineView* p) {
        p->m_nSelFigure = 0;
        p->RemoveSelectedPriceChart();
    };

    // One row: the price chart alone stays.
    unit->ResetToSingleRow();
    ASSERT_EQ(1, unit->GetShownRowCount());
    ASSERT_EQ(1, Main()->m_arrFigures.GetSize());
    // The chart must be bound here, or the removal would leave it for the other reason, the
    // missing parameter block, and not because it is the last view.
    ASSERT_NE(nullptr, Main()->m_arrFigures[0]->GetParam());
    {
        qvtest::MessageBoxAnswers boxes({IDOK});
        removeFirst(Main());
        ASSERT_EQ(1u, boxes.Texts().size());
        EXPECT_EQ(kLastView, boxes.Texts()[0]);
    }
    EXPECT_EQ(1, Main()->m_arrFigures.GetSize());
    EXPECT_EQ(1, unit->GetShownRowCount());

    // Three rows, a price chart alone in the lowest: its row goes, the main row keeps its chart.
    unit->SetSubRowCount(3);
    ASSERT_EQ(3, unit->GetShownRowCount());
    CATTLineView* low = unit->Pane(2);
    // The row is emptied and given only a price chart. Adding it does not bind it, so the first
    // removal below leaves it alone; SetFiguresData then gives it the parameter block and the
    // second removal takes the row.
    low->DeleteAllFigures();
    low->AddAnalysisTechnique(10);
    removeFirst(low);
    EXPECT_EQ(3, unit->GetShownRowCount()) << "not bound yet: no parameter block";
    low->SetFiguresData();
    ASSERT_NE(nullptr, low->m_arrFigures[0]->GetParam());
    {
        // No answers are prepared: removing a lower row must not open a message box. `low` is not
        // used again after this, as its row is gone.
        qvtest::MessageBoxAnswers boxes;
        removeFirst(low);
        EXPECT_TRUE(boxes.Texts().empty());
    }
    EXPECT_EQ(2, unit->GetShownRowCount());
    {
        qvtest::MessageBoxAnswers boxes({IDOK});
        removeFirst(Main());
        ASSERT_EQ(1u, boxes.Texts().size()) << "the main row holds the unit's bars";
    }
    EXPECT_EQ(2, unit->GetShownRowCount());
    ASSERT_EQ(1, Main()->m_arrFigures.GetSize());

    // Beside a moving average: the price chart leaves the list, the average is bound again.
    CATTLineView* p = Main();
    p->AddAnalysisTechnique(3);
    p->SetFiguresData();
    ASSERT_EQ(2, p->m_arrFigures.GetSize());
    CATTFigure* average = p->m_arrFigures[1];
    // The average's link to the bars is cut by hand, so the pointer and count found after the
    // removal can only come from a new binding.
    average->m_pBars = nullptr;
    average->m_nBarCount = 0;
    removeFirst(p);
    ASSERT_EQ(1, p->m_arrFigures.GetSize());
    EXPECT_EQ(average, p->m_arrFigures[0]);
    EXPECT_EQ(-1, p->m_nSelFigure);
    EXPECT_EQ(p->m_nBarCount, average->m_nBarCount) << "bound again";
    EXPECT_EQ(p->m_pBars, average->m_pBars);
    // The chart still draws and scrolls without its candles.
    unit->RefreshAllPanes();
    p->UpdateWindow();
    qvtest::KeyDown(p->GetSafeHwnd(), VK_LEFT);
    qvtest::KeyUp(p->GetSafeHwnd(), VK_LEFT);
    qvtest::PumpMessages();
}

// A comparison figure's bars: the request laid out as the store's record (_DM_REQ_DATA) wants it,
// the compared security's bars as the store holds them, the unit's axis over both securities;
// a security the store lacks leaves the figure without bars and the axis to the chart's own.
TEST_F(KLineCorrectionsTest, AComparisonFigureLoadsItsOwnSecuritysBarsOverThePanesRange)
{
    Security("600000", 300);
    MakeUnit();
    unit->SetStock(u"600000", MARKET_SH);
    CATTLineView* p = Main();
    ASSERT_EQ(300, p->m_nBarCount);
    p->AddAnalysisTechnique(43);
    CATTFigure* f = p->m_arrFigures[p->m_arrFigures.GetSize() - 1];
    ASSERT_EQ(43u, f->GetATT());

    // The request: the record's offsets, the pane's range, the figure's security and period.
    auto i32 = [](const BYTE* r, int at) {
        int32_t v;
        memcpy(&v, r + at, 4);
        return v;
    };
    // The values differ from each other and from the chart's own security and period, so a field
    // in the wrong place or taken from the pane shows up.
    strcpy(f->m_cmp.szCode, "000002");
    f->m_cmp.wMarket = short(MARKET_SZ);
    f->m_cmp.nDataKind = 9;
    f->m_cmp.nPeriod = 2;
    unit->m_nExRights = 1;
    p->m_nRangeBegin = 20200105;
    p->m_nRangeEnd = 20211231;
    p->m_nSpanUnit = 3;
    p->m_nMaxBars = 500;
    p->m_nSpan = 7;
    // The count depends on the range mode: mode 1 takes m_nMaxBars, mode 2 takes m_nSpan, and mode
    // 3 sends 0.
    const struct
    {
        int mode, count;
    } modes[] = {{1, 500}, {2, 7}, {3, 0}};
    for (const auto& m : modes) {
        SCOPED_TRACE(m.mode);
        p->m_nRangeMode = m.mode;
        _DM_REQ_DATA req;
        // Filled with a pattern other than zero, so a field the function forgets to write fails
        // its check, including those expected to be 0.
        memset(&req, 0xCC, sizeof req);
        p->FillComparisonRequest(f, req);
        const BYTE* r = reinterpret_cast<const BYTE*>(&req);
        uint16_t market;
        memcpy(&market, r, 2);
        EXPECT_EQ(MARKET_SZ, market);
        char16_t code[21];
        memcpy(code, r + 2, sizeof code);
        EXPECT_EQ(std::u16string(u"000002"), std::u16string(code));
        EXPECT_EQ(20200105, i32(r, 44));
        EXPECT_EQ(200000, i32(r, 48));
        EXPECT_EQ(20211231, i32(r, 52));
        EXPECT_EQ(195959, i32(r, 56));
        EXPECT_EQ(m.mode, i32(r, 60));
        EXPECT_EQ(3, i32(r, 64));
        EXPECT_EQ(m.count, i32(r, 68));
        EXPECT_EQ(2, i32(r, 72)) << "the figure's own period";
        EXPECT_EQ(0, i32(r, 76)) << "not adjusted, whatever the unit's mode";
        EXPECT_EQ(1, r[80]) << "today merged";
    }
    EXPECT_EQ(DWORD(DM_DAYDATA), CATTLineView::ComparisonDataKind(f));
    f->m_cmp.nDataKind = 8;
    EXPECT_EQ(DWORD(DM_HISMINDATA), CATTLineView::ComparisonDataKind(f));
    // The range, the adjustment mode and the figure were changed for the request checks, so
    // loading starts on a new unit. `p` and `f` are invalid until they are assigned again below.
    unit.reset();

    // The compared security: 60 days from the date of the chart's bar 280 on. Its prices follow
    // the chart's first 60 bars (the same generator), its dates the chart's bar 280 onwards.
    MakeUnit();
    unit->SetStock(u"600000", MARKET_SH);
    p = Main();
    ASSERT_EQ(300, p->m_nBarCount);
    // The start date makes the two securities overlap on bars 280 to 299, which is 20 days; the
    // other 40 of the 60 lie after the chart's last day.
    WriteDays(u"600001", 60, p->m_pBars[280].date);
    p->AddAnalysisTechnique(43);
    f = p->m_arrFigures[p->m_arrFigures.GetSize() - 1];
    strcpy(f->m_cmp.szCode, "600001");
    f->m_cmp.wMarket = short(MARKET_SH);
    f->m_cmp.nDataKind = 9;
    f->m_cmp.nPeriod = 1;
    // The two settings use different codes: 2 is a candle line in the figure's style, while main
    // style 2 turns into 8 in the figure once it is loaded.
    f->m_property.byStyle[0] = 2; // a candle line
    p->m_nMainStyle = 2;
    ASSERT_TRUE(p->LoadComparison(f));
    ASSERT_EQ(60, f->m_nBarCount);
    for (int i = 0; i < 60; ++i) {
        SCOPED_TRACE(i);
        const UNIKDATA& b = f->m_pBars[i];
        // Only the first 20 dates have a counterpart: i = 19 meets bar 299, the chart's last, and
        // a higher i would read past its bars.
        if (i < 20) {
            EXPECT_EQ(Bar(280 + i).date, b.date);
        }
        EXPECT_EQ(Bar(i).open, b.open);
        EXPECT_EQ(Bar(i).high, b.high);
        EXPECT_EQ(Bar(i).low, b.low);
        EXPECT_EQ(Bar(i).close, b.close);
        EXPECT_EQ(Bar(i).volume, b.volume);
    }
    EXPECT_GT(f->m_pBars[59].date, Bar(299).date);
    EXPECT_EQ(340, unit->m_arrTimeAxis.GetSize()) << "the chart's 300 days and 40 later ones";
    EXPECT_EQ(340, p->AxisParam().nBarCount);
    EXPECT_EQ(8, f->m_property.byStyle[0]) << "the chart's style (美国线): the candle line drawn as bars";
    // The hover text names the compared security by its quote record.
    QUOTEREC q {};
    // The quote record comes only after the load, since it is needed for the name alone. Bar 290
    // lies in the shared days, so the hover there has a bar of the compared security.
    q.market = MARKET_SH;
    strcpy(q.code, "600001");
    strcpy(q.name, "CMP001");
    quotes->m_cacheSH.Append(q);
    CString hover;
    ASSERT_TRUE(p->GetHoverText(p->BarToX(290), 50, hover));
    EXPECT_NE(-1, hover.Find(u" CMP001  [对比]\n")) << QvToUtf8(hover);

    // A security the store does not hold: no bars, the axis back to the chart's own.
    strcpy(f->m_cmp.szCode, "600009");
    // A failed load also has to drop the 60 bars of the earlier one, and the axis loses the 40
    // days that only they had brought. The repaint that follows runs with a figure that has no
    // bars.
    EXPECT_FALSE(p->LoadComparison(f));
    EXPECT_EQ(0, f->m_nBarCount);
    EXPECT_EQ(nullptr, f->m_pBars);
    EXPECT_EQ(300, unit->m_arrTimeAxis.GetSize());
    EXPECT_EQ(300, p->AxisParam().nBarCount);
    p->Invalidate();
    p->UpdateWindow();
}
