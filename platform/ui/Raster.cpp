/*
 * Draws one operation of a DC straight into the 32-bit pixels of its surface's image. Building a
 * Canvas fetches that image, works out the offset from logical to image coordinates and reduces
 * the clip to one rectangle or, failing that, a region. Fills, mask work and lines then combine
 * their colour with each pixel under a raster operation, while wide pens are first rasterised into
 * a coverage mask. The areas touched gather in one rectangle, which the destructor reports to the
 * surface. Text and images go through a QPainter that stays with the DC between canvases.
 */
#include "platform/ui/Raster.h"

#include <QColorSpace>

#include <cstdlib>

namespace qv::gdi {

namespace {
// Hatch rows, 8x8, bit 7 is the leftmost pixel.
const uint8_t kHatch[6][8] = {
    {0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00}, // HS_HORIZONTAL
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08}, // HS_VERTICAL
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01}, // HS_FDIAGONAL
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80}, // HS_BDIAGONAL
    {0x08, 0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08}, // HS_CROSS
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81}, // HS_DIAGCROSS
};
} // namespace

// Takes the DC's colours and modes as they are now, so later changes to the DC do not reach this
// object. The image offset is added to the brush origin because At() is asked in image pixels, not
// device ones.
BrushPaint::BrushPaint(const Dc& dc, const Brush* b, QPoint imageOffset) : brush(b)
{
    color = b ? ToPixel(b->color) : 0;
    bk = ToPixel(dc.st.bk);
    text = ToPixel(dc.st.text);
    opaque = dc.st.bkMode == OPAQUE;
    org = dc.st.brushOrg + imageOffset;
}

bool BrushPaint::At(int x, int y, uint32_t& out) const
{
    if (!brush)
        return false;
    switch (brush->style) {
    case BS_SOLID: out = color; return true;
    case BS_HATCHED: {
        // The mask also wraps negative distances: 3 pixels left of the origin, -3 & 7 is 5, so the
        // hatch runs on unbroken across the origin.
        int px = (x - org.x()) & 7, py = (y - org.y()) & 7;
        // An unknown hatch number falls back to row set 0, which keeps the table index in range.
        int h = brush->hatch >= 0 && brush->hatch < 6 ? brush->hatch : 0;
        if (kHatch[h][py] & (0x80 >> px)) {
            out = color;
            return true;
        }
        // Between the hatch lines an opaque DC shows the background colour; a transparent one
        // leaves the pixel alone, which false tells the caller.
        if (opaque) {
            out = bk;
            return true;
        }
        return false;
    }
    case BS_PATTERN: {
        const QImage* img = brush->pattern.get();
        if (!img || img->isNull())
            return false;
        int w = img->width(), h = img->height();
        // The remainder keeps the sign of the distance, so the width is added and a second
        // remainder taken: for -3 and a width of 8, -3 + 8 gives column 5.
        int px = ((x - org.x()) % w + w) % w, py = ((y - org.y()) % h + h) % h;
        // Pixels are read as 32-bit words, so a pattern has to be held in a 32-bit format. The
        // alpha byte is forced to opaque.
        uint32_t v = reinterpret_cast<const uint32_t*>(img->constScanLine(py))[px] | 0xFF000000u;
        if (brush->monoPattern)
            v = (v & 0xFFFFFF) ? bk : text; // 0 bits take the text colour, 1 bits the background
        out = v;
        return true;
    }
    default: return false;
    }
}

