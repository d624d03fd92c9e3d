// The K-line unit under real input through the toolkit, with the broadcasts recorded: PgDn held
// three times and released, the note's Backspace on a Chinese text, the wheel, auto-scroll beside
// the unit in cursor mode and a range selection zoomed in. PNGs for a person: the unit at
// 1920x1080 with seven rows, the time labels of day, week, month and 5-minute bars, both tips.
#include <chrono>
#include <thread>

#include "platform/Conversions.h"
#include "platform/Menu.h"
#include "platform/Messages.h"
#include "platform/Threads.h"
#include "quotaris/analysis/DetailWnd.h"
#include "quotaris/analysis/KLineTipWnd.h"
#include "quotaris/services/CommandIds.h"
#include "quotaris/tests/KLineFixture.h"
#include "testing/UiInput.h"
#include "testing/WindowSnapshot.h"

using namespace klinetest;

namespace {

// Whether the unit's auto-scroll timer (101) came due during a pause of 60 ms: its ticks are
// taken from the queue and handled.
bool AutoScrollTicked(CWnd* unit)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    bool ticked = false;
    MSG msg;
    while (PeekMessageW(&msg, unit->GetSafeHwnd(), WM_TIMER, WM_TIMER, PM_REMOVE)) {
        ticked |= msg.wParam == 101;
        DispatchMessageW(&msg);
    }
    return ticked;
}

// A y of the chart at x where no indicator line is hit.
int FreeY(CATTLineView* p, int x)
{
    RECT chart {p->m_nAreaLeft, p->m_nAreaTop, p->m_nAreaRight, p->m_nAreaBottom};
    for (int y = p->m_nAreaTop + 2; y < p->m_nAreaBottom - 2; y += 2) {
        bool hit = false;
        for (INT_PTR i = 0; i < p->m_arrFigures.GetSize() && !hit; ++i)
            hit = p->m_arrFigures[i]->HitTest(CPoint(x, y), &chart, &p->AxisParam()) >= 0;
        if (!hit)
            return y;
    }
    return p->m_nAreaTop + 2;
}

std::function<void()> g_inMenu;
void CALLBACK RunInMenu(HWND, UINT, UINT_PTR id, DWORD)
{
    KillTimer(0, id);
    if (g_inMenu)
        g_inMenu();
}

} // namespace

TEST_F(KLineTest, PgDnHeldThreeTimesShowsTheThirdNextSecurityAndTellsTheOthersOnRelease)
{
    const char* codes[] = {"600000", "600001", "600002", "600003", "600004"};
    for (const char* c : codes) {
        WriteDays(CString(c), 30);
        QUOTEREC q {};
        q.market = MARKET_SH;
        strcpy(q.code, c);
        quotes->m_cacheSH.Append(q);
        stockDefine d {};
        d.index = -1;
        d.market = MARKET_SH;
        strcpy(d.code, c);
        quotes->m_defineList.Add(d);
    }
    MakeUnit();
    unit->SetStock(u"600000", MARKET_SH);
    const HWND pane = Main()->GetSafeHwnd();
    qvtest::KeyDown(pane, VK_NEXT);
    qvtest::KeyDown(pane, VK_NEXT, true);
    qvtest::KeyDown(pane, VK_NEXT, true);
    EXPECT_EQ((std::vector<CString> {u"600001", u"600002", u"600003"}), resetCodes);
    EXPECT_EQ(CString(u"600003"), Main()->m_strCode);
    EXPECT_EQ(CString(u"600003"), unit->m_strNavCode);
    qvtest::KeyUp(pane, VK_NEXT);
    EXPECT_TRUE(unit->m_strNavCode.IsEmpty());
    EXPECT_EQ(3u, resetCodes.size());
    qvtest::Key(pane, VK_PRIOR);
    EXPECT_EQ(CString(u"600002"), Main()->m_strCode);
}

