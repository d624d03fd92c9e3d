/*
 * Keeps a chart drawing tool's control points as axis index and value, and draws, hit-tests, moves
 * and stores them. Pixels come from the scale of m_pScaleFigure and the area of m_pView, and the
 * conversions do nothing until a scale figure is set. The immediate drawing methods paint straight
 * to the pane window, where XOR drawing lets a second pass remove the first. Indexes depend on the
 * current time axis: IndexToDateTime records the moments before the axis changes, and
 * DateTimeToIndex finds the new indexes afterwards.
 */
#include "grafmint/BaseFigure.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "grafmint/ATTFigure.h"
#include "grafmint/ChartViewBase.h"
#include "grafmint/DayLineBase.h"
#include "grafmint/FigureMath.h"
#include "platform/Archive.h"
#include "platform/Gdi.h"
#include "platform/Log.h"

using namespace grafmint;

namespace {

// Date decides first, time just breaks ties, the same order in which the time axis is searched
// below.
int CompareKey(int d1, int t1, int d2, int t2)
{
    if (d1 != d2)
        return d1 < d2 ? -1 : 1;
    if (t1 != t2)
        return t1 < t2 ? -1 : 1;
    return 0;
}

// A device context of the pane window for the immediate (XOR) drawing of the editing steps.
class PaneDC
{
public:
    // A null pane or one without a window gives a null context, so users must test get() before
    // drawing.
    explicit PaneDC(CChartViewBase* pane) : m_pane(pane && pane->GetSafeHwnd() ? pane : nullptr)
    {
        m_dc = m_pane ? m_pane->GetDC() : nullptr;
    }
    ~PaneDC()
    {
        // The context must go back to the window it came from, and only if one was obtained.
        if (m_dc)
            m_pane->ReleaseDC(m_dc);
    }
    CDC* get() const { return m_dc; }

private:
    CChartViewBase* m_pane;
    CDC* m_dc = nullptr;
};

} // namespace

// An m_byActiveNode of 255 means that no node is being dragged, which is what
// MoveCtrlPoint(CPoint) tests for.
CBaseFigure::CBaseFigure()
    : m_nID(-1),
      m_nKind(0),
      m_bHighlighted(0),
      m_bSelected(0),
      m_pScaleFigure(nullptr),
      m_pView(nullptr),
      m_byLayer(2),
      m_byActiveNode(255),
      m_byUnused(0),
      m_nDrawMode(0),
      m_grab {},
      m_bLocked(false),
      m_nDate(0),
      m_nTime(0),
      m_nPenStyle(0),
      m_nPenWidth(1),
      m_crNode(0xFFFFFF),
      m_crHighlight(0xFFFFFF),
      m_crColor(0x00FFFF)
{
    memset(m_nGeometry, 0, sizeof m_nGeometry);
}

// Runs the default constructor first, so the members are initialised before the assignment
// replaces them.
CBaseFigure::CBaseFigure(const CBaseFigure& other) : CBaseFigure() { *this = other; }

CBaseFigure& CBaseFigure::operator=(const CBaseFigure& o)
{
    // Without this test, assigning a figure to itself would empty the point list that is about to
    // be copied.
    if (this == &o)
        return *this;
    m_nID = o.m_nID;
    m_nKind = o.m_nKind;
    m_arrPoints.RemoveAll();
    for (INT_PTR i = 0; i < o.m_arrPoints.GetSize(); ++i)
        m_arrPoints.Add(o.m_arrPoints[i]);
    m_bHighlighted = o.m_bHighlighted;
    m_bSelected = o.m_bSelected;
    // The scale figure and the pane are shared with the source, not duplicated; the destructor
    // here frees neither.
    m_pScaleFigure = o.m_pScaleFigure;
    m_pView = o.m_pView;
    m_byLayer = o.m_byLayer;
    m_byActiveNode = o.m_byActiveNode;
    m_byUnused = o.m_byUnused;
    m_nDrawMode = o.m_nDrawMode;
    m_grab = o.m_grab;
    m_bLocked = o.m_bLocked;
    m_nDate = o.m_nDate;
    m_nTime = o.m_nTime;
    m_nPenStyle = o.m_nPenStyle;
    m_nPenWidth = o.m_nPenWidth;
    m_crNode = o.m_crNode;
    m_crHighlight = o.m_crHighlight;
    m_crColor = o.m_crColor;
    memcpy(m_nGeometry, o.m_nGeometry, sizeof m_nGeometry);
    return *this;
}