// An early return leaves m_img null and the bounds empty, so Ok() is false. Span and FillRect then
// draw nothing, but Painter() reads m_img unchecked and needs Ok() first.
Canvas::Canvas(Dc& d) : dc(d)
{
    rop2 = dc.st.rop2;
    if (!dc.surface)
        return;
    // A window that has drawn nothing yet gets its image only for something that shows.
    if (!dc.surface->ImageMade() && (!dc.surface->Shown() || dc.Clip().isEmpty()))
        return;
    QImage* img = dc.surface->Image();
    if (!img || img->isNull())
        return;
    // Every pixel routine here reads and writes uint32_t, so other formats are converted in the
    // surface's own image. This has to come before bits(), since the conversion replaces the pixel
    // memory.
    if (img->format() != QImage::Format_RGB32 && img->format() != QImage::Format_ARGB32)
        *img = img->convertToFormat(QImage::Format_RGB32);
    m_img = img;
    // bits() makes a shared QImage copy itself first, so drawing here does not change other images
    // that share the pixels.
    m_bits = img->bits();
    m_bpl = img->bytesPerLine();
    m_overlay = dc.surface->XorOverlay();
    m_imageOffset = dc.surface->ImageOffset();
    QPoint lo = dc.LogicalToDeviceOffset() + m_imageOffset;
    m_dx = lo.x();
    m_dy = lo.y();
    // Most drawing happens without clip regions: keep to rectangles then.
    QRect sys;
    // The rectangle path holds only while the surface's clip, the paint clip and the user clip are
    // each no more than one rectangle. An empty region has no rectangles and an empty bounding
    // box, which leaves nothing to draw.
    bool rect = dc.surface->DeviceClipRect(sys);
    if (rect && dc.paintClip && dc.paintClip->rectCount() > 1)
        rect = false;
    if (rect && dc.st.userClip && dc.st.userClip->rectCount() > 1)
        rect = false;
    if (rect) {
        if (dc.paintClip)
            sys &= dc.paintClip->boundingRect();
        if (dc.st.userClip)
            sys &= dc.st.userClip->boundingRect();
        m_bounds = sys.translated(m_imageOffset) & img->rect();
        m_simple = true;
    } else {
        // Intersecting regions is costly, so the result stays on the DC together with everything
        // it was made from. Any new input to the intersection has to join both this comparison and
        // the stored fields, or an outdated clip would be used.
        Dc::ClipMemo& memo = dc.clipMemo;
        QRegion device = dc.surface->DeviceClip();
        auto same = [](const std::optional<QRegion>& a, const std::optional<QRegion>& b) {
            return a.has_value() == b.has_value() && (!a || *a == *b);
        };
        if (!memo.set || memo.imageOffset != m_imageOffset || memo.image != img->rect() || !(memo.device == device) ||
            !same(memo.paint, dc.paintClip) || !same(memo.user, dc.st.userClip)) {
            QRegion r = device;
            if (dc.paintClip)
                r &= *dc.paintClip;
            if (dc.st.userClip)
                r &= *dc.st.userClip;
            memo.result = r.translated(m_imageOffset) & QRegion(img->rect());
            memo.device = std::move(device);
            memo.paint = dc.paintClip;
            memo.user = dc.st.userClip;
            memo.imageOffset = m_imageOffset;
            memo.image = img->rect();
            memo.set = true;
        }
        m_clip = memo.result;
        m_bounds = m_clip.boundingRect();
        // The intersection can shrink to a single rectangle, or to none. The bounds then describe
        // it fully and the faster paths apply.
        m_simple = m_clip.rectCount() <= 1;
    }
    // Plain copies of the bounds for the inline InClip(). Whoever changes m_bounds has to change
    // these too, as CosmeticLine does.
    m_bl = m_bounds.left();
    m_bt = m_bounds.top();
    m_br = m_bounds.right();
    m_bb = m_bounds.bottom();
}

// Reports all of the canvas's work as one rectangle, cut to the clip bounds and moved back from
// image to device coordinates. It may cover pixels that were not written, as it is a union of
// boxes.
Canvas::~Canvas()
{
    if (m_img && !m_changed.isEmpty() && dc.surface) {
        QRect r = m_changed & m_bounds;
        if (!r.isEmpty())
            dc.surface->Changed(r.translated(-m_imageOffset));
    }
}

