// The unit base: creation with and without a placement record, which keys go on to the main
// window (a table), which mouse moves reach the view (the 2-pixel edge strips), the framework's
// command step (focus before the unit's handler, re-activation of active units only), the border
// and the engine-data message.
#include <gtest/gtest.h>

#include "UnitFixtures.h"
#include "platform/App.h"
#include "testing/UiInput.h"
#include "testing/WindowSnapshot.h"

using namespace unittest;

namespace {

// A host that keeps the messages units pass on to it.
class RecordingHost : public Host
{
public:
    // Raw parameters are kept, so a test can compare packed coordinates and key flags exactly as
    // they arrived.
    struct Msg
    {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    std::vector<Msg> got;
    // Only keys going down, moves and left button messages are kept, so window creation, painting
    // or focus traffic cannot disturb the counts the tests take from got. Whatever the message is,
    // Host still handles it afterwards.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_KEYDOWN || message == WM_MOUSEMOVE || message == WM_LBUTTONDOWN || message == WM_LBUTTONUP)
            got.push_back({message, wParam, lParam});
        return Host::WindowProc(message, wParam, lParam);
    }
};

TEST(BaseUnit, WithoutARecordGetsTheDefaultPlaceAndName)
{
    Host host;
    TestUnit unit;
    ASSERT_TRUE(unit.Create(&host, nullptr));
    CRect r;
    unit.GetWindowRect(&r);
    // GetWindowRect answers in screen coordinates, while a unit's place is given in its host's
    // client area, so the rectangle is converted before the comparison.
    host.ScreenToClient(&r);
    EXPECT_EQ(r, CRect(0, 0, 100, 100));
    EXPECT_TRUE(unit.HasBorder());
    EXPECT_TRUE(unit.GetName().IsEmpty());
    EXPECT_FALSE(unit.IsWindowVisible());
    EXPECT_EQ(unit.GetStyle() & (WS_CHILD | WS_CLIPSIBLINGS | WS_VISIBLE), DWORD(WS_CHILD | WS_CLIPSIBLINGS));
    CString text;
    // The 30 characters compared below are "BaseUnit-" (9), "286331153-" (10), "8738-" (5) and
    // "13107-" (6). The cut falls just before the last number, which stays unchecked.
    unit.GetWindowText(text);
    // 0x11111111, 0x2222, 0x3333, then a number from the last eight bytes
    EXPECT_EQ(text.Left(30), CString(u"BaseUnit-286331153-8738-13107-"));
    EXPECT_EQ(unit.GetSplitLine(DV_RIGHT), nullptr);
}

TEST(BaseUnit, WithARecordTakesItsNamePlaceAndBorder)
{
    Host host;
    CBaseUnitInfo info;
    info.m_strName = u"分时";
    info.m_nX = 10, info.m_nY = 20, info.m_nCX = 300, info.m_nCY = 200;
    info.m_nBorderStyle = 0;
    TestUnit unit;
    ASSERT_TRUE(unit.Create(&host, &info));
    CString text;
    unit.GetWindowText(text);
    EXPECT_EQ(text, CString(u"分时"));
    EXPECT_EQ(unit.GetName(), CString(u"分时"));
    EXPECT_FALSE(unit.HasBorder());
    CRect r;
    unit.GetWindowRect(&r);
    host.ScreenToClient(&r);
    // The record gives a position and a size, the rectangle two corners: 10 + 300 = 310 and 20 +
    // 200 = 220.
    EXPECT_EQ(r, CRect(10, 20, 310, 220));
    // Init turns the parameter's keys into upper case. The values here are digits, so this does
    // not show what happens to the case of a value.
    unit.Init(u"code=600000;Id=3;");
    EXPECT_EQ(unit.GetParam(), CString(u"CODE=600000;ID=3;"));
}

TEST(BaseUnit, KeysTheUnitDoesNotKeepGoToTheMainWindow)
{
    CWinApp app;
    RecordingHost main;
    app.m_pMainWnd = &main;
    TestUnit unit;
    unit.Create(&main, nullptr);
    // The table probes both ends of the digit ranges and the gaps among the function keys: F6 goes
    // on but F7 does not, and F10 goes on but F11 does not.
    struct Case
    {
        UINT key;
        bool passed;
    } cases[] = {{'Q', true},       {'0', true},       {'9', true},       {VK_NUMPAD0, true}, {VK_NUMPAD9, true},
                 {VK_TAB, true},    {VK_ESCAPE, true}, {VK_F1, true},     {VK_F6, true},      {VK_F10, true},
                 {VK_DOWN, false},  {VK_F7, false},    {VK_F11, false},   {VK_RETURN, false}, {VK_PRIOR, false},
                 {VK_SPACE, false}, {VK_ADD, false},   {VK_DELETE, false}};
    for (const auto& c : cases) {
        main.got.clear();
        unit.SendMessage(WM_KEYDOWN, c.key, MAKELPARAM(3, 0x1E));
        // The assertion ends the test on a wrong count, so got[0] below is never read from an
        // empty vector.
        ASSERT_EQ(main.got.size(), c.passed ? 1u : 0u) << "key " << c.key;
        if (c.passed) {
            EXPECT_EQ(main.got[0].wParam, c.key);
            EXPECT_EQ(main.got[0].lParam, MAKELPARAM(3, 0x1E)); // repeat and flags as they came
        }
    }
    // main is declared after app and so is destroyed before it; the pointer is cleared while both
    // still exist.
    app.m_pMainWnd = nullptr;
}

TEST(BaseUnit, MouseMovesOnTheEdgesReachTheView)
{
    RecordingHost view;
    TestUnit unit;
    CBaseUnitInfo info;
    info.m_nX = 100, info.m_nY = 50, info.m_nCX = 200, info.m_nCY = 100;
    unit.Create(&view, &info);
    unit.ShowWindow(SW_SHOW);
    // The unit is 200 wide and 100 high, so the passing columns are 0, 1, 198 and 199 and the
    // passing rows 0, 1, 98 and 99. The first pixel inside each strip (2, 197 and 97) must stay
    // with the unit.
    struct Case
    {
        int x, y;
        bool passed;
    } cases[] = {{199, 50, true}, {198, 50, true}, {197, 50, false}, {0, 50, true},  {1, 50, true},
                 {2, 50, false},  {50, 0, true},   {50, 1, true},    {50, 2, false}, {50, 98, true},
                 {50, 99, true},  {50, 97, false}, {100, 50, false}};
    for (const auto& c : cases) {
        view.got.clear();
        unit.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(c.x, c.y));
        // Pumping delivers a move that was queued for the view before it is counted. The button
        // messages further down are checked without it.
        qvtest::PumpMessages();
        ASSERT_EQ(view.got.size(), c.passed ? 1u : 0u) << c.x << "," << c.y;
        if (c.passed) {
            // The unit's origin is added to the point: (199, 50) in the unit arrives as (299, 100)
            // in the view.
            EXPECT_EQ(view.got[0].lParam, MAKELPARAM(c.x + 100, c.y + 50));
            EXPECT_EQ(view.got[0].wParam, (WPARAM)MK_LBUTTON);
        }
    }
    // Button presses always go on, at once, in the view's coordinates.
    view.got.clear();
    unit.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 60));
    unit.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(51, 61));
    ASSERT_EQ(view.got.size(), 2u);
    EXPECT_EQ(view.got[0].lParam, MAKELPARAM(150, 110));
    EXPECT_EQ(view.got[1].message, (UINT)WM_LBUTTONUP);
    EXPECT_EQ(view.got[1].lParam, MAKELPARAM(151, 111));
}

