// The tab strip: selecting a page tab shows its page and tells the listeners and every page
// (WM_TABACTIVATE); a toggle tab only flips; a skinned tab whose bitmap is missing is not added;
// renaming and swapping pages; pictures of both looks, with the white key giving clean edges.
#include <gtest/gtest.h>

#include <vector>

#include "listora/StockListTab.h"
#include "testing/MessageRecorder.h"
#include "testing/UiInput.h"
#include "testing/WindowSnapshot.h"

using namespace qvtest;

namespace {

std::vector<std::pair<CWnd*, CStockListTabItem*>> g_heard;

int Listener(CWnd* w, CStockListTabItem* tab)
{
    g_heard.push_back({w, tab});
    return 1;
}

class Tabs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_heard.clear();
        parent = rec.Create(0, WS_POPUP | WS_VISIBLE);
        SetWindowPos(parent, 0, 0, 0, 420, 160, SWP_NOZORDER | SWP_NOMOVE);
        LPCWSTR cls = AfxRegisterWndClass(0, LoadCursorW(0, IDC_ARROW));
        ASSERT_TRUE(
            strip.Create(cls, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 420, 160), CWnd::FromHandle(parent), 110));
        for (int i = 0; i < 3; ++i) {
            HWND h = rec.Create(strip.m_hWnd, WS_CHILD);
            pages[i].Attach(h);
        }
        strip.m_listeners.push_back(&Listener);
        strip.m_listenerWnds.push_back(CWnd::FromHandle(parent));
    }
    void TearDown() override
    {
        for (auto& p : pages)
            p.Detach();
        DestroyWindow(parent);
    }
    std::vector<std::pair<HWND, WPARAM>> Activations()
    {
        std::vector<std::pair<HWND, WPARAM>> out;
        for (auto& m : rec.Messages())
            if (m.message == WM_TABACTIVATE)
                out.push_back({m.hwnd, m.wParam});
        return out;
    }

    MessageRecorder rec;
    HWND parent = 0;
    CStockListTab strip;
    CWnd pages[3];
};

} // namespace

TEST_F(Tabs, PlainTabsSelectTheirPagesAndTellEveryone)
{
    strip.SetStyle(0, 2, 0, 0);
    CMenu* menu = new CMenu;
    menu->CreateMenu();
    CMenu sub;
    sub.CreatePopupMenu();
    sub.AppendMenu(MF_STRING, 501, u"子菜单");
    menu->AppendMenu(MF_POPUP, (UINT_PTR)sub.Detach(), u"x");
    EXPECT_EQ(strip.Add(u"行情", &pages[0], nullptr, (DWORD)-1), 0);
    EXPECT_EQ(strip.Add(u"财务数据", &pages[1], nullptr, RGB(255, 255, 0)), 1);
    EXPECT_EQ(strip.Add(u"板块", &pages[2], nullptr, (DWORD)-1), 2);
    EXPECT_EQ(strip.GetSelectedTab(), 0);
    EXPECT_TRUE(pages[0].IsWindowVisible());
    EXPECT_FALSE(pages[1].IsWindowVisible());
    rec.Clear();
    CRect rc = strip.GetItem(1)->GetRect();
    Click(strip, rc.CenterPoint().x, rc.CenterPoint().y);
    EXPECT_EQ(strip.GetSelectedTabIndex(), 1);
    EXPECT_EQ(strip.GetSelelctedTabWnd(), &pages[1]);
    EXPECT_TRUE(pages[1].IsWindowVisible());
    EXPECT_FALSE(pages[0].IsWindowVisible());
    ASSERT_EQ(g_heard.size(), 1u);
    EXPECT_EQ(g_heard[0].second, strip.GetItem(1));
    auto acts = Activations();
    ASSERT_EQ(acts.size(), 3u);
    EXPECT_EQ(acts[1], std::make_pair(pages[1].m_hWnd, (WPARAM)1));
    EXPECT_EQ(acts[0].second, 0u);
    // Selecting it again with notify hides nothing but still tells everyone.
    rec.Clear();
    strip.SetSelectedTab(1, true);
    EXPECT_EQ(Activations().size(), 3u);
    EXPECT_TRUE(pages[1].IsWindowVisible());
    strip.Invalidate();
    PumpMessages();
    SaveWindowPng(parent, "TabStrip_plain");
    // Renaming: an empty text keeps the name.
    strip.SendMessage(WM_TABRENAME, (WPARAM)u"自选股", -1);
    EXPECT_EQ(strip.GetItem(1)->m_strName, CString(u"自选股"));
    strip.SendMessage(WM_TABRENAME, (WPARAM)u"", 1);
    EXPECT_EQ(strip.GetItem(1)->m_strName, CString(u"自选股"));
    EXPECT_EQ(strip.SendMessage(WM_TABRENAME, (WPARAM)u"x", 7), -1);
    EXPECT_TRUE(strip.IsHide());
    delete menu;
}

