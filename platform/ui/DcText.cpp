// Text: TextOut, ExtTextOut, DrawText and the measuring calls.
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <list>
#include <unordered_map>
#include <vector>

#include "platform/ui/Raster.h"

using namespace qv::gdi;

namespace qv::gdi {

std::shared_ptr<const FontInfo> DcFont(const Dc& dc)
{
    if (dc.st.fontObj) {
        // A page draws cell after cell in the same few fonts: the last fonts resolved on this
        // thread are kept by their LOGFONT, which saves the table's key and lock for each text.
        struct Kept
        {
            LOGFONTW lf;
            std::shared_ptr<const FontInfo> fi;
        };
        thread_local Kept kept[4];
        thread_local unsigned next = 0;
        const LOGFONTW& lf = dc.st.fontObj->lf;
        for (Kept& k : kept)
            if (k.fi && std::memcmp(&k.lf, &lf, sizeof lf) == 0)
                return k.fi;
        auto fi = ResolveFont(lf);
        Kept& k = kept[next++ % 4];
        k.lf = lf;
        k.fi = fi;
        return fi;
    }
    LOGFONTW lf {};
    lf.lfHeight = -12;
    return ResolveFont(lf);
}

} // namespace qv::gdi

namespace {

int Len(LPCWSTR text, int count)
{
    if (!text)
        return 0;
    if (count >= 0)
        return count;
    int n = 0;
    while (text[n])
        ++n;
    return n;
}

QString Str(LPCWSTR text, int count) { return QString::fromUtf16(text, Len(text, count)); }

int Width(const FontInfo& fi, const Dc& dc, const QString& s)
{
    return fi.Advance(s) + dc.st.charExtra * int(s.size());
}

// Draws one run with its reference point at (x, y) in logical coordinates, placed by the
// horizontal and vertical alignment given; the font's escapement rotates it about that point.
// Returns the advance.
struct RunStyle
{
    int hAlign = TA_LEFT; // TA_LEFT, TA_CENTER, TA_RIGHT
    int vAlign = TA_TOP;  // TA_TOP, TA_BASELINE, TA_BOTTOM
    bool opaque = false;
    const QRect* clip = nullptr; // logical, extra clip
    int underlineIndex = -1;
    const INT* dx = nullptr;
};

// Texts the toolkit draws itself (names: their glyphs sit on fractions of a pixel and blend as the
// toolkit blends them) come back again and again over the same colour: a list's rows move at each
// re-sort and draw their names anew. The pixels the toolkit gave a text over one colour are kept
// and put back where the same text, in the same colour and font, goes over that colour again at a
// whole pixel's move: the toolkit's drawing there would give the same pixels.
class DrawnTexts
{
public:
    struct Key
    {
        const FontInfo* font = nullptr;
        QString text;
        uint32_t colour = 0, under = 0;
        bool operator==(const Key& o) const
        {
            return font == o.font && colour == o.colour && under == o.under && text == o.text;
        }
    };

    // The pixels kept for the text over that colour, in an area of that size; null when none.
    const uint32_t* Find(const Key& key, QSize size)
    {
        auto it = m_index.find(key);
        if (it == m_index.end() || it->second->size != size)
            return nullptr;
        m_order.splice(m_order.begin(), m_order, it->second);
        return it->second->pixels.data();
    }