void Canvas::Span(int x0, int x1, int y, uint32_t color, int rop)
{
    if (y < m_bounds.top() || y > m_bounds.bottom())
        return;
    if (x0 < m_bounds.left())
        x0 = m_bounds.left();
    // x1 is exclusive while QRect::right() is the last column inside: with bounds 0 to 99, an x1
    // of 150 becomes 100.
    if (x1 > m_bounds.right() + 1)
        x1 = m_bounds.right() + 1;
    if (x0 >= x1)
        return;
    uint32_t* row = reinterpret_cast<uint32_t*>(m_bits + size_t(y) * m_bpl);
    if (m_simple) {
        if (rop == R2_COPYPEN && !m_overlay) {
            std::fill(row + x0, row + x1, color);
        } else {
            for (int x = x0; x < x1; ++x)
                row[x] = Apply(rop, color, row[x]);
        }
    } else {
        bool copy = rop == R2_COPYPEN && !m_overlay;
        for (const QRect& r : m_clip) {
            if (y < r.top() || y > r.bottom())
                continue;
            int a = std::max(x0, r.left()), b = std::min(x1, r.right() + 1);
            // Where the run misses this rectangle, a is not below b and the loop in the other
            // branch makes no pass.
            if (copy && a < b)
                std::fill(row + a, row + b, color);
            else
                for (int x = a; x < b; ++x)
                    row[x] = Apply(rop, color, row[x]);
        }
    }
    Touch(QRect(x0, y, x1 - x0, 1));
}

// Picks the cheapest way that gives the right pixels: whole rows for a solid copy, rectangle by
// rectangle through a complex clip, spans for other raster operations, and pixel by pixel for
// hatches and patterns.
void Canvas::FillRect(const QRect& r0, const BrushPaint& b, int rop)
{
    if (b.Null())
        return;
    QRect r = r0 & m_bounds;
    if (r.isEmpty())
        return;
    if (b.Solid()) {
        if (m_simple && rop == R2_COPYPEN && !m_overlay) {
            // The common fill (a cell's background): rows filled, the rectangle marked once.
            for (int y = r.top(); y <= r.bottom(); ++y) {
                uint32_t* row = reinterpret_cast<uint32_t*>(m_bits + size_t(y) * m_bpl);
                std::fill(row + r.left(), row + r.right() + 1, b.color);
            }
            Touch(r);
            return;
        }
        if (!m_simple) {
            // Each of the clip's rectangles that meets the fill is filled whole: a paint's update
            // of many cells has many, and going through them row by row cost more than the fill.
            const bool copy = rop == R2_COPYPEN && !m_overlay;
            for (const QRect& c : m_clip) {
                const QRect a = c & r;
                if (a.isEmpty())
                    continue;
                for (int y = a.top(); y <= a.bottom(); ++y) {
                    uint32_t* row = reinterpret_cast<uint32_t*>(m_bits + size_t(y) * m_bpl);
                    if (copy)
                        std::fill(row + a.left(), row + a.right() + 1, b.color);
                    else
                        for (int x = a.left(); x <= a.right(); ++x)
                            row[x] = Apply(rop, b.color, row[x]);
                }
            }
            Touch(r);
            return;
        }
        for (int y = r.top(); y <= r.bottom(); ++y)
            Span(r.left(), r.right() + 1, y, b.color, rop);
        return;
    }
    for (int y = r.top(); y <= r.bottom(); ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(m_bits + size_t(y) * m_bpl);
        for (int x = r.left(); x <= r.right(); ++x) {
            uint32_t c;
            // At() sets c only when it returns true, so the order of the tests matters: a pixel
            // the brush leaves open must not be written.
            if (InClip(x, y) && b.At(x, y, c))
                row[x] = Apply(rop, c, row[x]);
        }
    }
    Touch(r);
}

// Paints the brush wherever the mask byte is not zero and the exclude byte, if there is one, is
// zero. Both images are read with the same row and column, so exclude must be at least as large as
// the mask and share its origin.
void Canvas::ApplyMask(const QImage& mask, QPoint origin, const BrushPaint& b, int rop, const QImage* exclude)
{
    if (b.Null() || mask.isNull())
        return;
    // Cutting the area to the mask's own rectangle also keeps the row and column subtractions
    // below inside the mask.
    QRect area = QRect(origin, mask.size()) & m_bounds;
    if (area.isEmpty())
        return;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const uchar* m = mask.constScanLine(y - origin.y());
        const uchar* ex = exclude ? exclude->constScanLine(y - origin.y()) : nullptr;
        uint32_t* row = reinterpret_cast<uint32_t*>(m_bits + size_t(y) * m_bpl);
        for (int x = area.left(); x <= area.right(); ++x) {
            int mx = x - origin.x();
            if (!m[mx] || (ex && ex[mx]))
                continue;
            uint32_t c;
            if (InClip(x, y) && b.At(x, y, c))
                row[x] = Apply(rop, c, row[x]);
        }
    }
    Touch(area);
}

