// The extended splitter of the K-line unit: hiding and showing rows keeps each pane and its
// height and numbers the visible panes in order; the active pane moves off a hidden row; a drag
// of a row bar (real input) moves space between its two rows only; the row bars are easy to
// catch; every row's pane state travels as one record. Pictures: a row hidden, and a bar being
// dragged.
#include <gtest/gtest.h>

#include <cstring>

#include "ChartFixtures.h"
#include "grafmint/ExtSplitter.h"
#include "platform/Gdi.h"
#include "testing/MessageRecorder.h"
#include "testing/UiInput.h"
#include "testing/WindowSnapshot.h"

using qvtest::MsgEntry;

namespace {

struct PaneMsg
{
    int tag;
    UINT message;
    WPARAM wParam;
    bool operator==(const PaneMsg&) const = default;
};
std::vector<PaneMsg> g_log;

// A chart pane that paints its row colour and records what its window is told.
class RecordingPane : public TestPane
{
    DECLARE_DYNCREATE(RecordingPane)

public:
    int m_nTag = -1;
    std::vector<ATTLineViewInfo*> m_gotInfo, m_putInfo;
    int m_nSerialized = 0;

    void GetATTLineViewInfo(ATTLineViewInfo* info) override
    {
        m_gotInfo.push_back(info);
        reinterpret_cast<BYTE*>(info)[0] = BYTE(0xA0 + m_nTag);
    }
    void PutATTLineViewInfo(ATTLineViewInfo* info) override { m_putInfo.push_back(info); }
    void Serialize(CArchive&) override { ++m_nSerialized; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message) {
        case WM_SHOWWINDOW:
        case WM_SIZE:
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            g_log.push_back({m_nTag, message,
                             message == WM_SIZE         ? WPARAM(HIWORD(lParam))
                             : message == WM_SHOWWINDOW ? wParam
                                                        : 0});
            break;
        default: break;
        }
        return TestPane::WindowProc(message, wParam, lParam);
    }
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    afx_msg void OnPaint()
    {
        CPaintDC dc(this);
        CRect rc;
        GetClientRect(&rc);
        static const COLORREF fills[] = {RGB(20, 40, 90), RGB(20, 80, 40), RGB(90, 60, 20), RGB(70, 20, 80)};
        dc.FillSolidRect(&rc, fills[m_nTag & 3]);
        CString text;
        text.Format(u"row %d  id 0x%X", m_nTag, GetDlgCtrlID());
        dc.SetTextColor(0xFFFFFF);
        dc.SetBkMode(TRANSPARENT);
        dc.TextOut(6, 4, text);
    }
    DECLARE_MESSAGE_MAP()
};

IMPLEMENT_DYNCREATE(RecordingPane, CChartViewBase)

BEGIN_MESSAGE_MAP(RecordingPane, CWnd)
ON_WM_ERASEBKGND()
ON_WM_PAINT()
END_MESSAGE_MAP()

// Opens the protected parts for the tests.
class TestSplitter : public CExtSplitter
{
public:
    using CExtSplitter::HitTest;
    int Ideal(int pos) const { return m_pRowInfo[pos].nIdealSize; }
    CRect Tracker() const { return m_rectTracker; }
};