TEST_F(Tabs, SkinnedTabsAndToggleButtons)
{
    strip.SetStyle(1, 2, 0, 0);
    strip.SetBKBmpID(7022);
    EXPECT_EQ(strip.Add(u"沪深", u"沪深A股", &pages[0], nullptr, RGB(255, 255, 255), 0, 7012, 7010, 1), 0);
    EXPECT_EQ(strip.Add2(u"板块", nullptr, &pages[1], 0, RGB(255, 255, 255), 0, 7049, 7047, 2), 1);
    EXPECT_EQ(strip.Add(u"缺图", nullptr, &pages[2], nullptr, 0, 0, 9999, 7010, 3), -1);
    EXPECT_EQ(strip.GetItemCount(), 2);
    EXPECT_EQ(strip.Add3(u"", nullptr, nullptr, 0, 0, 1, 7018, 7034, 4), 2);
    EXPECT_EQ(strip.GetItem(0)->m_strCaption, CString(u"沪深A股"));
    EXPECT_EQ(strip.GetItem(1)->m_strCaption, CString(u"板块"));
    EXPECT_EQ(strip.m_nThickness, 22) << "grows to the tallest face";
    CRect toggle = strip.GetItem(2)->GetRect();
    CRect client;
    strip.GetClientRect(&client);
    EXPECT_EQ(toggle.right, client.right - 2) << "end-aligned at the right";
    Click(strip, toggle.CenterPoint().x, toggle.CenterPoint().y);
    EXPECT_EQ(strip.GetItem(2)->m_nToggled, 1);
    EXPECT_EQ(strip.GetSelectedTab(), 0) << "a toggle tab never becomes the selected tab";
    CRect second = strip.GetItem(1)->GetRect();
    Click(strip, second.CenterPoint().x, second.CenterPoint().y);
    EXPECT_EQ(strip.GetSelectedTab(), 1);
    PumpMessages();
    SaveWindowPng(parent, "TabStrip_skinned");
    auto px = ClientPixels(strip);
    // The rounded corners of the face are keyed out: the black strip shows through, no white fringe.
    EXPECT_EQ(px[(size_t)((second.bottom - 1) * client.Width() + second.left)], 0u);
    EXPECT_EQ(px[(size_t)((second.bottom - 1) * client.Width() + second.right - 1)], 0u);
}

TEST_F(Tabs, SwappingTheSelectedPageActivatesTheNewOneFirst)
{
    strip.SetStyle(1, 2, 0, 0);
    strip.Add(u"一", &pages[0], nullptr, 0, 0, 7012, 7010, 0);
    strip.Add(u"二", &pages[1], nullptr, 0, 0, 7012, 7010, 0);
    CStockListTabItem* fresh = strip.GetAddItem(u"三", &pages[2], nullptr, 0, 0, 7012, 7010, 0);
    ASSERT_NE(fresh, nullptr);
    EXPECT_FALSE(pages[2].IsWindowVisible());
    rec.Clear();
    auto* old = reinterpret_cast<CStockListTabItem*>(strip.SendMessage(WM_TABSWAPWND, (WPARAM)fresh, 0));
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old->m_pWnd, &pages[0]);
    auto acts = Activations();
    ASSERT_EQ(acts.size(), 2u);
    EXPECT_EQ(acts[0], std::make_pair(pages[2].m_hWnd, (WPARAM)1));
    EXPECT_EQ(acts[1], std::make_pair(pages[0].m_hWnd, (WPARAM)0));
    EXPECT_EQ(strip.GetItem(0), fresh);
    EXPECT_TRUE(pages[2].IsWindowVisible());
    delete old;
    EXPECT_EQ(strip.SendMessage(WM_TABSWAPWND, (WPARAM)fresh, 5), 0);
    EXPECT_TRUE(strip.DelItem(1));
    EXPECT_FALSE(strip.DelItem(1));
}

