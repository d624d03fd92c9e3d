// Lines, shapes, fills and pixels.
#include <cmath>

#include "platform/Log.h"
#include "platform/ui/Raster.h"

namespace qv::gdi {
QRegion QRegionOf(HRGN h);
}

using namespace qv::gdi;

namespace {

// Cosmetic pens are plotted pixel by pixel and the others are stroked as paths. Width 0 counts as
// cosmetic, but a geometric pen of width 1 does not.
bool Cosmetic(const Pen& pen) { return !pen.Geometric() && pen.width <= 1; }

// Pen outline along image points (vertex pixels). Closed figures return to the first point.
void Outline(Canvas& c, const Pen& pen, const std::vector<QPoint>& pts, bool closed)
{
    if (pen.Dash() == PS_NULL || pts.size() < 2)
        return;
    if (Cosmetic(pen)) {
        // One dash state serves all segments, the closing one too, so the pattern runs on around
        // the corners instead of restarting at each vertex.
        Canvas::DashState ds;
        // The final false leaves out each segment's end pixel. The next segment starts there, so a
        // shared vertex is plotted once, which matters for raster operations that invert or
        // combine.
        for (size_t i = 1; i < pts.size(); ++i)
            c.CosmeticLine(pts[i - 1].x(), pts[i - 1].y(), pts[i].x(), pts[i].y(), pen, ds, false);
        if (closed)
            c.CosmeticLine(pts.back().x(), pts.back().y(), pts[0].x(), pts[0].y(), pen, ds, false);
        return;
    }
    // The points name whole pixels, so half a pixel is added to run the stroke through their
    // centres.
    QPainterPath path;
    path.moveTo(pts[0] + QPointF(0.5, 0.5));
    for (size_t i = 1; i < pts.size(); ++i)
        path.lineTo(pts[i] + QPointF(0.5, 0.5));
    if (closed)
        path.closeSubpath();
    c.StrokePath(path, pen, closed);
}

// The pixel chains of a path given in pixel-centre coordinates (flattened curves).
std::vector<std::vector<QPoint>> PixelChains(const QPainterPath& centrePath)
{
    std::vector<std::vector<QPoint>> chains;
    for (const QPolygonF& poly : centrePath.toSubpathPolygons()) {
        std::vector<QPoint> chain;
        for (const QPointF& p : poly) {
            // Pixel n covers n up to n + 1, so centre (3.5, 7.5) gives pixel (3, 7). Rounding down
            // also keeps negatives right: -0.5 belongs to pixel -1, where a plain cast would give
            // 0.
            QPoint q(int(std::floor(p.x())), int(std::floor(p.y())));
            // Flattened curves often have several points in one pixel. Dropping the repeats leaves
            // no zero-length segments, but a tiny curve may shrink to a chain of one pixel.
            if (chain.empty() || chain.back() != q)
                chain.push_back(q);
        }
        if (!chain.empty())
            chains.push_back(std::move(chain));
    }
    return chains;
}

// Walks the pixels of a chain as the cosmetic line does (each segment without its end pixel,
// the last pixel of an open chain included).
template <class F> void WalkChain(const std::vector<QPoint>& chain, F plot)
{
    // A single pixel has no segment for the loop below to walk, so it is plotted here.
    if (chain.size() == 1) {
        plot(chain[0].x(), chain[0].y());
        return;
    }
    bool closed = chain.front() == chain.back();
    for (size_t i = 1; i < chain.size(); ++i) {
        QPoint a = chain[i - 1], b = chain[i];
        int dx = std::abs(b.x() - a.x()), dy = std::abs(b.y() - a.y());
        // One step per pixel along the longer axis, with the other axis rounded. From (0,0) to
        // (4,2), n is 4 and the pixels are (0,0), (1,1), (2,1) and (3,2); (4,2) is left to the
        // next segment, or added when this is the last one of an open chain.
        int n = std::max(dx, dy);
        bool last = !closed && i + 1 == chain.size();
        for (int k = 0; k < n + (last ? 1 : 0); ++k) {
            int x = a.x() + (n ? int(std::lround(double(b.x() - a.x()) * k / n)) : 0);
            int y = a.y() + (n ? int(std::lround(double(b.y() - a.y()) * k / n)) : 0);
            plot(x, y);
        }
    }
}

// Outline of a curved path given in pixel-centre coordinates: a coverage mask of the pen.
QImage CurveOutlineMask(Canvas& c, const Pen& pen, const QPainterPath& centrePath, QPoint& origin)
{
    // A null image means there is nothing to draw, and origin is then left as it was on these
    // early returns. Otherwise origin is the image position of the mask's top left pixel.
    if (pen.Dash() == PS_NULL)
        return {};
    if (Cosmetic(pen)) {
        // A curve stays inside the bounds of its control points, so this box holds the whole
        // outline with a small margin. Cutting it to the clip bounds keeps the mask from growing
        // with shapes that lie mostly outside.
        QRect box = centrePath.controlPointRect().toAlignedRect().adjusted(-2, -2, 2, 2) & c.ClipBounds();
        if (box.isEmpty())
            return {};
        QImage mask(box.size(), QImage::Format_Alpha8);
        mask.fill(0);
        for (const auto& chain : PixelChains(centrePath))
            WalkChain(chain, [&](int x, int y) {
                // The chains cover the whole curve, but the box was cut to the clip, so pixels
                // outside it must be skipped before indexing the mask.
                if (box.contains(x, y))
                    mask.scanLine(y - box.top())[x - box.left()] = 255;
            });
        origin = box.topLeft();
        return mask;
    }
    QPen qp(Qt::white, pen.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    return PathMask(centrePath, false, qp, origin, c.ClipBounds());
}

// The outline mask is made first, because the fill must be cut by it before the brush is applied.
// fillPath may be empty when hasFill is false. centreOutline must run through pixel centres, since
// PixelChains rounds it down to pixels.
void FillAndOutline(Canvas& c, const QPainterPath& fillPath, const QPainterPath& centreOutline, bool hasFill)
{
    Dc& dc = c.dc;
    const Pen& pen = *dc.st.penObj;
    QPoint oo;
    QImage outline = CurveOutlineMask(c, pen, centreOutline, oo);
    if (hasFill && dc.st.brushObj) {
        BrushPaint bp(dc, dc.st.brushObj.get(), c.Offset());
        if (!bp.Null()) {
            QPoint fo;
            QImage fill = PathMask(fillPath, true, Qt::NoPen, fo, c.ClipBounds());
            if (!fill.isNull() && !outline.isNull()) {
                // Pixels of the outline are the pen's alone.
                QRect both = QRect(fo, fill.size()) & QRect(oo, outline.size());
                for (int y = both.top(); y <= both.bottom(); ++y) {
                    uchar* f = fill.scanLine(y - fo.y());
                    const uchar* o = outline.constScanLine(y - oo.y());
                    for (int x = both.left(); x <= both.right(); ++x)
                        if (o[x - oo.x()])
                            f[x - fo.x()] = 0;
                }
            }
            c.ApplyMask(fill, fo, bp, c.rop2);
        }
    }
    if (pen.Dash() == PS_NULL)
        return;
    // For dashed cosmetic pens the mask has only served to cut the fill. It is solid, so the brush
    // stays out of the gaps between dashes as well.
    if (Cosmetic(pen) && !CosmeticDashes(pen).empty()) {
        // Styled outlines keep their dash phase along the curve.
        for (const auto& chain : PixelChains(centreOutline)) {
            // Each chain starts its own dash pattern, and an open chain gets its last pixel
            // through the final argument.
            Canvas::DashState ds;
            bool closed = chain.size() > 1 && chain.front() == chain.back();
            for (size_t i = 1; i < chain.size(); ++i)
                c.CosmeticLine(chain[i - 1].x(), chain[i - 1].y(), chain[i].x(), chain[i].y(), pen, ds,
                               !closed && i + 1 == chain.size());
        }
        return;
    }
    c.ApplyMaskColor(outline, oo, ToPixel(pen.color), c.rop2);
}

// Rectangle edges with right and bottom exclusive, so the width is r - l.
struct Norm
{
    int l, t, r, b;
};
// Puts corners given in any order into left, top, right, bottom order: (10, 5, 2, 9) becomes (2,
// 5, 10, 9).
Norm Normalize(int l, int t, int r, int b)
{
    if (l > r)
        std::swap(l, r);
    if (t > b)
        std::swap(t, b);
    return {l, t, r, b};
}

// Parametric angle (degrees) on the ellipse of centre c and radii a, b for the ray to p.
double RayAngle(QPointF c, double a, double b, QPointF p)
{
    // Image y grows downwards while the arc angles count anticlockwise, so y is flipped here.
    double dx = p.x() - c.x(), dy = c.y() - p.y();
    // A flat ellipse has a zero radius, so the plain angle is used to avoid dividing by it.
    if (a <= 0 || b <= 0)
        return std::atan2(dy, dx) * 180 / M_PI;
    // Scaling by the radii gives the angle that arcTo expects rather than the visible one. With a
    // = 20 and b = 10, a ray 20 right and 10 up is about 26.6 degrees to the eye but 45 here.
    return std::atan2(dy / b, dx / a) * 180 / M_PI;
}

// Arc is open and not filled, Pie closes through the centre, and Chord closes straight from the
// arc's end to its start.
enum class ArcKind
{
    Arc,
    Pie,
    Chord
};

// Common body of Arc, ArcTo, Pie and Chord. The points (xs, ys) and (xe, ye) only give rays from
// the centre and need not lie on the ellipse. moveCp makes the call start from the current
// position and leave it at the arc's end.
BOOL ArcShape(HDC hdc, int l, int t, int r, int b, int xs, int ys, int xe, int ye, ArcKind kind, bool moveCp)
{
    auto dc = GetDc(hdc);
    if (!dc)
        return FALSE;
    Canvas c(*dc);
    Norm n = Normalize(l, t, r, b);
    // An empty box succeeds without drawing and leaves the current position alone.
    if (n.r - n.l < 1 || n.b - n.t < 1)
        return TRUE;
    QPoint tl = c.P(n.l, n.t);
    // Right and bottom are exclusive, so the curve runs between the centres of the outermost
    // pixels: edges 0 and 10 give 0.5 to 9.5.
    QRectF box(tl.x() + 0.5, tl.y() + 0.5, n.r - n.l - 1, n.b - n.t - 1);
    QPointF centre = box.center();
    double a = box.width() / 2, bb = box.height() / 2;
    QPointF ps = QPointF(c.P(xs, ys)) + QPointF(0.5, 0.5), pe = QPointF(c.P(xe, ye)) + QPointF(0.5, 0.5);
    double a1 = RayAngle(centre, a, bb, ps), a2 = RayAngle(centre, a, bb, pe);
    double span;
    // The span ends above 0 and at most 360 before its sign is set, so equal rays give the full
    // ellipse. From 90 to 0 degrees, clockwise gives -90 and the other direction gives 270.
    // Negative spans run clockwise in arcTo.
    if (dc->st.arcDir == AD_CLOCKWISE) {
        span = a1 - a2;
        while (span <= 0)
            span += 360;
        span = -span;
    } else {
        span = a2 - a1;
        while (span <= 0)
            span += 360;
    }
    if (moveCp) {
        // This path only serves to find the arc's first point, which is then taken back from pixel
        // centres to the caller's coordinates.
        QPainterPath tmp;
        tmp.arcMoveTo(box, a1);
        QPointF s = tmp.currentPosition() - QPointF(0.5, 0.5);
        QPoint start = QPoint(int(std::lround(s.x())), int(std::lround(s.y()))) - c.Offset();
        // ArcTo draws a line from the current position to the arc's start.
        MoveToEx(hdc, dc->st.pos.x(), dc->st.pos.y(), nullptr);
        // LineTo leaves out its end pixel, which is the arc's own first pixel.
        LineTo(hdc, start.x(), start.y());
    }
    QPainterPath path;
    path.arcMoveTo(box, a1);
    path.arcTo(box, a1, span);
    // Read before the pie or chord lines are added, since those move the path's position away from
    // the arc's end.
    QPointF end = path.currentPosition();
    if (kind == ArcKind::Arc) {
        // Ok is tested only around the drawing, so ArcTo still moves the current position when
        // nothing can be drawn.
        if (c.Ok())
            FillAndOutline(c, {}, path, false);
    } else {
        if (kind == ArcKind::Pie) {
            path.lineTo(centre);
        }
        path.closeSubpath();
        if (c.Ok())
            FillAndOutline(c, path, path, true);
    }
    if (moveCp) {
        QPointF e = end - QPointF(0.5, 0.5);
        dc->st.pos = QPoint(int(std::lround(e.x())), int(std::lround(e.y()))) - c.Offset();
    }
    return TRUE;
}

// Maps the caller's points to image pixels. count must not be negative, because it is cast to an
// unsigned size for the reserve.
std::vector<QPoint> ImagePoints(Canvas& c, const POINT* pts, int count)
{
    std::vector<QPoint> v;
    v.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        v.push_back(c.P(pts[i].x, pts[i].y));
    return v;
}

// Values 1 to 31 are read as colour index plus one, so 16 gives index 15. Others pass through
// unchanged, so real brush handles must lie outside that range.
HBRUSH BrushArg(HBRUSH brush)
{
    // FillRect accepts a system colour index plus one in place of a brush.
    if (brush > 0 && brush <= 31)
        return GetSysColorBrush(int(brush) - 1);
    return brush;
}

// Takes a rectangle already in image coordinates. A handle that is not a brush draws nothing and
// reports nothing, so callers check it first if their result depends on it.
void FillImageRect(Canvas& c, const QRect& r, HBRUSH brush, int rop)
{
    auto o = GetObj(BrushArg(brush));
    if (!o || o->Type() != OBJ_BRUSH)
        return;
    BrushPaint bp(c.dc, static_cast<const Brush*>(o.get()), c.Offset());
    c.FillRect(r, bp, rop);
}

// Unlike Rectangle, this does not swap reversed edges: they give an empty rectangle, so the fill
// and frame calls draw nothing.
QRect ImageRect(Canvas& c, const RECT* rc)
{
    Norm n {rc->left, rc->top, rc->right, rc->bottom};
    if (n.r <= n.l || n.b <= n.t)
        return {};
    return QRect(c.P(n.l, n.t), QSize(n.r - n.l, n.b - n.t));
}

} // namespace

BOOL MoveToEx(HDC hdc, int x, int y, POINT* old)
{
    auto dc = GetDc(hdc);
    if (!dc)
        return FALSE;
    // old may be null. Otherwise it receives the position from before the move.
    if (old)
        *old = POINT {dc->st.pos.x(), dc->st.pos.y()};
    dc->st.pos = QPoint(x, y);
    return TRUE;
}

BOOL GetCurrentPositionEx(HDC hdc, POINT* pt)
{
    auto dc = GetDc(hdc);
    if (!dc || !pt)
        return FALSE;
    *pt = POINT {dc->st.pos.x(), dc->st.pos.y()};
    return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y)
{
    auto dc = GetDc(hdc);
    if (!dc)
        return FALSE;
    QPoint from = dc->st.pos;
    // The position moves before the canvas and pen are checked, so it advances even when no line
    // can be drawn.
    dc->st.pos = QPoint(x, y);
    Canvas c(*dc);
    if (!c.Ok() || !dc->st.penObj)
        return TRUE;
    // The end pixel is not drawn, so a chain of LineTo calls plots each joint once.
    Outline(c, *dc->st.penObj, {c.P(from.x(), from.y()), c.P(x, y)}, false);
    return TRUE;
}

// Neither reads nor moves the current position, unlike PolylineTo.
BOOL Polyline(HDC hdc, const POINT* pts, int count)
{
    auto dc = GetDc(hdc);
    if (!dc || !pts || count < 2)
        return FALSE;
    Canvas c(*dc);
    if (c.Ok() && dc->st.penObj)
        Outline(c, *dc->st.penObj, ImagePoints(c, pts, count), false);
    return TRUE;
}

BOOL PolylineTo(HDC hdc, const POINT* pts, DWORD count)
{
    auto dc = GetDc(hdc);
    if (!dc || !pts)
        return FALSE;
    std::vector<POINT> all;
    // The current position becomes the first vertex. With a count of 0 it stays the only one, so
    // Outline draws nothing and the position is kept.
    all.push_back(POINT {dc->st.pos.x(), dc->st.pos.y()});
    all.insert(all.end(), pts, pts + count);
    if (count)
        dc->st.pos = QPoint(pts[count - 1].x, pts[count - 1].y);
    Canvas c(*dc);
    if (c.Ok() && dc->st.penObj)
        Outline(c, *dc->st.penObj, ImagePoints(c, all.data(), int(all.size())), false);
    return TRUE;
}

BOOL PolyPolyline(HDC hdc, const POINT* pts, const DWORD* counts, DWORD polys)
{
    if (!pts || !counts)
        return FALSE;
    for (DWORD i = 0; i < polys; ++i) {
        // The result is not looked at: a run of fewer than two points draws nothing, and the runs
        // after it are still drawn.
        Polyline(hdc, pts, int(counts[i]));
        pts += counts[i];
    }
    return TRUE;
}

namespace {

// The coverage of a small polygon, as PathMask gives it. Lists draw the same few marks (the
// change triangles) in row after row: a polygon's mask is the same wherever it is moved by whole
// pixels, so the masks of the last small polygons that lay wholly within their clip are kept.
QImage SmallPolygonMask(const QPainterPath& fill, const std::vector<QPoint>& ring, const QRect& limit, QPoint& origin)
{
    // PathMask's box for a fill: the points' bounds and a pixel around them.
    QRect box = fill.controlPointRect().adjusted(-1, -1, 1, 1).toAlignedRect();
    // A mask cut by the clip would be incomplete at another place, so only polygons whose box lies
    // wholly inside are kept. The limits on points and size keep comparisons short and the stored
    // masks small.
    if (ring.size() > 8 || box.width() > 64 || box.height() > 64 || !limit.contains(box))
        return PathMask(fill, true, Qt::NoPen, origin, limit);
    struct Kept
    {
        std::vector<QPoint> shape; // the points from the box's corner
        // The same points can cover different pixels under another fill rule, so the rule is part
        // of the key.
        Qt::FillRule rule;
        QImage mask;
    };
    // Each thread has its own list, so no lock is needed.
    thread_local std::vector<Kept> kept;
    thread_local size_t next = 0;
    std::vector<QPoint> shape(ring.size());
    // Taking positions from the box's corner makes the key independent of place. Points (10,5),
    // (14,5), (12,7) have their box corner at (9,4) and give (1,1), (5,1), (3,3), as does the same
    // triangle anywhere else.
    for (size_t i = 0; i < ring.size(); ++i)
        shape[i] = ring[i] - box.topLeft();
    for (const Kept& k : kept)
        if (k.rule == fill.fillRule() && k.shape == shape) {
            origin = box.topLeft();
            return k.mask;
        }
    QImage mask = PathMask(fill, true, Qt::NoPen, origin, limit);
    // A later hit computes its origin from the box alone, so a mask that starts elsewhere is
    // returned but not kept.
    if (origin != box.topLeft())
        return mask;
    Kept k {std::move(shape), fill.fillRule(), mask};
    // After 16 entries new shapes overwrite the slots in turn, the oldest first. Hits do not
    // change that order.
    if (kept.size() < 16)
        kept.push_back(std::move(k));
    else
        kept[next++ % kept.size()] = std::move(k);
    return mask;
}

} // namespace

// All rings go into one path for the fill, so the fill rule acts across them and an inner ring can
// become a hole. The outlines are then drawn ring by ring on top.
BOOL PolyPolygon(HDC hdc, const POINT* pts, const INT* counts, int polys)
{
    auto dc = GetDc(hdc);
    if (!dc || !pts || !counts || polys <= 0)
        return FALSE;
    Canvas c(*dc);
    if (!c.Ok())
        return TRUE;
    QPainterPath fill;
    fill.setFillRule(dc->st.polyFill == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
    std::vector<std::vector<QPoint>> rings;
    const POINT* p = pts;
    for (int i = 0; i < polys; ++i) {
        // The rings are all gathered before any drawing starts, so one bad count fails the call
        // with the image untouched.
        if (counts[i] < 2)
            return FALSE;
        auto ring = ImagePoints(c, p, counts[i]);
        QPolygonF poly;
        for (const QPoint& q : ring)
            poly << QPointF(q);
        fill.addPolygon(poly);
        fill.closeSubpath();
        rings.push_back(std::move(ring));
        p += counts[i];
    }
    if (dc->st.brushObj) {
        BrushPaint bp(*dc, dc->st.brushObj.get(), c.Offset());
        QPoint fo;
        // The mask cache compares a single ring, so figures of several rings go straight to
        // PathMask.
        QImage mask = polys == 1 ? SmallPolygonMask(fill, rings[0], c.ClipBounds(), fo)
                                 : PathMask(fill, true, Qt::NoPen, fo, c.ClipBounds());
        c.ApplyMask(mask, fo, bp, c.rop2);
    }
    if (dc->st.penObj)
        for (auto& ring : rings)
            Outline(c, *dc->st.penObj, ring, true);
    return TRUE;
}

BOOL Polygon(HDC hdc, const POINT* pts, int count)
{
    if (count < 2)
        return FALSE;
    INT n = count;
    return PolyPolygon(hdc, pts, &n, 1);
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom)
{
    auto dc = GetDc(hdc);
    if (!dc)
        return FALSE;
    Canvas c(*dc);
    if (!c.Ok())
        return TRUE;
    Norm n = Normalize(left, top, right, bottom);
    QPoint tl = c.P(n.l, n.t);
    // R and B are exclusive: the last column is R - 1 and the last row B - 1.
    int L = tl.x(), T = tl.y(), R = L + (n.r - n.l), B = T + (n.b - n.t);
    const Pen* pen = dc->st.penObj.get();
    BrushPaint bp(*dc, dc->st.brushObj.get(), c.Offset());
    if (!pen || pen->Dash() == PS_NULL) {
        // Without a pen the rectangle is one pixel smaller on the right and at the bottom.
        c.FillRect(QRect(L, T, R - L - 1, B - T - 1), bp, c.rop2);
        return TRUE;
    }
    if (R - L < 1 || B - T < 1)
        return TRUE;
    if (Cosmetic(*pen)) {
        // The brush gets only the pixels inside the one-pixel outline. Rectangle(0, 0, 10, 6)
        // outlines from (0,0) to (9,5) and fills 8 by 4 pixels from (1,1).
        c.FillRect(QRect(L + 1, T + 1, R - L - 2, B - T - 2), bp, c.rop2);
        // In a shape one pixel wide or high, a closed outline would run out and back over the same
        // pixels and undo itself with an inverting pen. A single line with its end pixel included
        // covers it once.
        if (R - L == 1 || B - T == 1) {
            Canvas::DashState ds;
            c.CosmeticLine(L, T, R - 1, B - 1, *pen, ds, true);
            return TRUE;
        }
        Outline(c, *pen, {{L, T}, {R - 1, T}, {R - 1, B - 1}, {L, B - 1}}, true);
        return TRUE;
    }
    int w = pen->width;
    QRectF frame(L + 0.5, T + 0.5, R - L - 1, B - T - 1);
    // Moves the stroke's centre line inwards so that the pen stays in the rectangle. For edges 0
    // and 10 and width 3, the line runs from 1.5 to 8.5 and the stroke covers 0 to 10.
    if (pen->Dash() == PS_INSIDEFRAME)
        frame.adjust(w / 2, w / 2, -(w - 1) / 2, -(w - 1) / 2);
    // The fill reaches under the inner half of a wide pen, so it must come before the stroke.
    c.FillRect(QRect(L + 1, T + 1, R - L - 2, B - T - 2), bp, c.rop2);
    QPainterPath path;
    path.addRect(frame);
    c.StrokePath(path, *pen, true);
    return TRUE;
}

BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int w, int h)
{
    auto dc = GetDc(hdc);
    if (!dc)
        return FALSE;
    Canvas c(*dc);
    // FillAndOutline uses the pen without a test, so a missing one ends the call here.
    if (!c.Ok() || !dc->st.penObj)
        return TRUE;
    Norm n = Normalize(left, top, right, bottom);
    QPoint tl = c.P(n.l, n.t);
    QRectF box(tl.x() + 0.5, tl.y() + 0.5, n.r - n.l - 1, n.b - n.t - 1);
    QPainterPath path;
    // w and h are the full width and height of the corner ellipse, while Qt takes radii.
    path.addRoundedRect(box, w / 2.0, h / 2.0);
    FillAndOutline(c, path, path, true);
    return TRUE;
}

BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom)
{
    auto dc = GetDc(hdc);
    if (!dc)
        return FALSE;
    Canvas c(*dc);
    if (!c.Ok() || !dc->st.penObj)
        return TRUE;
    Norm n = Normalize(left, top, right, bottom);
    if (n.r - n.l < 1 || n.b - n.t < 1)
        return TRUE;
    QPoint tl = c.P(n.l, n.t);
    QRectF box(tl.x() + 0.5, tl.y() + 0.5, n.r - n.l - 1, n.b - n.t - 1);
    const Pen& pen = *dc->st.penObj;
    // The same inward shift as in Rectangle, applied before the path is built so that fill and
    // outline shrink together.
    if (pen.Dash() == PS_INSIDEFRAME && pen.width > 1)
        box.adjust(pen.width / 2, pen.width / 2, -(pen.width - 1) / 2, -(pen.width - 1) / 2);
    QPainterPath path;
    path.addEllipse(box);
    FillAndOutline(c, path, path, true);
    return TRUE;
}

