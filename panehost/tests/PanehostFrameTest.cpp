// Frames of the layout in a running MDI main window: the frame menu; opening by menu id, frame
// name and style name (and reopening); what units and the helper are told, in order, as tables;
// a helper refusing to close; Tab, keys, right presses and double clicks through the view; the
// helper messages; broadcast order; style switches that reuse units by id and leave the window
// count flat; and the built layout as a person sees it, before and after a drag with the mouse.
#include <gtest/gtest.h>

#include "LayoutFixture.h"
#include "testing/UiInput.h"
#include "testing/WindowSnapshot.h"

using namespace unittest;
using Events = std::vector<std::string>;

namespace {

CString MenuText(HMENU menu, int pos)
{
    WCHAR buf[64] = {};
    ::GetMenuStringW(menu, pos, buf, 64, MF_BYPOSITION);
    return buf;
}

using FrameTest = LayoutFixture;

TEST_F(FrameTest, MenuNumbersEveryStyleAndSkipsFramesWithout)
{
    HMENU menu = main->GetPanehostMenu();
    ASSERT_EQ(::GetMenuItemCount(menu), 2); // A, then B's submenu; C has no style
    EXPECT_EQ(MenuText(menu, 0), CString(u"A"));
    EXPECT_EQ(::GetMenuItemID(menu, 0), (UINT)PANEHOST_FIRST_ID);
    EXPECT_EQ(MenuText(menu, 1), CString(u"B"));
    HMENU sub = ::GetSubMenu(menu, 1);
    ASSERT_EQ(::GetMenuItemCount(sub), 2);
    EXPECT_EQ(::GetMenuItemID(sub, 0), (UINT)(PANEHOST_FIRST_ID + 1));
    EXPECT_EQ(MenuText(sub, 0), CString(u"b1"));
    EXPECT_EQ(::GetMenuItemID(sub, 1), (UINT)(PANEHOST_FIRST_ID + 2));
    EXPECT_EQ(MenuText(sub, 1), CString(u"b2"));
    EXPECT_EQ(CPanehostWnd::GetAppSite(u"<r><AppSite>quotes.example.net</AppSite></r>"),
              CString(u"quotes.example.net"));
    EXPECT_EQ(CPanehostWnd::GetAppSite(u"<r/>"), CString(u"127.0.0.1"));
}

TEST_F(FrameTest, OpensByMenuIdAndReopeningSwitchesTheStyle)
{
    main->SendMessage(WM_COMMAND, PANEHOST_FIRST_ID + 2);
    qvtest::PumpMessages();
    ASSERT_NE(ActiveChild(), nullptr);
    EXPECT_EQ(ActiveDoc()->GetName(), CString(u"B"));
    WCHAR name[260];
    main->GetCurrentPanehostName(name, 260);
    EXPECT_EQ(CString(name), CString(u"b2"));
    EXPECT_EQ(Journal(), (Events {"X:init", "Z:init", "X:cmd16", "helper:initial", "Z:act1", "X:act1", "X:cmd16"}));
    EXPECT_EQ(UnitNames(), (Events {"X", "Z"}));
    EXPECT_TRUE(ActiveChild()->IsZoomed());
    EXPECT_FALSE(ActiveChild()->GetStyle() & WS_SYSMENU); // taken off before creation
    EXPECT_EQ(ActiveDoc()->GetTitle(), CString(u"B"));

    // 501 switches the open B to b1 rather than opening another B.
    Journal().clear();
    main->SendMessage(WM_COMMAND, PANEHOST_FIRST_ID + 1);
    qvtest::PumpMessages();
    EXPECT_EQ(ChildFrameCount(), 1);
    EXPECT_EQ(UnitNames(), (Events {"X", "Y"}));
    main->GetCurrentPanehostName(name, 3);
    EXPECT_EQ(CString(name), CString(u"b1"));
    main->GetCurrentPanehostName(name, 2); // cut to the buffer
    EXPECT_EQ(CString(name), CString(u"b"));

    // Ids that name no style do nothing.
    main->SendMessage(WM_COMMAND, PANEHOST_FIRST_ID + 3);
    main->SendMessage(WM_COMMAND, PANEHOST_LAST_ID);
    EXPECT_EQ(ChildFrameCount(), 1);
}

// A frame another one was opened over gave its units' requests up; brought back, with its style or
// with another, each unit it still shows takes them again, once.
TEST_F(FrameTest, AFrameBroughtBackRenewsWhatItsUnitsGaveUp)
{
    auto count = [](const char* e) { return std::count(Journal().begin(), Journal().end(), std::string(e)); };
    main->OnPanehostOpen(u"B"); // b1: X and Y
    qvtest::PumpMessages();
    main->OnPanehostOpen(u"A");
    qvtest::PumpMessages();
    ASSERT_EQ(count("X:act0"), 1);
    ASSERT_EQ(count("Y:act0"), 1);

    Journal().clear();
    main->OnPanehostOpen(u"B"); // open: forward with b1, no style change
    qvtest::PumpMessages();
    EXPECT_EQ(count("X:act1"), 1);
    EXPECT_EQ(count("Y:act1"), 1);
    EXPECT_EQ(count("X:act0") + count("Y:act0"), 0);

    // Left again (A by its menu id), then its other style: X stays and renews, Y goes, Z comes.
    main->SendMessage(WM_COMMAND, PANEHOST_FIRST_ID);
    qvtest::PumpMessages();
    ASSERT_EQ(count("X:act0"), 1);
    Journal().clear();
    main->SendMessage(WM_COMMAND, PANEHOST_FIRST_ID + 2);
    qvtest::PumpMessages();
    EXPECT_EQ(count("X:act1"), 1);
    EXPECT_EQ(count("Z:act1"), 1);
    EXPECT_EQ(count("Y:act1"), 0);
    EXPECT_EQ(count("Y:act0"), 1);

    // Brought forward by name, B was not left: nothing to renew the next time it comes forward.
    main->OnPanehostOpen(u"A");
    qvtest::PumpMessages();
    Journal().clear();
    main->OnPanehostOpen(u"B");
    qvtest::PumpMessages();
    EXPECT_EQ(count("X:act1") + count("Z:act1"), 0);
}

TEST_F(FrameTest, OpensByFrameNameAndByStyleName)
{
    main->OnPanehostOpen(u"B"); // not open: its first style
    qvtest::PumpMessages();
    WCHAR name[260];
    main->GetCurrentPanehostName(name, 260);
    EXPECT_EQ(CString(name), CString(u"b1"));
    CPanehostChildWnd* b = ActiveChild();

    main->OnPanehostOpen(u"A");
    qvtest::PumpMessages();
    EXPECT_EQ(ActiveDoc()->GetName(), CString(u"A"));
    EXPECT_EQ(ChildFrameCount(), 2);
    // The frame left behind was told to let its units go.
    EXPECT_NE(std::find(Journal().begin(), Journal().end(), "X:act0"), Journal().end());

    main->OnPanehostOpen(u"b2"); // by style name, as menu id 502
    qvtest::PumpMessages();
    EXPECT_EQ(ActiveChild(), b);
    main->GetCurrentPanehostName(name, 260);
    EXPECT_EQ(CString(name), CString(u"b2"));

    main->OnPanehostOpen(u"A");
    main->OnPanehostOpen(u"B"); // open: keeps b2 and comes forward
    qvtest::PumpMessages();
    EXPECT_EQ(ActiveChild(), b);
    main->GetCurrentPanehostName(name, 260);
    EXPECT_EQ(CString(name), CString(u"b2"));
    EXPECT_EQ(ChildFrameCount(), 2);

    main->OnPanehostOpen(u"nothing");
    main->OnPanehostOpen(u"C"); // a frame without styles cannot open
    EXPECT_EQ(ChildFrameCount(), 2);
}

TEST_F(FrameTest, HelperMayRefuseToClose)
{
    int before = TestUnit::s_alive;
    main->SendMessage(WM_COMMAND, PANEHOST_FIRST_ID);
    qvtest::PumpMessages();
    CPanehostChildWnd* a = ActiveChild();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(TestUnit::s_alive, before + 3); // List, Chart, Info

    RecordingHelper::s_closeAnswer = 1;
    Journal().clear();
    a->SendMessage(WM_CLOSE);
    qvtest::PumpMessages();
    EXPECT_EQ(Journal(), (Events {"helper:16"}));
    EXPECT_EQ(ActiveChild(), a);

    RecordingHelper::s_closeAnswer = 0;
    Journal().clear();
    a->SendMessage(WM_CLOSE);
    qvtest::PumpMessages();
    // Units hear WM_DESTROY from the frame, then again when their windows go.
    EXPECT_EQ(Journal(), (Events {"helper:16", "helper:2", "List:destroy", "Chart:destroy", "Info:destroy",
                                  "List:destroy", "Chart:destroy", "Info:destroy"}));
    EXPECT_EQ(ActiveChild(), nullptr);
    EXPECT_EQ(TestUnit::s_alive, before);
    // The global ticker went back to the main window, alive.
    CBaseUnitWnd* ticker = main->FindGlobalBaseUnitWnd(u"Ticker");
    ASSERT_TRUE(ticker && ::IsWindow(ticker->m_hWnd));
    EXPECT_EQ(::GetParent(ticker->m_hWnd), main->m_hWnd);

    // Opened again, the frame shows the ticker once more.
    main->SendMessage(WM_COMMAND, PANEHOST_FIRST_ID);
    qvtest::PumpMessages();
    EXPECT_EQ(::GetParent(ticker->m_hWnd), ActiveView()->m_hWnd);
    EXPECT_TRUE(ticker->IsWindowVisible());
}

TEST_F(FrameTest, TabKeysAndClicksThroughTheView)
{
    main->SendMessage(WM_COMMAND, PANEHOST_FIRST_ID);
    qvtest::PumpMessages();
    CPanehostView* view = ActiveView();
    CPanehostDoc* doc = ActiveDoc();
    std::vector<HWND> focus;
    for (int i = 0; i < 4; ++i) {
        view->SendMessage(WM_KEYDOWN, VK_TAB, 1);
        focus.push_back(::GetFocus());
    }
    EXPECT_EQ(focus, (std::vector<HWND> {doc->GetBaseUnitWnd(1)->m_hWnd, doc->GetBaseUnitWnd(2)->m_hWnd,
                                         doc->GetBaseUnitWnd(0)->m_hWnd, doc->GetBaseUnitWnd(1)->m_hWnd}));
    ASSERT_EQ(doc->GetCurrentBaseUnitWnd(), 1);

    struct Step
    {
        UINT message;
        WPARAM key;
        LRESULT helperAnswer;
        Events expected;
    } steps[] = {
        {WM_KEYDOWN, VK_DOWN, 0, {"helper:256:40", "Chart:key40"}},
        {WM_KEYDOWN, VK_DOWN, 1, {"helper:256:40"}}, // the helper took it
        {WM_KEYUP, VK_DOWN, 0, {"helper:257:40", "Chart:keyup40"}},
        {WM_KEYUP, VK_TAB, 0, {}},
        {WM_SYSKEYDOWN, 'X', 0, {"Chart:key88"}},
    };
    for (const auto& s : steps) {
        RecordingHelper::s_keyAnswer = s.helperAnswer;
        Journal().clear();
        view->SendMessage(s.message, s.key, MAKELPARAM(1, 0x50));
        EXPECT_EQ(Journal(), s.expected) << s.message << " " << s.key;
    }

    // Presses at a point inside a unit reach it in its own coordinates; on its very edge nothing.
    TestUnit* chart = Unit("Chart");
    const CBaseUnitInfo* r = chart->GetBaseUnitInfo();
    Journal().clear();
    view->SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(r->m_nX + 5, r->m_nY + 7));
    EXPECT_EQ(Journal(), (Events {"Chart:rdown"}));
    EXPECT_EQ(chart->lastPoint, CPoint(5, 7));
    Journal().clear();
    view->SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(r->m_nX, r->m_nY + 7));
    EXPECT_EQ(Journal(), Events {});

    // A double click the unit leaves alone goes on to the helper, in the view's coordinates.
    Journal().clear();
    view->SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(r->m_nX + 5, r->m_nY + 7));
    EXPECT_EQ(Journal(), (Events {"Chart:dblclk",
                                  "helper:515:" + std::to_string(r->m_nX + 5) + "," + std::to_string(r->m_nY + 7)}));
    chart->dblClkResult = 1;
    Journal().clear();
    view->SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(r->m_nX + 5, r->m_nY + 7));
    EXPECT_EQ(Journal(), (Events {"Chart:dblclk"}));
}