    void Put(const Key& key, const uchar* bits, qsizetype bpl, const QRect& area)
    {
        if (auto it = m_index.find(key); it != m_index.end()) {
            m_bytes -= it->second->pixels.size() * 4;
            m_order.erase(it->second);
            m_index.erase(it);
        }
        Entry e {key, area.size(), std::vector<uint32_t>(size_t(area.width()) * size_t(area.height()))};
        for (int y = 0; y < area.height(); ++y)
            std::memcpy(e.pixels.data() + size_t(y) * size_t(area.width()),
                        bits + qsizetype(area.top() + y) * bpl + qsizetype(area.left()) * 4, size_t(area.width()) * 4);
        m_bytes += e.pixels.size() * 4;
        m_order.push_front(std::move(e));
        m_index.emplace(m_order.front().key, m_order.begin());
        while (m_bytes > kBytes && m_order.size() > 1) {
            m_bytes -= m_order.back().pixels.size() * 4;
            m_index.erase(m_order.back().key);
            m_order.pop_back();
        }
    }

private:
    // A list's page of names several times over (a name's area is some 1,300 pixels).
    static constexpr size_t kBytes = size_t(2) << 20;
    struct Entry
    {
        Key key;
        QSize size;
        std::vector<uint32_t> pixels;
    };
    struct Hash
    {
        size_t operator()(const Key& k) const
        {
            return qHash(k.text) ^ (std::hash<const void*>()(k.font) * 31) ^ (size_t(k.colour) * 0x9E3779B1u) ^
                   (size_t(k.under) << 7);
        }
    };
    std::list<Entry> m_order; // the most recently used first
    std::unordered_map<Key, std::list<Entry>::iterator, Hash> m_index;
    size_t m_bytes = 0;
};

// Whether every pixel of the area is the one colour (given back then).
bool OneColour(const uchar* bits, qsizetype bpl, const QRect& area, uint32_t& colour)
{
    colour = *reinterpret_cast<const uint32_t*>(bits + qsizetype(area.top()) * bpl + qsizetype(area.left()) * 4);
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(bits + qsizetype(y) * bpl) + area.left();
        uint32_t differs = 0;
        for (int x = 0; x < area.width(); ++x)
            differs |= row[x] ^ colour;
        if (differs)
            return false;
    }
    return true;
}