BOOL Arc(HDC hdc, int l, int t, int r, int b, int xs, int ys, int xe, int ye)
{
    return ArcShape(hdc, l, t, r, b, xs, ys, xe, ye, ArcKind::Arc, false);
}
// The only one of the four arc calls that uses and moves the current position.
BOOL ArcTo(HDC hdc, int l, int t, int r, int b, int xs, int ys, int xe, int ye)
{
    return ArcShape(hdc, l, t, r, b, xs, ys, xe, ye, ArcKind::Arc, true);
}
BOOL Pie(HDC hdc, int l, int t, int r, int b, int xs, int ys, int xe, int ye)
{
    return ArcShape(hdc, l, t, r, b, xs, ys, xe, ye, ArcKind::Pie, false);
}
BOOL Chord(HDC hdc, int l, int t, int r, int b, int xs, int ys, int xe, int ye)
{
    return ArcShape(hdc, l, t, r, b, xs, ys, xe, ye, ArcKind::Chord, false);
}

BOOL PolyBezier(HDC hdc, const POINT* pts, DWORD count)
{
    auto dc = GetDc(hdc);
    // One start point plus three for each curve, so 4, 7 and 10 are valid counts. Testing for
    // fewer than 4 first keeps count - 1 from wrapping at 0.
    if (!dc || !pts || count < 4 || (count - 1) % 3)
        return FALSE;
    Canvas c(*dc);
    if (!c.Ok() || !dc->st.penObj)
        return TRUE;
    QPainterPath path;
    path.moveTo(QPointF(c.P(pts[0].x, pts[0].y)) + QPointF(0.5, 0.5));
    // Each curve starts at the end point of the one before. With 7 points, i takes the values 1
    // and 4.
    for (DWORD i = 1; i + 2 < count; i += 3)
        path.cubicTo(QPointF(c.P(pts[i].x, pts[i].y)) + QPointF(0.5, 0.5),
                     QPointF(c.P(pts[i + 1].x, pts[i + 1].y)) + QPointF(0.5, 0.5),
                     QPointF(c.P(pts[i + 2].x, pts[i + 2].y)) + QPointF(0.5, 0.5));
    FillAndOutline(c, {}, path, false);
    return TRUE;
}

