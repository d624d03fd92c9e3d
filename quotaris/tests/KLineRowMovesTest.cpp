// The K-line unit's row moves (a dropped indicator title, inserted indicators, the life line),
// the selection's trade-detail request, the pane's fixed value range with its drags, and the
// cross-hair and range selection as XOR overlays that never repaint the chart.
#include <cmath>
#include <cstring>
#include <functional>

#include "platform/Conversions.h"
#include "platform/Gdi.h"
#include "quotaris/analysis/DetailWnd.h"
#include "quotaris/services/CommandIds.h"
#include "quotaris/tests/KLineFixture.h"
#include "testing/MessageBoxAnswers.h"
#include "testing/WindowSnapshot.h"

using namespace klinetest;

namespace {

using Rows = std::vector<std::vector<int>>;

// The indicator codes of the shown rows, row by row.
Rows RowCodes(CKLineWnd& unit)
{
    Rows rows;
    for (int i = 0; i < KLINE_ROWS; ++i) {
        // Hidden panes are skipped, so an index into the result counts shown rows. A check on the
        // result covers both the order of the rows and how many are shown.
        if (unit.m_byHidden[i])
            continue;
        std::vector<int> codes;
        for (INT_PTR k = 0; k < unit.Pane(i)->m_arrFigures.GetSize(); ++k)
            codes.push_back(int(unit.Pane(i)->m_arrFigures[k]->GetATT()));
        rows.push_back(codes);
    }
    return rows;
}

// Rows compare as text so that a failed check prints both layouts: {{10, 45}, {11}} becomes "[10
// 45 ][11 ]".
std::string Text(const Rows& rows)
{
    std::string s;
    for (const auto& r : rows) {
        s += "[";
        for (int c : r)
            s += std::to_string(c) + " ";
        s += "]";
    }
    return s;
}

// Work to run while a modal menu holds the thread. A test sets it before the input that opens the
// menu and clears it afterwards; when it is empty the timer does nothing.
std::function<void()> g_inMenu;
// A timer without a window gets its callback from whichever message loop is running, and that
// includes a popup menu's own loop. This lets code run while the call that opened the menu has not
// returned.
void CALLBACK RunInMenu(HWND, UINT, UINT_PTR id, DWORD)
{
    // Windows timers repeat until killed. The id comes from the callback's argument because the
    // test does not keep what SetTimer returned.
    KillTimer(0, id);
    if (g_inMenu)
        g_inMenu();
}

} // namespace

// Fixture for tests on a unit with one security, 600000, loaded from written day bars. Open must
// come first; Layout and At work on the unit it makes.
class KLineRowsTest : public KLineTest
{
protected:
    // The bars and the quote record are in place before the unit is made and given its security.
    // The selection test later looks this record up for its index, and tests that scroll ask for
    // 600 bars to have room.
    void Open(int bars = 200)
    {
        WriteDays(u"600000", bars);
        QUOTEREC q {};
        q.market = MARKET_SH;
        strcpy(q.code, "600000");
        strcpy(q.name, "TEST");
        quotes->m_cacheSH.Append(q);
        MakeUnit();
        unit->SetStock(u"600000", MARKET_SH);
        qvtest::PumpMessages();
    }

    // The list names only the rows under the price chart, which stays as row 0 with code 10:
    // Layout({11, 12, 13}) gives {10}, {11}, {12}, {13}.
    void Layout(std::initializer_list<DWORD> codes)
    {
        CArray<DWORD, DWORD> list;
        for (DWORD c : codes)
            list.Add(c);
        unit->SetTechList(list);
        qvtest::PumpMessages();
    }

    // A screen point in row `row`: band 0 the title band, 1 the chart area, 2 below the chart.
    CPoint At(int row, int band)
    {
        CATTLineView* p = unit->Pane(row);
        // Band 2 uses the bottom edge itself, so a drop exactly on m_nAreaBottom has to count as
        // below the chart and not as on it.
        const int y = band == 0   ? p->m_nAreaTop / 2
                      : band == 1 ? (p->m_nAreaTop + p->m_nAreaBottom) / 2
                                  : p->m_nAreaBottom;
        CPoint pt((p->m_nAreaLeft + p->m_nAreaRight) / 2, y);
        // DropFigure takes screen coordinates, and the area fields are in the pane's client
        // coordinates. The point holds only for the layout at the time of the call.
        p->ClientToScreen(&pt);
        return pt;
    }
};