// The common run: a short text, unrotated, without spacing or an underline (numbers and names in
// their cells). It is drawn from its kept glyphs at its place on the DC's painter as it stands,
// the same pixels as DrawRun's; only a text whose glyphs pass its clip (a bold '%' at a cell's
// right edge) has the clip set for it. False when the run is not such a one (nothing drawn then).
bool DrawPlainRun(Canvas& c, const FontInfo& fi, int x, int y, const QString& s, const RunStyle& rs, int& width)
{
    Dc& dc = c.dc;
    if (rs.dx || dc.st.charExtra || rs.underlineIndex >= 0 || fi.angle != 0 || !c.Ok())
        return false;
    HeldPainter& held = c.Held();
    FontInfo::Shaped& shaped = held.text;
    if (!fi.Shape(s, shaped))
        return false;
    const int w = shaped.width;
    const double left = x + (rs.hAlign == TA_CENTER ? -w / 2 : (rs.hAlign == TA_RIGHT ? -w : 0));
    const double top = y + (rs.vAlign == TA_BASELINE ? -fi.ascent : (rs.vAlign == TA_BOTTOM ? -fi.height : 0));
    const double base = top + fi.glyphAscent;
    const QRectF box(left, top, w, fi.height);
    // The glyphs' boxes are those of their rendered images, antialiased edges included.
    const bool clipped = rs.clip && !rs.clip->contains(shaped.ink.translated(left, base).toAlignedRect());
    QPainter& p = held.painter;
    const QTransform& t = p.transform();
    if (!shaped.masks.empty() && c.Image()->format() == QImage::Format_RGB32 && !c.Overlay() &&
        c.Image()->devicePixelRatio() == 1 && t.type() <= QTransform::TxTranslate && t.dx() == c.X(0) &&
        t.dy() == c.Y(0)) {
        // The font's glyphs blend as the toolkit blends them, on whole pixels: their masks go
        // straight into the image, clipped as the painter would clip them, over the background's
        // box (whole pixels too) filled as the painter fills it.
        const uint32_t colour = ToPixel(dc.st.text);
        const QPoint pen(c.X(int(left)), c.Y(int(base)));
        const QRect extra = rs.clip ? rs.clip->translated(c.Offset()) : QRect();
        const QRect fill = QRect(c.X(int(left)), c.Y(int(top)), w, fi.height);
        const uint32_t bk = ToPixel(dc.st.bk);
        auto blendWithin = [&](const QRect& area) {
            const QRect within = rs.clip ? area & extra : area;
            if (within.isEmpty())
                return;
            if (rs.opaque) {
                const QRect filled = fill & within;
                for (int y = filled.top(); y <= filled.bottom(); ++y) {
                    uint32_t* row = reinterpret_cast<uint32_t*>(c.Bits() + qsizetype(y) * c.BytesPerLine());
                    std::fill(row + filled.left(), row + filled.left() + filled.width(), bk);
                }
            }
            for (size_t i = 0; i < shaped.masks.size(); ++i)
                BlendGlyphMask(c.Bits(), c.BytesPerLine(), *shaped.masks[i], pen + shaped.positions[i].toPoint(),
                               colour, within);
        };
        if (c.Simple()) {
            blendWithin(c.ClipBounds());
        } else {
            // Only the clip's rectangles that meet the text (a paint's update of many cells has
            // many rectangles, each would be met by every glyph).
            QRect reach = rs.opaque ? fill : QRect();
            for (size_t i = 0; i < shaped.masks.size(); ++i) {
                const GlyphMask& m = *shaped.masks[i];
                reach |= QRect(pen + shaped.positions[i].toPoint() + QPoint(m.left, m.top), m.mask.size());
            }
            for (const QRect& area : c.Clip())
                if (area.intersects(reach))
                    blendWithin(area);
        }
        c.Touch(t.mapRect(box.adjusted(-2, -2, fi.maxCharWidth / 2 + 2, 2)).toAlignedRect());
        width = w;
        return true;
    }
    if (clipped) {
        p.save();
        p.setClipRect(*rs.clip, Qt::IntersectClip);
    }
    if (rs.opaque) {
        const QRectF fill = rs.clip ? box & QRectF(*rs.clip) : box;
        if (!fill.isEmpty())
            p.fillRect(fill, QColor::fromRgb(ToPixel(dc.st.bk)));
    }
    // The area the text's glyphs may reach (their outlines' box, and a margin for the edges the
    // toolkit's antialiasing adds): over one colour there, the text may be put back as the
    // toolkit drew it last.
    QRect reach;
    DrawnTexts::Key key;
    if (!clipped && !shaped.ink.isEmpty() && c.Image()->format() == QImage::Format_RGB32 && !c.Overlay() &&
        c.Image()->devicePixelRatio() == 1 && t.type() <= QTransform::TxTranslate && t.dx() == c.X(0) &&
        t.dy() == c.Y(0) && left == std::floor(left) && base == std::floor(base)) {
        reach = shaped.ink.translated(left, base).toAlignedRect().adjusted(-2, -2, 2, 2).translated(c.Offset());
        bool within = c.ClipBounds().contains(reach);
        if (within && !c.Simple())
            within = std::any_of(c.Clip().begin(), c.Clip().end(), [&](const QRect& r) { return r.contains(reach); });
        if (!within || !OneColour(c.Bits(), c.BytesPerLine(), reach, key.under))
            reach = QRect();
    }
    thread_local DrawnTexts drawn;
    if (!reach.isEmpty()) {
        key.font = &fi;
        key.text = s;
        key.colour = ToPixel(dc.st.text);
        if (const uint32_t* kept = drawn.Find(key, reach.size())) {
            for (int y = 0; y < reach.height(); ++y)
                std::memcpy(c.Bits() + qsizetype(reach.top() + y) * c.BytesPerLine() + qsizetype(reach.left()) * 4,
                            kept + size_t(y) * size_t(reach.width()), size_t(reach.width()) * 4);
            c.Touch(t.mapRect(box.adjusted(-2, -2, fi.maxCharWidth / 2 + 2, 2)).toAlignedRect() | reach);
            width = w;
            return true;
        }
    }
    // Cells of a colour follow one another: the pen is set only when the colour changes. One set
    // between the clip's save and restore is gone after it, and the one kept stands again.
    const uint32_t colour = ToPixel(dc.st.text);
    if (!held.textPenSet || held.textPen != colour) {
        p.setPen(QColor::fromRgb(colour));
        if (!clipped) {
            held.textPenSet = true;
            held.textPen = colour;
        }
    }
    for (const QGlyphRun& run : shaped.runs)
        p.drawGlyphRun(QPointF(left, base), run);
    if (!reach.isEmpty())
        drawn.Put(key, c.Bits(), c.BytesPerLine(), reach);
    if (clipped)
        p.restore();
    c.Touch(p.transform().mapRect(box.adjusted(-2, -2, fi.maxCharWidth / 2 + 2, 2)).toAlignedRect());
    width = w;
    return true;
}