// The single-colour form of ApplyMask, used for pens: no brush is asked, so each covered pixel
// inside the clip is written.
void Canvas::ApplyMaskColor(const QImage& mask, QPoint origin, uint32_t color, int rop)
{
    if (mask.isNull())
        return;
    QRect area = QRect(origin, mask.size()) & m_bounds;
    if (area.isEmpty())
        return;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const uchar* m = mask.constScanLine(y - origin.y());
        uint32_t* row = reinterpret_cast<uint32_t*>(m_bits + size_t(y) * m_bpl);
        for (int x = area.left(); x <= area.right(); ++x)
            if (m[x - origin.x()] && InClip(x, y))
                row[x] = Apply(rop, color, row[x]);
    }
    Touch(area);
}

// Lengths alternate between dash and gap, starting with a dash. The lists are static, so the
// returned reference stays valid. Styles without a list here, user styles among them, come back
// empty and are drawn solid by CosmeticLine.
const std::vector<int>& CosmeticDashes(const Pen& pen)
{
    static const std::vector<int> none;
    static const std::vector<int> dash {18, 6}, dot {3, 3}, dashDot {9, 6, 3, 6}, dashDotDot {9, 3, 3, 3, 3, 3},
        alternate {1, 1};
    if (pen.width > 1 && !pen.Geometric())
        return none; // styled pens are solid once wider than a pixel
    switch (pen.Dash()) {
    case PS_DASH: return dash;
    case PS_DOT: return dot;
    case PS_DASHDOT: return dashDot;
    case PS_DASHDOTDOT: return dashDotDot;
    case PS_ALTERNATE: return alternate;
    default: return none;
    }
}