// Fills with plain copying, whatever raster operation the context has selected. The brush is
// checked up front because FillImageRect would skip a bad one silently.
int FillRect(HDC hdc, const RECT* rc, HBRUSH brush)
{
    auto dc = GetDc(hdc);
    if (!dc || !rc || !Get<Brush>(BrushArg(brush)))
        return 0;
    Canvas c(*dc);
    if (c.Ok())
        FillImageRect(c, ImageRect(c, rc), brush, R2_COPYPEN);
    return 1;
}

int FrameRect(HDC hdc, const RECT* rc, HBRUSH brush)
{
    auto dc = GetDc(hdc);
    if (!dc || !rc || !Get<Brush>(BrushArg(brush)))
        return 0;
    Canvas c(*dc);
    QRect r = ImageRect(c, rc);
    if (!c.Ok() || r.isEmpty())
        return 1;
    FillImageRect(c, QRect(r.left(), r.top(), r.width(), 1), brush, R2_COPYPEN);
    // These size checks keep a side from being painted twice when the rectangle is one pixel high
    // or wide. The vertical sides leave out the corner rows: a 10 by 6 frame has side columns 4
    // pixels high.
    if (r.height() > 1)
        FillImageRect(c, QRect(r.left(), r.bottom(), r.width(), 1), brush, R2_COPYPEN);
    if (r.height() > 2) {
        FillImageRect(c, QRect(r.left(), r.top() + 1, 1, r.height() - 2), brush, R2_COPYPEN);
        if (r.width() > 1)
            FillImageRect(c, QRect(r.right(), r.top() + 1, 1, r.height() - 2), brush, R2_COPYPEN);
    }
    return 1;
}

