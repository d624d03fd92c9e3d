// Every command through the running program's own routing, against quotesim on loopback: the
// drawing-tools bar's buttons reach the K-line unit through the frame, the page and its view, and
// a user draws each kind by mouse; the frame's K-line commands and the main menu's chart items
// reach the unit on screen and tick their items; the start page's signal set and life line; the
// program's tab-bar actions; the one alert prompt; the tray and the small frame commands.
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "panehost/PanehostChildWnd.h"
#include "platform/FileSystem.h"
#include "platform/Handles.h"
#include "platform/Conversions.h"
#include "platform/Menu.h"
#include "platform/Messages.h"
#include "platform/Resources.h"
#include "platform/Shell.h"
#include "quotaris/analysis/ATTLineView.h"
#include "quotaris/analysis/KLineEnv.h"
#include "quotaris/analysis/KLineWnd.h"
#include "quotaris/drawtools/FigureCommon.h"
#include "quotaris/drawtools/FigureText.h"
#include "quotaris/quotes/StockListWnd.h"
#include "quotaris/services/CommandIds.h"
#include "quotaris/res/QuotarisResources.h"
#include "quotaris/shell/MainFrame.h"
#include "quotaris/shell/SigPromptDlg.h"
#include "quotaris/shell/StockInfoDlg.h"
#include "quotaris/shell/TabUnits.h"
#include "quotaris/tests/ProgramFixture.h"
#include "testing/MessageBoxAnswers.h"
#include "testing/UiInput.h"
#include "testing/WindowSnapshot.h"

namespace {

// The caption of the active modal dialog, which is then cancelled.
CString CancelActiveDialog()
{
    HWND active = ::GetActiveWindow();
    WCHAR text[128] = {};
    ::GetWindowTextW(active, text, 128);
    ::PostMessageW(active, WM_COMMAND, IDCANCEL, 0);
    return CString(text);
}

// The popup of the main menu that holds `id`, as the menu bar hands it to the frame.
HMENU PopupHolding(HMENU menu, UINT id)
{
    for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
        if (HMENU sub = ::GetSubMenu(menu, i)) {
            if (HMENU found = PopupHolding(sub, id))
                return found;
            continue;
        }
        if (::GetMenuItemID(menu, i) == id)
            return menu;
    }
    return 0;
}

class CommandRoutingTest : public ProgramFixture
{
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        frame = qvtest::StartAsGuest(1600, 1000);
        ASSERT_NE(nullptr, frame);
        menu = ::LoadMenuW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDR_MAINFRAME));
        ASSERT_NE((HMENU)0, menu);
    }
    void TearDown() override
    {
        if (menu != 0)
            ::DestroyMenu(menu);
        kline::Shared().nToolId = ID_TOOL_POINTER;
        ProgramFixture::TearDown();
    }

    // The K-line unit of the start page, filled with quotesim's day bars of 600010.
    CKLineWnd* ChartWithBars()
    {
        CKLineWnd* unit = FindKLineUnit(frame);
        if (unit == nullptr)
            return nullptr;
        frame->ExecuteKeyboardCommand(2, MARKET_SH, u"600010", nullptr);
        CATTLineView* pane = unit->GetCurView();
        if (!qvtest::PumpUntil([&] { return pane->m_strCode == u"600010" && pane->m_nBarCount > 100; }))
            return nullptr;
        qvtest::PumpMessages();
        return unit;
    }

    // The menu item's tick after the frame prepared its popup.
    bool Ticked(UINT id)
    {
        HMENU popup = PopupHolding(menu, id);
        EXPECT_NE((HMENU)0, popup) << id;
        frame->SendMessage(WM_INITMENUPOPUP, (WPARAM)popup, 0);
        return (::GetMenuState(popup, id, MF_BYCOMMAND) & MF_CHECKED) != 0;
    }

    void Run(UINT id)
    {
        frame->SendMessage(WM_COMMAND, id, 0);
        qvtest::PumpMessages();
    }

    CMainFrame* frame = nullptr;
    HMENU menu = 0;
};

} // namespace

