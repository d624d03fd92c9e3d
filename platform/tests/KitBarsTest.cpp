// The UI kit's bars in a small caption-less frame: docking layout (bars in docking order, the
// rest to the client), the menu bar from a menu resource with its buttons replaced and its
// popups dropped down by real clicks, tool bars from a tool-bar resource (commands, state from
// the frame's update handlers, floating, shown and hidden), the window buttons of maximise mode,
// the frame's tracking sizes, the workspace state in config\Registry.ini, and pictures of it all.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <vector>

#include "platform/KitBars.h"
#include "platform/Log.h"
#include "platform/Registry.h"
#include "platform/tests/KitTestSupport.h"
#include "testing/TempFolder.h"
#include "testing/UiInput.h"
#include "testing/WindowSnapshot.h"

using namespace qvtest;

namespace {

// The id of the tool bar's first button; the tests reach the next tools by adding to it.
// Separators take up a button index but no id, so index 2 holds kFirstTool + 1.
constexpr UINT kFirstTool = 32774;
// WS_BORDER is set without WS_DLGFRAME. A caption needs both bits, so the window gets none and the
// menu bar has to supply the window buttons.
constexpr DWORD kMainStyle = 0x808F0000; // popup, border, system menu, sizing frame, min and max boxes

// ---- the frame under test ----

class CTestFrame : public CWnd
{
public:
    // Tied to this window from OnCreate until PostNcDestroy. Its recalc handler captures this
    // frame, so it must not be used after the frame is gone.
    CBarDockSite m_dock;
    CBCGPMenuBar m_wndMenuBar;
    CBCGPToolBar m_wndToolBar; // docked at the top
    CBCGPToolBar m_wndDrawBar; // floating, as the drawing tools are
    CTestStatusBar m_wndStatus;
    CWnd m_client; // stands in for the MDI client
    std::vector<UINT> commands;
    // Recorded with the low four bits cleared, so the entries compare equal to the SC_ constants.
    std::vector<UINT> sysCommands;
    std::vector<HMENU> initPopups;
    // Closing is only counted and the window stays, so a test can go on after a click on the close
    // button.
    int closes = 0;
    BOOL toolChecked = TRUE;
    int minTrackWidth = 650;

    // WM_CREATE is handled inside CreateEx, so the bars already exist when this returns. A -1 from
    // OnCreate makes the creation fail and the result FALSE.
    BOOL CreateFrame(int cx = 900, int cy = 600)
    {
        LPCWSTR cls = AfxRegisterWndClass(CS_DBLCLKS, LoadCursorW(0, IDC_ARROW), GetSysColorBrush(COLOR_BTNFACE));
        return CreateEx(0, cls, u"Velmar证券分析决策系统", kMainStyle, 10, 10, cx, cy, 0, 0);
    }
    // Layout takes the whole client rectangle and cuts it down to what the docked bars leave;
    // m_client then gets that remainder. It runs on each WM_SIZE and whenever the dock site asks
    // through its recalc handler.
    void RecalcLayout()
    {
        CRect rc;
        GetClientRect(&rc);
        m_dock.Layout(rc);
        // The recalc handler is installed before m_client is created, so a layout can be asked for
        // while there is no client window to move.
        if (m_client.GetSafeHwnd())
            m_client.MoveWindow(&rc);
    }
    // Gives m_client's rectangle in the frame's client coordinates, the same ones BarRect uses, so
    // the two can be compared directly.
    CRect ClientArea() const
    {
        CRect rc;
        m_client.GetWindowRect(&rc);
        ScreenToClient(&rc);
        return rc;
    }

protected:
    // Builds the bars in docking order: the menu bar first, then the tool bar under it, then the
    // status bar at the bottom. Changing the order of the DockControlBar calls changes which bar
    // gets the outer strip. Any bar that cannot be made ends the creation with -1.
    afx_msg int OnCreate(LPCREATESTRUCT cs)
    {
        if (CWnd::OnCreate(cs) == -1)
            return -1;
        m_dock.Attach(this);
        m_dock.SetRecalcHandler([this] { RecalcLayout(); });
        CMenu menu;
        menu.LoadMenu(kMenuId);
        m_dock.SetDefaultMenu(menu.m_hMenu); // the bar keeps a copy
        LPCWSTR cls = AfxRegisterWndClass(0, 0, (HBRUSH)GetStockObject(WHITE_BRUSH));
        // The 10 by 10 size is only a start; RecalcLayout sets the real one.
        m_client.Create(cls, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), this, 0xE900);

        // Chosen before any bar is created, and undone by BCGCBProCleanUp in the fixture's
        // TearDown.
        CBCGPVisualManager::SetDefaultManager(RUNTIME_CLASS(CBCGPVisualManagerXP));
        CBCGPToolBar::EnableQuickCustomization();
        // The style has WS_CHILD but not WS_VISIBLE, so the bar starts hidden. The id 134 also
        // names its section, ControlBar-134, in the workspace state.
        if (!m_wndDrawBar.Create(this, 0x404000BC, 134) || !m_wndDrawBar.LoadToolBar(kToolBarId))
            return -1;
        m_wndDrawBar.SetWindowText(u"绘图工具");
        // Zero offers no side at all, which is why the DockControlBar call further down leaves
        // this bar floating.
        m_wndDrawBar.EnableDocking(0);
        // The top left corner, (500, 100), is where the mini frame is expected to appear once the
        // bar is shown.
        m_wndDrawBar.FloatControlBar(CRect(500, 100, 600, 120));
        m_wndDrawBar.ShowControlBar(FALSE, FALSE, FALSE);

