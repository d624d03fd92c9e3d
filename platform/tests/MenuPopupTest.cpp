// Popup menus: columns, mouse and keyboard choice, notifications to the owner, alignment.
// Input arrives from a timer while the menu's modal loop runs, as a user's would.
#include <gtest/gtest.h>

#include <functional>

#include "platform/Wnd.h"
#include "testing/MessageRecorder.h"
#include "testing/UiInput.h"
#include "testing/WindowSnapshot.h"

using namespace qvtest;

namespace {

// Drives popup menus from inside their own modal loop. A test hands its input to During and then
// calls TrackPopupMenu, which blocks; a short timer fires in that loop, and RunAction runs the
// stored input against the open menu. Once the call returns, the test checks the returned value,
// the rectangles it captured or the messages recorded for the owner. During has to come before
// TrackPopupMenu, since nothing would otherwise act on the menu, and one action is held at a time.
std::function<void()> g_action;
// Id of the pending timer that closes a stuck menu, or zero when there is none.
UINT_PTR g_guard = 0;

// The topmost open menu window.
HWND MenuWindow() { return FindWindowW(u"#32768", nullptr); }

// KillTimer makes the timer one-shot. The action is moved to a local and the global emptied before
// it runs, so a later tick cannot run it twice.
void CALLBACK RunAction(HWND, UINT, UINT_PTR id, DWORD)
{
    KillTimer(0, id);
    auto action = std::move(g_action);
    g_action = nullptr;
    if (action)
        action();
    // A menu left open by a failing case ends rather than hanging the test.
    if (MenuWindow())
        g_guard = SetTimer(0, 0, 3000, [](HWND, UINT, UINT_PTR id, DWORD) {
            // Ending the menu lets the blocked TrackPopupMenu return, and the test goes on to its
            // checks.
            KillTimer(0, id);
            g_guard = 0;
            EndMenu();
        });
}

// Runs `action` from inside the next modal loop.
void During(std::function<void()> action)
{
    // A guard left from the previous menu would otherwise close the next one in the middle of its
    // case.
    if (g_guard)
        KillTimer(0, g_guard);
    g_guard = 0;
    g_action = std::move(action);
    // With no window the system picks the timer id, which RunAction receives and kills. The
    // callback runs only when messages are dispatched, so it waits for the menu's loop.
    SetTimer(0, 0, 1, &RunAction);
}

// Clicks the middle of an item of an open menu.
void ClickItem(HMENU menu, UINT position, int button = 1)
{
    RECT r {};
    // The item has a rectangle only while its menu is shown. A failed ASSERT leaves this helper
    // alone; the calling action continues.
    ASSERT_TRUE(GetMenuItemRect(0, menu, position, &r));
    POINT p {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    // Looking the window up by screen point finds the popup that shows the item, so the same code
    // serves the menu and its submenu.
    HWND w = WindowFromPoint(p);
    ScreenToClient(w, &p);
    Click(w, p.x, p.y, button);
}

// Finds the item as ClickItem does but only moves the mouse, which makes it hot and, on a popup
// item, opens the submenu.
void HoverItem(HMENU menu, UINT position)
{
    RECT r {};
    ASSERT_TRUE(GetMenuItemRect(0, menu, position, &r));
    POINT p {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    HWND w = WindowFromPoint(p);
    ScreenToClient(w, &p);
    MouseMove(w, p.x, p.y);
}

// A three-column menu: positions 0 to 4, 5 to 7, and 8 alone. The separator takes a position too,
// so command 201 is at 5. The tests address items by these positions, and inserting a row shifts
// them.
struct MenuFixture : ::testing::Test
{
    MessageRecorder rec;
    HWND owner = 0;
    HMENU menu = 0, sub = 0;

    void SetUp() override
    {
        owner = rec.Create(0, WS_POPUP | WS_VISIBLE);
        MoveWindow(owner, 20, 20, 300, 200, TRUE);
        PumpMessages();
        sub = CreatePopupMenu();
        AppendMenuW(sub, MF_STRING, 401, u"五日均线");
        AppendMenuW(sub, MF_STRING, 402, u"十日均线");
        menu = CreatePopupMenu();
        AppendMenuW(menu, MF_STRING, 101, u"买入(&B)\tF1");           // 0
        AppendMenuW(menu, MF_STRING | MF_CHECKED, 102, u"卖出");      // 1
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);                  // 2
        AppendMenuW(menu, MF_STRING | MF_GRAYED, 103, u"撤单");       // 3
        AppendMenuW(menu, MF_POPUP, (UINT_PTR)sub, u"指标");          // 4
        AppendMenuW(menu, MF_STRING | MF_MENUBARBREAK, 201, u"日线"); // 5
        AppendMenuW(menu, MF_STRING, 202, u"周线");                   // 6
        AppendMenuW(menu, MF_STRING, 203, u"月线");                   // 7
        AppendMenuW(menu, MF_STRING | MF_MENUBREAK, 301, u"分钟");    // 8
    }
    void TearDown() override
    {
        // Cancels a pending guard and drops an unused action; the timer it starts finds nothing to
        // run.
        During(nullptr);
        // Destroys the submenu as well, since it is attached to this menu.
        DestroyMenu(menu);
        DestroyWindow(owner);
    }
};

} // namespace

TEST_F(MenuFixture, ColumnsShowAndAClickInTheSecondColumnReturnsItsId)
{
    RECT first {}, second {}, third {}, fourth {}, row2 {};
    HWND shown = 0;
    // The rectangles are captured here because they can be read only while the menu is open; the
    // comparisons wait until it has closed.
    During([&] {
        shown = MenuWindow();
        GetMenuItemRect(0, menu, 0, &first);
        GetMenuItemRect(0, menu, 5, &second);
        GetMenuItemRect(0, menu, 6, &row2);
        GetMenuItemRect(0, menu, 8, &third);
        GetMenuItemRect(0, menu, 3, &fourth);
        HoverItem(menu, 1); // a hot item in the picture
        SaveWindowPng(shown, "menu_columns");
        ClickItem(menu, 6);
    });
    int id = TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RETURNCMD, 60, 50, 0, owner, nullptr);
    EXPECT_EQ(id, 202);
    ASSERT_TRUE(shown);
    EXPECT_FALSE(IsWindow(shown)); // the menu window is gone after the choice
    // Each break starts a column at the top, right of the previous one; a bar break leaves a gap
    // for its line.
    EXPECT_EQ(second.top, first.top);
    EXPECT_EQ(third.top, first.top);
    EXPECT_GT(second.left, first.right);
    EXPECT_GT(third.left, second.right);
    EXPECT_EQ(row2.top, second.bottom);
    EXPECT_GT(fourth.top, first.bottom); // below the separator
    // Nothing was sent: TPM_RETURNCMD.
    PumpMessages();
    for (const auto& m : rec.MessagesOf(owner))
        EXPECT_NE(m.message, WM_COMMAND);
}