TEST_F(FrameTest, HelperMessagesReplaceAndLock)
{
    main->SendMessage(WM_COMMAND, PANEHOST_FIRST_ID);
    qvtest::PumpMessages();
    CPanehostChildWnd* child = ActiveChild();
    CSplitLine* root = ActiveDoc()->GetSplitRoot();
    CSplitLine* s2 = root->GetSecond();
    ASSERT_TRUE(root && s2);
    CString chart(u"Chart"), info(u"Info"), list(u"List");
    CString s2first(u"S2,1"), s2second(u"S2,0"), s1second(u"S1,0"), tooShort(u"0"), bare(u"S2");

    EXPECT_FALSE(s2->IsMovable());
    EXPECT_EQ(child->ProcessHelperMessage(HM_REPLACEUNIT, (WPARAM)&chart, 1), 0);
    EXPECT_TRUE(s2->IsMovable());
    EXPECT_EQ(child->ProcessHelperMessage(HM_ENABLEMOVE, (WPARAM)&chart, 0), 0);
    EXPECT_FALSE(s2->IsMovable());
    EXPECT_EQ(child->ProcessHelperMessage(HM_ENABLEMOVESIDE, (WPARAM)&s2first, 1), 0);
    EXPECT_TRUE(s2->IsMovable());
    EXPECT_EQ(child->ProcessHelperMessage(HM_ENABLEMOVE, (WPARAM)&chart, 7), 0); // neither 0 nor 1
    EXPECT_TRUE(s2->IsMovable());

    CRect chartRect = CRect(Unit("Chart")->GetBaseUnitInfo()->m_nX, Unit("Chart")->GetBaseUnitInfo()->m_nY, 0, 0);
    Journal().clear();
    EXPECT_EQ(child->ProcessHelperMessage(HM_REPLACEUNIT, (WPARAM)&chart, (LPARAM)&info), 1);
    EXPECT_EQ(Journal(), (Events {"Info:act1", "Chart:act0"}));
    EXPECT_TRUE(Unit("Info")->IsWindowVisible());
    EXPECT_FALSE(Unit("Chart")->IsWindowVisible());
    EXPECT_EQ(Unit("Info")->GetBaseUnitInfo()->m_nY, chartRect.top);
    // Back by side: the first child of S2 becomes the chart again.
    EXPECT_EQ(child->ProcessHelperMessage(HM_REPLACEUNITSIDE, (WPARAM)&s2first, (LPARAM)&chart), 1);
    EXPECT_EQ(s2->GetFirst(), Unit("Chart"));
    // The second child of S1 is a line, not a unit; texts too short name nothing.
    EXPECT_EQ(child->ProcessHelperMessage(HM_REPLACEUNITSIDE, (WPARAM)&s1second, (LPARAM)&info), 0);
    EXPECT_EQ(child->ProcessHelperMessage(HM_REPLACEUNITSIDE, (WPARAM)&tooShort, (LPARAM)&info), 0);
    EXPECT_EQ(child->ProcessHelperMessage(HM_REPLACEUNITSIDE, (WPARAM)&bare, (LPARAM)&info), 0);
    EXPECT_EQ(child->ProcessHelperMessage(1181, (WPARAM)&chart, 0), 0);

    // From a unit: the side text is made for the helper; the ticker is second under S2.
    TestUnit* listUnit = Unit("List");
    EXPECT_TRUE(listUnit->ReplaceBaseUnit(CString(u"Info"), CString(u"S2"), true));
    EXPECT_EQ(s2->GetFirst(), Unit("Info"));
    EXPECT_TRUE(listUnit->ReplaceBaseUnit(CString(u"Chart"), CString(u"Info")));
    EXPECT_EQ(s2->GetFirst(), Unit("Chart"));
    EXPECT_TRUE(listUnit->ReplaceBaseUnit(CString(u"Info"), Unit("Chart")));
    EXPECT_EQ(s2->GetFirst(), Unit("Info"));
    EXPECT_EQ(listUnit->FindBaseUnitWnd(list), listUnit);
    EXPECT_EQ(listUnit->FindBaseUnitWnd(CString(u"S2"), false), main->FindGlobalBaseUnitWnd(u"Ticker"));
}

