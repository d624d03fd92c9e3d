// Hit tests at their edges, per kind: lines within 5 pixels with their ends left out and the
// vertical branch, image boxes and the note's frame (left and top in, right and bottom out),
// Fibonacci lines in bars, the arc's levels and halves, the support lines' mirrored level, the
// Gann fan's quadrant, and a speed-resistance fan ray standing in the first point's column.
#include <memory>

#include "DrawPane.h"
#include "DrawtoolsFixture.h"
#include "quotaris/drawtools/FigureArrows.h"
#include "quotaris/drawtools/FigureDrawArc.h"
#include "quotaris/drawtools/FigureFiboLine.h"
#include "quotaris/drawtools/FigureGannFan.h"
#include "quotaris/drawtools/FigureSRFan.h"
#include "quotaris/drawtools/FigureSignalMarks.h"
#include "quotaris/drawtools/FigureSingleLine.h"
#include "quotaris/drawtools/FigureSupportLine.h"
#include "quotaris/drawtools/FigureText.h"
#include "quotaris/drawtools/FigureTradeArrow.h"

namespace {

struct Probe
{
    int dx, dy; // from the reference point of the case
    bool hit;
};

class FigureHitTest : public DrawtoolsFolder
{
protected:
    void SetUp() override
    {
        DrawtoolsFolder::SetUp();
        dc.CreateCompatibleDC(nullptr);
        bmp.CreateCompatibleBitmap(&dc, 640, 400);
        old = dc.SelectObject(&bmp);
    }
    void TearDown() override
    {
        dc.SelectObject(old);
        DrawtoolsFolder::TearDown();
    }
    void Paint(CBaseFigure& f)
    {
        RECT area = chart.pane.Area();
        f.Paint(&dc, &area, 0);
    }
    // Two points by bar index and value (one-point kinds take the first).
    template <class F> std::unique_ptr<F> Make(int kind, int i1, LONG v1, int i2 = 0, LONG v2 = 0)
    {
        std::unique_ptr<F> f(static_cast<F*>(NewDrawingFigure(kind, 100, 100, chart.pane.Host(), &chart.pane, 1)));
        f->m_arrPoints[0].index = i1;
        f->m_arrPoints[0].value = v1;
        if (f->m_arrPoints.GetSize() > 1) {
            f->m_arrPoints[1].index = i2;
            f->m_arrPoints[1].value = v2;
        }
        Paint(*f);
        return f;
    }
    void Check(CBaseFigure& f, CPoint ref, std::initializer_list<Probe> probes, const char* what)
    {
        for (const Probe& p : probes)
            EXPECT_EQ(f.HitTest(CPoint(ref.x + p.dx, ref.y + p.dy)), p.hit)
                << what << " at (" << p.dx << ", " << p.dy << ") from (" << ref.x << ", " << ref.y << ")";
    }
    LONG Mid() { return (chart.pane.Host()->m_axis.nMaxY + chart.pane.Host()->m_axis.nMinY) / 2; }
    LONG Span() { return chart.pane.Host()->m_axis.nMaxY - chart.pane.Host()->m_axis.nMinY; }

    DrawChart chart {300, 640, 400, 120, false};
    CDC dc;
    CBitmap bmp;
    CBitmap* old = nullptr;
};

} // namespace

TEST_F(FigureHitTest, LinesWithinFivePixelsEndsExcluded)
{
    // A level trend line: 5 pixels either side hit, 6 miss, its stored ends do not.
    auto flat = Make<CFigureSingleLine>(1, 200, Mid(), 260, Mid());
    flat->m_byExtend = 0;
    Paint(*flat);
    const int x1 = flat->m_nGeometry[0], x2 = flat->m_nGeometry[2], y = flat->m_nGeometry[1];
    const CPoint mid((x1 + x2) / 2, y);
    Check(*flat, mid, {{0, 0, true}, {0, 5, true}, {0, -5, true}, {0, 6, false}, {0, -6, false}}, "level");
    Check(*flat, CPoint(x1, y), {{0, 0, false}, {1, 0, true}, {-3, 0, false}}, "first end");
    Check(*flat, CPoint(x2, y), {{0, 0, false}, {-1, 0, true}}, "second end");
    // The grab point is where it was hit, in chart coordinates.
    ASSERT_TRUE(flat->HitTest(mid));
    EXPECT_EQ(flat->m_grab.index, flat->PointAt(mid).index);

    // Upright: the vertical branch, y strictly between the ends.
    auto upright = Make<CFigureSingleLine>(1, 230, Mid() - Span() / 4, 230, Mid() + Span() / 4);
    upright->m_byExtend = 0;
    Paint(*upright);
    const CPoint top(upright->m_nGeometry[0], std::min(upright->m_nGeometry[1], upright->m_nGeometry[3]));
    const CPoint bottom(top.x, std::max(upright->m_nGeometry[1], upright->m_nGeometry[3]));
    Check(*upright, CPoint(top.x, (top.y + bottom.y) / 2), {{5, 0, true}, {-5, 0, true}, {6, 0, false}}, "upright");
    Check(*upright, top, {{0, 0, false}, {0, 1, true}}, "upright top");
    Check(*upright, bottom, {{0, 0, false}, {0, -1, true}}, "upright bottom");

    // Extended, the drawn part hits beyond the points; a click without a drag is never hit.
    auto extended = Make<CFigureSingleLine>(1, 200, Mid(), 210, Mid());
    Check(*extended, CPoint(extended->PixelOf(extended->m_arrPoints[1]).x + 100, y), {{0, 0, true}}, "extension");
    auto dot = Make<CFigureSingleLine>(1, 200, Mid(), 200, Mid());
    Check(*dot, dot->PixelOf(dot->m_arrPoints[0]), {{0, 0, false}, {1, 0, false}}, "a click");

    // The horizontal line spans the chart area.
    auto horiz = Make<CFigurehorizline>(4, 250, Mid());
    const int hy = horiz->m_nGeometry[1];
    Check(*horiz, CPoint(100, hy), {{0, 5, true}, {0, -6, false}}, "horizontal");
    Check(*horiz, CPoint(horiz->m_nGeometry[0], hy), {{0, 0, false}, {1, 0, true}}, "horizontal left end");
}

