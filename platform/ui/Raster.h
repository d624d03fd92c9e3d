#pragma once
// Internal: pixel work of one drawing operation on a DC. Coordinates here are image pixels.
// Pen pixels and fills go through our own code so that raster operations are exact; shapes
// are first rasterised (aliased) into a coverage mask, then applied pixel by pixel.
#include <QPainter>
#include <QPainterPath>

#include "platform/ui/GdiCore.h"

namespace qv::gdi {

inline uint32_t Rop2(int rop, uint32_t p, uint32_t d)
{
    switch (rop) {
    case R2_COPYPEN: return p;
    case R2_XORPEN: return (p ^ d) | 0xFF000000u;
    case R2_NOT: return ~d | 0xFF000000u;
    case R2_NOTXORPEN: return ~(p ^ d) | 0xFF000000u;
    case R2_NOP: return d;
    case R2_BLACK: return 0xFF000000u;
    case R2_WHITE: return 0xFFFFFFFFu;
    default: {
        uint32_t code = uint32_t(rop - 1) & 0xF, r = 0;
        for (int i = 0; i < 4; ++i)
            if ((code >> i) & 1)
                r |= ((i & 2) ? p : ~p) & ((i & 1) ? d : ~d);
        return r | 0xFF000000u;
    }
    }
}

// Ternary raster operation: bit (p<<2 | s<<1 | d) of the code byte gives the result bit.
inline uint32_t Rop3(uint8_t code, uint32_t p, uint32_t s, uint32_t d)
{
    switch (code) {
    case 0xCC: return s;
    case 0xF0: return p;
    case 0x55: return ~d | 0xFF000000u;
    case 0x5A: return (p ^ d) | 0xFF000000u;
    case 0x66: return (s ^ d) | 0xFF000000u;
    case 0x88: return (s & d) | 0xFF000000u;
    case 0xEE: return s | d;
    case 0x33: return ~s | 0xFF000000u;
    case 0x00: return 0xFF000000u;
    case 0xFF: return 0xFFFFFFFFu;
    default: {
        uint32_t r = 0;
        for (int i = 0; i < 8; ++i)
            if ((code >> i) & 1)
                r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
        return r | 0xFF000000u;
    }
    }
}

// Colour of a brush at an image pixel; false where the brush leaves the pixel alone.
struct BrushPaint
{
    const Brush* brush = nullptr;
    uint32_t color = 0, bk = 0, text = 0;
    bool opaque = true;
    QPoint org; // brush origin in image coordinates
    BrushPaint() = default;
    BrushPaint(const Dc& dc, const Brush* b, QPoint imageOffset);
    bool Null() const { return !brush || brush->style == BS_NULL; }
    bool Solid() const { return brush && brush->style == BS_SOLID; }
    bool At(int x, int y, uint32_t& out) const;
};

// A painter kept on a DC's pixels from one drawing call to the next: beginning one costs more
// than most texts a list draws. It paints on an image of its own over the DC's pixel memory, not
// on the surface's image (which a resize or another bitmap replaces, freeing what a painter on it
// holds), and it is used again only while that memory, its geometry, the clip and the origin are
// those it began with; the raster engine writes every call through, so what reads the pixels
// between calls sees them whole.
struct HeldPainter
{
    QImage target; // over the DC's pixels; declared before the painter, which ends first
    QPainter painter;
    const uchar* bits = nullptr;
    QSize size;
    qsizetype bpl = 0;
    QImage::Format format = QImage::Format_Invalid;
    qreal dpr = 1;
    int dpmX = 0, dpmY = 0;
    bool simple = true;
    QRect bounds;
    QRegion clip;
    QPoint origin;
    // The glyphs of the last short text drawn, whose memory the next one uses again.
    FontInfo::Shaped text;
    // The solid one-pixel pen the texts last left the painter with (texts draw with no other).
    bool textPenSet = false;
    uint32_t textPen = 0;
};

class Canvas
{
public:
    explicit Canvas(Dc& dc);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    bool Ok() const { return m_img && !m_bounds.isEmpty(); }
    bool Simple() const { return m_simple; }
    QImage* Image() const { return m_img; }
    // The image's pixels as this canvas writes them.
    uchar* Bits() const { return m_bits; }
    qsizetype BytesPerLine() const { return m_bpl; }
    // Logical coordinates to image coordinates.
    int X(int x) const { return x + m_dx; }
    int Y(int y) const { return y + m_dy; }
    QPoint P(int x, int y) const { return QPoint(x + m_dx, y + m_dy); }
    QPoint Offset() const { return QPoint(m_dx, m_dy); }
    // The clip region; only meaningful when the clip is not Simple().
    const QRegion& Clip() const { return m_clip; }
    const QRect& ClipBounds() const { return m_bounds; }
    bool InClip(int x, int y) const
    {
        // QRect::contains is not inline; this is the innermost test of every pen pixel.
        if (x < m_bl || x > m_br || y < m_bt || y > m_bb)
            return false;
        return m_simple || InClipRects(x, y);
    }
    bool Overlay() const { return m_overlay; }

