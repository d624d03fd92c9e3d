// Block transfers: BitBlt, StretchBlt, PatBlt, TransparentBlt.
#include <cstring>

#include "platform/ui/Raster.h"

using namespace qv::gdi;

namespace {

// The code is a truth table of eight results, indexed by pattern (4), source (2) and destination
// (1). Shifting by two lines up the results that differ only in the source bit, and 0x33 keeps
// those four pairs. 0xCC gives 0x33, so it reads the source; 0xF0 gives 0, so it does not.
bool UsesSource(uint8_t code) { return (((code >> 2) ^ code) & 0x33) != 0; }
// The same test for the pattern bit, four places apart: 0xF0 gives 0x0F, 0xCC gives 0.
bool UsesPattern(uint8_t code) { return (((code >> 4) ^ code) & 0x0F) != 0; }
// The transfers below read and write 32-bit pixels even for a monochrome bitmap, so only the
// bitmap's recorded depth tells that its results must be forced to black or white.
bool IsMono(const Dc& dc) { return dc.kind == Dc::Memory && dc.st.bitmapObj && dc.st.bitmapObj->bitsPerPixel == 1; }

// The image is borrowed and must live until Blit returns. PrepareSource sets at most one of the
// two conversion flags.
struct Source
{
    const QImage* image = nullptr;
    QRect rect; // source pixels, same size as the destination area
    // Depth conversion between monochrome and colour as GDI does it.
    bool monoToColor = false, colorToMono = false;
    uint32_t fg = 0, bg = 0; // mono to colour: 0 bits -> text colour, 1 bits -> background
    uint32_t srcBk = 0;      // colour to mono: the source's background colour becomes white
};

// One rectangle of the destination, every pixel of it inside the clip.
void BlitRect(Canvas& c, const QRect& area, const QRect& dst, const Source* src, uint8_t code, bool destMono,
              const BrushPaint& bp)
{
    const Dc& dc = c.dc;
    bool pattern = UsesPattern(code);
    uint32_t patMonoBk = ToPixel(dc.st.bk);
    QImage& img = *c.Image();
    // With code 0xCC, no depth conversion and no overlay the result is the source pixel itself, so
    // whole rows can be copied.
    bool plainCopy = code == 0xCC && src && !src->monoToColor && !src->colorToMono && !c.Overlay();
    for (int y = area.top(); y <= area.bottom(); ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(img.scanLine(y));
        const uint32_t* srow = nullptr;
        int sy = 0;
        if (src) {
            sy = src->rect.top() + (y - dst.top());
            // Rows that fall outside the source image leave the destination as it was.
            if (sy < 0 || sy >= src->image->height())
                continue;
            srow = reinterpret_cast<const uint32_t*>(src->image->constScanLine(sy));
        }
        int x0 = area.left(), x1 = area.right();
        if (src) {
            // Only the part of the row that lies on the source image.
            int sx0 = src->rect.left() + (x0 - dst.left());
            // If the row starts at source column -3, the left end moves three pixels to the right.
            if (sx0 < 0)
                x0 -= sx0;
            int sx1 = src->rect.left() + (x1 - dst.left());
            // With a source 10 wide and a last column of 12, the right end moves back by 12 - 9 =
            // 3.
            if (sx1 >= src->image->width())
                x1 -= sx1 - (src->image->width() - 1);
        }
        if (x0 > x1)
            continue;
        if (plainCopy) {
            // memcpy needs separate memory: BitBlt swaps in a copy when both DCs share an image,
            // and StretchBlt reads from a scaled one. The offset uses the trimmed x0, so source
            // and destination stay aligned.
            std::memcpy(row + x0, srow + src->rect.left() + (x0 - dst.left()), size_t(x1 - x0 + 1) * 4);
            continue;
        }
        for (int x = x0; x <= x1; ++x) {
            uint32_t s = 0, p = 0;
            if (src) {
                s = srow[src->rect.left() + (x - dst.left())] | 0xFF000000u;
                if (src->monoToColor)
                    s = (s & 0xFFFFFF) ? src->bg : src->fg;
                else if (src->colorToMono)
                    s = (s & 0xFFFFFF) == (src->srcBk & 0xFFFFFF) ? 0xFFFFFFFFu : 0xFF000000u;
            }
            if (pattern) {
                // Where the brush gives no colour the pattern counts as black, so the operation
                // still has a defined operand.
                if (!bp.At(x, y, p))
                    p = 0xFF000000u;
                // On a monochrome destination the pattern becomes white where it equals the
                // background colour and black elsewhere.
                if (destMono)
                    p = (p & 0xFFFFFF) == (patMonoBk & 0xFFFFFF) ? 0xFFFFFFFFu : 0xFF000000u;
            }
            uint32_t d = row[x];
            uint32_t out;
            // Code 0x55 inverts the destination and has no operand, so it XORs with all ones.
            // Repeating the same transfer on the overlay brings the old colour back.
            if (c.Overlay()) {
                // The overlay only takes XOR work: what a mode would change is XORed on.
                uint32_t v = code == 0x55 ? 0xFFFFFFFFu : (UsesSource(code) ? s : p);
                out = (d ^ v) | 0xFF000000u;
            } else {
                out = Rop3(code, p, s, d);
            }
            if (destMono)
                out = (out & 0xFFFFFF) ? 0xFFFFFFFFu : 0xFF000000u;
            row[x] = out;
        }
    }
}

// Transfers into the destination rectangle dst (image coordinates) of canvas c.
void Blit(Canvas& c, const QRect& dst, const Source* src, uint8_t code, bool destMono)
{
    // Everything below works inside this intersection, while dst stays unclipped because source
    // positions are measured from its corner.
    QRect area = dst & c.ClipBounds();
    if (area.isEmpty())
        return;
    BrushPaint bp(c.dc, c.dc.st.brushObj.get(), c.Offset());
    if (c.Simple()) {
        BlitRect(c, area, dst, src, code, destMono, bp);
    } else {
        // The clip's rectangles do not overlap: each covered pixel is transferred once, and a
        // pixel is never tested against the region (the update region of a few changed rows
        // is a region of many rectangles).
        for (const QRect& r : c.Clip()) {
            QRect part = r & area;
            if (!part.isEmpty())
                BlitRect(c, part, dst, src, code, destMono, bp);
        }
    }
    // The whole area is reported, including any gaps between the clip's rectangles.
    c.Touch(area);
}

// Fails when the source DC has no image. The rectangle may reach beyond the image, since BlitRect
// trims it. Mono to colour takes its two colours from the destination DC, colour to mono takes the
// background of the source DC.
bool PrepareSource(Dc& dest, Dc& srcDc, int xs, int ys, int cx, int cy, Source& out, QImage& holder)
{
    QImage* img = srcDc.surface ? srcDc.surface->Image() : nullptr;
    if (!img)
        return false;
    QPoint sp = srcDc.ToDevice(xs, ys) + srcDc.surface->ImageOffset();
    out.rect = QRect(sp, QSize(cx, cy));
    out.image = img;
    bool sMono = IsMono(srcDc), dMono = IsMono(dest);
    if (sMono && !dMono) {
        out.monoToColor = true;
        out.fg = ToPixel(dest.st.text);
        out.bg = ToPixel(dest.st.bk);
    } else if (!sMono && dMono) {
        out.colorToMono = true;
        out.srcBk = ToPixel(srcDc.st.bk);
    }
    (void)holder;
    return true;
}

} // namespace