CBaseFigure::~CBaseFigure() = default;

// Without a pane the area is empty, with all four sides 0.
RECT CBaseFigure::ChartArea() const
{
    RECT r {0, 0, 0, 0};
    if (m_pView)
        r = RECT {m_pView->m_nAreaLeft, m_pView->m_nAreaTop, m_pView->m_nAreaRight, m_pView->m_nAreaBottom};
    return r;
}

// ---- conversions ----

void CBaseFigure::XYAxisToVIAxis(CPoint p, _VALUE_INDEX_CTRL_POINT& out)
{
    // Without a scale figure `out` stays as it was, so callers fill it beforehand. Otherwise index
    // and value are set, while date, time and flag are left alone.
    if (!m_pScaleFigure)
        return;
    const AXISPARAM& a = m_pScaleFigure->m_axis;
    RECT area = ChartArea();
    const double pitch = a.dPitch != 0 ? a.dPitch : 1.0;
    // Each pitch stands for nStep bars: 80 pixels from the left edge with pitch 8, step 1 and
    // first visible 100 give index 110. A pitch of 0 counts as 1, to avoid dividing by it.
    out.index = qv::SaturateCast<int>(double((p.x - area.left) * a.nStep) / pitch) + a.nFirstVisible;
    out.value = m_pScaleFigure->ValueYFromY(p.y, &area);
}

void CBaseFigure::VIAxisToXYAxis(_VALUE_INDEX_CTRL_POINT pt, CPoint& out)
{
    if (!m_pScaleFigure)
        return;
    const AXISPARAM& a = m_pScaleFigure->m_axis;
    RECT area = ChartArea();
    const double step = a.nStep ? a.nStep : 1;
    // A negative index has no bar slot and is reported as x = -1.
    if (pt.index < 0)
        out.x = -1;
    else
        out.x = qv::SaturateCast<int>(
            double(qv::SaturateCast<int>((double(pt.index) - a.nFirstVisible) * a.dPitch / step)) + a.dPitch * 0.5 +
            area.left);
    // YFromValueY clamps to the chart area, so a point beyond the value range gets a y on the
    // edge.
    out.y = m_pScaleFigure->YFromValueY(pt.value, &area);
}

// ---- drawing ----

void CBaseFigure::SelectFigure()
{
    // Drawing the nodes twice in XOR mode would remove them, so an already selected figure must
    // not draw again.
    if (m_bSelected)
        return;
    m_bSelected = 1;
    PaneDC dc(m_pView);
    if (dc.get())
        DrawCtrlNodes(dc.get(), 1);
}

void CBaseFigure::DeselectFigure()
{
    if (!m_bSelected)
        return;
    // Drawing the same nodes a second time in XOR mode restores the pixels below, provided that
    // the points and the scale have not changed since they were drawn.
    m_bSelected = 0;
    PaneDC dc(m_pView);
    if (dc.get())
        DrawCtrlNodes(dc.get(), 1);
}

void CBaseFigure::HighlightFigure()
{
    // Set before painting, so that Paint already sees the highlighted state.
    m_bHighlighted = 1;
    PaneDC dc(m_pView);
    RECT area = ChartArea();
    if (dc.get())
        Paint(dc.get(), &area, 1);
}

void CBaseFigure::DrawFigure(LONG mode)
{
    PaneDC dc(m_pView);
    RECT area = ChartArea();
    if (dc.get())
        Paint(dc.get(), &area, mode);
}

void CBaseFigure::DrawWholeFigure(LONG mode)
{
    PaneDC dc(m_pView);
    RECT area = ChartArea();
    if (!dc.get())
        return;
    Paint(dc.get(), &area, mode);
    // The nodes are drawn in XOR mode whatever mode the figure itself was painted with.
    DrawCtrlNodes(dc.get(), 1);
}

// Erases by painting once more in mode 1, so call it before the points or the scale change.
void CBaseFigure::EraseFigure()
{
    PaneDC dc(m_pView);
    RECT area = ChartArea();
    if (dc.get())
        Paint(dc.get(), &area, 1);
}