        if (!m_wndMenuBar.Create(this, 0x50402808, AFX_IDW_MENUBAR))
            return -1;
        // The mask clears the gripper bit 0x00400000 and the four border bits 0x0F00. From 0x2808,
        // adding CBRS_SIZE_DYNAMIC (4) gives 0x280C, and the mask leaves 0x200C: aligned to the
        // top, with no borders.
        m_wndMenuBar.SetBarStyle((m_wndMenuBar.GetBarStyle() | CBRS_SIZE_DYNAMIC) & 0xFFBFF0FF);
        m_dock.EnableDocking(CBRS_ALIGN_ANY);
        m_wndMenuBar.EnableDocking(CBRS_TOP);
        m_dock.DockControlBar(&m_wndMenuBar);
        m_dock.DockControlBar(&m_wndDrawBar); // refused: its docking is off

        if (!m_wndToolBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_GRIPPER | CBRS_BORDER_BOTTOM, 135) ||
            !m_wndToolBar.LoadToolBar(kToolBarId))
            return -1;
        m_wndToolBar.EnableDocking(CBRS_ALIGN_TOP);
        m_dock.DockControlBar(&m_wndToolBar);

        CRect rc;
        GetClientRect(&rc);
        // Only the height of 40 matters here: docking puts the bar along the bottom and keeps that
        // height, and the layout test counts on it.
        rc.top = rc.bottom - 40;
        LPCWSTR statusClass = AfxRegisterWndClass(0x30AB, LoadCursorW(0, IDC_ARROW));
        if (!m_wndStatus.Create(statusClass, nullptr, 0x56008200, rc, this, 15))
            return -1;
        // The bottom is the only side offered, so docking the bar to the left, by call or from
        // stored state, must be refused.
        m_wndStatus.EnableDocking(CBRS_ALIGN_BOTTOM);
        m_dock.DockControlBar(&m_wndStatus);
        return 0;
    }
    afx_msg void OnSize(UINT type, int cx, int cy)
    {
        CWnd::OnSize(type, cx, cy);
        RecalcLayout();
    }
    // Sets only the minimum width and leaves the minimum height to the system, so a request for
    // 300 by 400 ends as 650 by 400. Windows can ask before WM_CREATE, so minTrackWidth needs its
    // value from the member initialiser.
    afx_msg void OnGetMinMaxInfo(MINMAXINFO* mmi)
    {
        mmi->ptMinTrackSize.x = minTrackWidth;
        // No taskbar here: the maximised height is the screen's.
        mmi->ptMaxSize.y = GetSystemMetrics(SM_CYSCREEN);
        mmi->ptMaxPosition.y = 0;
    }
    // Does not call the base class, whose default handling would destroy the window.
    afx_msg void OnClose() { ++closes; }
    afx_msg void OnCommandId(UINT id) { commands.push_back(id); }
    afx_msg void OnUpdateTool(CCmdUI* ui) { ui->SetCheck(toolChecked); }
    // Notes the command and then passes it on with its original wParam, so maximising, restoring
    // and minimising really happen and SC_CLOSE turns into WM_CLOSE.
    afx_msg LRESULT OnSysCmd(WPARAM wParam, LPARAM lParam)
    {
        sysCommands.push_back(UINT(wParam & 0xFFF0));
        return DefWindowProc(WM_SYSCOMMAND, wParam, lParam);
    }
    // Keeps the popup handles in the order they open, which shows how the menu bar moved from one
    // popup to the next.
    afx_msg LRESULT OnInitPopup(WPARAM wParam, LPARAM)
    {
        initPopups.push_back(HMENU(wParam));
        return 0;
    }
    // Lets go of the dock site but does not delete the frame: the fixture owns the object and
    // deletes it after the window is gone.
    void PostNcDestroy() override { m_dock.Detach(); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTestFrame, CWnd)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_GETMINMAXINFO()
ON_WM_CLOSE()
ON_COMMAND_RANGE(32774, 32784, &CTestFrame::OnCommandId) // 32785 has no handler
ON_COMMAND_RANGE(2000, 3999, &CTestFrame::OnCommandId)
ON_COMMAND_RANGE(33000, 33999, &CTestFrame::OnCommandId)
ON_UPDATE_COMMAND_UI(32775, &CTestFrame::OnUpdateTool)
ON_MESSAGE(WM_SYSCOMMAND, &CTestFrame::OnSysCmd)
ON_MESSAGE(WM_INITMENUPOPUP, &CTestFrame::OnInitPopup)
END_MESSAGE_MAP()

// Runs an action from inside the next modal loop (a popup menu's), as a user's input would come.
std::function<void()> g_action;
// The timer that ends a forgotten menu; 0 when none is running.
UINT_PTR g_guard = 0;

// Can be called with no guard running. TearDown calls it so that a guard from one test cannot end
// a menu in the next.
void StopGuard()
{
    if (g_guard)
        KillTimer(0, g_guard);
    g_guard = 0;
}

// Uses a thread timer with no window, so whichever loop dispatches messages next runs the action,
// a menu's own modal loop included. Call it before the click that opens the menu, since that click
// does not return until the menu closes. There is one slot: a second call before the first has
// fired replaces its action. An action may itself call During to queue the next step.
void During(std::function<void()> action)
{
    g_action = std::move(action);
    SetTimer(0, 0, 1, [](HWND, UINT, UINT_PTR id, DWORD) {
        // Stopped first, because the action may pump messages and the timer would otherwise fire
        // again inside it.
        KillTimer(0, id);
        // Taken out of the slot before it runs, so that a nested During can fill the slot again
        // without destroying the function being executed or having its own action cleared
        // afterwards.
        auto action = std::move(g_action);
        g_action = nullptr;
        if (action)
            action();
        // A menu a failing case leaves open ends rather than hanging the test.
        StopGuard();
        // Counts two seconds from the end of the latest action. Each nested step stops the old
        // guard and starts a new one, so a chain of steps is not cut short as long as each comes
        // in time.
        g_guard = SetTimer(0, 0, 2000, [](HWND, UINT, UINT_PTR id, DWORD) {
            KillTimer(0, id);
            g_guard = 0;
            EndMenu();
        });
    });
}