TEST_F(FigureHitTest, BoxesTakeTheirLeftAndTopEdges)
{
    auto up = Make<CFigureUpArrow>(2, 250, Mid());
    const RECT b = up->m_rcImage;
    EXPECT_EQ(b.right - b.left, 9);
    EXPECT_EQ(b.bottom - b.top, 14);
    Check(*up, CPoint(b.left, b.top), {{0, 0, true}, {8, 13, true}, {9, 0, false}, {0, 14, false}, {-1, 0, false}},
          "arrow");

    auto note = Make<CFigureText>(10, 250, Mid());
    note->m_strText = u"abc";
    Paint(*note);
    const RECT f = note->m_rcFrame;
    Check(*note, CPoint(f.left, f.top), {{0, 0, true}, {0, -1, false}}, "note top left");
    Check(*note, CPoint(f.right, f.bottom), {{-1, -1, true}, {0, -1, false}, {-1, 0, false}}, "note bottom right");
    CString tip;
    EXPECT_TRUE(note->GetTipText(CPoint(0, 0), tip));
    EXPECT_EQ(tip, CString(u"abc\n"));

    // An empty note has no frame until it is painted with text.
    auto empty = Make<CFigureText>(10, 250, Mid());
    Check(*empty, empty->PixelOf(empty->m_arrPoints[0]), {{0, 0, false}}, "empty note");

    // The program's marks: the signal marks hit though locked, the trade mark never.
    const UNIKDATA& bar = chart.bars[250];
    CFigureExchSig exch(_VALUE_INDEX_CTRL_POINT {bar.high, 250, 1, bar.date, 0}, chart.pane.Host(), &chart.pane, u"x");
    Paint(exch);
    Check(exch, CPoint(exch.m_rcBox.left, exch.m_rcBox.top), {{0, 0, true}, {6, 11, true}, {7, 0, false}}, "exchange");
    exch.MoveParallelCtrl(CPoint(300, 300));
    EXPECT_EQ(exch.m_arrPoints[0].index, 250); // locked: it hits but never moves
    CFigureTradeArrow trade(_VALUE_INDEX_CTRL_POINT {bar.low, 250, 1, bar.date, 0}, 0, 1, 1, 0, 0, 0, 1, 3, bar.close,
                            bar.date, 0, chart.pane.Host(), &chart.pane, CString());
    Paint(trade);
    Check(trade, CPoint(trade.m_rcImage.left, trade.m_rcImage.top), {{0, 0, false}, {2, 2, false}}, "trade mark");
}

TEST_F(FigureHitTest, FibonacciLinesAreHitInBars)
{
    auto fibo = Make<CFigureFiboLine>(6, 200, Mid());
    const int y = fibo->PixelOf(fibo->m_arrPoints[0]).y;
    struct Case
    {
        int bar;
        bool hit;
    } cases[] = {{199, false}, {200, true},  {201, true}, {202, true}, {204, true},
                 {206, true},  {210, false}, {213, true}, {577, true}, {580, false}};
    for (const Case& c : cases) {
        _VALUE_INDEX_CTRL_POINT at {Mid(), c.bar, 0, 0, 0};
        EXPECT_EQ(fibo->HitTest(CPoint(fibo->PixelOf(at).x, y)), c.hit) << "bar " << c.bar;
    }
}