TEST_F(KLineTest, BackspaceOnANoteRemovesOneCharacter)
{
    MakeUnit();
    unit->m_pNote = new KLINE_TEXTNOTE;
    unit->m_pNote->pPane = Main();
    Main()->SetFocus();
    const struct
    {
        const char16_t *text, *after;
    } cases[] = {{u"国家", u"国"}, {u"A国", u"A"}, {u"x\U0001F600", u"x"}, {u"", u""}};
    for (const auto& c : cases) {
        unit->m_pNote->strText = c.text;
        qvtest::Key(Main()->GetSafeHwnd(), VK_BACK);
        EXPECT_EQ(CString(c.after), unit->m_pNote->strText) << QvToUtf8(c.text);
    }
    unit->m_pNote->strText = u"国";
    qvtest::Key(Main()->GetSafeHwnd(), 'A', u"a");
    qvtest::Key(Main()->GetSafeHwnd(), VK_NUMPAD7, u"7");
    EXPECT_EQ(CString(u"国A7"), unit->m_pNote->strText);
    qvtest::ImeCompose(Main()->GetSafeHwnd(), u"zhong", nullptr);
    qvtest::ImeCompose(Main()->GetSafeHwnd(), u"", u"中");
    EXPECT_EQ(CString(u"国A7中"), unit->m_pNote->strText);
    // Escape ends the note and takes the pointer tool.
    qvtest::Key(Main()->GetSafeHwnd(), VK_ESCAPE);
    EXPECT_EQ(nullptr, unit->m_pNote);
    EXPECT_EQ(UINT(ID_TOOL_POINTER), kline::Shared().nToolId);
}

TEST_F(KLineTest, TheWheelAutoScrollAndARangeSelectionMoveEveryRow)
{
    WriteDays(u"600000", 600);
    MakeUnit();
    unit->SetStock(u"600000", MARKET_SH);
    unit->SetSubRowCount(2);
    AXISPARAM& a = Main()->AxisParam();
    const int first = a.nFirstVisible;
    qvtest::Wheel(Main()->GetSafeHwnd(), 300, 200, 120);
    EXPECT_EQ(first - 4, a.nFirstVisible);
    EXPECT_EQ(first - 4, unit->Pane(1)->AxisParam().nFirstVisible);

    // Cursor mode, the pointer held just right of the unit: one bar newer per tick. The 20 ms
    // timer runs only then, not while nothing scrolls.
    EXPECT_FALSE(AutoScrollTicked(unit.get()));
    unit->SetCursorMode(1);
    const int before = a.nFirstVisible;
    CRect rc;
    unit->GetClientRect(&rc);
    unit->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(rc.right + 5, rc.Height() / 2));
    EXPECT_EQ(5, unit->m_nAutoScroll);
    for (int waited = 0; waited < 2000 && a.nFirstVisible <= before + 1; waited += 20)
        qvtest::PumpFor(20);
    EXPECT_GT(a.nFirstVisible, before + 1);
    unit->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(rc.right / 2, rc.Height() / 2));
    unit->SetCursorMode(0);
    unit->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(rc.right / 2, rc.Height() / 2));
    EXPECT_EQ(0, unit->m_nAutoScroll);
    EXPECT_FALSE(AutoScrollTicked(unit.get()));

    // A drag over the price chart selects a range; its menu's 区域放大 shows it in every row.
    CATTLineView* p = Main();
    const int x1 = p->BarToX(a.nFirstVisible + 20), x2 = p->BarToX(a.nFirstVisible + 60);
    const int s = p->IndexFromPoint(CPoint(x1, 0)), e = p->IndexFromPoint(CPoint(x2, 0));
    bool menuShown = false;
    g_inMenu = [&] { menuShown = EndMenu() != FALSE; };
    SetTimer(0, 0, 50, &RunInMenu);
    // The press misses every line: a press on a line picks that indicator up instead.
    const int y1 = FreeY(p, x1);
    qvtest::Drag(p->GetSafeHwnd(), x1, y1, x2, 300);
    g_inMenu = nullptr;
    EXPECT_TRUE(menuShown);
    EXPECT_TRUE(unit->m_bRangeSelect);
    unit->SendMessage(WM_COMMAND, ID_ZOOM_SELECTION, 0);
    EXPECT_EQ(s - 1, a.nFirstVisible);
    EXPECT_EQ(e, a.nLastVisible);
    EXPECT_EQ(s - 1, unit->Pane(1)->AxisParam().nFirstVisible);
    EXPECT_FALSE(unit->m_bRangeSelect);
}