// The click goes to whatever window lies at that screen point, as a real one would. A button
// covered by another window does not receive it.
void ClickScreen(POINT p)
{
    HWND w = WindowFromPoint(p);
    ScreenToClient(w, &p);
    Click(w, p.x, p.y);
}

CPoint Center(CRect r) { return r.CenterPoint(); }

// Gives each test a fresh work folder and a shown frame with its bars. The frame is held by a
// plain pointer so that a test may destroy it and put a new one in its place, which TearDown then
// cleans up.
struct KitFrame : TempWorkFolder
{
    CTestFrame* frame = nullptr;

    void SetUp() override
    {
        TempWorkFolder::SetUp();
        // Must come before CreateFrame, because OnCreate loads the menu and the tool bars from
        // these resources.
        RegisterKitTestResources();
        frame = new CTestFrame;
        ASSERT_TRUE(frame->CreateFrame());
        frame->ShowWindow(SW_SHOW);
        PumpMessages();
    }
    // Runs even when SetUp stopped at its assertion, hence the checks for a missing frame or
    // window. The window goes before its object, and the kit's shared images and manager only
    // after the bars that used them.
    void TearDown() override
    {
        StopGuard();
        if (frame) {
            if (frame->GetSafeHwnd())
                frame->DestroyWindow();
            delete frame;
        }
        BCGCBProCleanUp();
        TempWorkFolder::TearDown();
    }
    CRect BarRect(CWnd& bar) const
    {
        CRect r;
        bar.GetWindowRect(&r);
        frame->ScreenToClient(&r);
        return r;
    }
    // A button's centre on the screen.
    CPoint ButtonPoint(CBCGPToolBar& bar, int index) const
    {
        // m_rect is in the bar's client coordinates, so it must be converted before ClickScreen
        // can use it.
        CPoint p = Center(bar.GetButton(index)->m_rect);
        bar.ClientToScreen(&p);
        return p;
    }
};

} // namespace

TEST_F(KitFrame, BarsTakeTheirSidesInDockingOrderAndTheClientGetsTheRest)
{
    CRect client;
    frame->GetClientRect(&client);
    CRect menu = BarRect(frame->m_wndMenuBar), tools = BarRect(frame->m_wndToolBar),
          status = BarRect(frame->m_wndStatus), rest = frame->ClientArea();
    EXPECT_EQ(menu, CRect(0, 0, client.right, 24));
    EXPECT_EQ(tools.top, 24);
    // The expected height comes from the bar's own calculation, not a fixed number, so the test
    // does not depend on the size of the button images.
    EXPECT_EQ(tools.Height(), frame->m_wndToolBar.CalcFixedLayout(TRUE, TRUE).cy);
    EXPECT_EQ(status, CRect(0, client.bottom - 40, client.right, client.bottom));
    EXPECT_EQ(rest, CRect(0, tools.bottom, client.right, client.bottom - 40));

    // Hiding a docked bar gives its strip to the client; showing it takes it back.
    frame->m_wndToolBar.ShowControlBar(FALSE);
    PumpMessages();
    EXPECT_FALSE(frame->m_wndToolBar.IsVisible());
    EXPECT_EQ(frame->ClientArea().top, 24);
    frame->m_wndToolBar.ShowControlBar(TRUE);
    PumpMessages();
    EXPECT_EQ(frame->ClientArea().top, tools.bottom);

    // A new size lays everything out again.
    frame->SetWindowPos(nullptr, 0, 0, 1000, 700, SWP_NOMOVE | SWP_NOZORDER);
    PumpMessages();
    frame->GetClientRect(&client);
    EXPECT_EQ(BarRect(frame->m_wndStatus), CRect(0, client.bottom - 40, client.right, client.bottom));
    EXPECT_EQ(BarRect(frame->m_wndMenuBar).Width(), client.Width());
    EXPECT_EQ(frame->ClientArea().bottom, client.bottom - 40);

    // Sides that the frame does not offer are refused.
    CBarDockSite& dock = frame->m_dock;
    EXPECT_EQ(dock.GetControlBar(15), &frame->m_wndStatus);
    EXPECT_EQ(dock.GetMenuBar(), &frame->m_wndMenuBar);
    EXPECT_EQ(frame->m_wndStatus.GetCurrentAlignment(), DWORD(CBRS_ALIGN_BOTTOM));
    // OnCreate offered this bar only the bottom, so the call fails and must leave the alignment
    // untouched.
    EXPECT_FALSE(dock.DockControlBar(&frame->m_wndStatus, CBRS_ALIGN_LEFT));
    EXPECT_EQ(frame->m_wndStatus.GetCurrentAlignment(), DWORD(CBRS_ALIGN_BOTTOM));
    // The gripper bit of the window style stays with the bar: no dialog frame on the window.
    EXPECT_EQ(frame->m_wndMenuBar.GetStyle() & WS_DLGFRAME, 0u);
    // GetBarStyle must give back what OnCreate set, although the window itself lacks the gripper
    // bit; the value works out as 0x200C.
    EXPECT_EQ(frame->m_wndMenuBar.GetBarStyle(), DWORD(0x2808 | CBRS_SIZE_DYNAMIC) & 0xFFBFF0FF);
}