BOOL PatBlt(HDC hdc, int x, int y, int cx, int cy, DWORD rop)
{
    auto dc = GetDc(hdc);
    // The truth table sits in bits 16 to 23: PATCOPY, 0x00F00021, gives 0xF0.
    uint8_t code = uint8_t(rop >> 16);
    // Blit gets no source from here, so codes that need one are refused.
    if (!dc || UsesSource(code))
        return FALSE;
    // A negative size extends to the left or upwards: x = 10 with cx = -4 covers 6..10.
    if (cx < 0)
        x += cx, cx = -cx;
    if (cy < 0)
        y += cy, cy = -cy;
    Canvas c(*dc);
    if (c.Ok())
        Blit(c, QRect(c.P(x, y), QSize(cx, cy)), nullptr, code, IsMono(*dc));
    return TRUE;
}

BOOL BitBlt(HDC dest, int x, int y, int cx, int cy, HDC src, int xSrc, int ySrc, DWORD rop)
{
    auto dc = GetDc(dest);
    uint8_t code = uint8_t(rop >> 16);
    if (!dc)
        return FALSE;
    // Decided before src is looked up, so these codes work with a source handle of 0.
    if (!UsesSource(code))
        return PatBlt(dest, x, y, cx, cy, rop);
    auto sdc = GetDc(src);
    if (!sdc || cx < 0 || cy < 0)
        return FALSE;
    Canvas c(*dc);
    if (!c.Ok())
        return TRUE;
    Source s;
    QImage holder;
    if (!PrepareSource(*dc, *sdc, xSrc, ySrc, cx, cy, s, holder))
        return FALSE;
    QImage copy;
    if (s.image == c.Image()) {
        // Scrolling within one image: read from a copy of the source rectangle.
        QRect inside = s.rect & s.image->rect();
        // The copy has the full requested size, so parts off the image read as black, and the
        // source rectangle can restart at 0,0.
        copy = QImage(s.rect.size(), QImage::Format_RGB32);
        copy.fill(0xFF000000u);
        if (!inside.isEmpty()) {
            QPainter p(&copy);
            // Source mode replaces the black fill outright instead of blending with it.
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.drawImage(inside.topLeft() - s.rect.topLeft(), *s.image, inside);
        }
        s.image = &copy;
        s.rect = QRect(QPoint(0, 0), s.rect.size());
    }
    Blit(c, QRect(c.P(x, y), QSize(cx, cy)), &s, code, IsMono(*dc));
    return TRUE;
}