// Steps along the longer axis and derives the other coordinate by integer rounding. The dash state
// is counted for the hidden steps as well, so a polyline's pattern does not depend on what is
// clipped. Without last the end pixel is left for the next segment, which would otherwise draw it
// twice and undo it under XOR.
void Canvas::CosmeticLine(int x0, int y0, int x1, int y1, const Pen& pen, DashState& ds, bool last)
{
    const std::vector<int>& dashes = CosmeticDashes(pen);
    if (!m_simple) {
        // Through each of the clip's rectangles in turn, as through a simple clip: they never
        // overlap, and each pass starts from the same dash state and ends in the same one. A
        // solid line skips the rectangles its box misses.
        const QRect box(QPoint(std::min(x0, x1), std::min(y0, y1)), QPoint(std::max(x0, x1), std::max(y0, y1)));
        const QRect bounds = m_bounds;
        const DashState start = ds;
        bool walked = false;
        for (const QRect& r : m_clip) {
            if (dashes.empty() && !r.intersects(box))
                continue;
            // Each pass counts the dashes of the whole line, so it must begin from the state
            // before the line; running on from the previous pass would shift the pattern.
            ds = start;
            // Posing as a simple clip stops the nested call from splitting again and makes
            // InClip() test this one rectangle. The real values are put back after the loop.
            m_simple = true;
            m_bounds = r;
            m_bl = r.left(), m_bt = r.top(), m_br = r.right(), m_bb = r.bottom();
            CosmeticLine(x0, y0, x1, y1, pen, ds, last);
            walked = true;
        }
        m_simple = false;
        m_bounds = bounds;
        m_bl = bounds.left(), m_bt = bounds.top(), m_br = bounds.right(), m_bb = bounds.bottom();
        if (!walked)
            ds = start; // a solid line: no dash state to carry
        return;
    }
    uint32_t color = ToPixel(pen.color);
    uint32_t bk = ToPixel(dc.st.bk);
    bool opaque = dc.st.bkMode == OPAQUE;
    // Worked out in 64 bits, as the difference of two int coordinates can exceed an int.
    int64_t dx = std::llabs(int64_t(x1) - x0), dy = std::llabs(int64_t(y1) - y0);
    int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    bool xMajor = dx >= dy;
    int64_t major = xMajor ? dx : dy, minor = xMajor ? dy : dx;
    // From x 2 to 5 there are 3 steps, pixels 2, 3 and 4; last adds pixel 5. A line of no length
    // draws one pixel with last and none without.
    int64_t steps = major + (last ? 1 : 0);
    if (steps == 0)
        return;
    // Only the steps whose major coordinate lies within the clip are walked; the dash phase
    // still counts the others.
    int64_t k0 = 0, k1 = steps;
    {
        int64_t a = xMajor ? x0 : y0;
        int s = xMajor ? sx : sy;
        int64_t lo = xMajor ? m_bounds.left() : m_bounds.top();
        int64_t hi = xMajor ? m_bounds.right() : m_bounds.bottom();
        // The steps at which the line enters and leaves the clip along its longer axis. Going
        // right from 10 to 500 with a clip of 100 to 199, kLo is 90 and kHi 189, so steps 90 up to
        // but not including 190 are walked. Going left, the two edges swap roles.
        int64_t kLo = s > 0 ? lo - a : a - hi, kHi = s > 0 ? hi - a : a - lo;
        k0 = std::max<int64_t>(0, kLo);
        k1 = std::min<int64_t>(steps, kHi + 1);
        // A level or upright line beside the clip walks no step.
        const int64_t fixed = xMajor ? y0 : x0;
        if (minor == 0 && (fixed < (xMajor ? m_bounds.top() : m_bounds.left()) ||
                           fixed > (xMajor ? m_bounds.bottom() : m_bounds.right())))
            k1 = k0;
    }
    // Moves the dash state on by n steps without drawing. Whole repeats are dropped first: 1000
    // steps of the 18 and 6 pattern become 1000 % 48 = 40, which from a fresh state ends in a dash
    // with 2 pixels left.
    auto advanceDash = [&](int64_t n) {
        if (dashes.empty() || n <= 0)
            return;
        int64_t period = 0;
        for (int d : dashes)
            period += d;
        n %= period * 2;
        for (int64_t i = 0; i < n; ++i) {
            if (ds.left <= 0) {
                if (ds.left == 0)
                    ds.index = (ds.index + 1) % int(dashes.size());
                ds.left = dashes[size_t(ds.index)];
            }
            --ds.left;
        }
    };
    // Nothing is visible, but the next segment must still find the phase as if this one had been
    // drawn.
    if (k0 >= k1) {
        advanceDash(steps);
        return;
    }
    advanceDash(k0);
    // Minor offset at step k is round(k * minor / major): kept as quotient and remainder.
    int64_t den = 2 * std::max<int64_t>(major, 1);
    // Adding major, half of den, does the rounding. For 10 across and 4 down at step 3, num is 24
    // + 10 = 34 and den 20, giving offset 1 and remainder 14; the next step adds 8, and 22 carries
    // to offset 2.
    int64_t num = 2 * k0 * minor + major;
    int64_t q = num / den, rem = num % den;
    int64_t inc = 2 * minor;
    int64_t xMa = (xMajor ? x0 : y0) + (xMajor ? sx : sy) * k0;
    int sMa = xMajor ? sx : sy, sMi = xMajor ? sy : sx;
    int64_t mi0 = xMajor ? y0 : x0;
    if (dashes.empty() && m_simple && !m_overlay && (rop2 == R2_COPYPEN || rop2 == R2_XORPEN)) {
        // The common solid pen: no dash state, no clip region, no generic raster operation.
        const bool copy = rop2 == R2_COPYPEN;
        // Without its top byte the colour leaves the pixel's alpha byte unchanged under XOR.
        const uint32_t xorv = color & 0xFFFFFF;
        for (int64_t k = k0; k < k1; ++k) {
            int64_t mi = mi0 + sMi * q;
            int x = int(xMajor ? xMa : mi), y = int(xMajor ? mi : xMa);
            // The step range limits only the longer axis; a slanted line can still leave the clip
            // along the other one.
            if (x >= m_bl && x <= m_br && y >= m_bt && y <= m_bb) {
                uint32_t* px = reinterpret_cast<uint32_t*>(m_bits + size_t(y) * m_bpl) + x;
                *px = copy ? color : (*px ^ xorv);
            }
            xMa += sMa;
            rem += inc;
            while (rem >= den) {
                rem -= den;
                ++q;
            }
        }
        // Empties the general loop below, so the line is not drawn a second time.
        k0 = k1;
    }
    for (int64_t k = k0; k < k1; ++k) {
        int x = int(xMajor ? xMa : mi0 + sMi * q);
        int y = int(xMajor ? mi0 + sMi * q : xMa);
        if (dashes.empty()) {
            Plot(x, y, color, rop2);
        } else {
            // A count of -1 marks a fresh state and loads the current entry; 0 means the entry is
            // used up and the next one is due. Treating both alike would make a new line start
            // with a gap.
            if (ds.left <= 0) {
                if (ds.left == 0)
                    ds.index = (ds.index + 1) % int(dashes.size());
                ds.left = dashes[size_t(ds.index)];
            }
            if ((ds.index & 1) == 0)
                Plot(x, y, color, rop2);
            else if (opaque)
                Plot(x, y, bk, rop2);
            --ds.left;
        }
        xMa += sMa;
        rem += inc;
        while (rem >= den) {
            rem -= den;
            ++q;
        }
    }
    // Together with the steps skipped before the clip and those walked, this brings the count to
    // exactly steps.
    advanceDash(steps - k1);
    QRect box(QPoint(int(std::max<int64_t>(std::min(x0, x1), m_bounds.left())),
                     int(std::max<int64_t>(std::min(y0, y1), m_bounds.top()))),
              QPoint(int(std::min<int64_t>(std::max(x0, x1), m_bounds.right())),
                     int(std::min<int64_t>(std::max(y0, y1), m_bounds.bottom()))));
    Touch(box);
}