    void Plot(int x, int y, uint32_t color, int rop2)
    {
        if (!InClip(x, y))
            return;
        uint32_t* px = reinterpret_cast<uint32_t*>(m_bits + size_t(y) * m_bpl) + x;
        *px = Apply(rop2, color, *px);
    }
    uint32_t Apply(int rop2, uint32_t p, uint32_t d) const
    {
        if (m_overlay) {
            // The overlay holds what is XORed onto the windows under it.
            if (rop2 == R2_NOP)
                return d;
            if (rop2 == R2_NOT)
                p = 0xFFFFFFFFu;
            else if (rop2 == R2_NOTXORPEN)
                p = ~p;
            return (p ^ d) | 0xFF000000u;
        }
        return Rop2(rop2, p, d);
    }
    // Horizontal run [x0, x1) on row y.
    void Span(int x0, int x1, int y, uint32_t color, int rop2);
    void FillRect(const QRect& r, const BrushPaint& b, int rop2);
    // Coverage mask (Alpha8, non-zero = covered) placed at origin in image coordinates.
    void ApplyMask(const QImage& mask, QPoint origin, const BrushPaint& b, int rop2, const QImage* exclude = nullptr);
    void ApplyMaskColor(const QImage& mask, QPoint origin, uint32_t color, int rop2);
    void Touch(const QRect& r) { m_changed |= r; }

    // Cosmetic (one pixel) line in image coordinates, end pixel left out; the dash phase
    // runs on over consecutive segments.
    struct DashState
    {
        int index = 0;
        int left = -1;
    };
    void CosmeticLine(int x0, int y0, int x1, int y1, const Pen& pen, DashState& ds, bool last);
    // Pen outline of a path given in image pixel-centre coordinates (wide or geometric pens).
    void StrokePath(const QPainterPath& path, const Pen& pen, bool closed);
    // A painter on the image clipped to the DC (text and images), opened on demand.
    QPainter& Painter();
    // The painter's holder, with room for a short text's glyphs (the painter opened if it is not).
    HeldPainter& Held()
    {
        Painter();
        return *dc.painter;
    }

    Dc& dc;
    int rop2 = R2_COPYPEN;

private:
    QImage* m_img = nullptr;
    uchar* m_bits = nullptr;
    qsizetype m_bpl = 0;
    int m_dx = 0, m_dy = 0;
    QRegion m_clip;
    // The clip's rectangle a pixel was last found in: pixels come along lines and glyph rows.
    mutable const QRect* m_hit = nullptr;
    bool InClipRects(int x, int y) const
    {
        auto in = [x, y](const QRect* r) {
            return x >= r->left() && x <= r->right() && y >= r->top() && y <= r->bottom();
        };
        if (m_hit && in(m_hit))
            return true;
        for (const QRect* r = m_clip.begin(); r != m_clip.end(); ++r)
            if (in(r)) {
                m_hit = r;
                return true;
            }
        return false;
    }
    QRect m_bounds;
    int m_bl = 0, m_bt = 0, m_br = -1, m_bb = -1; // m_bounds, inclusive
    bool m_simple = true;
    bool m_overlay = false;
    QRect m_changed;
    QPainter* m_painter = nullptr; // the DC's held painter once a call needs one
    QPoint m_imageOffset;
};

// Dash lengths of the cosmetic styles; empty for solid.
const std::vector<int>& CosmeticDashes(const Pen& pen);
// Rasterises a path into an Alpha8 mask of its bounding box (plus margin); origin receives the
// mask's top-left corner in the path's coordinates.
QImage PathMask(const QPainterPath& path, bool fill, const QPen& pen, QPoint& origin, const QRect& limit);

} // namespace qv::gdi
