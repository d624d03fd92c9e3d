/*
 * Shared drawing, measuring and storage helpers for the chart tools, and the base class that
 * converts points between pixels and chart coordinates. A paint opens a PaintFrame, converts its
 * points and draws through DrawLine or DrawArc, which cut far-off geometry down to the clip box
 * before GDI sees it. Values from archives or stored defaults pass through the repair functions,
 * and loaded point lists are checked against PointCount. Tip texts are made in two passes, with
 * PriceRuleOf choosing how a price is scaled.
 */
#include "quotaris/drawtools/FigureCommon.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "grafmint/ATTFigure.h"
#include "grafmint/ChartViewBase.h"
#include "grafmint/FigureMath.h"
#include "platform/Archive.h"
#include "platform/Exceptions.h"
#include "platform/Log.h"
#include "tickvault/BarRecords.h"
#include "tickvault/Profile.h"

namespace drawtools {

namespace {

// The low byte comes first in memory, so 0x53 'S' precedes 0x48 'H'.
constexpr WORD kMarketSH = 0x4853; // "SH" as the market word holds it
constexpr WORD kMarketSZ = 0x5A53; // "SZ"
// Coordinates beyond this are not handed to the rasteriser as they are.
constexpr int kSafeCoord = 16384;

bool Safe(int v) { return v > -kSafeCoord && v < kSafeCoord; }

} // namespace

PriceRule PriceRuleOf(const CChartViewBase* pane)
{
    if (!pane)
        return {10000, 2};
    const WORD market = WORD(pane->m_nMarket);
    if (market == kMarketSH || market == kMarketSZ)
        return {10000, 2};
    if (market == 5)
        return {10000, pane->m_strCode.Find(u"JPY") >= 0 ? 2 : 4};
    return {100, 2};
}

CString PriceText(LONG value, PriceRule rule)
{
    // Widened to 64 bits before negating, since the lowest LONG has no positive counterpart. The
    // sign is printed apart because -5000 has a whole part of 0 and would otherwise lose it.
    const int64_t v = value, a = v < 0 ? -v : v;
    int64_t fraction = a % rule.divisor;
    // Four stored decimals are cut to two: -12345 leaves a fraction of 2345, then 23, and prints
    // -1.23.
    if (rule.divisor == 10000 && rule.digits == 2)
        fraction /= 100;
    CString s;
    if (rule.digits == 4)
        s.Format(u"%s%lld.%04lld", v < 0 ? u"-" : u"", (long long)(a / rule.divisor), (long long)fraction);
    else
        s.Format(u"%s%lld.%02lld", v < 0 ? u"-" : u"", (long long)(a / rule.divisor), (long long)fraction);
    return s;
}

CString TipTemplate(const CString& pattern)
{
    CString s = pattern;
    // Only price fields have a dot between their parts; dates use slashes and times colons, so
    // those fields stay as numbers for the caller's next Format.
    s.Replace(u"%d.%02d", u"%s");
    s.Replace(u"%d.%04d", u"%s");
    return s;
}

// Splits the decimal digits: 20240315 gives 2024/03/15.
CString DateText(int d)
{
    CString s;
    s.Format(u"%d/%02d/%02d", d / 10000, d / 100 % 100, d % 100);
    return s;
}

// Same digit split as DateText: 93005 gives 9:30:05.
CString TimeText(int t)
{
    CString s;
    s.Format(u"%d:%02d:%02d", t / 10000, t / 100 % 100, t % 100);
    return s;
}

double LineDistance(CPoint a, CPoint b, CPoint p)
{
    // Slope form y = kx + c. For a (0, 10) and b (10, 20), k is 1 and c is 10, so p (5, 20) lies
    // |10 + 5 - 20| / sqrt(2), about 3.5 pixels, away.
    const double k = (double(a.y) - b.y) / (double(a.x) - b.x);
    // The intercept in integers, as the tools measure it; 64 bits so that products of far
    // pixels do not wrap.
    const int64_t c = (int64_t(b.y) * a.x - int64_t(a.y) * b.x) / (int64_t(a.x) - b.x);
    return std::fabs(double(c) + k * p.x - p.y) / std::sqrt(k * k + 1);
}

bool SegmentHit(int x1, int y1, int x2, int y2, CPoint p)
{
    if (x1 == 0 && y1 == 0 && x2 == 0 && y2 == 0)
        return false;
    // Vertical segments are settled here because LineDistance divides by the x difference. If both
    // ends coincide, the strict y test has no room and nothing hits.
    if (x1 == x2)
        return std::abs(int64_t(p.x) - x1) <= 5 && p.y > std::min(y1, y2) && p.y < std::max(y1, y2);
    if (!(p.x > std::min(x1, x2) && p.x < std::max(x1, x2)))
        return false;
    return LineDistance(CPoint(x1, y1), CPoint(x2, y2), p) <= 5;
}

// Style and width are repaired independently, so one bad value does not reset the other. The style
// range matches the GDI pen styles from PS_SOLID to PS_DASHDOTDOT.
void RepairStyle(CBaseFigure* f, const char* where)
{
    if (f->m_nPenStyle < 0 || f->m_nPenStyle > 4) {
        QvLog("drawtools: %s pen style %d out of 0..4, solid used", where, f->m_nPenStyle);
        f->m_nPenStyle = 0;
    }
    if (f->m_nPenWidth < 1 || f->m_nPenWidth > 7) {
        QvLog("drawtools: %s pen width %d out of 1..7, 1 used", where, f->m_nPenWidth);
        f->m_nPenWidth = 1;
    }
}

// Finite levels pass unchanged, whatever their sign or size; the caller picks the value that means
// off.
double RepairLevel(double level, double off, const char* where)
{
    if (std::isfinite(level))
        return level;
    QvLog("drawtools: %s level not a number, turned off", where);
    return off;
}

// ---- bounded drawing ----

void DrawLine(CDC* dc, CPoint a, CPoint b)
{
    if (Safe(a.x) && Safe(a.y) && Safe(b.x) && Safe(b.y)) {
        dc->MoveTo(a);
        dc->LineTo(b);
        return;
    }
    // Liang-Barsky against the clip box, with room for the widest pen.
    RECT box;
    dc->GetClipBox(&box);
    const double l = box.left - 8, t = box.top - 8, r = box.right + 8, bt = box.bottom + 8;
    // The line is start + u * (dx, dy), with u from 0 to 1. Each of the four clip edges narrows
    // the range u0 to u1 that is kept. For a box from 0 to 100, a level line from x -20000 to
    // 20000 keeps u 0.4998 to 0.5027 and is drawn from -8 to 108.
    double x0 = a.x, y0 = a.y, dx = double(b.x) - a.x, dy = double(b.y) - a.y;
    double u0 = 0, u1 = 1;
    const double p[4] = {-dx, dx, -dy, dy}, q[4] = {x0 - l, r - x0, y0 - t, bt - y0};
    for (int i = 0; i < 4; ++i) {
        // A zero means the line runs parallel to this edge; a negative q then puts all of it
        // outside.
        if (p[i] == 0) {
            if (q[i] < 0)
                return;
            continue;
        }
        const double u = q[i] / p[i];
        // A negative p crosses the edge inwards and can only raise the start; a positive one
        // crosses outwards and can only lower the end.
        if (p[i] < 0)
            u0 = std::max(u0, u);
        else
            u1 = std::min(u1, u);
        // The line leaves the box before it enters it, so no part is visible.
        if (u0 > u1)
            return;
    }
    dc->MoveTo(qv::SaturateCast<int>(x0 + u0 * dx), qv::SaturateCast<int>(y0 + u0 * dy));
    dc->LineTo(qv::SaturateCast<int>(x0 + u1 * dx), qv::SaturateCast<int>(y0 + u1 * dy));
}

namespace {

using Span = std::pair<double, double>; // angles in radians within [0, 2 pi]
constexpr double kTwoPi = 2 * M_PI;

// Angles that pass 2 pi are split in two. From -pi/2 to pi/2 becomes 3pi/2 to 5pi/2 and is stored
// as 3pi/2 to 2pi and 0 to pi/2.
void AddWrapped(std::vector<Span>& out, double from, double to)
{
    // from <= to, possibly outside [0, 2 pi): cut into pieces within it.
    while (from < 0) {
        from += kTwoPi;
        to += kTwoPi;
    }
    while (from >= kTwoPi) {
        from -= kTwoPi;
        to -= kTwoPi;
    }
    if (to <= kTwoPi) {
        out.emplace_back(from, to);
    } else {
        out.emplace_back(from, kTwoPi);
        out.emplace_back(0, std::min(to - kTwoPi, kTwoPi));
    }
}

// Keeps the overlap of each pair of spans. Spans that only touch in one angle are dropped.
std::vector<Span> Intersect(const std::vector<Span>& a, const std::vector<Span>& b)
{
    std::vector<Span> out;
    for (const Span& x : a)
        for (const Span& y : b) {
            const double lo = std::max(x.first, y.first), hi = std::min(x.second, y.second);
            if (lo < hi)
                out.emplace_back(lo, hi);
        }
    return out;
}

} // namespace

void DrawArc(CDC* dc, const RECT& box, CPoint start, CPoint end)
{
    const int l = std::min(box.left, box.right), r = std::max(box.left, box.right);
    const int t = std::min(box.top, box.bottom), b = std::max(box.top, box.bottom);
    if (Safe(l) && Safe(r) && Safe(t) && Safe(b) && Safe(start.x) && Safe(start.y) && Safe(end.x) && Safe(end.y)) {
        dc->Arc(&box, start, end);
        return;
    }
    // A curve far larger than the chart: only the angles whose points fall near the clip box
    // are walked, as a polyline fine enough to look like the curve.
    const double w = double(r) - l, h = double(b) - t;
    if (w < 1 || h < 1)
        return;
    // The box's right and bottom edges are exclusive, hence the minus one. A box from 0 to 11 has
    // radius 5 and centre 5.5, so the curve runs through pixels 0 to 10.
    const double a = (w - 1) / 2, bb = (h - 1) / 2;
    if (a <= 0 || bb <= 0)
        return;
    const double cx = l + 0.5 + a, cy = t + 0.5 + bb;
    // Dividing by the radii maps the ellipse to a unit circle, so the angle is the same parameter
    // that the lambda at() takes below. The y term is reversed because screen y grows downwards.
    auto angleOf = [&](CPoint p) { return std::atan2((cy - (p.y + 0.5)) / bb, ((p.x + 0.5) - cx) / a); };
    const double a1 = angleOf(start), a2 = angleOf(end);
    double span = a2 - a1; // counter-clockwise, equal ends: the whole curve
    while (span <= 0)
        span += kTwoPi;
    std::vector<Span> arc;
    AddWrapped(arc, a1, a1 + span);

    RECT clip;
    dc->GetClipBox(&clip);
    const double cl = clip.left - 4, cr = clip.right + 4, ct = clip.top - 4, cb = clip.bottom + 4;
    std::vector<Span> byX, byY;
    // The clip's left and right edges in units of the radius, which are the limits for the cosine.
    // If the curve lies wholly to one side, byX stays empty and nothing is drawn.
    const double xlo = (cl - cx) / a, xhi = (cr - cx) / a;
    if (xlo <= 1 && xhi >= -1) {
        // The arc cosine falls as its argument grows, so the right edge gives the smaller angle.
        // The same cosine recurs at 2 pi minus the angle, hence the second span. Cosines from 0 to
        // 1 give 0 to pi/2 and 3pi/2 to 2pi.
        const double p = std::acos(std::clamp(xhi, -1.0, 1.0)), q = std::acos(std::clamp(xlo, -1.0, 1.0));
        AddWrapped(byX, p, q);
        AddWrapped(byX, kTwoPi - q, kTwoPi - p);
    }
    // The same for the sine, where the clip's bottom edge gives the lower limit because y is
    // flipped. The mirrored span is pi minus the angle, and AddWrapped shifts the negative angles
    // of asin into range.
    const double slo = (cy - cb) / bb, shi = (cy - ct) / bb;
    if (slo <= 1 && shi >= -1) {
        const double p = std::asin(std::clamp(slo, -1.0, 1.0)), q = std::asin(std::clamp(shi, -1.0, 1.0));
        AddWrapped(byY, p, q);
        AddWrapped(byY, M_PI - q, M_PI - p);
    }
    auto at = [&](double th) {
        return CPoint(qv::SaturateCast<int>(std::floor(cx + a * std::cos(th))),
                      qv::SaturateCast<int>(std::floor(cy - bb * std::sin(th))));
    };
    for (const Span& s : Intersect(Intersect(arc, byX), byY)) {
        std::vector<POINT> pts;
        pts.push_back(at(s.first));
        // Halve each step until its chord is short; the depth bounds the work.
        std::vector<std::pair<double, int>> stack {{s.second, 0}};
        double from = s.first;
        while (!stack.empty()) {
            auto [to, depth] = stack.back();
            const CPoint p = at(from), q = at(to);
            if (depth < 24 && (std::abs(double(q.x) - p.x) > 2 || std::abs(double(q.y) - p.y) > 2)) {
                // The midpoint goes on top and is reached first; the old end stays beneath it for
                // the rest of the span. That keeps the points in drawing order.
                stack.emplace_back((from + to) / 2, depth + 1);
                continue;
            }
            stack.pop_back();
            pts.push_back(q);
            from = to;
        }
        // Points inside the clip box are safe to hand over; the rest only steer the polyline.
        for (POINT& p : pts) {
            p.x = std::clamp<LONG>(p.x, clip.left - 16, clip.right + 16);
            p.y = std::clamp<LONG>(p.y, clip.top - 16, clip.bottom + 16);
        }
        if (pts.size() >= 2)
            dc->Polyline(pts.data(), int(pts.size()));
    }
}

// ---- stored defaults ----

CString DefaultsKeyPath(const char16_t* keyName)
{
    CString key;
    key.Format(u"%s\\%s\\%s", u"", u"Figureic", keyName);
    return key;
}

bool OpenDefaults(CProfile& profile, const char16_t* keyName, bool readOnly)
{
    const CString key = DefaultsKeyPath(keyName);
    // The profile calls report success as 0, which becomes true here. After true the caller closes
    // the profile.
    return (readOnly ? profile.OpenReadOnly(0, key) : profile.Open(0, key)) == 0;
}

void LoadStyleDefaults(CProfile& profile, CBaseFigure* f)
{
    // The locals start from the figure's own values and keep them unless Read changes them.
    // RepairStyle comes last because stored numbers may be out of range.
    DWORD colour = f->m_crColor, width = DWORD(f->m_nPenWidth), style = DWORD(f->m_nPenStyle);
    profile.Read(u"Color", colour);
    profile.Read(u"Width", width);
    profile.Read(u"Style", style);
    f->m_crColor = colour;
    f->m_nPenWidth = BYTE(width);
    f->m_nPenStyle = int(style);
    RepairStyle(f, "stored default");
}

void SaveStyleDefaults(const char16_t* keyName, CBaseFigure* f)
{
    CProfile profile;
    if (!OpenDefaults(profile, keyName, false))
        return;
    profile.Write(u"Color", DWORD(f->m_crColor));
    profile.Write(u"Width", DWORD(f->m_nPenWidth));
    profile.Write(u"Style", DWORD(f->m_nPenStyle));
    profile.Close();
}

// ---- the frame of a paint ----

PaintFrame::PaintFrame(CDC* dc, const RECT* clip, LONG mode, CBaseFigure* f, bool withPen) : m_dc(dc)
{
    // Saved before any change, so that the clip, mix, pen and background set below are all undone
    // together.
    m_saved = dc->SaveDC();
    if (clip)
        dc->IntersectClipRect(clip);
    // Under the XOR mix, painting the same shape a second time brings the old pixels back.
    if (mode == 1)
        dc->SetROP2(R2_XORPEN);
    if (withPen) {
        m_pen.CreatePen(f->m_nPenStyle, f->m_nPenWidth, f->m_bHighlighted ? f->m_crHighlight : f->m_crColor);
        dc->SelectObject(&m_pen);
        if (f->m_pView)
            dc->SetBkColor(f->m_pView->m_crBack);
    }
}

// The restore deselects m_pen in the destructor's body; the member itself is destroyed only
// afterwards.
PaintFrame::~PaintFrame() { m_dc->RestoreDC(m_saved); }

} // namespace drawtools