TEST_F(KitFrame, TheDrawingBarFloatsHiddenAndIsShownAndClosedInItsMiniFrame)
{
    CBCGPToolBar& bar = frame->m_wndDrawBar;
    EXPECT_TRUE(bar.IsFloating());
    EXPECT_FALSE(bar.IsDocked()); // docking it was refused
    EXPECT_FALSE(bar.IsVisible());
    ASSERT_NE(bar.GetMiniFrame(), nullptr);
    EXPECT_EQ(bar.GetCount(), 14); // 12 tools and 2 separators
    EXPECT_EQ(bar.GetButton(1)->IsSeparator(), TRUE);
    EXPECT_EQ(bar.GetButton(2)->m_nID, kFirstTool + 1);

    bar.ShowControlBar(TRUE, FALSE, FALSE);
    PumpMessages();
    EXPECT_TRUE(bar.IsVisible());
    CRect mini;
    bar.GetMiniFrame()->GetWindowRect(&mini);
    EXPECT_EQ(mini.TopLeft(), CPoint(500, 100));
    EXPECT_GE(mini.Width(), bar.CalcFixedLayout(FALSE, TRUE).cx);
    SaveWindowPng(bar.GetMiniFrame()->GetSafeHwnd(), "kit_floating_toolbar");

    // A tool's click is a command of the frame.
    ClickScreen(ButtonPoint(bar, 3));
    PumpMessages();
    ASSERT_EQ(frame->commands.size(), 1u);
    // Index 3 is the third tool, because a separator sits at index 1.
    EXPECT_EQ(frame->commands[0], kFirstTool + 2);

    // The caption moves the mini frame; its close box hides the bar.
    HWND miniWnd = bar.GetMiniFrame()->GetSafeHwnd();
    // A drag from (10, 5) to (40, 25) is a move of (30, 20), which takes the mini frame from (500,
    // 100) to (530, 120).
    MouseDown(miniWnd, 10, 5);
    MouseMove(miniWnd, 40, 25, true);
    MouseUp(miniWnd, 10, 5); // the same place on the screen: the window moved under it
    PumpMessages();
    bar.GetMiniFrame()->GetWindowRect(&mini);
    EXPECT_EQ(mini.TopLeft(), CPoint(530, 120));
    // GetCloseRect is in screen coordinates already, so it needs no conversion.
    ClickScreen(Center(bar.GetMiniFrame()->GetCloseRect()));
    PumpMessages();
    EXPECT_FALSE(bar.IsVisible());
}

TEST_F(KitFrame, ToolButtonsTakeTheirStateFromTheFramesUpdateHandlers)
{
    CBCGPToolBar& bar = frame->m_wndToolBar;
    // Three cases: 32775 has an update handler, 32776 has only a command handler, and 32785 has
    // neither.
    int checked = bar.CommandToIndex(32775), plain = bar.CommandToIndex(32776), orphan = bar.CommandToIndex(32785);
    ASSERT_GE(checked, 0);
    ASSERT_GE(orphan, 0);
    // Timer 2 set to 0 ms runs the update at once, as the main frame does every 5 seconds.
    bar.SetTimer(CBCGPToolBar::kUpdateTimer, 0);
    // A timer of 0 ms is raised by Windows to its minimum of about 10 ms, so the wait makes sure
    // it is due before the messages are pumped.
    Sleep(20);
    PumpMessages();
    EXPECT_TRUE(bar.GetButton(checked)->m_nStyle & TBBS_CHECKED);
    // With a command handler but no update handler, a button is enabled and keeps no check.
    EXPECT_FALSE(bar.GetButton(plain)->m_nStyle & (TBBS_CHECKED | TBBS_DISABLED));
    EXPECT_TRUE(bar.GetButton(orphan)->m_nStyle & TBBS_DISABLED); // no handler
    frame->toolChecked = FALSE;
    bar.SetTimer(CBCGPToolBar::kUpdateTimer, 0);
    Sleep(20);
    PumpMessages();
    EXPECT_FALSE(bar.GetButton(checked)->m_nStyle & TBBS_CHECKED);

    // A disabled button sends nothing; a press released elsewhere sends nothing either.
    ClickScreen(ButtonPoint(bar, orphan));
    CPoint from = ButtonPoint(bar, plain), elsewhere = ButtonPoint(bar, checked);
    bar.ScreenToClient(&from);
    bar.ScreenToClient(&elsewhere);
    // Pressed on one working tool and released on another: neither command may be sent.
    MouseDown(bar.GetSafeHwnd(), from.x, from.y);
    MouseUp(bar.GetSafeHwnd(), elsewhere.x, elsewhere.y);
    PumpMessages();
    // Covers both the click on the disabled button and the press released elsewhere, so it must
    // stand before the next click.
    EXPECT_TRUE(frame->commands.empty());
    ClickScreen(ButtonPoint(bar, plain));
    PumpMessages();
    EXPECT_EQ(frame->commands, std::vector<UINT> {32776});
}