TEST_F(KLineRowsTest, ADroppedTitleMovesItsIndicatorAndTheRowsFollow)
{
    Open();
    // Each case starts again from {10}, {11}, {12}, {13}. The fields are the source row, the
    // figure's index in it, the row and band of the drop, and the rows expected afterwards.
    const struct
    {
        const char* what;
        int row, figure, toRow, band;
        Rows after;
    } cases[] = {
        {"onto another chart", 2, 0, 1, 1, {{10}, {11, 12}, {13}}},
        {"onto a title band: a new row there", 3, 0, 1, 0, {{10}, {13}, {11}, {12}}},
        {"below a chart: a new row after it", 1, 0, 3, 2, {{10}, {12}, {13}, {11}}},
        {"onto its own chart: nothing", 2, 0, 2, 1, {{10}, {11}, {12}, {13}}},
        {"alone onto its own title: nothing", 2, 0, 2, 0, {{10}, {11}, {12}, {13}}},
        {"the price chart stays", 0, 0, 2, 1, {{10}, {11}, {12}, {13}}},
        {"a bad figure index", 1, 5, 2, 1, {{10}, {11}, {12}, {13}}},
        {"onto the price chart's title: row 1, not above the price chart", 3, 0, 0, 0, {{10}, {13}, {11}, {12}}},
        {"onto the price chart", 3, 0, 0, 1, {{10, 13}, {11}, {12}}},
    };
    for (const auto& c : cases) {
        Layout({11, 12, 13});
        // A drawing tool hosted by row 2's indicator goes wherever that indicator goes.
        CATTFigure* hosted = unit->Pane(2)->m_arrFigures[0];
        // The tool refers to its host figure and to its pane, and both links have to hold after
        // the drop. Even a case that moves another row tests this: dropping row 3 on row 1's title
        // pushes indicator 12, and the tool with it, from row 2 to row 3.
        auto* tool = new TestTool;
        tool->m_pScaleFigure = hosted;
        tool->m_pView = unit->Pane(2);
        unit->Pane(2)->m_arrDrawFigures.Add(tool);

        unit->DropFigure(c.row, c.figure, At(c.toRow, c.band));
        EXPECT_EQ(Text(c.after), Text(RowCodes(*unit))) << c.what;
        int owners = 0;
        // The search covers hidden panes too, so a tool left behind on an emptied row, or listed
        // by two panes, shows up in the owner count.
        for (int i = 0; i < KLINE_ROWS; ++i) {
            CATTLineView* p = unit->Pane(i);
            for (INT_PTR k = 0; k < p->m_arrDrawFigures.GetSize(); ++k)
                if (p->m_arrDrawFigures[k] == tool) {
                    ++owners;
                    EXPECT_EQ(p, tool->m_pView) << c.what;
                    // The host is compared by pointer: the move has to carry the same figure
                    // object along, since a new figure with the same code would leave the tool's
                    // scale figure pointing elsewhere.
                    bool hostHere = false;
                    for (INT_PTR f = 0; f < p->m_arrFigures.GetSize(); ++f)
                        hostHere = hostHere || p->m_arrFigures[f] == hosted;
                    EXPECT_TRUE(hostHere) << c.what << ": the tool stays with its indicator";
                }
        }
        EXPECT_EQ(1, owners) << c.what;
        EXPECT_EQ(int(c.after.size()), unit->GetShownRowCount()) << c.what;
    }
    // Merged onto another chart with the source emptied: the moved indicator is the selected one.
    Layout({11, 12, 13});
    // Row 1 becomes {11, 12}, so the indicator that arrived has index 1.
    unit->DropFigure(2, 0, At(1, 1));
    EXPECT_EQ(1, unit->Pane(1)->m_nSelFigure);
}

TEST_F(KLineRowsTest, WithSevenRowsNoNewRowIsMadeButChartsStillTakeDrops)
{
    Open();
    Layout({11, 12, 13, 14, 15, 16});
    ASSERT_EQ(7, unit->GetShownRowCount());
    // A new row can be asked for by a drop on a title band, by a drop below a chart or by a direct
    // call. With seven rows in use all three leave the layout alone, although the source row holds
    // a single figure and would be emptied by the move.
    unit->DropFigure(3, 0, At(1, 0));
    unit->DropFigure(3, 0, At(1, 2));
    unit->MoveFigureToNewRow(2, 0, unit->Pane(5));
    EXPECT_EQ(Text({{10}, {11}, {12}, {13}, {14}, {15}, {16}}), Text(RowCodes(*unit)));
    // A merge needs no new row. It empties row 6, so the count falls from seven to six.
    unit->DropFigure(6, 0, At(1, 1));
    EXPECT_EQ(Text({{10}, {11, 16}, {12}, {13}, {14}, {15}}), Text(RowCodes(*unit)));
}