TEST_F(KLineTest, PictureOfTheUnitWithSevenRows)
{
    WriteDays(u"600000", 2000, 20181001);
    MakeUnit(1920, 1080);
    unit->SetStock(u"600000", MARKET_SH);
    Main()->AddAnalysisTechnique(2);
    Main()->SetFiguresData();
    unit->SetSubRowCount(7);
    EXPECT_EQ(7, unit->GetShownRowCount());
    unit->m_ptCursor = CPoint(-1, -1);
    qvtest::PumpMessages();
    qvtest::SaveWindowPng(unit->GetSafeHwnd(), "KLineUnit_SevenRows_1920x1080");
}

// The scale labels of a short row: the lowest stands above its line, the others across theirs.
// Each label shown is one line of digits in the 15-pixel label font: its text rows make one run
// of the same height as every other label's, the lowest's wholly inside its own box. A label
// drawn over the lowest cuts that run short or merges with it into a taller one.
TEST_F(KLineTest, TheScaleLabelsOfEveryRowStayApartWithFiveToSevenRows)
{
    WriteDays(u"600000", 2000, 20181001);
    MakeUnit(1200, 800);
    unit->SetStock(u"600000", MARKET_SH);
    Main()->AddAnalysisTechnique(2);
    Main()->SetFiguresData();
    unit->m_ptCursor = CPoint(-1, -1);
    for (int height : {800, 650, 500}) {
        unit->MoveWindow(0, 0, 1200, height);
        for (int rows = 5; rows <= 7; ++rows) {
            unit->SetSubRowCount(rows);
            qvtest::PumpMessages();
            for (int r = 0; r < unit->GetShownRowCount(); ++r) {
                SCOPED_TRACE(std::to_string(height) + " pixels, " + std::to_string(rows) + " rows, row " +
                             std::to_string(r));
                CATTLineView* p = unit->Pane(r);
                ASSERT_GE(p->m_RightLabels.GetSize(), 2);
                CRect client;
                p->GetClientRect(&client);
                const auto px = qvtest::ClientPixels(p->GetSafeHwnd());
                auto inkRow = [&](int y) {
                    for (int x = p->m_nAreaRight + 6; x < client.right - 1; ++x) {
                        const uint32_t c = px[size_t(y) * client.Width() + x];
                        if (((c >> 16) & 0xFF) >= 100 && ((c >> 8) & 0xFF) >= 100 && (c & 0xFF) >= 100)
                            return true;
                    }
                    return false;
                };
                std::vector<std::pair<int, int>> runs; // top, height
                for (int y = p->m_nAreaTop; y <= p->m_nAreaBottom; ++y)
                    if (inkRow(y)) {
                        if (!runs.empty() && runs.back().first + runs.back().second == y)
                            ++runs.back().second;
                        else
                            runs.push_back({y, 1});
                    }
                ASSERT_GE(runs.size(), 2u);
                int tallest = 0;
                for (const auto& run : runs)
                    tallest = std::max(tallest, run.second);
                EXPECT_LE(tallest, 15) << "two labels meet";
                const int lowest = p->m_RightLabels[0].y;
                EXPECT_GE(runs.back().first, lowest - 14) << "the lowest label's text lies in its box";
                EXPECT_EQ(tallest, runs.back().second) << "the lowest label shows whole";
            }
            qvtest::SaveWindowPng(unit->GetSafeHwnd(), "KLineUnit_ScaleLabels_" + std::to_string(height) + "_" +
                                                           std::to_string(rows) + "Rows");
        }
    }
}