TEST_F(KitFrame, TheMenuBarShowsTheMenuAndItsButtonsAreReplaced)
{
    CBCGPMenuBar& bar = frame->m_wndMenuBar;
    ASSERT_EQ(bar.GetCount(), 7);
    std::vector<CString> texts;
    for (int i = 0; i < bar.GetCount(); ++i)
        texts.push_back(bar.GetButton(i)->m_strText);
    EXPECT_EQ(texts, (std::vector<CString> {u"系统", u"报价", u"分析", u"Kavor数据", u"Kavor监测", u"工具", u"帮助"}));
    EXPECT_TRUE(bar.GetButton(0)->IsMenuButton());

    // The favourites popup replaces the first item of menu 291's popup, then a menu button with
    // that popup takes the third button's place; the menu it came from is freed at once.
    {
        CMenu favourites;
        favourites.CreatePopupMenu();
        favourites.AppendMenu(MF_STRING, 3001, u"自选股");
        favourites.AppendMenu(MF_STRING, 3002, u"长线");
        CMenu menu;
        ASSERT_TRUE(menu.LoadMenu(291));
        CMenu* popup = menu.GetSubMenu(0);
        popup->RemoveMenu(0, MF_BYPOSITION);
        // Detach gives the popup up to the menu it is inserted in, which then destroys it. Without
        // it the popup would also be destroyed by the favourites object.
        popup->InsertMenu(0, MF_BYPOSITION | MF_POPUP, UINT_PTR(favourites.Detach()), u"我的自选股");
        // The button has to copy the popup, nested submenus included, because the menu that owns
        // this handle is destroyed at the end of the block.
        CBCGPToolbarMenuButton button(UINT(-1), popup->GetSafeHmenu(), -1, u"板块报价");
        ASSERT_TRUE(bar.RemoveButton(2));
        EXPECT_EQ(bar.InsertButton(button, 2), 2);
        // Needed after the exchange, since the new text has another width and the buttons behind
        // it must move.
        bar.AdjustLayout();
    }
    ASSERT_EQ(bar.GetCount(), 7);
    EXPECT_EQ(bar.GetButton(2)->m_strText, CString(u"板块报价"));
    auto* boards = dynamic_cast<CBCGPToolbarMenuButton*>(bar.GetButton(2));
    ASSERT_NE(boards, nullptr);
    HMENU own = boards->GetPopupMenu();
    // Checked after the block has ended: a button that had merely kept the handle would fail here.
    ASSERT_TRUE(IsMenu(own));
    EXPECT_EQ(GetMenuItemCount(own), 6);
    // The second entry of the favourites shows that the copy goes down into the submenu.
    EXPECT_EQ(GetMenuItemID(GetSubMenu(own, 0), 1), 3002u);
    // Each button follows the one before it.
    for (int i = 1; i < bar.GetCount(); ++i)
        EXPECT_EQ(bar.GetButton(i)->m_rect.left, bar.GetButton(i - 1)->m_rect.right);

    // The menu marks: image flag and image of the kit's images.
    for (int i = 0; i < bar.GetCount(); ++i) {
        CBCGPToolbarButton* b = bar.GetButton(i);
        if (b->m_strText == u"Kavor数据" || b->m_strText == u"Kavor监测") {
            b->m_bImage = 1;
            b->SetImage(222);
        }
    }
    EXPECT_EQ(bar.GetButton(3)->GetImage(), 222);
    // The menu as the buttons now are.
    HMENU now = bar.GetMenu();
    EXPECT_EQ(GetMenuItemCount(now), 7);
    WCHAR text[32] = {};
    GetMenuStringW(now, 2, text, 32, MF_BYPOSITION);
    EXPECT_EQ(CString(text), CString(u"板块报价"));
    // The menu returned by GetMenu was built for the caller, who has to destroy it.
    DestroyMenu(now);
}

TEST_F(KitFrame, AMenuButtonDropsItsPopupWithColumnsAndTheChoiceReachesTheFrame)
{
    CBCGPMenuBar& bar = frame->m_wndMenuBar;
    auto* quotes = dynamic_cast<CBCGPToolbarMenuButton*>(bar.GetButton(1));
    ASSERT_NE(quotes, nullptr);
    HMENU popup = quotes->GetPopupMenu();
    RECT first {}, second {};
    HWND shown = 0;
    CRect button = quotes->m_rect;
    bar.ClientToScreen(&button);
    // Queued before the click below, which stays in the menu's loop until a choice is made. The
    // action writes to locals captured by reference, so it has to run before the test returns.
    During([&] {
        // #32768 is the system's window class for popup menus.
        shown = FindWindowW(u"#32768", nullptr);
        // With no window given, GetMenuItemRect finds the open popup by its handle and answers in
        // screen coordinates.
        GetMenuItemRect(0, popup, 0, &first);
        GetMenuItemRect(0, popup, 2, &second);
        RECT hover {};
        GetMenuItemRect(0, popup, 3, &hover);
        POINT p {(hover.left + hover.right) / 2, (hover.top + hover.bottom) / 2};
        HWND w = WindowFromPoint(p);
        ScreenToClient(w, &p);
        // Puts the highlight on an item that is not the one chosen, so the picture shows a hot
        // entry.
        MouseMove(w, p.x, p.y);
        SaveWindowPng(shown, "kit_menu_columns");
        // The click ends the menu's loop, and the ClickScreen call that opened it returns.
        ClickScreen(CPoint((second.left + second.right) / 2, (second.top + second.bottom) / 2));
    });
    ClickScreen(Center(button));
    PumpMessages();
    ASSERT_TRUE(shown);
    // The popup opens below its button, in two columns side by side.
    EXPECT_EQ(first.left, button.left + 3);
    EXPECT_GE(first.top, button.bottom);
    // Item 2 begins the second column: its top equals that of item 0, and it lies to the right of
    // it.
    EXPECT_EQ(second.top, first.top);
    EXPECT_GT(second.left, first.right);
    EXPECT_EQ(frame->commands, std::vector<UINT> {33129});
    ASSERT_FALSE(frame->initPopups.empty());
    // The popup shown is the button's own menu, the same handle GetPopupMenu returned.
    EXPECT_EQ(frame->initPopups[0], popup);
}