TEST_F(FrameTest, HelperMessagesWithoutALayoutFrame)
{
    CBaseUnitWnd* ticker = main->FindGlobalBaseUnitWnd(u"Ticker");
    ASSERT_NE(ticker, nullptr);
    EXPECT_EQ(ticker->ProcessHelperMessage(HM_ENABLEMOVE, 0, 0), -1);
    EXPECT_FALSE(ticker->ReplaceBaseUnit(CString(u"a"), CString(u"b")));
    EXPECT_EQ(ticker->FindBaseUnitWnd(CString(u"List")), nullptr);
}

TEST_F(FrameTest, BroadcastReachesTheActiveFramesUnitsThenTheGlobalOnes)
{
    Journal().clear();
    CBaseUnitWnd::BroadcastCommand(77, 0); // no frame open: nobody
    EXPECT_EQ(Journal(), Events {});

    main->SendMessage(WM_COMMAND, PANEHOST_FIRST_ID);
    qvtest::PumpMessages();
    Journal().clear();
    CBaseUnitWnd::BroadcastCommand(77, 0);
    EXPECT_EQ(Journal(), (Events {"List:cmd77", "Chart:cmd77", "Info:cmd77", "Ticker:cmd77"}));

    // B in b1; units of A are not reached, X of b1 is, and after the switch to b2 the cached Y is
    // gone and Z takes its place.
    main->SendMessage(WM_COMMAND, PANEHOST_FIRST_ID + 1);
    qvtest::PumpMessages();
    Journal().clear();
    CBaseUnitWnd::BroadcastCommand(78, 0);
    EXPECT_EQ(Journal(), (Events {"X:cmd78", "Y:cmd78", "Ticker:cmd78"}));
    main->SendMessage(WM_COMMAND, PANEHOST_FIRST_ID + 2);
    Journal().clear();
    CBaseUnitWnd::BroadcastCommand(79, 0);
    EXPECT_EQ(Journal(), (Events {"X:cmd79", "Z:cmd79", "Ticker:cmd79"}));

    // An active child that is no layout frame: nothing at all.
    auto* plain = new CMDIChildWnd;
    ASSERT_TRUE(plain->Create(nullptr, u"plain", WS_CHILD | WS_OVERLAPPEDWINDOW, CFrameWnd::rectDefault, main));
    plain->ActivateFrame(SW_MAXIMIZE);
    ASSERT_EQ(main->MDIGetActive(), plain);
    Journal().clear();
    CBaseUnitWnd::BroadcastCommand(80, 0);
    EXPECT_EQ(Journal(), Events {});

    // Activation of the main window reaches the active layout frame as command 10.
    main->MDIActivate(main->GetActiveFrame()->GetWindow(GW_HWNDNEXT));
    Journal().clear();
    main->SendMessage(WM_ACTIVATE, WA_ACTIVE, 0);
    EXPECT_EQ(Journal(), (Events {"X:cmd10", "Z:cmd10", "Ticker:cmd10"}));
}