// Returns a null image, with origin untouched, when nothing falls within limit; the mask routines
// ignore such an image. The box comes from the control points, which enclose the curves, widened
// for the pen: a width of 5 adds 4.5 on each side.
QImage PathMask(const QPainterPath& path, bool fill, const QPen& pen, QPoint& origin, const QRect& limit)
{
    double margin = pen.style() == Qt::NoPen ? 1 : pen.widthF() / 2 + 2;
    QRectF br = path.controlPointRect().adjusted(-margin, -margin, margin, margin);
    QRect box = br.toAlignedRect() & limit;
    if (box.isEmpty())
        return {};
    QImage mask(box.size(), QImage::Format_Alpha8);
    mask.fill(0);
    QPainter p(&mask);
    // Without antialiasing a pixel is either covered or not, which the mask routines rely on: they
    // treat any non-zero byte as full coverage.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.translate(-box.left(), -box.top());
    p.setPen(pen);
    p.setBrush(fill ? QBrush(Qt::white) : QBrush(Qt::NoBrush));
    p.drawPath(path);
    p.end();
    origin = box.topLeft();
    return mask;
}

// The white pen only marks coverage; the pen's colour and the raster operation come in when the
// mask is applied. Since the whole outline is one mask, a pixel where the path crosses itself is
// combined once, which matters under XOR.
void Canvas::StrokePath(const QPainterPath& path, const Pen& pen, bool closed)
{
    (void)closed;
    if (pen.Dash() == PS_NULL)
        return;
    QPen qp(Qt::white);
    qp.setWidth(std::max(1, pen.width));
    if (pen.Geometric()) {
        switch (pen.style & PS_ENDCAP_MASK) {
        case PS_ENDCAP_SQUARE: qp.setCapStyle(Qt::SquareCap); break;
        case PS_ENDCAP_FLAT: qp.setCapStyle(Qt::FlatCap); break;
        default: qp.setCapStyle(Qt::RoundCap);
        }
        switch (pen.style & PS_JOIN_MASK) {
        case PS_JOIN_BEVEL: qp.setJoinStyle(Qt::BevelJoin); break;
        case PS_JOIN_MITER: qp.setJoinStyle(Qt::MiterJoin); break;
        default: qp.setJoinStyle(Qt::RoundJoin);
        }
        switch (pen.Dash()) {
        case PS_DASH: qp.setStyle(Qt::DashLine); break;
        case PS_DOT: qp.setStyle(Qt::DotLine); break;
        case PS_DASHDOT: qp.setStyle(Qt::DashDotLine); break;
        case PS_DASHDOTDOT: qp.setStyle(Qt::DashDotDotLine); break;
        case PS_USERSTYLE:
            if (!pen.user.empty()) {
                QList<qreal> pattern;
                // Qt counts dash lengths in pen widths: a length of 12 with a pen 4 wide becomes
                // 3. The lower limit keeps a zero length from becoming a zero entry.
                for (DWORD v : pen.user)
                    pattern << std::max<qreal>(0.01, qreal(v) / qp.widthF());
                // Qt expects pairs of dash and gap, so an odd list repeats its last length: 5, 2,
                // 3 becomes 5, 2, 3, 3.
                if (pattern.size() % 2)
                    pattern << pattern.back();
                qp.setDashPattern(pattern);
            }
            break;
        default: break;
        }
    } else {
        qp.setCapStyle(Qt::RoundCap);
        qp.setJoinStyle(Qt::RoundJoin);
    }
    QPoint origin;
    QImage mask = PathMask(path, false, qp, origin, m_bounds);
    ApplyMaskColor(mask, origin, ToPixel(pen.color), rop2);
}