class ExtSplitterTest : public ::testing::Test
{
protected:
    void Build(int rows, int width = 600, int height = 403)
    {
        g_log.clear();
        m_top.CreateEx(0, AfxRegisterWndClass(0), u"unit", WS_POPUP | WS_VISIBLE, CRect(0, 0, width, height), nullptr,
                       0);
        ASSERT_TRUE(m_split.CreateStatic(&m_top, rows, 1));
        for (int r = 0; r < rows; ++r) {
            ASSERT_TRUE(m_split.CreateView(r, 0, RUNTIME_CLASS(RecordingPane), CSize(width, 100), nullptr));
            Pane(r)->m_nTag = r;
            m_split.SetRowInfo(r, 100, 20);
        }
        m_split.RecalcLayout();
        qvtest::PumpMessages();
        m_panes.clear();
        for (int r = 0; r < rows; ++r)
            m_panes.push_back(Pane(r));
        g_log.clear();
    }
    void TearDown() override
    {
        if (m_top.GetSafeHwnd())
            m_top.DestroyWindow();
        // The panes are the test's: a destroyed window leaves its object.
        for (RecordingPane* p : m_panes)
            delete p;
    }
    RecordingPane* Pane(int pos) { return static_cast<RecordingPane*>(m_split.GetPane(pos, 0)); }
    int Height(CWnd* w)
    {
        CRect rc;
        w->GetClientRect(&rc);
        return rc.Height();
    }
    int Top(CWnd* w)
    {
        CRect rc;
        w->GetWindowRect(&rc);
        m_split.ScreenToClient(&rc);
        return rc.top;
    }
    // The splitter as a person sees it: its own pixels, each visible pane over them, and the
    // tracker of the screen overlay inverting what lies under it.
    void SaveComposite(const std::string& name)
    {
        CRect client;
        m_split.GetClientRect(&client);
        const int w = client.Width(), h = client.Height();
        std::vector<uint32_t> canvas = qvtest::ClientPixels(m_split.GetSafeHwnd());
        canvas.resize(size_t(w) * h);
        for (RecordingPane* p : m_panes) {
            if (!p->IsWindowVisible())
                continue;
            CRect rc;
            p->GetWindowRect(&rc);
            m_split.ScreenToClient(&rc);
            std::vector<uint32_t> px = qvtest::ClientPixels(p->GetSafeHwnd());
            for (int y = 0; y < rc.Height(); ++y)
                for (int x = 0; x < rc.Width(); ++x)
                    if (rc.top + y < h && rc.left + x < w)
                        canvas[size_t(rc.top + y) * w + rc.left + x] = px[size_t(y) * rc.Width() + x];
        }
        CRect screen = client;
        m_split.ClientToScreen(&screen);
        CDC mem;
        mem.CreateCompatibleDC(nullptr);
        CBitmap overlay;
        overlay.CreateCompatibleBitmap(&mem, w, h);
        CBitmap* old = mem.SelectObject(&overlay);
        HDC screenDc = ::GetDC(0);
        ::BitBlt(mem.GetSafeHdc(), 0, 0, w, h, screenDc, screen.left, screen.top, SRCCOPY);
        ::ReleaseDC(0, screenDc);
        mem.SelectObject(old);
        std::vector<uint32_t> over(size_t(w) * h);
        ::GetBitmapBits(overlay, LONG(over.size() * 4), over.data());
        for (size_t i = 0; i < canvas.size(); ++i)
            canvas[i] = (canvas[i] ^ over[i]) | 0xFF000000u;
        CBitmap out;
        out.CreateBitmap(w, h, 1, 32, canvas.data());
        qvtest::SaveBitmapPng(out, name);
    }

    CWnd m_top;
    TestSplitter m_split;
    std::vector<RecordingPane*> m_panes;
};