BOOL InvertRect(HDC hdc, const RECT* rc)
{
    auto dc = GetDc(hdc);
    if (!dc || !rc)
        return FALSE;
    Canvas c(*dc);
    QRect r = ImageRect(c, rc) & c.ClipBounds();
    if (!c.Ok() || r.isEmpty())
        return TRUE;
    // Span takes an exclusive end, while QRect's right() is the last pixel inside, hence the plus
    // one. A second call with the same rectangle and clip restores the pixels.
    for (int y = r.top(); y <= r.bottom(); ++y)
        c.Span(r.left(), r.right() + 1, y, 0, R2_NOT);
    return TRUE;
}

BOOL DrawFocusRect(HDC hdc, const RECT* rc)
{
    auto dc = GetDc(hdc);
    if (!dc || !rc)
        return FALSE;
    Canvas c(*dc);
    QRect r = ImageRect(c, rc);
    if (!c.Ok() || r.isEmpty())
        return TRUE;
    // Every other pixel of the frame, inverted: drawing it again takes it away.
    auto dot = [&](int x, int y) {
        // The pattern counts from the rectangle's own corner, so drawing the same rectangle again
        // hits the same pixels.
        if (((x - r.left()) + (y - r.top())) % 2 == 0)
            c.Plot(x, y, 0, R2_NOT);
    };
    for (int x = r.left(); x <= r.right(); ++x) {
        dot(x, r.top());
        // With a height of 1, top and bottom are the same row, and inverting it twice would leave
        // nothing visible. The width check below does the same for the sides.
        if (r.height() > 1)
            dot(x, r.bottom());
    }
    for (int y = r.top() + 1; y < r.bottom(); ++y) {
        dot(r.left(), y);
        if (r.width() > 1)
            dot(r.right(), y);
    }
    c.Touch(r);
    return TRUE;
}