// ---- CDrawFigure ----

CPoint CDrawFigure::PixelOf(const _VALUE_INDEX_CTRL_POINT& p)
{
    CPoint out(0, 0);
    VIAxisToXYAxis(p, out);
    return out;
}

_VALUE_INDEX_CTRL_POINT CDrawFigure::PointAt(CPoint pixel)
{
    _VALUE_INDEX_CTRL_POINT v {};
    XYAxisToVIAxis(pixel, v);
    return v;
}

int CDrawFigure::LastVisible() const { return m_pView ? m_pView->AxisParam().nLastVisible : 0; }

void CDrawFigure::SerializeBasePart(CArchive& ar)
{
    if (ar.IsStoring()) {
        CBaseFigure::Serialize(ar);
        return;
    }
    CArray<_VALUE_INDEX_CTRL_POINT, _VALUE_INDEX_CTRL_POINT> old;
    // The base load overwrites the points, so they and the lock are kept aside. On a wrong count
    // both are put back before the exception, and the tool's own fields behind the base part are
    // not read.
    old.Copy(m_arrPoints);
    const bool locked = m_bLocked;
    CBaseFigure::Serialize(ar);
    if (m_arrPoints.GetSize() != PointCount()) {
        QvLog("drawtools: archive of kind %d brings %d points, the tool uses %d", m_nKind, int(m_arrPoints.GetSize()),
              PointCount());
        m_arrPoints.Copy(old);
        m_bLocked = locked;
        AfxThrowArchiveException(CArchiveException::badIndex);
    }
}