TEST_F(KLineTest, PicturesOfTheTimeLabels)
{
    WriteDays(u"600000", 1500, 20200102);
    MakeUnit(1000, 300);
    unit->SetStock(u"600000", MARKET_SH);
    const struct
    {
        const char* name;
        int length;
        double pitch;
    } periods[] = {{"Day", 1, 6}, {"Week", 2, 9}, {"Month", 3, 12}};
    for (const auto& p : periods) {
        Main()->SendMessage(WM_PANE_SETPERIODSPAN, 9, p.length);
        Main()->AxisParam().dPitch = p.pitch;
        Main()->MoveRight(100000);
        Main()->Relayout();
        EXPECT_GT(Main()->m_TimeLabels.GetSize(), 0) << p.name;
        qvtest::PumpMessages();
        qvtest::SaveWindowPng(unit->GetSafeHwnd(), std::string("KLineLabels_") + p.name);
    }
    // Five-minute bars of three days across a weekend.
    const int days[] = {20261210, 20261211, 20261214};
    std::vector<UNIKDATA> bars;
    int close = 100000;
    for (int d : days)
        for (int i = 0; i < 48; ++i) {
            UNIKDATA b {};
            b.date = d;
            b.time = CCommonFun::IndexToHismin(MARKET_SH, i, 5);
            b.open = close;
            close += (i * 37 % 11) * 50 - 250;
            b.close = close;
            b.high = std::max(b.open, b.close) + 100;
            b.low = std::min(b.open, b.close) - 100;
            b.volume = 1000 + i * 10;
            bars.push_back(b);
        }
    Main()->m_nDataKind = 8;
    Main()->m_nPeriod = 5;
    UNIKDATA* copy = new UNIKDATA[bars.size()];
    std::copy(bars.begin(), bars.end(), copy);
    Main()->SetBars(copy, int(bars.size()));
    unit->RebuildTimeAxis();
    unit->ShareBars();
    unit->RefreshAllPanes();
    Main()->AxisParam().dPitch = 6;
    Main()->MoveRight(100000);
    Main()->Relayout();
    bool weekSeparator = false;
    for (INT_PTR i = 0; i < Main()->m_TimeLabels.GetSize(); ++i)
        weekSeparator = weekSeparator || (Main()->m_TimeLabels[i].nFlags & 0x30) == 0x30;
    EXPECT_TRUE(weekSeparator);
    qvtest::PumpMessages();
    qvtest::SaveWindowPng(unit->GetSafeHwnd(), "KLineLabels_5Minute");
}

TEST_F(KLineTest, PicturesOfBothTipStyles)
{
    MakeUnit(800, 400);
    KLINE_TIP tip;
    tip.x = 100;
    tip.y = 100;
    tip.strText = u"明日提示: 持股\n支撑 10.20\n压力 11.05\n";
    for (int i = 0; i < 2; ++i) {
        unit->m_pTips[i]->ShowTip(tip);
        qvtest::PumpMessages();
        EXPECT_TRUE(unit->m_pTips[i]->IsWindowVisible());
        qvtest::SaveWindowPng(unit->m_pTips[i]->GetSafeHwnd(), i == 0 ? "KLineTip_Layered" : "KLineTip_Plain");
    }
    // A tip that would pass the owner's right edge is mirrored to the left of the point.
    const CRect right = unit->m_pTips[1]->MeasureTip(780, 100, tip.strText);
    const CRect left = unit->m_pTips[1]->MeasureTip(100, 100, tip.strText);
    EXPECT_EQ(left.Width(), right.Width());
    CPoint at(780, 100);
    unit->ClientToScreen(&at);
    EXPECT_LE(right.right, at.x);
    // A delayed tip waits; one shown already moves at once.
    unit->m_pTips[0]->HideTip();
    tip.nDelay = 200;
    unit->m_pTips[0]->ShowTip(tip);
    EXPECT_TRUE(unit->m_pTips[0]->m_bPending);
    EXPECT_FALSE(unit->m_pTips[0]->IsWindowVisible());
    qvtest::PumpFor(300);
    EXPECT_TRUE(unit->m_pTips[0]->IsWindowVisible());
    tip.x = 300;
    unit->m_pTips[0]->ShowTip(tip);
    EXPECT_FALSE(unit->m_pTips[0]->m_bPending);
}