namespace {
// Paints or inverts a region one rectangle at a time. The rectangles of a QRegion do not overlap,
// so inversion touches each pixel once. brush is ignored when invert is set, and a bad brush still
// returns TRUE, so FillRgn and FrameRgn check theirs beforehand.
BOOL RegionOp(HDC hdc, HRGN rgn, HBRUSH brush, bool invert)
{
    auto dc = GetDc(hdc);
    if (!dc || !Get<Region>(rgn))
        return FALSE;
    Canvas c(*dc);
    if (!c.Ok())
        return TRUE;
    QRegion r = QRegionOf(rgn).translated(c.Offset());
    for (const QRect& q : r) {
        if (invert) {
            QRect k = q & c.ClipBounds();
            for (int y = k.top(); y <= k.bottom(); ++y)
                c.Span(k.left(), k.right() + 1, y, 0, R2_NOT);
        } else {
            FillImageRect(c, q, brush, R2_COPYPEN);
        }
    }
    return TRUE;
}
} // namespace

BOOL FillRgn(HDC hdc, HRGN rgn, HBRUSH brush)
{
    if (!Get<Brush>(BrushArg(brush)))
        return FALSE;
    return RegionOp(hdc, rgn, brush, false);
}

BOOL PaintRgn(HDC hdc, HRGN rgn)
{
    auto dc = GetDc(hdc);
    return dc ? RegionOp(hdc, rgn, dc->st.brush, false) : FALSE;
}