TEST_F(KLineRowsTest, InsertedIndicatorsGoOverThePriceChartOrIntoTheNextRows)
{
    Open();
    Layout({11, 12, 13, 14});
    // ADX, MA, KDJ, WR, BIAS ticked but KDJ: MA over the price chart, the others while rows last.
    const int codes[] = {28, 0, 14, 15, 16};
    const int ticked[] = {1, 1, 0, 1, 1};
    // Five rows are in use, so two are free. Code 0 joins the price chart and takes no row, 28 and
    // 15 fill rows 5 and 6, 14 is not ticked, and 16 finds no row left and is dropped without
    // failing the rest.
    unit->InsertCheckedIndicators(codes, ticked, 5);
    EXPECT_EQ(Text({{10, 0}, {11}, {12}, {13}, {14}, {28}, {15}}), Text(RowCodes(*unit)));

    // With every row in use the command says so and opens no dialog.
    qvtest::MessageBoxAnswers boxes({IDOK});
    unit->InsertIndicators();
    ASSERT_EQ(1u, boxes.Texts().size());
    EXPECT_EQ(std::u16string(u"当前窗口不能再插入更多分析指标, 请先删除一些指标曲线!"), boxes.Texts()[0]);
}

TEST_F(KLineRowsTest, TheLifeLineReplacesTheOverlaysAndTogglesOff)
{
    Open();
    EXPECT_FALSE(unit->IsLifeLineShown());
    // An overlay is added first to show that the toggle removes it: the row goes from {10, 5} to
    // {10, 45}, not to {10, 5, 45}. Toggling off then leaves the bare price chart and does not
    // bring 5 back.
    unit->ShowIndicator(5);
    unit->ToggleLifeLine();
    EXPECT_EQ(Text({{10, 45}}), Text(RowCodes(*unit)));
    EXPECT_TRUE(unit->IsLifeLineShown());
    unit->ToggleLifeLine();
    EXPECT_EQ(Text({{10}}), Text(RowCodes(*unit)));
    EXPECT_FALSE(unit->IsLifeLineShown());
    // With a third figure the line is not "shown": the toggle puts it alone again.
    unit->GetCurView()->AddAnalysisTechnique(45);
    unit->GetCurView()->AddAnalysisTechnique(3);
    EXPECT_FALSE(unit->IsLifeLineShown());
    // The row is {10, 45, 3} here. Because that does not count as shown, the toggle takes the
    // switching-on path, which clears the overlays and adds 45 again.
    unit->ToggleLifeLine();
    EXPECT_EQ(Text({{10, 45}}), Text(RowCodes(*unit)));
}

