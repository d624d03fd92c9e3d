// The class library's static splitter: panes by row and column under their ids, the layout from
// ideal sizes (the last row and column take the rest), the bar hit codes, a bar dragged with the
// mouse (sizes change on release, Escape cancels), and the active pane.
#include <gtest/gtest.h>

#include <vector>

#include "platform/Gdi.h"
#include "platform/SplitterWnd.h"
#include "testing/UiInput.h"
#include "testing/WindowSnapshot.h"

using namespace qvtest;

namespace {

class PlainPane : public CWnd
{
    DECLARE_DYNCREATE(PlainPane)
};
IMPLEMENT_DYNCREATE(PlainPane, CWnd)

class OpenSplitter : public CSplitterWnd
{
public:
    using CSplitterWnd::HitTest;
    int Ideal(int row) const { return m_pRowInfo[row].nIdealSize; }
};

class SplitterWndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_top.CreateEx(0, AfxRegisterWndClass(0), u"top", WS_POPUP | WS_VISIBLE, CRect(0, 0, 404, 304), nullptr, 0);
        ASSERT_TRUE(m_split.CreateStatic(&m_top, 2, 2));
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 2; ++c)
                ASSERT_TRUE(m_split.CreateView(r, c, RUNTIME_CLASS(PlainPane), CSize(150, 100), nullptr));
        m_split.RecalcLayout();
        PumpMessages();
    }
    void TearDown() override
    {
        std::vector<CWnd*> panes;
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 2; ++c)
                panes.push_back(m_split.GetPane(r, c));
        m_top.DestroyWindow();
        // Plain window panes are not views: their objects outlive their windows.
        for (CWnd* p : panes)
            delete p;
    }
    CRect Rect(int row, int col)
    {
        CRect rc;
        m_split.GetPane(row, col)->GetWindowRect(&rc);
        m_split.ScreenToClient(&rc);
        return rc;
    }
    CWnd m_top;
    OpenSplitter m_split;
};

TEST_F(SplitterWndTest, PanesCarryTheirIdsAndTakeTheirIdealSizes)
{
    EXPECT_EQ(m_split.GetDlgCtrlID(), AFX_IDW_PANE_FIRST);
    EXPECT_EQ(m_split.IdFromRowCol(1, 1), 0xE911);
    EXPECT_EQ(m_split.GetPane(1, 0)->GetDlgCtrlID(), 0xE910);
    EXPECT_TRUE(m_split.GetPane(0, 1)->IsKindOf(RUNTIME_CLASS(PlainPane)));
    EXPECT_FALSE(m_split.CreateView(0, 0, RUNTIME_CLASS(PlainPane), CSize(10, 10), nullptr)); // taken
    EXPECT_FALSE(m_split.CreateView(2, 0, RUNTIME_CLASS(PlainPane), CSize(10, 10), nullptr)); // no such row
    // Borders of 2, gaps of 7: the first row and column are ideal, the last take the rest.
    EXPECT_EQ(Rect(0, 0), CRect(2, 2, 152, 102));
    EXPECT_EQ(Rect(0, 1), CRect(159, 2, 402, 102));
    EXPECT_EQ(Rect(1, 1), CRect(159, 109, 402, 302));
    int cur = 0, min = 0;
    m_split.GetRowInfo(1, cur, min);
    EXPECT_EQ(cur, 193);
    int row = -1, col = -1;
    EXPECT_TRUE(m_split.IsChildPane(m_split.GetPane(1, 1), &row, &col));
    EXPECT_EQ(row * 10 + col, 11);
    EXPECT_FALSE(m_split.IsChildPane(&m_top, &row, &col));
}

TEST_F(SplitterWndTest, HitCodesOfBarsAndTheirCrossing)
{
    struct Case
    {
        int x, y, want;
    } cases[] = {{50, 50, 0}, {155, 50, 201}, {50, 105, 101}, {155, 105, 301}, {1, 1, 0}, {158, 200, 201}};
    for (const Case& c : cases)
        EXPECT_EQ(m_split.HitTest(CPoint(c.x, c.y)), c.want) << c.x << "," << c.y;
}

TEST_F(SplitterWndTest, DraggedRowBarResizesOnReleaseAndEscapeCancels)
{
    MouseDown(m_split.GetSafeHwnd(), 50, 104);
    EXPECT_TRUE(m_split.IsTracking());
    MouseMove(m_split.GetSafeHwnd(), 50, 144, true);
    EXPECT_EQ(Rect(0, 0).bottom, 102); // nothing moves while tracking
    MouseUp(m_split.GetSafeHwnd(), 50, 144);
    EXPECT_FALSE(m_split.IsTracking());
    EXPECT_EQ(Rect(0, 0).bottom, 142);
    EXPECT_EQ(Rect(1, 0).top, 149);

    MouseDown(m_split.GetSafeHwnd(), 50, 144);
    MouseMove(m_split.GetSafeHwnd(), 50, 60, true);
    Key(m_split.GetSafeHwnd(), VK_ESCAPE);
    EXPECT_FALSE(m_split.IsTracking());
    MouseUp(m_split.GetSafeHwnd(), 50, 60);
    EXPECT_EQ(Rect(0, 0).bottom, 142);
}

TEST_F(SplitterWndTest, BarsArePaintedAndTheActivePaneHasTheFocus)
{
    auto px = ClientPixels(m_split.GetSafeHwnd());
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const uint32_t rgb = (uint32_t(GetRValue(face)) << 16) | (uint32_t(GetGValue(face)) << 8) | GetBValue(face);
    EXPECT_EQ(px[105 * 404 + 50] & 0xFFFFFF, rgb);
    m_split.SetActivePane(1, 1);
    int row = -1, col = -1;
    EXPECT_EQ(m_split.GetActivePane(&row, &col), m_split.GetPane(1, 1));
    EXPECT_EQ(row, 1);
    EXPECT_EQ(col, 1);
    EXPECT_EQ(CWnd::GetFocus(), m_split.GetPane(1, 1));
}

} // namespace