BOOL InvertRgn(HDC hdc, HRGN rgn) { return RegionOp(hdc, rgn, 0, true); }

BOOL FrameRgn(HDC hdc, HRGN rgn, HBRUSH brush, int w, int h)
{
    if (!Get<Region>(rgn) || !Get<Brush>(BrushArg(brush)))
        return FALSE;
    QRegion r = QRegionOf(rgn);
    // A pixel is inside if the region also holds the pixels w to its left and right and h above
    // and below. For columns 0 to 9 and w = 2, the inside is 2 to 7, leaving 0, 1, 8 and 9 as the
    // frame.
    QRegion inner = r & r.translated(w, 0) & r.translated(-w, 0) & r.translated(0, h) & r.translated(0, -h);
    // RegionOp takes a handle, so the frame is put in a temporary region that must be deleted
    // before returning.
    HRGN frame = CreateRectRgn(0, 0, 0, 0);
    if (auto fr = Get<Region>(frame))
        fr->rgn = r - inner;
    BOOL ok = RegionOp(hdc, frame, brush, false);
    DeleteObject(frame);
    return ok;
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color)
{
    auto dc = GetDc(hdc);
    if (!dc)
        return CLR_INVALID;
    Canvas c(*dc);
    QPoint p = c.P(x, y);
    if (!c.Ok() || !c.InClip(p.x(), p.y()))
        return CLR_INVALID;
    c.Plot(p.x(), p.y(), ToPixel(color), R2_COPYPEN);
    c.Touch(QRect(p, QSize(1, 1)));
    // With the top byte cleared the result can never equal CLR_INVALID, which lets SetPixelV tell
    // success from failure.
    return color & 0xFFFFFF;
}