TEST_F(FrameTest, StyleSwitchKeepsUnitsWithTheSameId)
{
    main->SendMessage(WM_COMMAND, PANEHOST_FIRST_ID + 1);
    qvtest::PumpMessages();
    TestUnit* x = Unit("X");
    ASSERT_NE(x, nullptr);
    int alive = TestUnit::s_alive;
    Journal().clear();
    EXPECT_TRUE(ActiveDoc()->ChangeStyle(u"B2")); // style names ignore case
    EXPECT_EQ(Journal(), (Events {"X:style0", "Y:style0", "Y:act0", "Y:destroy", "Z:init", "helper:initial", "X:style1",
                                  "X:cmd16", "Z:style1", "Z:act1"}));
    EXPECT_EQ(Unit("X"), x); // the same window, shown, not initialised again
    EXPECT_EQ(x->inits, 1);
    EXPECT_TRUE(x->IsWindowVisible());
    EXPECT_EQ(TestUnit::s_alive, alive); // Y went, Z came
    EXPECT_FALSE(ActiveDoc()->ChangeStyle(u"b3"));
    EXPECT_TRUE(ActiveDoc()->FindCaption(CString(u"b2")));
    EXPECT_FALSE(ActiveDoc()->FindCaption(CString(u"B2")));

    // The same style again only re-attaches the global units.
    Journal().clear();
    ActiveDoc()->ChangeStyle(1, true);
    EXPECT_EQ(Journal(), Events {});
}