TEST_F(KitFrame, ThePointerOnAnotherMenuButtonOrLeftAtThePopupsEdgeOpensTheNeighbour)
{
    CBCGPMenuBar& bar = frame->m_wndMenuBar;
    HMENU system = static_cast<CBCGPToolbarMenuButton*>(bar.GetButton(0))->GetPopupMenu();
    HMENU quotes = static_cast<CBCGPToolbarMenuButton*>(bar.GetButton(1))->GetPopupMenu();
    CPoint second = Center(bar.GetButton(1)->m_rect);
    // Three steps, each queued from inside the one before: the pointer moves to the second button
    // and opens its popup, the left key goes back to the first, and Escape closes the menu. The
    // recorded order must therefore be system, quotes, system.
    During([&] {
        MouseMove(bar.GetSafeHwnd(), second.x, second.y);
        During([&] {
            Key(FindWindowW(u"#32768", nullptr), VK_LEFT);
            During([&] { Key(FindWindowW(u"#32768", nullptr), VK_ESCAPE); });
        });
    });
    CPoint first = ButtonPoint(bar, 0);
    ClickScreen(first);
    PumpMessages();
    EXPECT_EQ(frame->initPopups, (std::vector<HMENU> {system, quotes, system}));
    EXPECT_TRUE(frame->commands.empty());
    // Escape leaves no popup window open, and the bar does not drop another.
    EXPECT_EQ(FindWindowW(u"#32768", nullptr), 0u);
}

TEST_F(KitFrame, MaximiseModeCarriesTheWindowButtonsOfTheCaptionlessFrame)
{
    CBCGPMenuBar& bar = frame->m_wndMenuBar;
    // Outside maximise mode the menu bar has no window buttons, which shows as empty rectangles.
    EXPECT_TRUE(bar.GetSysButtonRect(SC_CLOSE).IsRectEmpty());
    frame->ShowWindow(SW_MAXIMIZE);
    PumpMessages();
    bar.SetMaximizeMode(TRUE, frame, TRUE);
    PumpMessages();
    CRect close = bar.GetSysButtonRect(SC_CLOSE), restore = bar.GetSysButtonRect(SC_RESTORE),
          minimise = bar.GetSysButtonRect(SC_MINIMIZE), menuBar;
    bar.GetWindowRect(&menuBar);
    ASSERT_FALSE(close.IsRectEmpty());
    ASSERT_FALSE(restore.IsRectEmpty());
    ASSERT_FALSE(minimise.IsRectEmpty());
    EXPECT_LT(minimise.right, restore.left);
    EXPECT_LT(restore.right, close.left);
    // Together with the next check, this puts the close button within 4 pixels of the bar's right
    // end. Both rectangles are in screen coordinates.
    EXPECT_GE(menuBar.right - close.right, 0);
    EXPECT_LE(menuBar.right - close.right, 4);

    // Each button sends its system command to the frame; the default handling acts on it.
    ClickScreen(Center(restore));
    PumpMessages();
    EXPECT_FALSE(frame->IsZoomed());
    bar.SetTimer(CBCGPToolBar::kUpdateTimer, 0); // the maximise glyph follows the window
    Sleep(20);
    PumpMessages();
    // Once the frame is restored, the middle button stands for SC_MAXIMIZE, and SC_RESTORE has no
    // rectangle until the next maximising.
    EXPECT_TRUE(bar.GetSysButtonRect(SC_RESTORE).IsRectEmpty());
    ClickScreen(Center(bar.GetSysButtonRect(SC_MAXIMIZE)));
    PumpMessages();
    EXPECT_TRUE(frame->IsZoomed());
    ClickScreen(Center(bar.GetSysButtonRect(SC_CLOSE)));
    PumpMessages();
    // OnClose only counts, so the frame is still there for the minimise click that follows.
    EXPECT_EQ(frame->closes, 1);
    ClickScreen(Center(bar.GetSysButtonRect(SC_MINIMIZE)));
    PumpMessages();
    EXPECT_TRUE(frame->IsIconic());
    // ShowWindow sends no WM_SYSCOMMAND, so the maximising at the start of the test is not in the
    // list; the four entries come from the four clicks.
    EXPECT_EQ(frame->sysCommands, (std::vector<UINT> {SC_RESTORE, SC_MAXIMIZE, SC_CLOSE, SC_MINIMIZE}));

    bar.SetMaximizeMode(FALSE);
    EXPECT_TRUE(bar.GetSysButtonRect(SC_CLOSE).IsRectEmpty());
}

TEST_F(KitFrame, TheFramesAnswerToGetMinMaxInfoBoundsItsSizes)
{
    frame->SetWindowPos(nullptr, 0, 0, 300, 400, SWP_NOMOVE | SWP_NOZORDER);
    CRect r;
    frame->GetWindowRect(&r);
    // Asked for 300, held at minTrackWidth; the height of 400 passes unchanged.
    EXPECT_EQ(r.Width(), 650);
    EXPECT_EQ(r.Height(), 400);
    frame->ShowWindow(SW_MAXIMIZE);
    PumpMessages();
    frame->GetWindowRect(&r);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.Height(), GetSystemMetrics(SM_CYSCREEN));
    // Bars follow the maximised size.
    CRect client;
    frame->GetClientRect(&client);
    EXPECT_EQ(BarRect(frame->m_wndStatus).bottom, client.bottom);
}