BOOL SetPixelV(HDC hdc, int x, int y, COLORREF color) { return SetPixel(hdc, x, y, color) != CLR_INVALID; }

COLORREF GetPixel(HDC hdc, int x, int y)
{
    auto dc = GetDc(hdc);
    if (!dc || !dc->surface)
        return CLR_INVALID;
    QImage* img = dc->surface->Image();
    if (!img)
        return CLR_INVALID;
    QPoint d = dc->ToDevice(x, y);
    // The clip is tested in device coordinates, before the offset into the image is added.
    if (!dc->Clip().contains(d))
        return CLR_INVALID;
    QPoint p = d + dc->surface->ImageOffset();
    // The clip may reach beyond the image, so the position is checked again before the row is
    // read.
    if (!img->rect().contains(p))
        return CLR_INVALID;
    return FromPixel(reinterpret_cast<const uint32_t*>(img->constScanLine(p.y()))[p.x()]);
}

// Fills the connected area around (x, y), going left, right, up and down. With FLOODFILLSURFACE
// the area consists of pixels of the given colour; otherwise it is everything up to pixels of that
// colour.
BOOL ExtFloodFill(HDC hdc, int x, int y, COLORREF color, UINT type)
{
    auto dc = GetDc(hdc);
    if (!dc)
        return FALSE;
    Canvas c(*dc);
    QPoint s = c.P(x, y);
    if (!c.Ok() || !c.InClip(s.x(), s.y()))
        return FALSE;
    const QImage& img = *c.Image();
    QRect area = c.ClipBounds();
    // Only the low 24 bits are compared, so the top byte of a pixel does not affect the match.
    uint32_t key = ToPixel(color) & 0xFFFFFF;
    auto pix = [&](int px, int py) { return reinterpret_cast<const uint32_t*>(img.constScanLine(py))[px] & 0xFFFFFF; };
    auto fillable = [&](int px, int py) {
        if (!c.InClip(px, py))
            return false;
        bool same = pix(px, py) == key;
        return type == FLOODFILLSURFACE ? same : !same;
    };
    if (!fillable(s.x(), s.y()))
        return FALSE;
    // The mask records which pixels were visited and later serves as the coverage for the brush.
    // The image is not written during the search, so colour tests keep seeing the old pixels.
    QImage mask(area.size(), QImage::Format_Alpha8);
    mask.fill(0);
    auto marked = [&](int px, int py) { return mask.constScanLine(py - area.top())[px - area.left()] != 0; };
    std::vector<QPoint> stack {s};
    while (!stack.empty()) {
        QPoint p = stack.back();
        stack.pop_back();
        int py = p.y();
        // A run found after this seed was pushed may already have covered it.
        if (marked(p.x(), py) || !fillable(p.x(), py))
            continue;
        int x0 = p.x(), x1 = p.x();
        while (x0 - 1 >= area.left() && !marked(x0 - 1, py) && fillable(x0 - 1, py))
            --x0;
        while (x1 + 1 <= area.right() && !marked(x1 + 1, py) && fillable(x1 + 1, py))
            ++x1;
        uchar* row = mask.scanLine(py - area.top());
        for (int px = x0; px <= x1; ++px)
            row[px - area.left()] = 255;
        for (int ny : {py - 1, py + 1}) {
            if (ny < area.top() || ny > area.bottom())
                continue;
            // Pushes one seed for each open stretch in the neighbouring row. For a run from 2 to 8
            // with 2, 3, 6 and 7 open, the seeds are 2 and 6, and each grows to its full run when
            // popped.
            bool inRun = false;
            for (int px = x0; px <= x1; ++px) {
                bool ok = !marked(px, ny) && fillable(px, ny);
                if (ok && !inRun)
                    stack.push_back(QPoint(px, ny));
                inRun = ok;
            }
        }
    }
    BrushPaint bp(*dc, dc->st.brushObj.get(), c.Offset());
    // The brush is applied in one pass by plain copying, not with the context's raster operation.
    c.ApplyMask(mask, area.topLeft(), bp, R2_COPYPEN);
    return TRUE;
}

BOOL FloodFill(HDC hdc, int x, int y, COLORREF border) { return ExtFloodFill(hdc, x, y, border, FLOODFILLBORDER); }