int DrawRun(Canvas& c, const FontInfo& fi, int x, int y, const QString& s, const RunStyle& rs)
{
    Dc& dc = c.dc;
    int w = 0;
    if (DrawPlainRun(c, fi, x, y, s, rs, w))
        return w;
    std::vector<int> positions;
    if (rs.dx) {
        positions.reserve(size_t(s.size()));
        for (qsizetype i = 0; i < s.size(); ++i) {
            positions.push_back(w);
            w += rs.dx[i];
        }
    } else {
        w = Width(fi, dc, s);
    }
    double left = rs.hAlign == TA_CENTER ? -w / 2 : (rs.hAlign == TA_RIGHT ? -w : 0);
    double top = rs.vAlign == TA_BASELINE ? -fi.ascent : (rs.vAlign == TA_BOTTOM ? -fi.height : 0);
    if (!c.Ok())
        return w;
    QPainter& p = c.Painter();
    p.save();
    if (rs.clip)
        p.setClipRect(*rs.clip, Qt::IntersectClip);
    p.translate(x, y);
    if (fi.angle != 0)
        p.rotate(-fi.angle);
    QRectF box(left, top, w, fi.height);
    if (rs.opaque)
        p.fillRect(box, QColor::fromRgb(ToPixel(dc.st.bk)));
    p.setFont(fi.qfont);
    p.setPen(QColor::fromRgb(ToPixel(dc.st.text)));
    double base = top + fi.glyphAscent;
    if (rs.dx) {
        for (qsizetype i = 0; i < s.size(); ++i)
            p.drawText(QPointF(left + positions[size_t(i)], base), QString(s[i]));
    } else if (dc.st.charExtra) {
        double cx = left;
        for (QChar ch : s) {
            p.drawText(QPointF(cx, base), QString(ch));
            cx += fi.Advance(QString(ch)) + dc.st.charExtra;
        }
    } else {
        fi.DrawShaped(p, QPointF(left, base), s);
    }
    if (rs.underlineIndex >= 0 && rs.underlineIndex < s.size()) {
        int ux = int(left) + fi.Advance(s.left(rs.underlineIndex));
        int uw = fi.Advance(QString(s[rs.underlineIndex]));
        p.fillRect(QRectF(ux, base + 1, uw, 1), QColor::fromRgb(ToPixel(dc.st.text)));
    }
    QRect touched = p.transform().mapRect(box.adjusted(-2, -2, fi.maxCharWidth / 2 + 2, 2)).toAlignedRect();
    p.restore();
    c.Touch(touched);
    return w;
}

bool IsBreakableCjk(QChar ch)
{
    ushort u = ch.unicode();
    return (u >= 0x2E80 && u <= 0x9FFF) || (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFF00 && u <= 0xFFEF) ||
           (u >= 0x3000 && u <= 0x303F);
}

struct Line
{
    QString text;
    int start = 0; // offset in the display text
    int width = 0;
};

QString Ellipsize(const FontInfo& fi, const Dc& dc, const QString& s, int maxW, UINT format)
{
    static const QString dots = QStringLiteral("...");
    if (Width(fi, dc, s) <= maxW)
        return s;
    if (format & DT_PATH_ELLIPSIS) {
        qsizetype slash = s.lastIndexOf(QLatin1Char('\\'));
        if (slash > 0) {
            QString tail = s.mid(slash);
            QString head = s.left(slash);
            while (!head.isEmpty() && Width(fi, dc, head + dots + tail) > maxW)
                head.chop(1);
            if (!head.isEmpty() || Width(fi, dc, dots + tail) <= maxW)
                return head + dots + tail;
        }
    }
    QString t = s;
    if (format & DT_WORD_ELLIPSIS) {
        while (!t.isEmpty() && Width(fi, dc, t + dots) > maxW) {
            qsizetype sp = t.lastIndexOf(QLatin1Char(' '));
            t = sp > 0 ? t.left(sp) : t.left(t.size() - 1);
        }
        return t + dots;
    }
    while (!t.isEmpty() && Width(fi, dc, t + dots) > maxW)
        t.chop(1);
    return t + dots;
}