TEST_F(KitFrame, TheCaptionlessFramesBorderSizesItFromEachEdgeAndCorner)
{
    frame->SetWindowPos(nullptr, 100, 100, 800, 500, SWP_NOZORDER);
    CRect r;
    frame->GetWindowRect(&r);
    struct Case
    {
        int x, y;
        LRESULT hit;
    };
    // Offsets from the top left of an 800 by 500 window. The corners reach along the edges: (1,
    // 490) is 10 pixels above the bottom and still counts as the bottom left corner, while (1,
    // 250) is plain left.
    const Case cases[] = {
        {1, 250, HTLEFT},       {798, 250, HTRIGHT},       {400, 1, HTTOP},
        {400, 498, HTBOTTOM},   {2, 2, HTTOPLEFT},         {797, 5, HTTOPRIGHT},
        {1, 490, HTBOTTOMLEFT}, {799, 499, HTBOTTOMRIGHT}, {400, 250, HTCLIENT},
    };
    for (const Case& c : cases) {
        // WM_NCHITTEST takes screen coordinates, so the window's position is added.
        LPARAM at = MAKELPARAM(r.left + c.x, r.top + c.y);
        EXPECT_EQ(frame->SendMessage(WM_NCHITTEST, 0, at), c.hit) << c.x << "," << c.y;
    }
    // Maximised, the border sizes nothing.
    frame->ShowWindow(SW_MAXIMIZE);
    PumpMessages();
    frame->GetWindowRect(&r);
    // The same left edge that answered HTLEFT before now answers HTBORDER, which starts no sizing.
    EXPECT_EQ(frame->SendMessage(WM_NCHITTEST, 0, MAKELPARAM(r.left + 1, r.top + 200)), LRESULT(HTBORDER));
}

TEST_F(KitFrame, AHiddenBarsButtonsFollowTheFrameOnceItShowsAgain)
{
    CBCGPToolBar& bar = frame->m_wndToolBar;
    const int checked = bar.CommandToIndex(32775);
    ASSERT_GE(checked, 0);
    bar.SetTimer(CBCGPToolBar::kUpdateTimer, 0);
    Sleep(20);
    PumpMessages();
    ASSERT_TRUE(bar.GetButton(checked)->m_nStyle & TBBS_CHECKED);

    // Hidden, the bar's update stops at its next tick; the frame's state changes meanwhile.
    bar.ShowControlBar(FALSE);
    // Brings the next tick forward, so that the bar finds itself hidden and stops its updates
    // before the frame's state changes.
    bar.SetTimer(CBCGPToolBar::kUpdateTimer, 0);
    Sleep(20);
    PumpMessages();
    frame->toolChecked = FALSE;
    // Longer than one whole interval, so an update timer still running would have fired and
    // cleared the check.
    Sleep(CBCGPToolBar::kUpdateInterval + 100);
    PumpMessages();
    EXPECT_TRUE(bar.GetButton(checked)->m_nStyle & TBBS_CHECKED);

    // Shown again, it takes the state at once, not an interval later, and goes on following it.
    bar.ShowControlBar(TRUE);
    Sleep(20);
    PumpMessages();
    EXPECT_FALSE(bar.GetButton(checked)->m_nStyle & TBBS_CHECKED);
    frame->toolChecked = TRUE;
    // No timer is set by hand this time: the bar must have started its own regular updates again.
    Sleep(CBCGPToolBar::kUpdateInterval + 100);
    PumpMessages();
    EXPECT_TRUE(bar.GetButton(checked)->m_nStyle & TBBS_CHECKED);
}

TEST_F(KitFrame, TheMainFrameAsAPersonSeesIt)
{
    frame->SetWindowPos(nullptr, 0, 0, 1000, 640, SWP_NOMOVE | SWP_NOZORDER);
    frame->ShowWindow(SW_MAXIMIZE);
    // Resizes the frame while it is maximised, so the picture has a fixed size and does not depend
    // on the screen's.
    frame->SetWindowPos(nullptr, 0, 0, 1000, 640, SWP_NOZORDER);
    frame->m_wndMenuBar.SetMaximizeMode(TRUE, frame, TRUE);
    CBCGPToolBar& tools = frame->m_wndToolBar;
    tools.SetTimer(CBCGPToolBar::kUpdateTimer, 0);
    Sleep(20);
    PumpMessages();
    CPoint hot = ButtonPoint(tools, tools.CommandToIndex(32777));
    tools.ScreenToClient(&hot);
    // Leaves the pointer on a tool so that the picture shows its hot look.
    MouseMove(tools.GetSafeHwnd(), hot.x, hot.y);
    PumpMessages();
    EXPECT_FALSE(SaveWindowPng(frame->GetSafeHwnd(), "kit_main_frame").empty());
    // The XP look: the bars are not the plain button face.
    std::vector<uint32_t> px = ClientPixels(frame->m_wndMenuBar.GetSafeHwnd());
    // The pixels lie row after row, so this is column 2 of row 5.
    EXPECT_EQ(px[5 * size_t(BarRect(frame->m_wndMenuBar).Width()) + 2], 0xECE9D8u);
}

// ---- the workspace ----

