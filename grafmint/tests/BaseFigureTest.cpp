// The drawing-tool base with a test tool: control points and their pixels, node hits, moves of
// one point and of the whole tool, a locked tool, date-time anchors, the archive and the flat
// record, line clipping, and the XOR nodes on a real pane window.
#include <gtest/gtest.h>

#include "ChartFixtures.h"
#include "grafmint/BaseFigure.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "platform/Gdi.h"
#include "testing/UiInput.h"
#include "testing/WindowSnapshot.h"

namespace {

// A segment between its first and last point.
class TestTool : public CBaseFigure
{
public:
    void Paint(CDC* dc, RECT*, LONG mode) override
    {
        ++m_paints;
        if (m_arrPoints.GetSize() < 2)
            return;
        CPoint a, b;
        VIAxisToXYAxis(m_arrPoints[0], a);
        VIAxisToXYAxis(m_arrPoints[m_arrPoints.GetSize() - 1], b);
        int rop = dc->SetROP2(mode == 1 ? R2_XORPEN : R2_COPYPEN);
        CPen pen(PS_SOLID, 1, m_crColor);
        CPen* old = dc->SelectObject(&pen);
        dc->MoveTo(a);
        dc->LineTo(b);
        dc->SelectObject(old);
        dc->SetROP2(rop);
    }
    void TrackNewPoint(CPoint, CPoint) override {}
    bool HitTest(CPoint) override { return false; }
    bool GetTipText(CPoint, CString&) override { return false; }
    bool IsValid() override { return true; }
    using CBaseFigure::RectClipLineInVIAxis;
    using CBaseFigure::VIAxisToXYAxis;
    using CBaseFigure::XYAxisToVIAxis;
    int m_paints = 0;
};

class BaseFigureTest : public ChartWorkFolder
{
protected:
    void SetUp() override
    {
        ChartWorkFolder::SetUp();
        m_bars = MakeChartBars(100);
        m_unit.SetAxis(m_bars);
        m_pane.m_pDayLine = &m_unit;
        m_pane.m_nAreaLeft = 0;
        m_pane.m_nAreaTop = 0;
        m_pane.m_nAreaRight = 400;
        m_pane.m_nAreaBottom = 200;
        m_scale.m_property.bPriceValue = true;
        m_scale.m_axis.nFirstVisible = 50;
        m_scale.m_axis.nLastVisible = 89;
        m_scale.m_axis.dPitch = 10;
        m_scale.m_axis.nMinY = 0;
        m_scale.m_axis.nMaxY = 3200;
        RECT area {0, 0, 400, 200};
        m_scale.CalcAxisParam(&area); // 1/16 pixel per unit, exact in a float
        m_tool.m_pScaleFigure = &m_scale;
        m_tool.m_pView = &m_pane;
    }
    _VALUE_INDEX_CTRL_POINT Point(int index, LONG value, int flag = 0)
    {
        return _VALUE_INDEX_CTRL_POINT {value, index, flag, 0, 0};
    }
    TestDayLine m_unit;
    TestPane m_pane;
    CATTFigure m_scale;
    TestTool m_tool;
    std::vector<UNIKDATA> m_bars;
};

TEST_F(BaseFigureTest, APointIsAtTheCentreOfItsBarAndBack)
{
    CPoint p;
    m_tool.VIAxisToXYAxis(Point(52, 1600), p);
    EXPECT_EQ(p.x, 25); // two bars of 10 pixels and half a bar
    EXPECT_EQ(p.y, 100);
    _VALUE_INDEX_CTRL_POINT v {};
    m_tool.XYAxisToVIAxis(p, v);
    EXPECT_EQ(v.index, 52);
    EXPECT_EQ(v.value, 1600);
    m_tool.VIAxisToXYAxis(Point(-1, 0), p);
    EXPECT_EQ(p.x, -1);
}

TEST_F(BaseFigureTest, NodeHitsWithinFivePixels)
{
    m_tool.m_arrPoints.Add(Point(52, 1600)); // at (25, 100)
    m_tool.m_arrPoints.Add(Point(60, 800));
    struct Case
    {
        int dx, dy;
        bool hit;
    } cases[] = {{0, 0, true}, {2, 1, true}, {3, 4, true}, {-5, 0, true}, {4, 4, false}, {0, 6, false}};
    for (const Case& c : cases) {
        LONG node = -1;
        EXPECT_EQ(m_tool.CheckCtrlNodeHit(CPoint(25 + c.dx, 100 + c.dy), node), c.hit) << c.dx << "," << c.dy;
        if (c.hit) {
            EXPECT_EQ(node, 0);
        }
    }
    LONG node = -1;
    m_tool.m_bLocked = true;
    EXPECT_FALSE(m_tool.CheckCtrlNodeHit(CPoint(25, 100), node));
}

TEST_F(BaseFigureTest, MovingAPointStaysWithinTheVisibleBars)
{
    m_tool.m_arrPoints.Add(Point(52, 1600));
    m_tool.m_arrPoints.Add(Point(60, 800));
    m_tool.MoveCtrlPoint(CPoint(1000, 50), 1); // beyond the newest visible bar
    EXPECT_EQ(m_tool.m_arrPoints[1].index, 89);
    EXPECT_EQ(m_tool.m_arrPoints[1].value, 2400);
    m_tool.MoveCtrlPoint(CPoint(-900, 50), 1); // left of the chart area
    EXPECT_EQ(m_tool.m_arrPoints[1].index, 0);
    m_tool.MoveCtrlPoint(CPoint(5, 5), 7); // no such point
    m_tool.m_byActiveNode = 0;
    m_tool.MoveCtrlPoint(CPoint(105, 150));
    EXPECT_EQ(m_tool.m_arrPoints[0].index, 60);
    EXPECT_EQ(m_tool.m_arrPoints[0].value, 800);

    m_tool.m_bLocked = true;
    m_tool.MoveCtrlPoint(CPoint(205, 150), 0);
    m_tool.MoveParallelCtrl(CPoint(300, 10));
    EXPECT_EQ(m_tool.m_arrPoints[0].index, 60);
}

TEST_F(BaseFigureTest, DraggingTheToolStopsAtTheLastVisibleBar)
{
    m_tool.m_arrPoints.Add(Point(60, 1600));
    m_tool.m_arrPoints.Add(Point(80, 1920));
    m_tool.m_grab = Point(70, 1760); // at (205, 90)
    m_pane.m_axis.nLastVisible = 89;
    m_tool.MoveParallelCtrl(CPoint(255, 80)); // five bars right, ten pixels up
    EXPECT_EQ(m_tool.m_arrPoints[0].index, 65);
    EXPECT_EQ(m_tool.m_arrPoints[1].index, 85);
    EXPECT_EQ(m_tool.m_arrPoints[1].value, 2080);
    EXPECT_EQ(m_tool.m_grab.index, 75);
    m_tool.MoveParallelCtrl(CPoint(400, 80)); // far right: the last point stops at bar 89
    EXPECT_EQ(m_tool.m_arrPoints[1].index, 89);
    EXPECT_EQ(m_tool.m_arrPoints[0].index, 69);
}

TEST_F(BaseFigureTest, PointsFollowTheirDatesWhenTheBarsChange)
{
    m_tool.m_arrPoints.Add(Point(-1, 0));
    m_tool.m_arrPoints.Add(Point(10, 0));
    m_tool.IndexToDateTime();
    EXPECT_EQ(m_tool.m_arrPoints[0].date, 0);
    EXPECT_EQ(m_tool.m_arrPoints[1].date, m_bars[10].date);

    // The axis loses its first 5 bars: the point moves with its date.
    std::vector<UNIKDATA> later(m_bars.begin() + 5, m_bars.end());
    m_unit.SetAxis(later);
    m_tool.m_arrPoints[0].date = 20000101; // before the first bar
    m_tool.m_nGeometry[2] = 9;
    m_tool.DateTimeToIndex();
    EXPECT_EQ(m_tool.m_arrPoints[0].index, 0);
    EXPECT_EQ(m_tool.m_arrPoints[1].index, 5);
    EXPECT_EQ(m_tool.m_nGeometry[2], 9); // one early point keeps the drawn geometry

    // Between two axis points (a weekend day): the later one.
    size_t gap = 0;
    while (later[gap + 1].date == later[gap].date + 1)
        ++gap;
    m_tool.m_arrPoints[1].date = later[gap].date + 1;
    m_tool.DateTimeToIndex();
    EXPECT_EQ(m_tool.m_arrPoints[1].index, int(gap) + 1);
    // Two points before the first bar clear it.
    m_tool.m_arrPoints[1].date = 20000101;
    m_tool.DateTimeToIndex();
    EXPECT_EQ(m_tool.m_nGeometry[2], 0);

    // A pane binds tools anchored to a date.
    m_pane.m_arrDrawFigures.Add(&m_tool);
    m_tool.m_arrPoints[0].flag = 1;
    m_tool.m_nDate = m_bars[30].date;
    m_pane.BindLateBindFigure();
    EXPECT_EQ(m_tool.m_arrPoints[0].index, 25);
    m_pane.m_arrDrawFigures.RemoveAll();
}

// A point keeps its bar through period switches: bound to the date and time of its bar on one
// axis, it is put back on the bar of the next axis that holds that moment.
TEST_F(BaseFigureTest, AnchorsSurviveAxisChanges)
{
    const std::vector<UNIKDATA> days = MakeChartBars(60);
    // Week bars dated by their last day, month bars by theirs; minute bars of days[20].
    std::vector<UNIKDATA> weeks, months, minutes;
    for (size_t i = 0; i < days.size(); ++i) {
        const bool weekEnd = i + 1 == days.size() || days[i + 1].date != days[i].date + 1;
        const bool monthEnd = i + 1 == days.size() || days[i + 1].date / 100 != days[i].date / 100;
        if (weekEnd)
            weeks.push_back(days[i]);
        if (monthEnd)
            months.push_back(days[i]);
    }
    for (int t : {93000, 103000, 113000, 140000, 150000}) {
        UNIKDATA b = days[20];
        b.time = t;
        minutes.push_back(b);
    }
    auto indexOfDate = [](const std::vector<UNIKDATA>& axis, int date) {
        for (size_t i = 0; i < axis.size(); ++i)
            if (axis[i].date >= date)
                return int(i);
        return int(axis.size()) - 1;
    };
    struct Case
    {
        const char* what;
        const std::vector<UNIKDATA>* before;
        std::vector<const std::vector<UNIKDATA>*> after; // re-indexed in turn, never re-bound
        int index;
        std::vector<int> want;
    } cases[] = {
        {"day, week, month, day",
         &days,
         {&weeks, &months, &days},
         17,
         {indexOfDate(weeks, days[17].date), indexOfDate(months, days[17].date), 17}},
        {"10:30 of a day, then day bars", &minutes, {&days}, 1, {20}},
        {"a blank bar past the newest, re-indexed", &days, {&days}, 62, {59}},
        {"before the first bar", &days, {&days}, -1, {0}},
    };
    for (const Case& c : cases) {
        m_unit.SetAxis(*c.before);
        m_tool.m_arrPoints.RemoveAll();
        m_tool.m_arrPoints.Add(Point(c.index, 1000, 1));
        m_tool.IndexToDateTime();
        for (size_t k = 0; k < c.after.size(); ++k) {
            m_unit.SetAxis(*c.after[k]);
            m_tool.DateTimeToIndex();
            EXPECT_EQ(m_tool.m_arrPoints[0].index, c.want[k]) << c.what << ", step " << k;
        }
    }
}

TEST_F(BaseFigureTest, ArchiveOfTwoPointsIsFortyFiveBytes)
{
    m_tool.m_bLocked = true;
    m_tool.m_arrPoints.Add(_VALUE_INDEX_CTRL_POINT {1000, 52, 1, 20240105, 0});
    m_tool.m_arrPoints.Add(_VALUE_INDEX_CTRL_POINT {-7, 60, 0, 20240115, 93000});
    {
        CFile file(u"tool.bin", CFile::modeCreate | CFile::modeWrite);
        CArchive ar(&file, CArchive::store);
        m_tool.Serialize(ar);
    }
    const std::string bytes = ReadBytes(PathOf("tool.bin"));
    ASSERT_EQ(bytes.size(), 45u);
    const int32_t want[] = {2, 52, 1000, 20240105, 0, 1, 60, -7, 20240115, 93000, 0};
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(memcmp(bytes.data() + 1, want, sizeof want), 0);

    TestTool back;
    {
        CFile file(u"tool.bin", CFile::modeRead);
        CArchive ar(&file, CArchive::load);
        back.Serialize(ar);
    }
    EXPECT_TRUE(back.m_bLocked);
    ASSERT_EQ(back.m_arrPoints.GetSize(), 2);
    EXPECT_EQ(back.m_arrPoints[1].time, 93000);

    // A damaged count is refused before anything is read or changed.
    std::string bad = bytes;
    const int32_t many = 33;
    memcpy(&bad[1], &many, 4);
    WriteBytes(PathOf("bad.bin"), bad);
    bool threw = false;
    try {
        CFile file(u"bad.bin", CFile::modeRead);
        CArchive ar(&file, CArchive::load);
        back.Serialize(ar);
    } catch (CArchiveException* e) {
        threw = true;
        e->Delete();
    }
    EXPECT_TRUE(threw);
    EXPECT_EQ(back.m_arrPoints.GetSize(), 2);
}

TEST_F(BaseFigureTest, FlatRecordCarriesCallerValuesPointsAndColour)
{
    m_tool.m_arrPoints.Add(_VALUE_INDEX_CTRL_POINT {1000, 52, 1, 20240105, 0});
    m_tool.m_arrPoints.Add(_VALUE_INDEX_CTRL_POINT {-7, 60, 0, 20240115, 93000});
    m_tool.m_crColor = 0x123456;
    BaseFigure_Info info {};
    m_tool.GetBaseFigureInfo(&info, 4, 1);
    const BYTE* raw = reinterpret_cast<const BYTE*>(&info);
    auto at = [raw](size_t offset) {
        int32_t v;
        memcpy(&v, raw + offset, 4);
        return v;
    };
    EXPECT_EQ(at(0), 4);
    EXPECT_EQ(at(4), 1);
    EXPECT_EQ(at(8), 2);
    EXPECT_EQ(raw[12], 0);
    EXPECT_EQ(at(13), 0x123456);
    EXPECT_EQ(at(17 + 20 + 4), 60); // second point's index

    TestTool back;
    info.bLocked = 1;
    back.PutBaseFigureInfo(&info);
    EXPECT_TRUE(back.m_bLocked);
    EXPECT_EQ(back.m_crColor, 0x123456u);
    ASSERT_EQ(back.m_arrPoints.GetSize(), 2);
    EXPECT_EQ(back.m_arrPoints[0].value, 1000);

    info.nPoints = 40; // more than the record holds: refused
    back.m_crColor = 1;
    back.PutBaseFigureInfo(&info);
    EXPECT_EQ(back.m_arrPoints.GetSize(), 2);
    EXPECT_EQ(back.m_crColor, 1u);
}

TEST_F(BaseFigureTest, LinesAreClippedToTheChartArea)
{
    CPoint a, b;
    // Horizontal inside: from the first visible bar's centre to the right edge.
    ASSERT_TRUE(m_tool.RectClipLineInVIAxis(&a, &b, CPoint(100, 50), CPoint(200, 50)));
    EXPECT_EQ(a, CPoint(5, 50));
    EXPECT_EQ(b, CPoint(400, 50));
    EXPECT_FALSE(m_tool.RectClipLineInVIAxis(&a, &b, CPoint(100, 250), CPoint(200, 250)));
    // Vertical: bottom first.
    ASSERT_TRUE(m_tool.RectClipLineInVIAxis(&a, &b, CPoint(100, 10), CPoint(100, 20)));
    EXPECT_EQ(a, CPoint(100, 200));
    EXPECT_EQ(b, CPoint(100, 0));
    // A diagonal through the left and right edges.
    ASSERT_TRUE(m_tool.RectClipLineInVIAxis(&a, &b, CPoint(100, 100), CPoint(200, 110)));
    EXPECT_EQ(a.x, 5);
    EXPECT_EQ(b.x, 400);
    EXPECT_EQ(b.y, 130);
    // A steep one through top and bottom.
    ASSERT_TRUE(m_tool.RectClipLineInVIAxis(&a, &b, CPoint(100, 100), CPoint(110, 150)));
    EXPECT_EQ(a.y, 0);
    EXPECT_EQ(b.y, 200);
}

TEST_F(BaseFigureTest, NodesAreDrawnInXorOnThePaneAndComeOffAgain)
{
    CWnd top;
    top.CreateEx(0, AfxRegisterWndClass(0), u"top", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 200), nullptr, 0);
    m_pane.Create(AfxRegisterWndClass(0, 0, (HBRUSH)GetStockObject(BLACK_BRUSH)), u"pane", WS_CHILD | WS_VISIBLE,
                  CRect(0, 0, 400, 200), &top, 1);
    qvtest::PumpMessages();
    m_tool.m_arrPoints.Add(Point(52, 1600));
    m_tool.m_arrPoints.Add(Point(80, 2400));
    m_tool.m_arrPoints.Add(Point(95, 2400)); // right of the visible bars: no node
    const auto before = qvtest::ClientPixels(m_pane.GetSafeHwnd());
    m_tool.SelectFigure();
    m_tool.DrawFigure(1);
    const auto selected = qvtest::ClientPixels(m_pane.GetSafeHwnd());
    qvtest::SaveWindowPng(top.GetSafeHwnd(), "grafmint_tool_selected");
    EXPECT_EQ(selected[102 * 400 + 22] & 0xFFFFFF, 0xFFFFFFu); // the node around (25, 100)
    EXPECT_EQ(selected[97 * 400 + 22] & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(selected[102 * 400 + 28] & 0xFFFFFF, 0u);        // 6 pixels wide
    EXPECT_EQ(selected[100 * 400 + 25] & 0xFFFFFF, 0x0000FFu); // where the yellow line crosses it
    m_tool.SelectFigure();                                     // already selected: nothing drawn
    m_tool.EraseFigure();
    m_tool.DeselectFigure();
    EXPECT_EQ(qvtest::ClientPixels(m_pane.GetSafeHwnd()), before);
    EXPECT_EQ(m_tool.m_paints, 2);
    m_pane.DestroyWindow();
    top.DestroyWindow();
}

// A pane of a unit's splitter that counts its scrolls.
class ScrollingPane : public TestPane
{
    DECLARE_DYNCREATE(ScrollingPane)
};
IMPLEMENT_DYNCREATE(ScrollingPane, CChartViewBase)

TEST_F(BaseFigureTest, DraggingPastAnEdgeScrollsEveryShownPaneOfTheUnit)
{
    CWnd top;
    top.CreateEx(0, AfxRegisterWndClass(0), u"top", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 300), nullptr, 0);
    TestDayLine unit;
    unit.SetAxis(m_bars);
    ASSERT_TRUE(
        unit.CreateEx(0, AfxRegisterWndClass(0), u"unit", WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 300), &top, 1));
    ASSERT_TRUE(unit.m_splitter.CreateStatic(&unit, 3, 1));
    std::vector<ScrollingPane*> panes;
    for (int r = 0; r < 3; ++r) {
        ASSERT_TRUE(unit.m_splitter.CreateView(r, 0, RUNTIME_CLASS(ScrollingPane), CSize(400, 100), nullptr));
        panes.push_back(static_cast<ScrollingPane*>(unit.m_splitter.GetPane(r, 0)));
    }
    unit.m_splitter.HideRow(2);
    ScrollingPane* pane = panes[0];
    pane->m_pDayLine = &unit;
    pane->m_nAreaRight = 400;
    pane->m_nAreaBottom = 200;
    m_tool.m_pView = pane;
    m_tool.MoveTheWindow(CPoint(2, 50));   // at the first visible bar
    m_tool.MoveTheWindow(CPoint(395, 50)); // at the last
    m_tool.MoveTheWindow(CPoint(200, 50)); // inside: nothing
    EXPECT_EQ(panes[0]->m_moves, (std::vector<int> {-2, 2}));
    EXPECT_EQ(panes[1]->m_moves, (std::vector<int> {-2, 2}));
    EXPECT_TRUE(panes[2]->m_moves.empty()); // its row is hidden
    EXPECT_EQ(CDayLineBase::GetTechGroup(), GetGlobalTechGroup());
    top.DestroyWindow();
    for (ScrollingPane* p : panes)
        delete p;
}

} // namespace