// Each case opens a fresh menu with nothing selected. Separators are skipped but grayed items are
// not: three downs go 0, 1, 3. Five ups go 8, 7, 6, 5, 4, where right opens the submenu on its
// first item. Escape there closes only the submenu, so two more ups go from 4 over 3 to 1, which
// is 102.
TEST_F(MenuFixture, KeyboardChoosesAndEscapeCancels)
{
    struct Case
    {
        std::vector<UINT> keys;
        int expected;
    } cases[] = {
        {{VK_ESCAPE}, 0},
        {{VK_DOWN, VK_RETURN}, 101},
        {{VK_DOWN, VK_DOWN, VK_RETURN}, 102},
        {{VK_UP, VK_RETURN}, 301},                              // wraps to the last item
        {{VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN, VK_ESCAPE}, 0}, // a grayed item is not chosen
        {{VK_DOWN, VK_RIGHT, VK_RETURN}, 201},                  // the next column
        {{VK_DOWN, VK_RIGHT, VK_RIGHT, VK_LEFT, VK_RETURN}, 201},
        {{VK_UP, VK_UP, VK_UP, VK_UP, VK_UP, VK_RIGHT, VK_DOWN, VK_RETURN}, 402}, // into the submenu
        {{VK_UP, VK_UP, VK_UP, VK_UP, VK_UP, VK_RIGHT, VK_ESCAPE, VK_UP, VK_UP, VK_RETURN}, 102},
        {{'B'}, 101}, // the mnemonic
    };
    for (const Case& c : cases) {
        During([&] {
            for (UINT k : c.keys) {
                // Only letters carry text: 'B' becomes "b" for the mnemonic, while the arrows,
                // return and escape pass null.
                char16_t text[2] = {char16_t(k >= 'A' && k <= 'Z' ? k - 'A' + 'a' : 0), 0};
                // The window is looked up for each key because the one before may have opened or
                // closed a submenu.
                Key(MenuWindow(), k, text[0] ? text : nullptr);
            }
        });
        int id = TrackPopupMenu(menu, TPM_RETURNCMD, 60, 50, 0, owner, nullptr);
        EXPECT_EQ(id, c.expected) << "keys " << c.keys.size() << " first " << c.keys[0];
        EXPECT_FALSE(MenuWindow());
    }
}