// Widened as its unit sizes it, a skinned strip shows what a whole repaint shows: its edge and
// its end-aligned tab at the new right end, none left where the old one was.
TEST_F(Tabs, AWidenedStripLeavesNoEdgeWhereItEndedBefore)
{
    strip.SetStyle(1, 2, 0, 0);
    strip.SetBKBmpID(7022);
    strip.Add(u"沪深", u"沪深A股", &pages[0], nullptr, RGB(255, 255, 255), 0, 7012, 7010, 1);
    strip.Add3(u"", nullptr, nullptr, 0, 0, 1, 7018, 7034, 4);
    PumpMessages();
    strip.UpdateWindow();
    strip.MoveWindow(0, 0, 600, 160);
    PumpMessages();
    strip.UpdateWindow();
    EXPECT_EQ(strip.GetItem(1)->GetRect().right, 600 - 2);
    auto grown = ClientPixels(strip);
    strip.Invalidate(FALSE);
    strip.UpdateWindow();
    EXPECT_TRUE(grown == ClientPixels(strip));
}

// A strip of picture tabs without pages (the bottom bar of the list pages): its pressed face is
// taller than the normal ones and stays in the band. Moved to another tab, by a click or as a
// key's command selects it, the strip shows what a whole repaint shows: no part of the face is
// left under the tab that had it.
TEST_F(Tabs, APressedFaceStaysInTheBandAndGoesWithTheSelection)
{
    strip.MoveWindow(0, 0, 420, 40);
    strip.SetStyle(1, 2, 0, 0);
    strip.SetBKBmpID(7011);
    strip.Add2(u"自选股", u"ZXG", nullptr, 0, RGB(255, 255, 255), 0, 7011, 7014, 1);
    strip.Add2(u"上证指数", u"SH", nullptr, 0, RGB(255, 255, 255), 0, 7011, 7014, 2);
    strip.Add2(u"沪深A股", u"HSAG", nullptr, 0, RGB(255, 255, 255), 0, 7011, 7014, 3);
    ASSERT_EQ(strip.m_nThickness, 22);
    CRect client;
    strip.GetClientRect(&client);
    // Below the tabs (the skin fills the strip right of them, the edge lines run its height).
    auto belowBand = [&](const std::vector<uint32_t>& px) {
        int lit = 0;
        for (int y = strip.m_nThickness; y < client.Height(); ++y)
            for (int x = 1; x < strip.GetItem(2)->GetRect().right; ++x)
                lit += (px[(size_t)(y * client.Width() + x)] & 0xFFFFFF) != 0;
        return lit;
    };
    auto whole = [&] {
        strip.Invalidate(FALSE);
        strip.UpdateWindow();
        return ClientPixels(strip);
    };
    strip.SetSelectedTab(0, true);
    const auto first = whole();
    EXPECT_EQ(0, belowBand(first)) << "the selected tab's face stays in the band";

    // A click on the third tab.
    const CRect third = strip.GetItem(2)->GetRect();
    Click(strip, third.CenterPoint().x, third.CenterPoint().y);
    ASSERT_EQ(strip.GetSelectedTab(), 2);
    PumpMessages();
    strip.UpdateWindow();
    auto shown = ClientPixels(strip);
    EXPECT_EQ(0, belowBand(shown));
    EXPECT_TRUE(shown == whole()) << "the first tab's face is gone";

    // A key's command selects the first tab again (F6 selects 自选股 so).
    strip.SetSelectedTab(0, true);
    PumpMessages();
    strip.UpdateWindow();
    shown = ClientPixels(strip);
    EXPECT_TRUE(shown == whole()) << "the third tab's face is gone";
    EXPECT_TRUE(shown == first);
    SaveWindowPng(strip.m_hWnd, "TabStrip_pressedFaceInTheBand");
}