void CBaseFigure::DrawCtrlNodes(CDC* dc, int mode)
{
    if (!dc || !m_pScaleFigure)
        return;
    int oldRop = 0;
    // Mode 1 selects XOR; other modes draw with the raster operation already set in the context.
    if (mode == 1)
        oldRop = dc->SetROP2(R2_XORPEN);
    CPen pen(PS_SOLID, 1, m_crNode);
    CBrush brush(m_crNode);
    CPen* oldPen = dc->SelectObject(&pen);
    CBrush* oldBrush = dc->SelectObject(&brush);
    const AXISPARAM& a = m_pScaleFigure->m_axis;
    for (INT_PTR i = 0; i < m_arrPoints.GetSize(); ++i) {
        const _VALUE_INDEX_CTRL_POINT& p = m_arrPoints[i];
        // Nodes outside the visible bars or values are skipped, because the conversion would clamp
        // their y and show them on the edge, away from their true place.
        if (p.index < a.nFirstVisible || p.index > a.nLastVisible || p.value < a.nMinY || p.value > a.nMaxY)
            continue;
        CPoint xy;
        VIAxisToXYAxis(p, xy);
        DrawControl(xy, dc);
    }
    // The pen and brush are local objects and must not be selected in the context when they are
    // destroyed.
    dc->SelectObject(oldPen);
    dc->SelectObject(oldBrush);
    if (mode == 1)
        dc->SetROP2(oldRop);
}

// GDI leaves out the right and bottom edges, so the square covers x - 3 to x + 2, and the same
// vertically.
void CBaseFigure::DrawControl(CPoint p, CDC* dc) { dc->Rectangle(p.x - 3, p.y - 3, p.x + 3, p.y + 3); }

// ---- editing ----

bool CBaseFigure::CheckCtrlNodeHit(CPoint p, LONG& node)
{
    // A locked figure offers no nodes to grab, so a drag cannot start on one.
    if (m_bLocked)
        return false;
    for (INT_PTR i = 0; i < m_arrPoints.GetSize(); ++i) {
        CPoint xy;
        VIAxisToXYAxis(m_arrPoints[i], xy);
        double dx = double(p.x) - xy.x, dy = double(p.y) - xy.y;
        // A hit lies within 5 pixels of the node: offsets of 3 and 4 give 9 + 16 = 25 and still
        // count. The first matching point wins, and node is not written when none matches.
        if (dx * dx + dy * dy <= 25.0) {
            node = LONG(i);
            return true;
        }
    }
    return false;
}

void CBaseFigure::MoveCtrlPoint(CPoint p, LONG node)
{
    if (m_bLocked || !m_pScaleFigure || node < 0 || node >= m_arrPoints.GetSize())
        return;
    _VALUE_INDEX_CTRL_POINT v = m_arrPoints[node];
    XYAxisToVIAxis(p, v);
    const int last = m_pScaleFigure->m_axis.nLastVisible;
    // Keeps the node between bar 0 and the last visible bar. A negative last index would turn the
    // bounds round, so it gives 0.
    v.index = last < 0 ? 0 : Clamp(v.index, 0, last);
    // Just value and index change; the stored date and time stay old until IndexToDateTime runs.
    m_arrPoints[node].value = v.value;
    m_arrPoints[node].index = v.index;
}

void CBaseFigure::MoveCtrlPoint(CPoint p)
{
    if (m_byActiveNode != 255)
        MoveCtrlPoint(p, LONG(m_byActiveNode));
}