TEST_F(MenuFixture, WithoutReturnCmdTheOwnerGetsWmCommandAndTheNotifications)
{
    // The hover has to come first: the submenu's item has no rectangle to click until it is open.
    During([&] {
        HoverItem(menu, 4); // opens the submenu
        ClickItem(sub, 1);
    });
    rec.Clear();
    EXPECT_TRUE(TrackPopupMenu(menu, TPM_RIGHTBUTTON, 60, 50, 0, owner, nullptr));
    // WM_MENUSELECT carries the position, 4, for a popup item but the id, 402, for a command. The
    // submenu closes before its parent, and the 0xFFFF flags with a null menu report that the menu
    // has closed.
    EXPECT_TRUE(
        rec.Matches(owner, {{WM_ENTERMENULOOP, sent | wparam, TRUE},
                            {WM_INITMENUPOPUP, sent | wparam, (WPARAM)menu},
                            {WM_MENUSELECT, sent | wparam | lparam, MAKEWPARAM(4, MF_POPUP | MF_HILITE), (LPARAM)menu},
                            {WM_INITMENUPOPUP, sent | wparam | lparam, (WPARAM)sub, MAKELPARAM(4, 0)},
                            {WM_MENUSELECT, sent | wparam | lparam, MAKEWPARAM(402, MF_HILITE), (LPARAM)sub},
                            {WM_UNINITMENUPOPUP, sent | wparam, (WPARAM)sub},
                            {WM_UNINITMENUPOPUP, sent | wparam, (WPARAM)menu},
                            {WM_MENUSELECT, sent | wparam | lparam, MAKEWPARAM(0, 0xFFFF), 0},
                            {WM_EXITMENULOOP, sent | wparam, TRUE}}));
    rec.Clear();
    PumpMessages();
    // The command is posted, not sent, so it shows up only after the queue is pumped.
    EXPECT_TRUE(rec.Matches(owner, {{WM_COMMAND, posted | wparam | lparam, MAKEWPARAM(402, 0), 0}}));

    // The right button chooses only with TPM_RIGHTBUTTON.
    During([&] {
        // Without the flag this right click leaves the menu open, and the escape then ends it with
        // 0.
        ClickItem(menu, 0, 2);
        Key(MenuWindow(), VK_ESCAPE);
    });
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 60, 50, 0, owner, nullptr), 0);
    During([&] { ClickItem(menu, 0, 2); });
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, 60, 50, 0, owner, nullptr), 101);

    // A press outside the menu, and EndMenu, dismiss it.
    During([&] { Click(owner, 250, 150); });
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 60, 50, 0, owner, nullptr), 0);
    During([&] { EndMenu(); });
    // Without TPM_RETURNCMD the result is a success flag, false here because nothing was chosen.
    EXPECT_FALSE(TrackPopupMenu(menu, 0, 60, 50, 0, owner, nullptr));
    rec.Clear();
    PumpMessages();
    for (const auto& m : rec.MessagesOf(owner))
        EXPECT_NE(m.message, WM_COMMAND);
}

TEST_F(MenuFixture, AlignmentFlagsPlaceTheMenuAroundThePoint)
{
    const int x = 300, y = 250;
    struct Case
    {
        UINT flags;
        bool right, center, bottom, vcenter;
    } cases[] = {
        {TPM_LEFTALIGN | TPM_TOPALIGN, false, false, false, false},
        {TPM_RIGHTALIGN | TPM_TOPALIGN, true, false, false, false},
        {TPM_CENTERALIGN | TPM_VCENTERALIGN, false, true, false, true},
        {TPM_LEFTALIGN | TPM_BOTTOMALIGN, false, false, true, false},
    };
    for (const Case& c : cases) {
        RECT r {};
        During([&] {
            // The rectangle must be read before EndMenu destroys the window.
            GetWindowRect(MenuWindow(), &r);
            EndMenu();
        });
        TrackPopupMenu(menu, c.flags | TPM_RETURNCMD, x, y, 0, owner, nullptr);
        int w = r.right - r.left, h = r.bottom - r.top;
        // Fails if no menu window was found, since the rectangle would still be empty.
        EXPECT_GT(w, 0);
        // For a menu 121 wide at x = 300, right alignment puts its left edge at 179 and centring
        // at 240, the half rounding down to 60.
        EXPECT_EQ(r.left, c.right ? x - w : c.center ? x - w / 2 : x) << c.flags;
        EXPECT_EQ(r.top, c.bottom ? y - h : c.vcenter ? y - h / 2 : y) << c.flags;
    }
}