TEST_F(KLineRowsTest, TheSelectionsTradeDetailsAreAskedForByDateOrPackedMinute)
{
    Open();
    std::vector<_ReqDataMsg> sent;
    // The sink receives the requests in place of the engine, so their fields can be read without a
    // server.
    kline::SetRequestSink([&](const _ReqDataMsg& m) {
        sent.push_back(m);
        return 1;
    });
    CATTLineView* p = Main();
    const AXISPARAM& a = p->AxisParam();
    const int s = a.nFirstVisible + 5, e = a.nFirstVisible + 20;
    // The corners as the drag stores them: current first, press second.
    unit->m_rcSelect[0] = p->BarToX(e);
    // The later bar lies in the first corner and the earlier one in the second, as after a drag
    // from right to left. The request must still carry the earlier bar first, which the two date
    // checks below confirm.
    unit->m_rcSelect[2] = p->BarToX(s);
    QUOTEREC rec {};
    ASSERT_TRUE(quotes->GetRecord(MARKET_SH, u"600000", rec, false));

    unit->SendMessage(WM_COMMAND, ID_SELECTION_DETAIL, 0);
    ASSERT_EQ(1u, sent.size());
    const _ReqDataMsg& day = sent[0];
    EXPECT_EQ(16, day.nType);
    EXPECT_EQ(REQKIND_ONCE, day.nKind);
    EXPECT_EQ(unit->GetSafeHwnd(), day.hWnd);
    EXPECT_EQ(MARKET_SH, int(day.stock.market));
    EXPECT_EQ(rec.index, day.stock.index);
    EXPECT_EQ(60, day.nTimeOut);
    // This word tells how the two range values are to be read: 0 for plain dates, 1 for the packed
    // minutes checked further down.
    EXPECT_EQ(0, day.Word(24));
    EXPECT_EQ(p->m_pBars[s].date, day.Int(28));
    EXPECT_EQ(p->m_pBars[e].date, day.Int(32));

    // Minute bars: year, month, day, hour and minute packed from the HHMMSS time.
    p->m_nDataKind = 8;
    // The pane still holds the day bars; they are only relabelled as five-minute bars, and the two
    // bars at the ends of the selection get a time.
    p->m_nPeriod = 5;
    p->m_pBars[s].time = 93500;
    p->m_pBars[e].time = 150000;
    unit->SendMessage(WM_COMMAND, ID_SELECTION_DETAIL, 0);
    ASSERT_EQ(2u, sent.size());
    // The minute takes 6 bits, the hour 5, the day 5, the month 4, and the year sits above them
    // from bit 20. The time 93500 gives hour 9 and minute 35, so the low 11 bits hold 9 * 64 + 35
    // = 611. The shifts are done unsigned, and the result stays positive as an int32 for years up
    // to 2047.
    const auto pack = [](int date, int h, int m) {
        return int32_t((uint32_t(date / 10000) << 20) | (uint32_t(date / 100 % 100) << 16) |
                       (uint32_t(date % 100) << 11) | (uint32_t(h) << 6) | uint32_t(m));
    };
    EXPECT_EQ(1, sent[1].Word(24));
    EXPECT_EQ(pack(p->m_pBars[s].date, 9, 35), sent[1].Int(28));
    EXPECT_EQ(pack(p->m_pBars[e].date, 15, 0), sent[1].Int(32));

    // A security without a quote record: nothing is asked.
    p->m_strCode = u"600999";
    unit->SendMessage(WM_COMMAND, ID_SELECTION_DETAIL, 0);
    EXPECT_EQ(2u, sent.size());
    p->m_strCode = u"600000";
}

TEST_F(KLineRowsTest, TheFixedRangeLocksWhatIsShownAndEveryPriceFigureFollowsIt)
{
    Open();
    unit->ShowIndicator(0); // a moving average over the price chart
    CATTLineView* p = Main();
    LONG max, min;
    // The range is read before the lock, while the scale is still automatic, so the test knows
    // which values the lock has to keep.
    p->FindValueRange(max, min, 1);
    p->ToggleFixedRange();
    AXISPARAM& a = p->AxisParam();
    EXPECT_EQ(2, a.nMode);
    EXPECT_EQ(max, a.nUpper);
    EXPECT_EQ(min, a.nLower);
    for (INT_PTR i = 0; i < p->m_arrFigures.GetSize(); ++i)
        if (p->m_arrFigures[i]->IsPriceValue()) {
            EXPECT_EQ(max, p->m_arrFigures[i]->m_axis.nUpper) << i;
            EXPECT_EQ(min, p->m_arrFigures[i]->m_axis.nLower) << i;
        }
    // Stands in for a menu item and records the check mark. The start value -1 differs from both 0
    // and 1, so a handler that never calls SetCheck fails the test.
    struct CheckUI : CCmdUI
    {
        int check = -1;
        void SetCheck(int c) override { check = c; }
    } ui;
    unit->Pane(1)->OnUpdateFixedRange(&ui);
    EXPECT_EQ(1, ui.check) << "any pane shows the unit's current pane";
    p->ToggleFixedRange();
    EXPECT_EQ(0, p->AxisParam().nMode);
    p->OnUpdateFixedRange(&ui);
    EXPECT_EQ(0, ui.check);

    // A flat series is widened by 2 % each side, as the scale does.
    for (int i = 0; i < p->m_nBarCount; ++i)
        p->m_pBars[i].open = p->m_pBars[i].high = p->m_pBars[i].low = p->m_pBars[i].close = 100000;
    // The overlay goes and the figures are computed again from the edited bars before the lock.
    // All prices are 100000, so highest and lowest are equal and the scale would divide the chart
    // height by zero; 2 % of 100000 is 2000, which gives 98000 to 102000.
    unit->StripToPriceChart();
    p->SetFiguresData();
    p->LockValueRange();
    EXPECT_EQ(102000, p->AxisParam().nUpper);
    EXPECT_EQ(98000, p->AxisParam().nLower);
}