// Unlike an archive load, a wrong count is adapted rather than refused. A two-point tool given
// three points drops the last; given one, it repeats that point.
void CDrawFigure::PutBaseFigureInfo(BaseFigure_Info* info)
{
    CArray<_VALUE_INDEX_CTRL_POINT, _VALUE_INDEX_CTRL_POINT> old;
    old.Copy(m_arrPoints);
    CBaseFigure::PutBaseFigureInfo(info);
    const int want = PointCount();
    const int got = int(m_arrPoints.GetSize());
    if (got == want)
        return;
    QvLog("drawtools: snapshot of kind %d brings %d points, the tool uses %d", m_nKind, got, want);
    if (got == 0) {
        m_arrPoints.Copy(old); // nothing to pad with: the tool keeps where it was built
        return;
    }
    if (got > want)
        m_arrPoints.SetSize(want);
    while (m_arrPoints.GetSize() < want)
        m_arrPoints.Add(m_arrPoints[0]);
}

// The click is converted once and the copies are equal. A two-point tool passes 2, so both ends
// start together until TrackLastPoint moves the second.
void CDrawFigure::AddClickPoint(CPoint click, int times)
{
    const _VALUE_INDEX_CTRL_POINT p = PointAt(click);
    for (int i = 0; i < times; ++i)
        m_arrPoints.Add(p);
}