TEST_F(FigureHitTest, ArcLevelsAndHalves)
{
    // Circles, whole: the 61.8 % circle hits, the second point itself (no level of 1) does not.
    auto arc = Make<CFigureDrawArc>(5, 230, Mid(), 250, Mid() - Span() / 5);
    arc->m_nWhole = 1;
    arc->m_nCenterLine = 0;
    Paint(*arc);
    const CPoint c(arc->m_nGeometry[0], arc->m_nGeometry[1]);
    const double r = arc->m_dRadius;
    Check(*arc, c, {{-int(0.618 * r), 0, true}, {-int(r), 0, false}, {0, -int(0.5 * r), true}}, "whole circles");
    // Half (the second point below the centre: the lower half): above the centre misses.
    auto half = Make<CFigureDrawArc>(5, 230, Mid(), 250, Mid() - Span() / 5);
    half->m_nCenterLine = 0;
    Paint(*half);
    Check(*half, c, {{0, int(0.5 * r), true}, {0, -int(0.5 * r), false}, {-int(0.5 * r), -4, true}}, "half circles");
    // Ellipses level with the centre (b = 0) are flat: only the centre segment hits.
    auto flat = Make<CFigureDrawArc>(5, 230, Mid(), 250, Mid());
    flat->m_nShape = 0;
    flat->m_nWhole = 1;
    Paint(*flat);
    const CPoint f(flat->m_nGeometry[0], flat->m_nGeometry[1]);
    const int a = flat->m_nGeometry[2] - f.x;
    Check(*flat, f, {{a / 2, 0, true}, {-a / 2, 0, false}, {0, 3, false}}, "flat ellipses");
}

TEST_F(FigureHitTest, SupportLinesMirroredLevelAndExtent)
{
    auto s = Make<CFigureSupportLine>(7, 220, Mid() + Span() / 6, 250, Mid() - Span() / 6);
    for (double& L : s->m_dLevels)
        L = -1.0;
    s->m_nSegment = 0;
    Paint(*s);
    const int x1 = s->m_nGeometry[0], y1 = s->m_nGeometry[1], y2 = s->m_nGeometry[3];
    const int mirrored = 2 * y1 - y2;
    // Right extension only: the extent starts 5 pixels left of the first point.
    Check(*s, CPoint(x1 + 40, mirrored), {{0, 0, true}, {0, 5, true}, {0, 6, false}}, "mirrored");
    Check(*s, CPoint(x1 - 4, mirrored), {{0, 0, true}, {-1, 0, false}}, "extent");
    // A level line: 0 at the first point's height.
    s->m_dLevels[0] = 0;
    Check(*s, CPoint(x1 + 300, y1), {{0, 5, true}, {0, -5, true}}, "level 0");
}

TEST_F(FigureHitTest, GannFanQuadrantAndHiddenLines)
{
    auto g = Make<CFigureGannFan>(8, 200, Mid());
    g->m_dRatio = 0; // every line horizontal through the origin
    Paint(*g);
    const CPoint o(g->m_nGeometry[0], g->m_nGeometry[1]);
    // Upper right only: right of and above the origin.
    Check(*g, o, {{50, -3, true}, {50, 3, false}, {-50, -3, false}, {0, -3, false}}, "upper right");
    g->m_nDirection = 2;
    Check(*g, o, {{-50, 3, true}, {-50, -3, false}}, "lower left");
    g->m_nDirection = 7;
    Check(*g, o, {{50, -3, false}}, "no direction");
    // Hidden lines hit as shown ones do.
    g->m_nDirection = 1;
    for (int& slot : g->m_nLines)
        slot = 9;
    Check(*g, o, {{50, -3, true}}, "hidden lines");
}

TEST_F(FigureHitTest, FanRayInTheFirstPointsColumnIsMeasuredAsUpright)
{
    // One bar apart, a time level's point falls on the first point's bar: an upright ray.
    auto fan = Make<CFigureSRFan>(9, 200, Mid() - Span() / 8, 201, Mid() + Span() / 8);
    fan->m_bSplitTime = 1;
    fan->m_bSplitPrice = 0;
    fan->m_bSquare = 0;
    fan->m_bDiagonal = 0;
    for (double& L : fan->m_dLevels)
        L = 0;
    fan->m_dLevels[0] = 0.25;
    Paint(*fan);
    const CPoint p1 = fan->PixelOf(fan->m_arrPoints[0]);
    const int above = fan->PixelOf(fan->m_arrPoints[1]).y - 40; // away from every other line
    Check(*fan, CPoint(p1.x, above), {{3, 0, true}, {5, 0, true}, {6, 0, false}, {-3, 0, false}}, "upright ray");
    // The same bar for both points: never hit.
    auto same = Make<CFigureSRFan>(9, 200, Mid() - Span() / 8, 200, Mid() + Span() / 8);
    Check(*same, same->PixelOf(same->m_arrPoints[0]), {{0, 0, false}, {2, -2, false}}, "one bar");
}