// Reuses the DC's painter if everything it was begun with still matches, and begins a new one
// otherwise. What is drawn through it is not recorded in m_changed, so the caller has to Touch()
// the area.
QPainter& Canvas::Painter()
{
    if (m_painter)
        return *m_painter;
    std::shared_ptr<HeldPainter>& held = dc.painter;
    const QPoint origin(m_dx, m_dy);
    // Any property copied into the holder below has to be compared here as well, or a painter with
    // old memory, clip or offset would go on being used.
    if (held &&
        (held->bits != m_bits || held->size != m_img->size() || held->bpl != m_bpl || held->format != m_img->format() ||
         held->dpr != m_img->devicePixelRatio() || held->dpmX != m_img->dotsPerMeterX() ||
         held->dpmY != m_img->dotsPerMeterY() || held->simple != m_simple || held->origin != origin ||
         (m_simple ? held->bounds != m_bounds : held->clip != m_clip)))
        held.reset();
    if (!held) {
        held = std::make_shared<HeldPainter>();
        HeldPainter& h = *held;
        h.bits = m_bits;
        h.size = m_img->size();
        h.bpl = m_bpl;
        h.format = m_img->format();
        h.dpr = m_img->devicePixelRatio();
        h.dpmX = m_img->dotsPerMeterX();
        h.dpmY = m_img->dotsPerMeterY();
        h.simple = m_simple;
        h.bounds = m_bounds;
        h.clip = m_clip;
        h.origin = origin;
        // The metrics the surface's image has (fonts resolve by the device's resolution).
        h.target = QImage(m_bits, h.size.width(), h.size.height(), m_bpl, h.format);
        h.target.setDevicePixelRatio(h.dpr);
        h.target.setDotsPerMeterX(h.dpmX);
        h.target.setDotsPerMeterY(h.dpmY);
        if (m_img->colorSpace().isValid())
            h.target.setColorSpace(m_img->colorSpace());
        h.painter.begin(&h.target);
        // The clip is in image pixels, so it is set before the translation; afterwards Qt would
        // take it as logical coordinates and shift it.
        if (!m_simple)
            h.painter.setClipRegion(m_clip);
        else if (m_bounds != m_img->rect())
            h.painter.setClipRect(m_bounds);
        h.painter.translate(m_dx, m_dy);
    }
    m_painter = &held->painter;
    return *m_painter;
}

} // namespace qv::gdi