// Shifts all points by the distance between the mouse and m_grab, then moves m_grab as well, so
// the next mouse step is measured from the new place.
void CBaseFigure::MoveParallelCtrl(CPoint p)
{
    if (m_bLocked || !m_pScaleFigure || m_arrPoints.GetSize() == 0)
        return;
    const AXISPARAM& a = m_pScaleFigure->m_axis;
    RECT area = ChartArea();
    CPoint r;
    VIAxisToXYAxis(m_grab, r);
    const double pitch = a.dPitch != 0 ? a.dPitch : 1.0;
    // Converts pixels to bars: 24 pixels to the right with pitch 8 and step 1 are 3 bars.
    double d = double(p.x - r.x) * a.nStep / pitch;
    double e;
    // On a log scale a pixel is worth a different amount at each height, so the values themselves
    // are subtracted; otherwise the scale converts directly. Pixel y grows downwards: 50 pixels
    // down at scale 0.5 gives e = 100, which is subtracted from each value.
    if (a.nMode == 1)
        e = double(m_grab.value) - m_pScaleFigure->ValueYFromY(p.y, &area);
    else
        e = a.fYScale != 0 ? double(p.y - r.y) / a.fYScale : 0.0;
    const int last = a.nLastVisible;
    const _VALUE_INDEX_CTRL_POINT& F = m_arrPoints[0];
    const _VALUE_INDEX_CTRL_POINT& L = m_arrPoints[m_arrPoints.GetSize() - 1];
    // Just the first and last points are tested against the limits. With last point 115, limit 120
    // and d = 9, the shift is cut to 5; with no room left it becomes 0.
    if (L.index + d > last) {
        int own = m_pView ? m_pView->m_axis.nLastVisible : last;
        d = own - L.index >= 1 ? own - L.index : 0;
    }
    if (F.index + d > last)
        d = last - F.index >= 1 ? last - F.index : 0;
    if (L.index + d < 0)
        d = 0;
    // A shift that would push the first point below bar 0 is dropped entirely, not shortened:
    // first point 2 with d = -3 gives 0. The vertical shift still applies.
    const double s = F.index + d < 0 ? 0 : d;
    // Converted once for all points, so each moves by the same whole amount and the shape is kept.
    const int ds = qv::SaturateCast<int>(s), de = qv::SaturateCast<int>(e);
    for (INT_PTR i = 0; i < m_arrPoints.GetSize(); ++i) {
        m_arrPoints[i].index += ds;
        m_arrPoints[i].value -= de;
    }
    // The grab point can lie elsewhere than the tool's points, so its index is limited separately
    // to 0 up to the last visible bar.
    int gi = m_grab.index + ds;
    if (gi < 0 || last < 0)
        gi = 0;
    else if (gi > last)
        gi = last;
    m_grab.index = gi;
    m_grab.value -= de;
}

void CBaseFigure::MoveTheWindow(CPoint p)
{
    if (!m_pScaleFigure || !m_pView)
        return;
    _VALUE_INDEX_CTRL_POINT v {};
    XYAxisToVIAxis(p, v);
    const AXISPARAM& a = m_pScaleFigure->m_axis;
    // Scrolling starts when the mouse reaches the first or last visible bar or goes beyond it;
    // between the two nothing happens.
    const int dir = v.index <= a.nFirstVisible ? -1 : v.index >= a.nLastVisible ? 1 : 0;
    if (dir == 0)
        return;
    // Every pane of the unit scrolls together; a pane outside a unit scrolls alone.
    CDayLineBase* unit = m_pView->m_pDayLine;
    std::vector<CChartViewBase*> panes;
    if (unit && unit->m_splitter.GetSafeHwnd()) {
        for (int r = 0; r < unit->m_splitter.GetRowCount(); ++r)
            if (auto* pane = DYNAMIC_DOWNCAST(CChartViewBase, unit->m_splitter.GetPane(r, 0)))
                panes.push_back(pane);
    } else {
        panes.push_back(m_pView);
    }
    for (CChartViewBase* pane : panes) {
        if (dir < 0)
            pane->MoveLeft(2);
        else
            pane->MoveRight(2);
    }
}

// ---- records and archives ----

void CBaseFigure::Serialize(CArchive& ar)
{
    // Stores the lock state and the points. Pen, colours and selection are not part of this
    // record.
    if (ar.IsStoring()) {
        ar << BYTE(m_bLocked ? 1 : 0) << int(m_arrPoints.GetSize());
        for (INT_PTR i = 0; i < m_arrPoints.GetSize(); ++i) {
            const _VALUE_INDEX_CTRL_POINT& p = m_arrPoints[i];
            ar << p.index << p.value << p.date << p.time << p.flag;
        }
        return;
    }
    BYTE locked = 0;
    int count = 0;
    ar >> locked >> count;
    // An archive is outside input: a tool has at most as many points as its record holds.
    if (count < 0 || count > BaseFigure_Info::MAX_POINTS)
        AfxThrowArchiveException(CArchiveException::badIndex);
    // The points go into a local array first, so an exception while reading leaves the figure's
    // own points and lock state unchanged.
    _VALUE_INDEX_CTRL_POINT read[BaseFigure_Info::MAX_POINTS];
    for (int i = 0; i < count; ++i) {
        _VALUE_INDEX_CTRL_POINT& p = read[i];
        ar >> p.index >> p.value >> p.date >> p.time >> p.flag;
    }
    m_bLocked = locked != 0;
    m_arrPoints.RemoveAll();
    for (int i = 0; i < count; ++i)
        m_arrPoints.Add(read[i]);
}