TEST_F(KLineRowsTest, StretchingAndPanningTheFixedRange)
{
    Open(600);
    CATTLineView* p = Main();
    p->ToggleFixedRange();
    // A reference, so the later checks read what each drag has just written.
    AXISPARAM& a = p->AxisParam();
    const int upper = a.nUpper, lower = a.nLower;
    const double scale = a.fYScale;
    ASSERT_GT(scale, 0);
    const int y0 = (p->m_nAreaTop + p->m_nAreaBottom) / 2;
    // The height of the whole range in pixels, plus 10. Both limits move towards each other, so a
    // drag of half that height already makes them meet, and this one is well past it. Added to
    // lower * scale, it also takes the minimum below zero.
    const int far = int((upper - lower) * scale) + 10;
    const struct
    {
        const char* what;
        int dy;
        bool changes;
    } cases[] = {
        {"dragged down 20 px: wider", 20, true},
        {"dragged up 20 px: narrower", -20, true},
        {"up until the range closes: kept", -far, false},
        {"down until the minimum is negative: kept", int(lower * scale) + far, false},
    };
    for (const auto& c : cases) {
        p->SetFixedRange(upper, lower);
        // The scale has to belong to the restored range again, because the previous case may have
        // changed it and the next lines convert pixels with it.
        p->Relayout();
        p->BeginRangeDrag(300, y0);
        // Taken before the stretch, which changes the scale. With 0.02 pixels per unit, 20 pixels
        // down give d = -1000: the upper limit rises by 1000 and the lower one falls by 1000.
        const double d = -c.dy / double(a.fYScale);
        p->StretchFixedRange(y0 + c.dy);
        if (c.changes) {
            EXPECT_NEAR(upper - d, a.nUpper, 1.0) << c.what;
            EXPECT_NEAR(lower + d, a.nLower, 1.0) << c.what;
            EXPECT_NEAR(double(p->m_nAreaBottom - p->m_nAreaTop) / (a.nUpper - a.nLower), a.fYScale, 1e-3)
                << c.what << ": the scale follows before the repaint";
        } else {
            EXPECT_EQ(upper, a.nUpper) << c.what;
            EXPECT_EQ(lower, a.nLower) << c.what;
        }
    }

    p->SetFixedRange(upper, lower);
    p->Relayout();
    p->BeginRangeDrag(300, y0);
    p->StretchFixedRange(y0 + 60);
    qvtest::SaveWindowPng(p->GetSafeHwnd(), "KLineFixedRange_Widened");

    // Panning: whole bars left or right, the value range by the drag's share of the chart height.
    p->SetFixedRange(upper, lower);
    // Scrolling back first leaves newer bars to the right, so the pan below can move forward by
    // three.
    p->MoveLeft(50);
    ASSERT_EQ(2, a.nMode);
    const int first = a.nFirstVisible;
    p->BeginRangeDrag(400, y0);
    // Rounded up so that the travel covers three whole bars: at a pitch of 6.5 the distance is
    // 19.5, and 20 pixels still make three bars, not four.
    p->DragPan(400 - int(std::ceil(3 * a.dPitch)), y0);
    EXPECT_EQ(first + 3, a.nFirstVisible);
    EXPECT_EQ(upper, a.nUpper);
    const int height = p->m_nAreaBottom - p->m_nAreaTop;
    // The pan is measured from the press, not from the last move. With x back at 400 the first bar
    // returns to its old place, though the view stood three bars further on.
    p->DragPan(400, y0 + height / 10);
    EXPECT_EQ(first, a.nFirstVisible);
    // With a chart 400 pixels high and a range of 20000, a tenth is 40 pixels and d is 2000. Both
    // limits shift by the same amount, so the span stays as it was.
    const int d = int((double(upper) - lower) * (height / 10) / height);
    EXPECT_NEAR(upper + d, a.nUpper, 1);
    EXPECT_NEAR(lower + d, a.nLower, 1);
    // Captured values at their unset marks: no pan.
    p->m_nPanUpper = kUnsetMin;
    p->m_nPanLower = kUnsetMax;
    // From the press at 400 this would be a long pan to the left, so an unchanged first bar shows
    // that the call returned early.
    p->DragPan(0, 0);
    EXPECT_EQ(first, a.nFirstVisible);
}