TEST_F(KitFrame, TheWorkspaceKeepsBarStateInTheRegistryStore)
{
    CBCGPWorkspace workspace(TRUE);
    EXPECT_EQ(CBCGPWorkspace::GetInstance(), &workspace);
    // Without a key there is no place to write to, so saving must report failure.
    EXPECT_FALSE(workspace.SaveState(&frame->m_dock)); // no application key yet
    workspace.SetApplicationKey(u"Software\\Quotaris Applications Register\\Quotaris");
    EXPECT_EQ(workspace.GetRegSectionPath(u"ControlBar-134"),
              CString(u"Software\\Quotaris Applications Register\\Quotaris\\BCGPanehost\\ControlBar-134"));

    // The drawing bar and the tool bar are both set to the opposite of how OnCreate leaves them,
    // so that the later checks can tell loaded state from the state as made.
    frame->m_wndDrawBar.ShowControlBar(TRUE);
    frame->m_wndDrawBar.GetMiniFrame()->SetWindowPos(nullptr, 300, 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    frame->m_wndToolBar.ShowControlBar(FALSE);
    ASSERT_TRUE(workspace.SaveState(&frame->m_dock));
    std::string ini = ReadBytes(PathOf("config/Registry.ini"));
    EXPECT_NE(ini.find("BCGPanehost\\ControlBar-134]"), std::string::npos) << ini;

    // A new frame made as the program makes it gets the saved state back.
    frame->DestroyWindow();
    // The window is destroyed before its object is deleted. The new frame takes over the pointer,
    // and TearDown disposes of that one.
    delete frame;
    frame = new CTestFrame;
    ASSERT_TRUE(frame->CreateFrame());
    frame->ShowWindow(SW_SHOW);
    // Confirms the state as made before LoadState; without this the checks after it would prove
    // little.
    EXPECT_FALSE(frame->m_wndDrawBar.IsVisible());
    EXPECT_TRUE(frame->m_wndToolBar.IsVisible());
    ASSERT_TRUE(workspace.LoadState(&frame->m_dock));
    PumpMessages();
    EXPECT_TRUE(frame->m_wndDrawBar.IsVisible());
    CRect mini;
    frame->m_wndDrawBar.GetMiniFrame()->GetWindowRect(&mini);
    EXPECT_EQ(mini.TopLeft(), CPoint(300, 200));
    EXPECT_FALSE(frame->m_wndToolBar.IsVisible());
    // The hidden tool bar must also have given up its strip, leaving only the menu bar's 24 pixels
    // above the client.
    EXPECT_EQ(frame->ClientArea().top, 24);
    EXPECT_TRUE(frame->m_wndMenuBar.IsVisible());
}

TEST_F(KitFrame, BadWorkspaceValuesAreDroppedWithALogLineAndTheBarsStayAsMade)
{
    CBCGPWorkspace workspace;
    workspace.SetApplicationKey(u"Software\\Quotaris Applications Register\\Quotaris");
    CString path = workspace.GetRegSectionPath(u"ControlBar-134");
    HKEY key = 0;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // Floating is well formed. The other three values are not: Side is 7, FloatRect has 8 bytes
    // where a RECT takes 16, and Visible is text instead of a DWORD.
    DWORD one = 1, badSide = 7;
    BYTE shortRect[8] = {};
    RegSetValueExW(key, u"Floating", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4);
    RegSetValueExW(key, u"FloatRect", 0, REG_BINARY, shortRect, sizeof(shortRect));
    RegSetValueExW(key, u"Side", 0, REG_DWORD, reinterpret_cast<BYTE*>(&badSide), 4);
    RegSetValueExW(key, u"Visible", 0, REG_SZ, reinterpret_cast<const BYTE*>(u"yes"), 8);
    RegCloseKey(key);
    CString statusPath = workspace.GetRegSectionPath(u"ControlBar-15");
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, statusPath, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // A valid alignment in itself, but the status bar offers only the bottom.
    DWORD left = CBRS_ALIGN_LEFT;
    RegSetValueExW(key, u"Side", 0, REG_DWORD, reinterpret_cast<BYTE*>(&left), 4); // a side it may not take
    RegCloseKey(key);

    unsigned long logged = QvLogCount();
    CRect before;
    frame->m_wndDrawBar.GetMiniFrame()->GetWindowRect(&before);
    // Bad values do not make the load fail: each is passed over, and the result is still TRUE.
    EXPECT_TRUE(workspace.LoadState(&frame->m_dock));
    // A lower bound, so further log lines do not break the test.
    EXPECT_GE(QvLogCount() - logged, 3u);
    CRect after;
    frame->m_wndDrawBar.GetMiniFrame()->GetWindowRect(&after);
    EXPECT_EQ(after, before);
    EXPECT_FALSE(frame->m_wndDrawBar.IsVisible());
    EXPECT_EQ(frame->m_wndStatus.GetCurrentAlignment(), DWORD(CBRS_ALIGN_BOTTOM));
    // What was stored is still there.
    std::string ini = ReadBytes(PathOf("config/Registry.ini"));
    // Loading must not rewrite or delete what it could not use.
    EXPECT_NE(ini.find("Side=dword:00000007"), std::string::npos) << ini;
}

// Works without the KitFrame fixture, so no bar or window is using the images and the manager when
// they are freed.
TEST(KitCleanUp, CleanUpFreesTheKitsImagesAndManager)
{
    CBCGPVisualManager::SetDefaultManager(RUNTIME_CLASS(CBCGPVisualManagerXP));
    EXPECT_NE(dynamic_cast<CBCGPVisualManagerXP*>(CBCGPVisualManager::GetInstance()), nullptr);
    // The next GetInstance call makes a new manager, and the XP choice must not survive into it.
    BCGCBProCleanUp();
    EXPECT_EQ(CBCGPToolBar::GetImagesCount(), 0);
    // A fresh manager is the plain one.
    EXPECT_EQ(dynamic_cast<CBCGPVisualManagerXP*>(CBCGPVisualManager::GetInstance()), nullptr);
    // Not a manager: refused, the current one stays.
    CBCGPVisualManager* current = CBCGPVisualManager::GetInstance();
    // CBCGPToolbarButton is a runtime class but not a visual manager, so the call must change
    // nothing.
    CBCGPVisualManager::SetDefaultManager(RUNTIME_CLASS(CBCGPToolbarButton));
    EXPECT_EQ(CBCGPVisualManager::GetInstance(), current);
    // GetInstance made a manager again after the first clean-up, so this one leaves nothing for
    // later tests.
    BCGCBProCleanUp();
}