TEST_F(KLineTest, TheCursorBarFeedsTheProgramsValuePopup)
{
    WriteDays(u"600000", 60);
    WriteDays(u"000001", 60);
    MakeUnit();
    CDetailWnd popup;
    ASSERT_TRUE(popup.Create(host.get()));
    CDetailWnd::SetProgramPopup(&popup);
    // The quote records the popup needs, and the share's finance record: 50,000 thousand shares
    // in circulation.
    QUOTEREC records[2] = {};
    for (int i = 0; i < 2; ++i) {
        records[i].market = MARKET_SH;
        records[i].index = int16_t(i);
        strcpy(records[i].code, i == 0 ? "000001" : "600000");
        strcpy(records[i].name, i == 0 ? "SZZS" : "PFYH");
    }
    quotes->m_cacheSH.Assign(2, records);
    auto* fin = static_cast<KEYFINANCEDATA*>(calloc(1, sizeof(KEYFINANCEDATA)));
    fin->market = MARKET_SH;
    strcpy(fin->code, "600000");
    fin->floatShares = 50000;
    quotes->m_pFinData = fin;
    quotes->m_nFinCount = 1;
    const struct
    {
        const char16_t* code;
        int mode;
        const char* picture;
    } cases[] = {{u"600000", DETAIL_MODE_BAR, "KLineValuePopup_Share"},
                 {u"000001", DETAIL_MODE_BAR_INDEX, "KLineValuePopup_Index"}};
    for (const auto& c : cases) {
        unit->SetStock(c.code, MARKET_SH);
        CATTLineView* p = Main();
        ASSERT_GT(p->m_nBarCount, 1);
        p->m_nSelectedBar = p->m_nBarCount - 1;
        p->FeedDetailWnd();
        kline::ShowDetail(true);
        qvtest::PumpMessages();
        EXPECT_TRUE(popup.IsWindowVisible());
        EXPECT_EQ(c.mode, popup.GetMode());
        const UNIKDATA& b = p->m_pBars[p->m_nBarCount - 1];
        bool closeShown = false;
        for (int slot = 0; slot < 15; ++slot)
            closeShown = closeShown || std::abs(popup.Value(slot) - b.close / 10000.0) < 1e-9;
        EXPECT_TRUE(closeShown);
        // The day's amount in yuan (its shares at the close): a share's in 万, an index's in 亿.
        if (c.mode == DETAIL_MODE_BAR) {
            const double shares = double(b.volume) * 100;
            const double yuan = shares * (b.close / 10000.0);
            EXPECT_EQ(CString(u"万"), popup.GetAmountUnit());
            EXPECT_NEAR(yuan / 1e4, popup.Value(DV_AMOUNT), yuan / 1e4 * 0.01 + 1);
            EXPECT_NEAR(shares * 100 / (50000 * 1000.0), popup.Value(DV_TURNOVER), 1e-9);
            EXPECT_GT(popup.Value(DV_TURNOVER), 0.0);
        } else {
            EXPECT_EQ(CString(u"亿"), popup.GetAmountUnit());
            EXPECT_FALSE(popup.GetVolumeUnit().IsEmpty());
        }
        qvtest::SaveWindowPng(popup.GetSafeHwnd(), c.picture);
    }
    quotes->m_pFinData = nullptr;
    quotes->m_nFinCount = 0;
    free(fin);
    kline::ShowDetail(false);
    EXPECT_FALSE(popup.IsWindowVisible());
    CDetailWnd::SetProgramPopup(nullptr);
    popup.DestroyWindow();
}