TEST_F(ExtSplitterTest, HidingARowRenumbersThePanesAndShowingItRestoresItsIdAndHeight)
{
    Build(3);
    m_split.SetRowInfo(1, 140, 20);
    m_split.RecalcLayout();
    const int height1 = Height(m_panes[1]);
    g_log.clear();

    m_split.HideRow(1);
    EXPECT_EQ(m_split.GetRowCount(), 2);
    EXPECT_EQ(m_panes[0]->GetDlgCtrlID(), 0xE900);
    EXPECT_EQ(m_panes[2]->GetDlgCtrlID(), 0xE910);
    EXPECT_EQ(m_panes[1]->GetDlgCtrlID(), 0xE920); // aside, under the id after the visible ones
    EXPECT_FALSE(m_panes[1]->IsWindowVisible());
    EXPECT_EQ(Top(m_panes[2]), Height(m_panes[0]) + 1);
    // Row 1 is hidden; the pane that became row 1 takes the rest of the height.
    const std::vector<PaneMsg> hide = {{1, WM_SHOWWINDOW, FALSE}, {2, WM_SIZE, WPARAM(403 - 100 - 1)}};
    EXPECT_EQ(g_log, hide);

    g_log.clear();
    m_split.ShowRow(1);
    m_split.RecalcLayout();
    EXPECT_EQ(m_split.GetRowCount(), 3);
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(m_panes[r]->GetDlgCtrlID(), 0xE900 + 16 * r);
    EXPECT_TRUE(m_panes[1]->IsWindowVisible());
    EXPECT_EQ(Height(m_panes[1]), height1);
    const std::vector<PaneMsg> show = {{1, WM_SHOWWINDOW, TRUE}, {2, WM_SIZE, WPARAM(403 - 100 - 140 - 2)}};
    EXPECT_EQ(g_log, show);

    // Hiding a hidden row or showing a shown one changes nothing.
    g_log.clear();
    m_split.ShowRow(1);
    m_split.HideRow(7);
    m_split.HideRow(2);
    m_split.HideRow(2);
    EXPECT_EQ(m_split.GetRowCount(), 2);
    m_split.ShowRow(2);
    m_split.ShowRow(2);
    EXPECT_EQ(m_split.GetRowCount(), 3);
}

TEST_F(ExtSplitterTest, HidingTheActiveRowMovesTheActivationBelowOrToTheTop)
{
    Build(3);
    m_split.SetActivePane(1, 0);
    g_log.clear();
    m_split.HideRow(1);
    int row = -1, col = -1;
    EXPECT_EQ(m_split.GetActivePane(&row, &col), m_panes[2]);
    EXPECT_EQ(row, 1); // row 2 now sits at position 1
    const std::vector<PaneMsg> moved = {
        {1, WM_KILLFOCUS, 0}, {2, WM_SETFOCUS, 0}, {1, WM_SHOWWINDOW, FALSE}, {2, WM_SIZE, WPARAM(403 - 100 - 1)}};
    EXPECT_EQ(g_log, moved);
    // The last row: the activation goes to the top.
    m_split.HideRow(2);
    EXPECT_EQ(m_split.GetActivePane(), m_panes[0]);
}

TEST_F(ExtSplitterTest, DraggingARowBarMovesSpaceBetweenItsTwoRowsOnly)
{
    Build(3);
    const int h0 = Height(m_panes[0]), h1 = Height(m_panes[1]), h2 = Height(m_panes[2]);
    const int bar = h0; // the one-pixel bar below row 0
    g_log.clear();
    qvtest::MouseDown(m_split.GetSafeHwnd(), 300, bar);
    EXPECT_TRUE(m_split.IsTracking());
    qvtest::MouseMove(m_split.GetSafeHwnd(), 300, bar + 30, true);
    EXPECT_EQ(m_split.Tracker().top, bar + 30);
    EXPECT_TRUE(g_log.empty()); // nothing moves while the tracker follows the mouse
    qvtest::MouseUp(m_split.GetSafeHwnd(), 300, bar + 30);
    EXPECT_FALSE(m_split.IsTracking());
    // The tracker's top less one is row 0's new height; row 1 gives up what row 0 gains.
    EXPECT_EQ(Height(m_panes[0]), h0 + 29);
    EXPECT_EQ(Height(m_panes[1]), h1 - 29);
    EXPECT_EQ(Height(m_panes[2]), h2);
    const std::vector<PaneMsg> dragged = {{0, WM_SIZE, WPARAM(h0 + 29)}, {1, WM_SIZE, WPARAM(h1 - 29)}};
    EXPECT_EQ(g_log, dragged);
    EXPECT_NEAR(m_split.m_fRowRates[0], (h0 + 29) / 403.0f, 1e-6);
    EXPECT_NEAR(m_split.m_fRowRates[2], h2 / 403.0f, 1e-6);

    // A drag that would leave row 1 below its minimum of 20 is refused.
    const int bar0 = Height(m_panes[0]);
    qvtest::MouseDown(m_split.GetSafeHwnd(), 300, bar0);
    qvtest::MouseMove(m_split.GetSafeHwnd(), 300, bar0 + Height(m_panes[1]) - 5, true);
    qvtest::MouseUp(m_split.GetSafeHwnd(), 300, bar0 + Height(m_panes[1]) - 5);
    EXPECT_EQ(Height(m_panes[0]), h0 + 29);
    EXPECT_EQ(Height(m_panes[1]), h1 - 29);

    // Escape cancels a drag.
    qvtest::MouseDown(m_split.GetSafeHwnd(), 300, bar0);
    qvtest::MouseMove(m_split.GetSafeHwnd(), 300, bar0 - 40, true);
    qvtest::Key(m_split.GetSafeHwnd(), VK_ESCAPE);
    EXPECT_FALSE(m_split.IsTracking());
    qvtest::MouseUp(m_split.GetSafeHwnd(), 300, bar0 - 40);
    EXPECT_EQ(Height(m_panes[0]), h0 + 29);
}