void CDrawFigure::TrackLastPoint(CPoint current)
{
    if (m_arrPoints.GetSize() == 0)
        return;
    _VALUE_INDEX_CTRL_POINT v = PointAt(current);
    const int last = LastVisible();
    // A negative last index would make the clamp range run backwards, so it is handled apart. With
    // 119 as the last bar, index 130 becomes 119.
    v.index = last < 0 ? 0 : grafmint::Clamp(v.index, 0, last);
    _VALUE_INDEX_CTRL_POINT& p = m_arrPoints[m_arrPoints.GetSize() - 1];
    p.value = v.value;
    p.index = v.index;
}

void CDrawFigure::SetDragAnchor(CPoint p) { XYAxisToVIAxis(p, m_grab); }

void CDrawFigure::BarDateTime(int index, int& date, int& time) const
{
    date = time = 0;
    if (!m_pView || !m_pView->m_pBars || m_pView->m_nBarCount <= 0)
        return;
    // An index of 250 in a pane of 200 bars gives bar 199, so the array is not read past its end.
    const int i = grafmint::Clamp(index, 0, m_pView->m_nBarCount - 1);
    date = m_pView->m_pBars[i].date;
    time = m_pView->m_pBars[i].time;
}

// Only the bar lookup is limited; the value is taken from the mouse height as converted.
void CDrawFigure::MouseBar(CPoint p, int& date, int& time, LONG& value)
{
    const _VALUE_INDEX_CTRL_POINT v = PointAt(p);
    BarDateTime(v.index, date, time);
    value = v.value;
}