TEST_F(KLineRowsTest, TheCrossHairIsAnXorOverlayThatLeavesTheChartUntouched)
{
    Open();
    CATTLineView* p = Main();
    unit->SetCursorMode(1);
    // Pending paints have to finish before the base picture is taken, or they would count as
    // differences later.
    qvtest::PumpMessages();
    const HWND h = p->GetSafeHwnd();
    CRect client;
    p->GetClientRect(&client);
    const int w = client.Width();
    const auto base = qvtest::ClientPixels(h);
    // A dot painted on the window: a repaint of the chart area would wipe it.
    const CPoint dot(p->m_nAreaLeft + 3, p->m_nAreaBottom - 3);
    {
        CClientDC dc(p);
        dc.SetPixel(dot.x, dot.y, RGB(1, 2, 3));
    }
    const int y = (p->m_nAreaTop + p->m_nAreaBottom) / 2;
    qvtest::MouseMove(h, p->BarToX(p->AxisParam().nFirstVisible + 10), y);
    const int x1 = p->m_nCrossX;
    ASSERT_GE(x1, 0);
    EXPECT_EQ(y, p->m_nCrossY);
    auto px = qvtest::ClientPixels(h);
    // The sample lies 5 pixels below the horizontal line, so only the vertical line can have
    // changed it.
    EXPECT_NE(base[size_t(y + 5) * w + x1], px[size_t(y + 5) * w + x1]) << "the vertical line is on the window";
    // RGB(1, 2, 3) reads back as 0x010203 because the picture keeps red in the high colour byte;
    // the mask drops the unused top byte.
    EXPECT_EQ(0x010203u, px[size_t(dot.y) * w + dot.x] & 0xFFFFFF) << "the chart was not repainted";

    qvtest::MouseMove(h, p->BarToX(p->AxisParam().nFirstVisible + 40), y + 30);
    px = qvtest::ClientPixels(h);
    {
        // The retained window pixels as they are, for a person to look at.
        CBitmap shot;
        CClientDC wdc(p);
        CDC mem;
        mem.CreateCompatibleDC(&wdc);
        shot.CreateCompatibleBitmap(&wdc, client.Width(), client.Height());
        CBitmap* old = mem.SelectObject(&shot);
        mem.BitBlt(0, 0, client.Width(), client.Height(), &wdc, 0, 0, SRCCOPY);
        // The bitmap has to leave the memory DC before it is saved, since GDI does not read the
        // bits of a bitmap that is still selected into a DC.
        mem.SelectObject(old);
        qvtest::SaveBitmapPng(HBITMAP(shot.GetSafeHandle()), "KLineCrossHair_Xor");
    }
    EXPECT_EQ(base[size_t(y + 5) * w + x1], px[size_t(y + 5) * w + x1]) << "the old line is gone";
    EXPECT_EQ(0x010203u, px[size_t(dot.y) * w + dot.x] & 0xFFFFFF);

    // Erased: every pixel of the chart area is as before the first line (the dot aside); the
    // title band above it shows the selected bar's values now.
    {
        CClientDC dc(p);
        p->EraseCrossHair(&dc);
        dc.SetPixel(dot.x, dot.y, base[size_t(dot.y) * w + dot.x] & 0xFFFFFF);
    }
    px = qvtest::ClientPixels(h);
    int differ = 0;
    // The rows run on to the bottom of the window, so the strip under the chart is compared as
    // well.
    for (int yy = p->m_nAreaTop; yy < client.Height(); ++yy)
        for (int xx = p->m_nAreaLeft; xx < p->m_nAreaRight; ++xx)
            differ += (px[size_t(yy) * w + xx] & 0xFFFFFF) != (base[size_t(yy) * w + xx] & 0xFFFFFF);
    EXPECT_EQ(0, differ);
}