TEST_F(ExtSplitterTest, ARowBarReachesSixPixelsIntoTheNextRow)
{
    Build(3);
    const int bar = Height(m_panes[0]);
    EXPECT_EQ(m_split.HitTest(CPoint(10, bar - 1)), 0);
    EXPECT_EQ(m_split.HitTest(CPoint(10, bar)), 101);
    EXPECT_EQ(m_split.HitTest(CPoint(10, bar + 6)), 101);
    EXPECT_EQ(m_split.HitTest(CPoint(10, bar + 7)), 0);
    const int bar2 = bar + 1 + Height(m_panes[1]);
    EXPECT_EQ(m_split.HitTest(CPoint(10, bar2 + 3)), 102);
    EXPECT_EQ(m_split.HitTest(CPoint(10, 402)), 0); // no bar below the last row
}

TEST_F(ExtSplitterTest, EveryCreatedRowHandsItsStateAlsoWhenHidden)
{
    Build(4);
    m_split.HideRow(1);
    std::vector<ATTLineViewInfo*> records(size_t(m_split.GetMaxRows()), nullptr);
    ATTLineViewInfo** array = records.data();
    m_split.GetATTLineViewInfo(&array);
    const int order[] = {0, 2, 3, 1}; // by id: the visible rows first, then the hidden one
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(records[i], nullptr);
        const BYTE* raw = reinterpret_cast<const BYTE*>(records[i]);
        EXPECT_EQ(raw[0], 0xA0 + order[i]);
        EXPECT_EQ(raw[ATTLINEVIEWINFO_SIZE - 1], 0);
        ASSERT_EQ(m_panes[order[i]]->m_gotInfo.size(), 1u);
    }
    m_split.PutATTLineViewInfo(array);
    EXPECT_EQ(m_panes[1]->m_putInfo.at(0), records[3]);
    for (ATTLineViewInfo* r : records)
        ::operator delete(r);
}

TEST_F(ExtSplitterTest, PicturesOfAHiddenRowAndOfABarBeingDragged)
{
    Build(4, 600, 403);
    m_split.HideRow(1);
    qvtest::PumpMessages();
    for (RecordingPane* p : m_panes)
        p->UpdateWindow();
    m_split.UpdateWindow();
    qvtest::SaveWindowPng(m_top.GetSafeHwnd(), "grafmint_splitter_row_hidden");
    const int bar = Height(m_panes[0]);
    // The bar is dark red.
    EXPECT_EQ(qvtest::ClientPixels(m_split.GetSafeHwnd())[size_t(bar) * 600 + 300] & 0xFFFFFF, 0x840000u);

    qvtest::MouseDown(m_split.GetSafeHwnd(), 300, bar);
    qvtest::MouseMove(m_split.GetSafeHwnd(), 300, bar + 40, true);
    ASSERT_TRUE(m_split.IsTracking());
    SaveComposite("grafmint_splitter_tracking");
    qvtest::MouseUp(m_split.GetSafeHwnd(), 300, bar + 40);
}

} // namespace