TEST_F(CommandRoutingTest, TheDrawingToolsBarsButtonsDrawEveryKindByMouse)
{
    CKLineWnd* unit = ChartWithBars();
    ASSERT_NE(nullptr, unit);
    CATTLineView* pane = unit->GetCurView();
    const HWND paneHwnd = pane->GetSafeHwnd();

    // "显示绘图工具" shows the bar and ticks its item; again hides it.
    CBCGPToolBar& bar = frame->GetToolsBar();
    EXPECT_FALSE(bar.IsVisible());
    EXPECT_FALSE(Ticked(ID_SHOW_DRAWTOOLS));
    Run(ID_SHOW_DRAWTOOLS);
    ASSERT_TRUE(bar.IsVisible());
    EXPECT_TRUE(Ticked(ID_SHOW_DRAWTOOLS));
    Run(ID_SHOW_DRAWTOOLS);
    EXPECT_FALSE(bar.IsVisible());
    EXPECT_FALSE(Ticked(ID_SHOW_DRAWTOOLS));
    Run(ID_SHOW_DRAWTOOLS);
    ASSERT_TRUE(bar.IsVisible());
    // The user's place for it: beside the chart, not over it (the offscreen desktop stacks the
    // frame above its floating bars once the chart is clicked).
    ASSERT_NE(nullptr, bar.GetMiniFrame());
    bar.GetMiniFrame()->SetWindowPos(nullptr, 1620, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);

    auto clickTool = [&](UINT id) {
        const int index = bar.CommandToIndex(id);
        if (index < 0)
            return false;
        const CRect r = bar.GetButton(index)->m_rect;
        qvtest::Click(bar.GetSafeHwnd(), r.CenterPoint().x, r.CenterPoint().y);
        const bool ok = qvtest::PumpUntil([&] { return kline::Shared().nToolId == id; }, 3000);
        EXPECT_TRUE(ok) << "button " << id << " style " << bar.GetButton(index)->m_nStyle << " rect " << r.left << ","
                        << r.top << " visible " << bar.IsVisible();
        return ok;
    };
    auto barX = [&](int fromFirst) { return pane->BarToX(pane->AxisParam().nFirstVisible + fromFirst); };
    // The user's figures, in drawing order (the signal set's marks share the pane's list).
    auto drawn = [&] {
        std::vector<CBaseFigure*> out;
        for (INT_PTR i = 0; i < pane->m_arrDrawFigures.GetSize(); ++i)
            if (pane->m_arrDrawFigures[i]->m_nKind <= FIGURE_TEXT)
                out.push_back(pane->m_arrDrawFigures[i]);
        return out;
    };
    ASSERT_TRUE(drawn().empty());

    // Each two-point tool: its button, then a press, a drag and a release on the chart.
    struct Tool
    {
        UINT id;
        int kind;
    };
    const Tool tools[] = {
        {ID_TOOL_TREND_LINE, FIGURE_SINGLELINE},
        {ID_TOOL_HORIZONTAL_LINE, FIGURE_HORIZLINE},
        {ID_TOOL_GANN_FAN, FIGURE_GANNFAN},
        {ID_TOOL_FIBONACCI, FIGURE_FIBOLINE},
        {ID_TOOL_SUPPORT_RESISTANCE, FIGURE_SUPPORTLINE},
        {ID_TOOL_SPEED_RESISTANCE, FIGURE_SRFAN},
        {ID_TOOL_ARC, FIGURE_ARC},
        {ID_TOOL_UP_ARROW, FIGURE_UPARROW},
        {ID_TOOL_DOWN_ARROW, FIGURE_DOWNARROW},
    };
    int n = 0;
    for (const Tool& t : tools) {
        SCOPED_TRACE(t.id);
        ASSERT_TRUE(clickTool(t.id));
        const int x1 = barX(5 + 4 * n), x2 = barX(25 + 4 * n);
        qvtest::Drag(paneHwnd, x1, pane->m_nAreaBottom - 40, x2, pane->m_nAreaTop + 40);
        ++n;
        ASSERT_EQ(size_t(n), drawn().size());
        EXPECT_EQ(t.kind, drawn().back()->m_nKind);
        EXPECT_EQ(UINT(ID_TOOL_POINTER), kline::Shared().nToolId) << "the tool goes back to the pointer";
        qvtest::PumpMessages();
    }

    // A text note typed in place, finished by the next click.
    ASSERT_TRUE(clickTool(ID_TOOL_TEXT));
    const int noteY = (pane->m_nAreaTop + pane->m_nAreaBottom) / 2;
    qvtest::Click(paneHwnd, barX(70), noteY);
    ASSERT_NE(nullptr, unit->m_pNote);
    qvtest::Key(paneHwnd, 'N', u"n");
    qvtest::Key(paneHwnd, 'B', u"b");
    qvtest::Click(paneHwnd, barX(90), noteY);
    ASSERT_EQ(size_t(n + 1), drawn().size());
    auto* note = static_cast<CFigureText*>(drawn().back());
    EXPECT_EQ(FIGURE_TEXT, note->m_nKind);
    EXPECT_EQ(CString(u"NB"), note->m_strText);
    qvtest::SaveWindowPng(frame->GetSafeHwnd(), "CommandRouting_DrawnFigures");

    // The trend line is picked and dragged, then deleted by the key.
    CBaseFigure* line = drawn().front();
    const int before = line->m_arrPoints[0].index;
    const CPoint a(pane->BarToX(line->m_arrPoints[0].index), pane->ValueToY(line->m_arrPoints[0].value, true));
    const CPoint b(pane->BarToX(line->m_arrPoints[1].index), pane->ValueToY(line->m_arrPoints[1].value, true));
    const CPoint mid((a.x + b.x) / 2, (a.y + b.y) / 2);
    const int step = int(6 * pane->AxisParam().dPitch + 0.5);
    qvtest::MouseDown(paneHwnd, mid.x, mid.y);
    qvtest::MouseMove(paneHwnd, mid.x + step, mid.y, true);
    qvtest::MouseUp(paneHwnd, mid.x + step, mid.y);
    EXPECT_TRUE(line->m_bSelected);
    EXPECT_NEAR(before + 6, line->m_arrPoints[0].index, 1);
    pane->SetFocus();
    qvtest::Key(paneHwnd, VK_DELETE);
    ASSERT_EQ(size_t(n), drawn().size());
    EXPECT_EQ(FIGURE_HORIZLINE, drawn().front()->m_nKind);

    // "删除所有图形" takes the selected figure, and with none selected all the rest.
    const int index = bar.CommandToIndex(ID_TOOL_DELETEALL);
    ASSERT_GE(index, 0);
    const CRect r = bar.GetButton(index)->m_rect;
    for (int i = 0; i <= n && !drawn().empty(); ++i) {
        const size_t had = drawn().size();
        qvtest::Click(bar.GetSafeHwnd(), r.CenterPoint().x, r.CenterPoint().y);
        ASSERT_TRUE(qvtest::PumpUntil([&] { return drawn().size() < had; }, 3000));
    }
    EXPECT_TRUE(drawn().empty());
}