// Fills the fixed-size record; points past MAX_POINTS are left out, and nPoints holds the number
// actually copied.
void CBaseFigure::GetBaseFigureInfo(BaseFigure_Info* info, LONG first, LONG second)
{
    if (!info)
        return;
    const int n = int(std::min<INT_PTR>(m_arrPoints.GetSize(), BaseFigure_Info::MAX_POINTS));
    info->lFirst = first;
    info->lSecond = second;
    info->nPoints = n;
    info->bLocked = m_bLocked ? 1 : 0;
    info->crColor = m_crColor;
    // Copies raw bytes, so the record's point entries must have the same layout as
    // _VALUE_INDEX_CTRL_POINT.
    for (int i = 0; i < n; ++i)
        memcpy(&info->points[i], &m_arrPoints[i], sizeof(_VALUE_INDEX_CTRL_POINT));
}

// Takes over the lock state, points and colour. lFirst and lSecond are not read, and a refused
// record leaves the figure unchanged.
void CBaseFigure::PutBaseFigureInfo(BaseFigure_Info* info)
{
    if (!info)
        return;
    const int n = info->nPoints;
    if (n < 0 || n > BaseFigure_Info::MAX_POINTS) {
        QvLog("grafmint: drawing-tool record with %d points refused", n);
        return;
    }
    m_bLocked = info->bLocked != 0;
    m_arrPoints.RemoveAll();
    for (int i = 0; i < n; ++i) {
        _VALUE_INDEX_CTRL_POINT p;
        memcpy(&p, &info->points[i], sizeof p);
        m_arrPoints.Add(p);
    }
    m_crColor = info->crColor;
}

// ---- time axis ----

void CBaseFigure::IndexToDateTime()
{
    // Without a pane or its unit there is no axis to look in, and the recorded moments stay as
    // they are.
    if (!m_pView || !m_pView->m_pDayLine)
        return;
    const auto& axis = m_pView->m_pDayLine->m_arrTimeAxis;
    for (INT_PTR i = 0; i < m_arrPoints.GetSize(); ++i) {
        _VALUE_INDEX_CTRL_POINT& p = m_arrPoints[i];
        if (p.index >= 0 && p.index < axis.GetSize()) {
            p.date = axis[p.index].date;
            p.time = axis[p.index].time;
        } else if (p.index >= axis.GetSize() && axis.GetSize() > 0) {
            // A point on the blank bars past the newest bar stays with the newest bar; date 0
            // would throw it to the oldest bar at the next re-index.
            p.date = axis[axis.GetSize() - 1].date;
            p.time = axis[axis.GetSize() - 1].time;
        } else {
            // A negative index or an empty axis has no moment. Date 0 sorts before real dates, so
            // DateTimeToIndex later puts such a point on bar 0.
            p.date = p.time = 0;
        }
    }
}

// Finds the index of each point again from its recorded moment after the axis has changed. An
// empty axis leaves the indexes as they were.
void CBaseFigure::DateTimeToIndex()
{
    if (!m_pView || !m_pView->m_pDayLine)
        return;
    const auto& axis = m_pView->m_pDayLine->m_arrTimeAxis;
    const int count = int(axis.GetSize());
    if (count == 0)
        return;
    // Day-based bars carry time 0: a point placed at a moment of a day (on minute bars) belongs
    // to that day's bar, not to the next one.
    const bool dayAxis = axis[0].time == 0 && axis[count - 1].time == 0;
    int early = 0, late = 0;
    for (INT_PTR i = 0; i < m_arrPoints.GetSize(); ++i) {
        _VALUE_INDEX_CTRL_POINT& p = m_arrPoints[i];
        const int time = dayAxis ? 0 : p.time;
        // Points older than the axis are pinned to its first bar and newer ones to its last; the
        // counts per side are used after the loop.
        if (CompareKey(p.date, time, axis[0].date, axis[0].time) < 0) {
            p.index = 0;
            ++early;
            continue;
        }
        if (CompareKey(p.date, time, axis[count - 1].date, axis[count - 1].time) > 0) {
            p.index = count - 1;
            ++late;
            continue;
        }
        int lo = 0, hi = count - 1, found = -1;
        while (lo <= hi) {
            int mid = (lo + hi) / 2;
            int c = CompareKey(axis[mid].date, axis[mid].time, p.date, time);
            if (c < 0) {
                lo = mid + 1;
            } else if (c == 0) {
                found = mid;
                break;
            } else {
                hi = mid - 1;
            }
        }
        // On a miss, lo is the first axis point after the wanted moment: with axis days 3, 5 and
        // 8, a point on day 4 gets index 1. The two range tests above keep lo inside the axis.
        p.index = found >= 0 ? found : lo;
    }
    // Two or more points pinned to the same end now share one index, so the stored geometry no
    // longer describes the figure and is cleared.
    if (early >= 2 || late >= 2)
        memset(m_nGeometry, 0, sizeof m_nGeometry);
}