// Breaks one paragraph into lines no wider than maxW where it can.
void BreakParagraph(const FontInfo& fi, const Dc& dc, const QString& para, int offset, int maxW, UINT format,
                    std::vector<Line>& out)
{
    if (!(format & DT_WORDBREAK) || para.isEmpty()) {
        out.push_back({para, offset, Width(fi, dc, para)});
        return;
    }
    qsizetype pos = 0;
    while (pos < para.size()) {
        // Grow the line break opportunity by break opportunity.
        qsizetype lastFit = -1; // end of text of the last fitting break
        qsizetype lastNext = -1;
        qsizetype i = pos;
        while (i < para.size()) {
            // Next break opportunity after i.
            qsizetype j = i;
            if (IsBreakableCjk(para[j])) {
                ++j;
            } else {
                while (j < para.size() && para[j] != QLatin1Char(' ') && !IsBreakableCjk(para[j]))
                    ++j;
            }
            qsizetype textEnd = j;
            while (j < para.size() && para[j] == QLatin1Char(' '))
                ++j;
            int w = Width(fi, dc, para.mid(pos, textEnd - pos));
            if (w > maxW && lastFit >= 0)
                break;
            if (w > maxW) {
                // A single word wider than the line: the edit control breaks it, else it stays.
                if (format & DT_EDITCONTROL) {
                    qsizetype k = pos + 1;
                    while (k < textEnd && Width(fi, dc, para.mid(pos, k + 1 - pos)) <= maxW)
                        ++k;
                    lastFit = k;
                    lastNext = k;
                } else {
                    lastFit = textEnd;
                    lastNext = j;
                }
                break;
            }
            lastFit = textEnd;
            lastNext = j;
            i = j;
        }
        if (lastFit < 0) {
            lastFit = para.size();
            lastNext = para.size();
        }
        QString t = para.mid(pos, lastFit - pos);
        out.push_back({t, int(offset + pos), Width(fi, dc, t)});
        pos = lastNext;
    }
}

} // namespace

BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* rc, LPCWSTR text, UINT count, const INT* dx)
{
    auto dc = GetDc(hdc);
    if (!dc)
        return FALSE;
    Canvas c(*dc);
    QRect clip;
    if (rc)
        clip = QRect(rc->left, rc->top, rc->right - rc->left, rc->bottom - rc->top);
    if ((options & ETO_OPAQUE) && rc && c.Ok() && !clip.isEmpty()) {
        Brush solid;
        solid.style = BS_SOLID;
        solid.color = dc->st.bk;
        BrushPaint bp(*dc, &solid, c.Offset());
        c.FillRect(clip.translated(c.Offset()), bp, R2_COPYPEN);
    }
    if (!text || count == 0)
        return TRUE;
    auto fi = DcFont(*dc);
    QString s = QString::fromUtf16(text, qsizetype(count));
    UINT align = dc->st.textAlign;
    RunStyle rs;
    rs.hAlign = (align & TA_CENTER) == TA_CENTER ? TA_CENTER : ((align & TA_RIGHT) ? TA_RIGHT : TA_LEFT);
    rs.vAlign = (align & TA_BASELINE) == TA_BASELINE ? TA_BASELINE : ((align & TA_BOTTOM) ? TA_BOTTOM : TA_TOP);
    rs.opaque = dc->st.bkMode == OPAQUE && !(options & ETO_OPAQUE);
    rs.clip = (options & ETO_CLIPPED) && rc ? &clip : nullptr;
    rs.dx = dx;
    bool updateCp = align & TA_UPDATECP;
    if (updateCp) {
        x = dc->st.pos.x();
        y = dc->st.pos.y();
    }
    int w = DrawRun(c, *fi, x, y, s, rs);
    if (updateCp) {
        if (rs.hAlign == TA_LEFT)
            dc->st.pos.setX(x + w);
        else if (rs.hAlign == TA_RIGHT)
            dc->st.pos.setX(x - w);
    }
    return TRUE;
}

BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR text, int count)
{
    if (count < 0)
        return FALSE;
    return ExtTextOutW(hdc, x, y, 0, nullptr, text, UINT(count), nullptr);
}