TEST_F(CommandRoutingTest, TheFramesChartCommandsReachTheUnitOnScreenAndTickTheirItems)
{
    CKLineWnd* unit = ChartWithBars();
    ASSERT_NE(nullptr, unit);

    // The start page put the short-term signal set and the life line on the chart.
    EXPECT_TRUE(unit->m_bSignalMarks);
    EXPECT_EQ(1, theApp.m_bQVMMDefault);
    EXPECT_TRUE(unit->GetCurView()->FindAnalysisTechnique(45));
    EXPECT_TRUE(Ticked(ID_LIFE_LINE));
    EXPECT_TRUE(Ticked(ID_SHORT_SIGNALS));

    // The life line switches off and on again.
    Run(ID_LIFE_LINE);
    EXPECT_FALSE(unit->GetCurView()->FindAnalysisTechnique(45));
    EXPECT_FALSE(Ticked(ID_LIFE_LINE));
    Run(ID_LIFE_LINE);
    EXPECT_TRUE(unit->GetCurView()->FindAnalysisTechnique(45));

    // Chip radar, fund flow and energy: the day period, the view's rows, the display flag and
    // the tick, one view at a time.
    struct View
    {
        UINT id;
        int flag;
        DWORD code;
    };
    const View views[] = {{ID_CHIP_RADAR, 0, 46}, {ID_FUND_FLOW, 1, 67}, {ID_ENERGY, 2, 74}};
    for (const View& v : views) {
        SCOPED_TRACE(v.id);
        unit->GetCurView()->SendMessage(WM_COMMAND, ID_PERIOD_WEEK, 0);
        Run(v.id);
        EXPECT_EQ(9, unit->GetCurView()->m_nDataKind);
        EXPECT_EQ(1, unit->GetCurView()->m_nPeriod);
        EXPECT_TRUE(unit->m_bSpecial[v.flag]);
        EXPECT_TRUE(unit->Pane(1)->FindAnalysisTechnique(v.code));
        for (const View& other : views)
            EXPECT_EQ(other.id == v.id, Ticked(other.id)) << other.id;
    }

    // The band overlay from the menu: the signals of the other set, ticked in the menu as chosen
    // (nothing else on the user's way sets the overlays' flag); then the short-term one.
    EXPECT_FALSE(Ticked(ID_BAND_SIGNALS));
    Run(ID_BAND_SIGNALS);
    EXPECT_EQ(0, theApp.m_bQVMMDefault);
    EXPECT_TRUE(unit->m_bSignalMarks);
    EXPECT_TRUE(Ticked(ID_BAND_SIGNALS));
    EXPECT_FALSE(Ticked(ID_SHORT_SIGNALS));
    Run(ID_SHORT_SIGNALS);
    EXPECT_FALSE(Ticked(ID_BAND_SIGNALS));
    EXPECT_TRUE(Ticked(ID_SHORT_SIGNALS));

    // The breakout signals: indicator 73 on the chart.
    Run(ID_BREAKOUT);
    bool breakout = false;
    for (int row = 0; row < KLINE_ROWS; ++row)
        breakout |= !unit->m_byHidden[row] && unit->Pane(row)->FindAnalysisTechnique(73);
    EXPECT_TRUE(breakout);

    // "分析周期" and "除权处理" of the main menu reach the chart and tick its state.
    Run(ID_PERIOD_MONTH);
    EXPECT_EQ(3, unit->GetCurView()->m_nPeriod);
    EXPECT_TRUE(Ticked(ID_PERIOD_MONTH));
    EXPECT_FALSE(Ticked(ID_PERIOD_DAY));
    Run(ID_EXRIGHTS_NONE);
    EXPECT_EQ(0, unit->m_nExRights);
    EXPECT_TRUE(Ticked(ID_EXRIGHTS_NONE));
    EXPECT_FALSE(Ticked(ID_EXRIGHTS_UP));
}