// Extends the line through p1 and p2 to the borders of the chart and returns the two ends in a and
// b. It tries the left, right, bottom and top borders in turn. Use a and b only after a true
// result, since one of them may already be written when it returns false.
bool CBaseFigure::RectClipLineInVIAxis(CPoint* a, CPoint* b, CPoint p1, CPoint p2)
{
    if (!m_pScaleFigure || !a || !b)
        return false;
    const RECT area = ChartArea();
    _VALUE_INDEX_CTRL_POINT corner {};
    // The top border is where the maximum value is drawn, and the left border is the middle of the
    // first visible bar, not the edge of the area.
    corner.value = m_pScaleFigure->m_axis.nMaxY;
    corner.index = m_pScaleFigure->m_axis.nFirstVisible;
    CPoint o;
    VIAxisToXYAxis(corner, o);
    const int x0 = o.x, y0 = o.y, right = area.right, bottom = area.bottom;
    const int x1 = p1.x, y1 = p1.y, x2 = p2.x, y2 = p2.y;
    const double dx = double(x2) - x1, dy = double(y2) - y1;
    // Horizontal lines are handled first because later steps divide by dy; two identical points
    // also end here.
    if (y1 == y2) {
        if (y0 <= y2 && y2 < bottom) {
            *a = CPoint(x0, y2);
            *b = CPoint(right, y2);
            return true;
        }
        return false;
    }
    // Vertical lines would divide by dx = 0 below; the result runs from the bottom up to the top.
    if (x1 == x2) {
        if (x0 <= x2 && x2 < right) {
            *a = CPoint(x2, bottom);
            *b = CPoint(x2, y0);
            return true;
        }
        return false;
    }
    bool left = false, rightHit = false, haveC = false;
    CPoint c;
    // Height at the left border: for (100, 50) to (200, 100) and x0 = 0 it is 100 - 50 * 200 / 100
    // = 0.
    const int yl = y2 - qv::SaturateCast<int>(dy * (x2 - x0) / dx);
    if (y0 <= yl && yl < bottom) {
        *a = CPoint(x0, yl);
        left = true;
    }
    // The same line at right = 300 gives 100 - 50 * -100 / 100 = 150. With both side borders hit
    // the segment is complete.
    const int yr = y2 - qv::SaturateCast<int>(dy * (double(x2) - right) / dx);
    if (y0 <= yr && yr < bottom) {
        *b = CPoint(right, yr);
        rightHit = true;
        if (left)
            return true;
    }
    const int xb = x2 - qv::SaturateCast<int>(dx * (double(y2) - bottom) / dy);
    if (x0 <= xb && xb < right) {
        if (left) {
            // A line through a corner meets two borders in the same point; this test keeps that
            // point from serving as both ends.
            if (a->x != xb && a->y != bottom) {
                *b = CPoint(xb, bottom);
                return true;
            }
        } else if (rightHit) {
            if (b->x != xb && b->y != bottom) {
                *a = CPoint(xb, bottom);
                return true;
            }
        } else {
            // Neither side border was hit, so the bottom crossing is held until the top one
            // decides which end it becomes.
            c = CPoint(xb, bottom);
            haveC = true;
        }
    }
    const int xt = x2 - qv::SaturateCast<int>(dx * (double(y2) - y0) / dy);
    if (x0 <= xt && xt < right) {
        if (left) {
            // The top crossing is the corner already stored in a, so the line only touches the
            // area there and there is no second end.
            if (a->x == xt || a->y == y0)
                return false;
            *b = CPoint(xt, y0);
            return true;
        }
        if (rightHit) {
            if (!(b->x == xt || b->y == y0))
                *a = CPoint(xt, y0);
            return true;
        }
        if (haveC) {
            // Puts the end with the smaller x into a, so a steep line also runs from left to
            // right.
            if (c.x >= xt) {
                *b = c;
                *a = CPoint(xt, y0);
            } else {
                *a = c;
                *b = CPoint(xt, y0);
            }
            return true;
        }
        return false;
    }
    return false;
}