class FocusProbe : public TestUnit
{
public:
    HWND focusAtCommand = 0;
    LRESULT ProcessCommand(UINT id, LPARAM p) override
    {
        // The focus is read before the base handler runs, so it shows what OnProcessCommand had
        // done by then.
        focusAtCommand = ::GetFocus();
        // The added 7 proves that OnProcessCommand hands this result back to its caller.
        return TestUnit::ProcessCommand(id, p) + 7;
    }
};

TEST(BaseUnit, CommandStepFocusesAndReactivates)
{
    Host host;
    FocusProbe unit;
    CBaseUnitInfo info;
    info.m_strName = u"U";
    info.m_nCX = info.m_nCY = 50;
    unit.Create(&host, &info);
    unit.ShowWindow(SW_SHOW);
    host.SetFocus();

    Journal().clear();
    EXPECT_EQ(unit.OnProcessCommand(UCMD_ACTIVATE, 0), 7);
    EXPECT_EQ(unit.focusAtCommand, host.m_hWnd); // param 0: no focus
    EXPECT_EQ(unit.OnProcessCommand(UCMD_SETFOCUS, 0), 7);
    EXPECT_EQ(unit.focusAtCommand, unit.m_hWnd); // focused before its own handler ran
    // The previous command left the focus on the unit. Without moving it away, the next check
    // would pass even if UCMD_ACTIVATE with 1 did nothing.
    host.SetFocus();
    unit.OnProcessCommand(UCMD_ACTIVATE, 1);
    EXPECT_EQ(unit.focusAtCommand, unit.m_hWnd);

    // Re-activation reaches only active units.
    unit.OnProcessCommand(UCMD_REACTIVATE, 0);
    unit.ProcessActivate(true);
    unit.OnProcessCommand(UCMD_REACTIVATE, 0);
    // The first cmd18 has no act entry before it, because the unit was not active yet. Both act
    // entries come before the second cmd18, so the framework's step precedes the unit's own
    // handler.
    EXPECT_EQ(Journal(),
              (std::vector<std::string> {"U:cmd10", "U:cmd16", "U:cmd10", "U:cmd18", "U:act0", "U:act1", "U:cmd18"}));
}

class EngineUnit : public TestUnit
{
public:
    // Type and data land in different digits, so 3 and 4 give 304, while swapped parameters would
    // give 403.
    LRESULT OnEngineData(UINT type, LPARAM data) override { return type * 100 + data; }
};

TEST(BaseUnit, EngineDataAndBorderPainting)
{
    Host host;
    EngineUnit unit;
    CBaseUnitInfo info;
    info.m_nCX = 40, info.m_nCY = 30;
    unit.Create(&host, &info);
    EXPECT_EQ(unit.SendMessage(WM_ENGINEDATA, 3, 4), 304);

    unit.StyleChange(true);
    unit.ShowWindow(SW_SHOW);
    unit.RedrawWindow();
    qvtest::PumpMessages();
    // The pixels are indexed row by row as y * 40 + x, so 29 * 40 + 20 is the middle of the last
    // of the 30 rows.
    std::vector<uint32_t> px = qvtest::ClientPixels(unit.m_hWnd);
    ASSERT_EQ(px.size(), 40u * 30);
    const uint32_t border = 0x840000, grey = 0x404040;
    EXPECT_EQ(px[5 * 40 + 0], border);  // left edge
    EXPECT_EQ(px[0 * 40 + 20], border); // top edge
    EXPECT_EQ(px[5 * 40 + 39], border); // right edge
    EXPECT_EQ(px[29 * 40 + 20], grey);  // no bottom edge
    EXPECT_EQ(px[15 * 40 + 20], grey);  // the base's dark grey fill
}

} // namespace