TEST_F(CommandRoutingTest, TabBarsPromptsTrayAndTheFramesSmallCommands)
{
    // The screening page's list is told it holds results; its tabs use the frame's check.
    frame->OnPanehostOpen(u"KavorB/S选股");
    qvtest::PumpMessages();
    auto* child = DYNAMIC_DOWNCAST(CPanehostChildWnd, frame->MDIGetActive());
    ASSERT_NE(nullptr, child);
    CPanehostDoc* doc = child->GetPanehostDoc();
    CStockListWnd* list = nullptr;
    CKLineFunctionTab* bar = nullptr;
    for (int i = 0; i < doc->GetBaseUnitWndCount(); ++i) {
        if (!list)
            list = dynamic_cast<CStockListWnd*>(doc->GetBaseUnitWnd(i));
        if (auto* b = dynamic_cast<CKLineFunctionTab*>(doc->GetBaseUnitWnd(i)); b && b->GetType() == 8)
            bar = b;
    }
    ASSERT_NE(nullptr, list);
    ASSERT_NE(nullptr, bar);
    EXPECT_TRUE(list->IsScreeningResult());
    auto click = [&](CTotalTabWndUnit* unit, LPCWSTR key) {
        CStockListTab& tab = unit->GetTab();
        for (int i = 0; i < tab.GetItemCount(); ++i)
            if (tab.GetItem(i)->m_strCaption == key) {
                const CPoint c = tab.GetItem(i)->GetRect().CenterPoint();
                qvtest::Click(tab.m_hWnd, c.x, c.y);
                return;
            }
        ADD_FAILURE() << "no tab " << QvToUtf8(CString(key));
    };
    theApp.m_bLoggedOn = 1;
    theApp.m_bConnected = 1;
    theApp.m_nQuoteTime = 103000;
    {
        qvtest::MessageBoxAnswers boxes({IDOK});
        click(bar, u"开始选股");
        EXPECT_EQ(std::vector<std::u16string> {u"请于每日交易收盘后，使用本功能！"}, boxes.Texts());
    }
    // After the close with today's bars: the board picker under the screening's title.
    theApp.m_nQuoteTime = 150500;
    theApp.m_nPHXZLastDate = theApp.m_nQuoteDate;
    CString caption;
    qvtest::InNextModalLoop([&] { caption = CancelActiveDialog(); });
    click(bar, u"开始选股");
    EXPECT_EQ(CString(u"请设置选股范围"), caption);

    // The stock bar: every tab with an arrow drops a menu of items, and the drop-downs' fixed
    // lists reach the page's list through the main window.
    frame->OnPanehostOpen(u"分类报价");
    qvtest::PumpMessages();
    child = DYNAMIC_DOWNCAST(CPanehostChildWnd, frame->MDIGetActive());
    ASSERT_NE(nullptr, child);
    doc = child->GetPanehostDoc();
    CStockBarTab* stockBar = nullptr;
    CStockListWnd* quotes = nullptr;
    for (int i = 0; i < doc->GetBaseUnitWndCount(); ++i) {
        if (!stockBar)
            stockBar = dynamic_cast<CStockBarTab*>(doc->GetBaseUnitWnd(i));
        if (!quotes)
            quotes = dynamic_cast<CStockListWnd*>(doc->GetBaseUnitWnd(i));
    }
    ASSERT_NE(nullptr, stockBar);
    ASSERT_NE(nullptr, quotes);
    for (int i = 0; i < stockBar->GetTab().GetItemCount(); ++i) {
        const CStockListTabItem* tab = stockBar->GetTab().GetItem(i);
        if (tab->m_nMenuID < 2)
            continue;
        HMENU drop = ::LoadMenuW(AfxGetResourceHandle(), MAKEINTRESOURCEW(tab->m_nMenuID));
        ASSERT_NE((HMENU)0, drop) << QvToUtf8(tab->m_strCaption);
        EXPECT_GT(::GetMenuItemCount(::GetSubMenu(drop, 0)), 0) << QvToUtf8(tab->m_strCaption);
        ::DestroyMenu(drop);
    }
    bool dropped = false;
    qvtest::InNextModalLoop([&] { dropped = ::EndMenu() != FALSE; });
    click(stockBar, u"SH");
    EXPECT_TRUE(dropped) << "the Shanghai tab drops its menu";
    Run(ID_LIST_SH_A);
    EXPECT_EQ(0, quotes->GetListKind());
    EXPECT_EQ(2, quotes->GetListId());
    Run(ID_LIST_SZ_ALL);
    EXPECT_EQ(35, quotes->GetListId());
    // With the favourites tab shown, the menu's "上证A股" still shows its list.
    qvtest::InNextModalLoop([] { ::EndMenu(); });
    click(stockBar, u"ZXG");
    EXPECT_EQ(9, quotes->GetListKind());
    Run(ID_QUOTES_SH_A);
    EXPECT_EQ(0, quotes->GetListKind());
    EXPECT_EQ(2, quotes->GetListId());

    // Two alert texts: one prompt, showing the second.
    frame->SendMessage(WM_ALERTPROMPT, (WPARAM) new CString(u"第一条"), 0);
    CWnd* prompt = frame->GetAlertPrompt();
    ASSERT_NE(nullptr, prompt);
    frame->SendMessage(WM_ALERTPROMPT, (WPARAM) new CString(u"第二条"), 0);
    EXPECT_EQ(prompt, frame->GetAlertPrompt());
    auto* dlg = dynamic_cast<CSigPromptDlg*>(prompt);
    ASSERT_NE(nullptr, dlg);
    EXPECT_EQ(CString(u"第二条"), dlg->m_strPrompt);
    EXPECT_TRUE(dlg->IsWindowVisible());
    dlg->ShowWindow(SW_HIDE);
    Run(ID_FUND_ALERT);
    EXPECT_EQ(prompt, frame->GetAlertPrompt());
    EXPECT_TRUE(dlg->IsWindowVisible());

    // The tray: the item ticks with the setting; without a notification area a minimise stays a
    // minimise and the window is not lost.
    theApp.m_bMinToTray = 0;
    EXPECT_FALSE(Ticked(ID_MIN_TO_TRAY));
    Run(ID_MIN_TO_TRAY);
    EXPECT_TRUE(Ticked(ID_MIN_TO_TRAY));
    frame->SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
    qvtest::PumpMessages();
    EXPECT_FALSE(frame->InTray());
    EXPECT_TRUE(frame->IsIconic());
    frame->ShowWindow(SW_RESTORE);
    // The tray's picture is icon resource 199, a 16 x 16 image (drawn at its own size it covers
    // exactly that square); with a notification area the frame goes there and a click brings it
    // back.
    {
        const HICON small = ::LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(199));
        ASSERT_NE(HICON(0), small);
        HDC dc = ::CreateCompatibleDC(0);
        HBITMAP bitmap = ::CreateCompatibleBitmap(dc, 32, 32);
        HGDIOBJ old = ::SelectObject(dc, bitmap);
        const RECT all = {0, 0, 32, 32};
        const COLORREF marker = RGB(1, 2, 3);
        HBRUSH brush = ::CreateSolidBrush(marker);
        ::FillRect(dc, &all, brush);
        ::DeleteObject(brush);
        ASSERT_TRUE(::DrawIcon(dc, 0, 0, small));
        int inside = 0, outside = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                (x < 16 && y < 16 ? inside : outside) += ::GetPixel(dc, x, y) != marker;
        EXPECT_EQ(16 * 16, inside);
        EXPECT_EQ(0, outside);
        ::SelectObject(dc, old);
        ::DeleteObject(bitmap);
        ::DeleteDC(dc);
        qv::SetTrayAvailableForTests(1);
        frame->SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
        EXPECT_TRUE(frame->InTray());
        EXPECT_FALSE(frame->IsWindowVisible());
        EXPECT_TRUE(qv::ClickTrayIconForTests(frame->m_hWnd, 199, WM_LBUTTONDOWN));
        qvtest::PumpMessages();
        EXPECT_FALSE(frame->InTray());
        EXPECT_TRUE(frame->IsWindowVisible());
        qv::SetTrayAvailableForTests(-1);
        frame->ShowWindow(SW_RESTORE);
    }
    theApp.m_bBSAlert = 0;
    EXPECT_FALSE(Ticked(ID_FAVORITES_BS_ALERT));
    Run(ID_FAVORITES_BS_ALERT);
    EXPECT_TRUE(Ticked(ID_FAVORITES_BS_ALERT));

    // The password page is on the HTTP manager's host.
    theApp.m_strHttpHost = u"web.example:8080";
    Run(ID_CHANGE_PASSWORD);
    ASSERT_NE(nullptr, frame->m_pInfoDlg);
    EXPECT_EQ(0, frame->m_pInfoDlg->GetURL().Find(u"http://web.example:8080/stock/profile/password.jsp?params="));

    // The automatic-trading note is dialog 309's.
    qvtest::InNextModalLoop([&] { caption = CancelActiveDialog(); });
    Run(ID_AUTO_EXCHANGE_NOTE);
    EXPECT_FALSE(caption.IsEmpty());

    // "上一页" goes back to the page before.
    frame->OnPanehostOpen(u"分类报价");
    qvtest::PumpMessages();
    frame->OnPanehostOpen(u"综合排名");
    qvtest::PumpMessages();
    Run(ID_RETURN_TO_PREV_PAGE);
    child = DYNAMIC_DOWNCAST(CPanehostChildWnd, frame->MDIGetActive());
    ASSERT_NE(nullptr, child);
    EXPECT_EQ(CString(u"分类报价"), CString(child->GetPanehostDoc()->GetCurrentStyleName()));

    // The view prints: its printing commands have handlers on the frame's route.
    for (UINT id : {57607u, 57608u, 57609u}) {
        int info = 0;
        EXPECT_TRUE(frame->OnCmdMsg(id, CN_COMMAND, nullptr, &info)) << id;
    }
}