int DrawTextExW(HDC hdc, LPWSTR text, int count, RECT* rc, UINT format, LPDRAWTEXTPARAMS)
{
    return DrawTextW(hdc, text, count, rc, format);
}

int DrawTextW(HDC hdc, LPCWSTR text, int count, RECT* rc, UINT format)
{
    auto dc = GetDc(hdc);
    if (!dc || !rc)
        return 0;
    auto fi = DcFont(*dc);
    QString src = Str(text, count);

    // Prefix characters: "&x" underlines x, "&&" is one ampersand.
    QString disp;
    int underline = -1;
    if ((format & DT_NOPREFIX) || !src.contains(QLatin1Char('&'))) {
        disp = src;
    } else {
        for (qsizetype i = 0; i < src.size(); ++i) {
            if (src[i] == QLatin1Char('&') && i + 1 < src.size()) {
                ++i;
                if (src[i] != QLatin1Char('&') && !(format & DT_HIDEPREFIX))
                    underline = int(disp.size());
            } else if (src[i] == QLatin1Char('&')) {
                continue;
            }
            disp += src[i];
        }
    }
    if ((format & DT_EXPANDTABS) && disp.contains(QLatin1Char('\t'))) {
        QString t;
        for (QChar ch : disp) {
            if (ch == QLatin1Char('\t'))
                t += QString(8 - (t.size() % 8), QLatin1Char(' '));
            else
                t += ch;
        }
        disp = t;
    }

    int rectW = rc->right - rc->left;
    int lineH = fi->height + ((format & DT_EXTERNALLEADING) ? fi->externalLeading : 0);
    std::vector<Line> lines;
    bool single = format & DT_SINGLELINE;
    if (single) {
        QString t = disp;
        if (t.contains(QLatin1Char('\r')) || t.contains(QLatin1Char('\n'))) {
            t.remove(QLatin1Char('\r'));
            t.remove(QLatin1Char('\n'));
        }
        lines.push_back({t, 0, Width(*fi, *dc, t)});
    } else {
        qsizetype start = 0;
        while (start <= disp.size()) {
            qsizetype end = start;
            while (end < disp.size() && disp[end] != QLatin1Char('\n') && disp[end] != QLatin1Char('\r'))
                ++end;
            BreakParagraph(*fi, *dc, disp.mid(start, end - start), int(start), rectW, format, lines);
            if (end >= disp.size())
                break;
            if (disp[end] == QLatin1Char('\r') && end + 1 < disp.size() && disp[end + 1] == QLatin1Char('\n'))
                ++end;
            start = end + 1;
        }
    }
    if (format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS | DT_PATH_ELLIPSIS)) {
        for (Line& l : lines) {
            if (l.width > rectW) {
                l.text = Ellipsize(*fi, *dc, l.text, rectW, format);
                l.width = Width(*fi, *dc, l.text);
            }
        }
    }
    if ((format & DT_EDITCONTROL) && !single) {
        // No partly visible last line.
        int fit = std::max(1, (rc->bottom - rc->top) / std::max(1, lineH));
        if (int(lines.size()) > fit && !(format & DT_CALCRECT))
            lines.resize(size_t(fit));
    }
    if (src.isEmpty())
        lines.clear();

    int total = int(lines.size()) * lineH;
    int maxW = 0;
    for (const Line& l : lines)
        maxW = std::max(maxW, l.width);

    int y = rc->top;
    bool offsetResult = false;
    if (single) {
        if (format & DT_VCENTER) {
            y = rc->top + (rc->bottom - rc->top - lineH) / 2;
            offsetResult = true;
        } else if (format & DT_BOTTOM) {
            y = rc->bottom - lineH;
            offsetResult = true;
        }
    }

    if (format & DT_CALCRECT) {
        rc->right = rc->left + maxW;
        rc->bottom = rc->top + total;
        return total;
    }

    Canvas c(*dc);
    QRect clip(rc->left, rc->top, rectW, rc->bottom - rc->top);
    RunStyle rs;
    rs.opaque = dc->st.bkMode == OPAQUE;
    rs.clip = (format & DT_NOCLIP) ? nullptr : &clip;
    for (const Line& l : lines) {
        int x = rc->left;
        if (format & DT_CENTER)
            x = rc->left + (rectW - l.width) / 2;
        else if (format & DT_RIGHT)
            x = rc->right - l.width;
        rs.underlineIndex = underline >= l.start && underline < l.start + l.text.size() ? underline - l.start : -1;
        if (!l.text.isEmpty())
            DrawRun(c, *fi, x, y, l.text, rs);
        y += lineH;
    }
    if (offsetResult)
        return lines.empty() ? 0 : y - rc->top;
    return total;
}

BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR text, int count, SIZE* size)
{
    auto dc = GetDc(hdc);
    if (!dc || !size || count < 0)
        return FALSE;
    auto fi = DcFont(*dc);
    QString s = Str(text, count);
    size->cx = s.isEmpty() ? 0 : Width(*fi, *dc, s);
    size->cy = fi->height;
    return TRUE;
}

BOOL GetTextExtentExPointW(HDC hdc, LPCWSTR text, int count, int maxExtent, LPINT fit, LPINT dx, SIZE* size)
{
    auto dc = GetDc(hdc);
    if (!dc || count < 0)
        return FALSE;
    auto fi = DcFont(*dc);
    QString s = Str(text, count);
    int n = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        int w = Width(*fi, *dc, s.left(i + 1));
        if (dx)
            dx[i] = w;
        if (w <= maxExtent)
            n = int(i + 1);
    }
    if (fit)
        *fit = n;
    if (size) {
        size->cx = Width(*fi, *dc, s);
        size->cy = fi->height;
    }
    return TRUE;
}

BOOL GetTextMetricsW(HDC hdc, TEXTMETRICW* tm)
{
    auto dc = GetDc(hdc);
    if (!dc || !tm)
        return FALSE;
    auto fi = DcFont(*dc);
    std::memset(tm, 0, sizeof *tm);
    tm->tmHeight = fi->height;
    tm->tmAscent = fi->ascent;
    tm->tmDescent = fi->descent;
    tm->tmInternalLeading = fi->internalLeading;
    tm->tmExternalLeading = fi->externalLeading;
    tm->tmAveCharWidth = fi->aveCharWidth;
    tm->tmMaxCharWidth = fi->maxCharWidth;
    tm->tmWeight = fi->weight;
    tm->tmOverhang = 0; // outline fonts
    tm->tmDigitizedAspectX = 96;
    tm->tmDigitizedAspectY = 96;
    tm->tmFirstChar = 0x20;
    tm->tmLastChar = 0xFFFC;
    tm->tmDefaultChar = 0x3F;
    tm->tmBreakChar = 0x20;
    tm->tmItalic = fi->lf.lfItalic;
    tm->tmUnderlined = fi->lf.lfUnderline;
    tm->tmStruckOut = fi->lf.lfStrikeOut;
    // As in GDI, the low bit set means a variable pitch font.
    tm->tmPitchAndFamily =
        BYTE(TMPF_VECTOR | TMPF_TRUETYPE | (fi->family.contains(QLatin1String("Mono")) ? 0 : TMPF_FIXED_PITCH) |
             (fi->lf.lfPitchAndFamily & 0xF0));
    tm->tmCharSet = fi->cjkFace ? GB2312_CHARSET : ANSI_CHARSET;
    return TRUE;
}

int GetTextFaceW(HDC hdc, int count, LPWSTR face)
{
    auto dc = GetDc(hdc);
    if (!dc)
        return 0;
    auto fi = DcFont(*dc);
    std::u16string name;
    for (int i = 0; i < LF_FACESIZE && fi->lf.lfFaceName[i]; ++i)
        name += fi->lf.lfFaceName[i];
    if (name.empty())
        name = u"宋体";
    if (!face)
        return int(name.size()) + 1;
    if (count <= 0)
        return 0;
    int n = std::min<int>(count - 1, int(name.size()));
    std::memcpy(face, name.data(), size_t(n) * 2);
    face[n] = 0;
    return n;
}

BOOL GetCharWidth32W(HDC hdc, UINT first, UINT last, LPINT widths)
{
    auto dc = GetDc(hdc);
    if (!dc || !widths || last < first || last - first > 0x10000)
        return FALSE;
    DcFont(*dc)->CharAdvances(first, last, widths);
    return TRUE;
}