TEST_F(KLineRowsTest, TheRangeSelectionDrawnAndDroppedInXorRestoresEveryPixel)
{
    Open();
    CATTLineView* p = Main();
    const HWND h = p->GetSafeHwnd();
    const auto base = qvtest::ClientPixels(h);
    const AXISPARAM& a = p->AxisParam();
    const int x1 = p->BarToX(a.nFirstVisible + 10), x2 = p->BarToX(a.nFirstVisible + 50);
    g_inMenu = [] { EndMenu(); };
    // The timer is started before the drag because the release opens a popup menu, and Drag does
    // not return until that menu closes. After 50 ms the callback ends it.
    SetTimer(0, 0, 50, &RunInMenu);
    qvtest::Drag(h, x1, 100, x2, 250);
    g_inMenu = nullptr;
    ASSERT_TRUE(unit->m_bRangeSelect);
    auto px = qvtest::ClientPixels(h);
    CRect client;
    p->GetClientRect(&client);
    const int w = client.Width();
    // The middle of the dragged rectangle, (100 + 250) / 2 = 175 down. A change there shows that
    // the inside is drawn, not just a frame.
    const int cx = (x1 + x2) / 2, cy = 175;
    EXPECT_NE(base[size_t(cy) * w + cx] & 0xFFFFFF, px[size_t(cy) * w + cx] & 0xFFFFFF) << "the rectangle is shown";
    qvtest::SaveWindowPng(unit->GetSafeHwnd(), "KLineRangeSelection_Xor");

    // The next press drops it: drawn once more, it is gone to the last pixel.
    qvtest::MouseDown(h, x1, 300);
    // Taken between press and release, so the press alone has to remove the rectangle. The
    // comparison covers the whole client area, title band included.
    px = qvtest::ClientPixels(h);
    qvtest::MouseUp(h, x1, 300);
    EXPECT_FALSE(unit->m_bRangeSelect);
    int differ = 0;
    for (size_t i = 0; i < px.size(); ++i)
        differ += (px[i] & 0xFFFFFF) != (base[i] & 0xFFFFFF);
    EXPECT_EQ(0, differ);
}

TEST_F(KLineRowsTest, DraggingTheTimeAxisScrollsEveryRowByThePointersTravel)
{
    Open(600);
    Layout({11});
    CATTLineView* last = unit->Pane(1);
    Main()->MoveLeft(200);
    // Only the main pane was scrolled; this brings row 1 to the same bars before the drag starts
    // from it.
    unit->SyncPanes();
    qvtest::PumpMessages();
    const int first = Main()->AxisParam().nFirstVisible;
    CRect rc;
    last->GetClientRect(&rc);
    const int y = (last->m_nAreaBottom + rc.bottom) / 2; // the band under the last chart
    // Without a band under the chart the drag would start inside the chart and select a range
    // instead of scrolling.
    ASSERT_GT(y, last->m_nAreaBottom);
    qvtest::Drag(last->GetSafeHwnd(), 400, y, 440, y);
    // The pointer travels 40 pixels to the right and the first bar moves on by 40, one bar for
    // each pixel. The drag is made in the last row, yet the main row has to follow.
    EXPECT_EQ(first + 40, Main()->AxisParam().nFirstVisible);
    EXPECT_EQ(first + 40, last->AxisParam().nFirstVisible);
    EXPECT_FALSE(unit->m_bRangeSelect) << "the band selects no range";
    EXPECT_EQ(0, last->m_bMouseState[1]) << "the release ends the drag";
}

TEST(DetailFields, CutOnlyBetweenWholeCharacters)
{
    // The size is given apart from the text because one case has a zero byte inside. With room for
    // 8, "A" and three pairs make 7 bytes; the eighth would be the first half of the last pair, so
    // the copy stops at 7.
    const struct
    {
        const char* text;
        size_t size, room;
        const char* out;
    } cases[] = {
        {"600000", 6, 6, "600000"},
        {"6000001", 7, 6, "600000"},
        {"\xB9\xFA\xBC\xD2\xD2\xF8\xD0\xD0", 8, 8, "\xB9\xFA\xBC\xD2\xD2\xF8\xD0\xD0"},
        {"A\xB9\xFA\xBC\xD2\xD2\xF8\xD0\xD0", 9, 8, "A\xB9\xFA\xBC\xD2\xD2\xF8"}, // not half of the last
        {"AB\xB9", 3, 8, "AB"},                                                   // a lead byte alone
        {"AB\xB9\0\xFA", 5, 8, "AB"},
        {"", 0, 8, ""},
    };
    for (const auto& c : cases) {
        // One byte longer than the largest room and zeroed, so the text still ends in a zero when
        // all 8 bytes are filled.
        char field[9] = {};
        CopyDetailField(field, c.room, c.text, c.size);
        EXPECT_STREQ(c.out, field) << c.text;
    }
}