TEST_F(FrameTest, AThousandSwitchesLeaveTheWindowCountFlat)
{
    main->SetWindowPos(nullptr, 0, 0, 240, 160, SWP_NOZORDER); // small windows keep the test quick
    main->SendMessage(WM_COMMAND, PANEHOST_FIRST_ID + 1);
    qvtest::PumpMessages();
    auto countWindows = [&] {
        int n = 0;
        ::EnumChildWindows(
            main->m_hWnd, [](HWND, LPARAM p) { return ++*reinterpret_cast<int*>(p), TRUE; }, (LPARAM)&n);
        return n;
    };
    CPanehostDoc* doc = ActiveDoc();
    doc->ChangeStyle(1, false);
    doc->ChangeStyle(0, false);
    int windows = countWindows(), units = TestUnit::s_alive;
    for (int i = 0; i < 1000; ++i)
        doc->ChangeStyle(i % 2 ? 0 : 1, false);
    EXPECT_EQ(countWindows(), windows);
    EXPECT_EQ(TestUnit::s_alive, units);
    EXPECT_EQ(doc->GetWndCacheCount(), 0); // X, shared by both styles, is in use
}

TEST_F(FrameTest, ThreeRowLayoutAndADragWithTheMouse)
{
    main->SendMessage(WM_COMMAND, PANEHOST_FIRST_ID);
    qvtest::PumpMessages();
    CPanehostView* view = ActiveView();
    CRect client;
    view->GetClientRect(&client);
    TestUnit* list = Unit("List");
    TestUnit* chart = Unit("Chart");
    TestUnit* ticker = Unit("Ticker");
    auto rectOf = [](CBaseUnitWnd* u) {
        const CBaseUnitInfo* r = u->GetBaseUnitInfo();
        return CRect(r->m_nX, r->m_nY, r->m_nX + r->m_nCX, r->m_nY + r->m_nCY);
    };
    // The layout rectangle leaves 2 pixels right and 3 below; the ticker keeps its 40 pixels and S1
    // gives the list 30 % of the rest.
    int w = client.Width() - 2, h = client.Height() - 3;
    int split = (int)((h - 40) * 0.3);
    EXPECT_EQ(rectOf(list), CRect(0, 0, w, split));
    EXPECT_EQ(rectOf(ticker), CRect(0, h - 40, w, h));
    EXPECT_EQ(rectOf(chart), CRect(0, split, w, h - 40));
    // Global units get no paint flag from the frame (the program's own ticker paints itself); set
    // here so the picture shows the third row.
    ticker->m_bShowInFrame = true;
    ticker->RedrawWindow();
    qvtest::PumpMessages();
    qvtest::SaveWindowPng(main->m_hWnd, "panehost_three_rows");

    // Onto the line from the list's lower edge, press, drag 100 down, release.
    int y0 = rectOf(list).bottom;
    qvtest::MouseMove(list->m_hWnd, 200, y0 - 1);
    qvtest::MouseDown(list->m_hWnd, 200, y0 - 1);
    qvtest::MouseMove(list->m_hWnd, 200, y0 + 50, true);
    EXPECT_TRUE(view->IsDragging());
    qvtest::MouseMove(list->m_hWnd, 200, y0 + 100, true);
    qvtest::MouseUp(list->m_hWnd, 200, y0 + 100);
    qvtest::PumpMessages();
    EXPECT_FALSE(view->IsDragging());
    EXPECT_EQ(rectOf(list).bottom, y0 + 100);
    EXPECT_EQ(rectOf(chart).top, y0 + 100);
    EXPECT_NEAR(ActiveDoc()->GetSplitRoot()->GetLRate(), (y0 + 100.0) / (h - 40), 1e-9);
    qvtest::SaveWindowPng(main->m_hWnd, "panehost_after_drag");
    // No inverted line is left on the screen.
    HDC screen = ::GetDC(0);
    for (int y : {y0, y0 + 50, y0 + 100}) {
        CPoint p(200, y);
        view->ClientToScreen(&p);
        EXPECT_EQ(::GetPixel(screen, p.x, p.y), RGB(0, 0, 0)) << y;
    }
    ::ReleaseDC(0, screen);

    // A drag whose mouse capture is taken away leaves no line behind and moves nothing.
    y0 = rectOf(list).bottom;
    qvtest::MouseMove(list->m_hWnd, 300, y0 - 1);
    qvtest::MouseDown(list->m_hWnd, 300, y0 - 1);
    qvtest::MouseMove(list->m_hWnd, 300, y0 + 40, true);
    ASSERT_TRUE(view->IsDragging());
    ::ReleaseCapture();
    qvtest::PumpMessages();
    EXPECT_FALSE(view->IsDragging());
    EXPECT_EQ(rectOf(list).bottom, y0);
    screen = ::GetDC(0);
    for (int y : {y0, y0 + 40}) {
        CPoint p(300, y);
        view->ClientToScreen(&p);
        EXPECT_EQ(::GetPixel(screen, p.x, p.y), RGB(0, 0, 0)) << y;
    }
    ::ReleaseDC(0, screen);
    qvtest::MouseUp(list->m_hWnd, 300, y0 + 40);

    // Dragged up past the list's 60-pixel minimum: it stops there.
    y0 = rectOf(list).bottom;
    qvtest::MouseMove(list->m_hWnd, 200, y0 - 2);
    qvtest::MouseDown(list->m_hWnd, 200, y0 - 2);
    qvtest::MouseMove(list->m_hWnd, 200, 10, true);
    qvtest::MouseUp(list->m_hWnd, 200, 10);
    qvtest::PumpMessages();
    EXPECT_EQ(rectOf(list).Height(), 60);
}

} // namespace