namespace {

// The source rectangle scaled to the destination size (mirrored for opposite signs).
QImage ScaledSource(Dc& sdc, int xs, int ys, int cxs, int cys, int cx, int cy, bool smooth)
{
    QImage* img = sdc.surface ? sdc.surface->Image() : nullptr;
    if (!img)
        return {};
    // Two negative sizes cancel out, so only differing signs mirror. This has to be worked out
    // before the source sizes are made positive.
    bool mirrorX = (cxs < 0) != (cx < 0), mirrorY = (cys < 0) != (cy < 0);
    if (cxs < 0)
        xs += cxs, cxs = -cxs;
    if (cys < 0)
        ys += cys, cys = -cys;
    QPoint sp = sdc.ToDevice(xs, ys) + sdc.surface->ImageOffset();
    QImage part = img->copy(QRect(sp, QSize(cxs, cys)));
    if (part.isNull())
        return {};
    QImage scaled = part.scaled(std::abs(cx), std::abs(cy), Qt::IgnoreAspectRatio,
                                smooth ? Qt::SmoothTransformation : Qt::FastTransformation);
    if (mirrorX || mirrorY)
        scaled = scaled.mirrored(mirrorX, mirrorY);
    // The callers read the rows as 32-bit pixels.
    return scaled.convertToFormat(QImage::Format_RGB32);
}

} // namespace

BOOL StretchBlt(HDC dest, int x, int y, int cx, int cy, HDC src, int xSrc, int ySrc, int cxSrc, int cySrc, DWORD rop)
{
    auto dc = GetDc(dest);
    uint8_t code = uint8_t(rop >> 16);
    if (!dc)
        return FALSE;
    if (!UsesSource(code))
        return PatBlt(dest, x, y, cx, cy, rop);
    // Equal sizes need no scaling, and BitBlt also deals with a source and destination that share
    // one image.
    if (cx == cxSrc && cy == cySrc && cx >= 0 && cy >= 0)
        return BitBlt(dest, x, y, cx, cy, src, xSrc, ySrc, rop);
    auto sdc = GetDc(src);
    if (!sdc || cx == 0 || cy == 0 || cxSrc == 0 || cySrc == 0)
        return FALSE;
    // The signed sizes go in here, because the mirroring depends on them; they are made positive
    // only afterwards.
    QImage scaled = ScaledSource(*sdc, xSrc, ySrc, cxSrc, cySrc, cx, cy, dc->st.stretchMode == HALFTONE);
    if (scaled.isNull())
        return FALSE;
    if (cx < 0)
        x += cx, cx = -cx;
    if (cy < 0)
        y += cy, cy = -cy;
    Canvas c(*dc);
    if (!c.Ok())
        return TRUE;
    Source s;
    QImage holder;
    // Called for the depth conversion flags and colours alone; the image and rectangle are
    // replaced by the scaled ones. It cannot fail here, as ScaledSource already found an image.
    PrepareSource(*dc, *sdc, 0, 0, 0, 0, s, holder);
    s.image = &scaled;
    s.rect = QRect(0, 0, cx, cy);
    Blit(c, QRect(c.P(x, y), QSize(cx, cy)), &s, code, IsMono(*dc));
    return TRUE;
}

BOOL TransparentBlt(HDC dest, int x, int y, int cx, int cy, HDC src, int xSrc, int ySrc, int cxSrc, int cySrc,
                    UINT transparent)
{
    auto dc = GetDc(dest);
    auto sdc = GetDc(src);
    // Unlike StretchBlt, negative sizes are refused, so nothing is mirrored.
    if (!dc || !sdc || cx <= 0 || cy <= 0 || cxSrc <= 0 || cySrc <= 0)
        return FALSE;
    // Smoothing stays off: blended edge pixels would no longer equal the key colour and would be
    // drawn as a fringe.
    QImage scaled = ScaledSource(*sdc, xSrc, ySrc, cxSrc, cySrc, cx, cy, false);
    if (scaled.isNull())
        return FALSE;
    Canvas c(*dc);
    if (!c.Ok())
        return TRUE;
    uint32_t key = ToPixel(transparent) & 0xFFFFFF;
    QRect dst(c.P(x, y), QSize(cx, cy));
    QRect area = dst & c.ClipBounds();
    for (int yy = area.top(); yy <= area.bottom(); ++yy) {
        // The area lies within dst, which has the size of the scaled image, so row and column stay
        // in range.
        const uint32_t* srow = reinterpret_cast<const uint32_t*>(scaled.constScanLine(yy - dst.top()));
        for (int xx = area.left(); xx <= area.right(); ++xx) {
            uint32_t s = srow[xx - dst.left()];
            if ((s & 0xFFFFFF) != key)
                c.Plot(xx, yy, s | 0xFF000000u, R2_COPYPEN);
        }
    }
    c.Touch(area);
    return TRUE;
}
