// The one table of the system's font faces and the GDI metrics they are given.
#include <QFontInfo>
#include <QGlyphRun>
#include <QRawFont>
#include <QPainter>
#include <QTextLayout>
#include <QHash>
#include <QFontMetricsF>

#include <array>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/ui/GdiCore.h"

namespace qv::gdi {

namespace {

struct Face
{
    const char16_t* name;
    const char* family;
    bool cjk;      // the Chinese faces have a cell as high as their em square
    int minWeight; // faces that are bold by nature
};

// The Chinese faces go to Noto CJK, the Latin ones to the metric-compatible Liberation fonts.
const Face kFaces[] = {
    {u"宋体", "Noto Serif CJK SC", true, 0},
    {u"SimSun", "Noto Serif CJK SC", true, 0},
    {u"新宋体", "Noto Serif CJK SC", true, 0},
    {u"黑体", "Noto Sans CJK SC", true, 0},
    {u"SimHei", "Noto Sans CJK SC", true, 0},
    {u"楷体_GB2312", "Noto Serif CJK SC", true, 0},
    {u"楷体", "Noto Serif CJK SC", true, 0},
    {u"Arial", "Liberation Sans", false, 0},
    {u"Arial Bold", "Liberation Sans", false, FW_BOLD},
    {u"System", "Liberation Sans", false, FW_BOLD},
    {u"Times New Roman", "Liberation Serif", false, 0},
    {u"Courier New", "Liberation Mono", false, 0},
};

// Ascent and descent of the Chinese faces in em units (a 256-unit em: 220 above, 36 below).
constexpr double kCjkAscent = 220.0 / 256.0;
constexpr double kCjkDescent = 36.0 / 256.0;

bool SameFace(const char16_t* a, const QString& b)
{
    QString qa = QString::fromUtf16(a);
    return qa.compare(b, Qt::CaseInsensitive) == 0;
}

bool HasCjk(const QString& s)
{
    for (QChar c : s)
        if (c.unicode() >= 0x2E80)
            return true;
    return false;
}

struct LatinRatios
{
    double ascent, descent, leading;
};

LatinRatios Ratios(const QString& family, int weight, bool italic)
{
    static std::mutex m;
    static std::map<std::string, LatinRatios> cache;
    std::string key = family.toStdString() + "/" + std::to_string(weight) + (italic ? "i" : "");
    std::lock_guard<std::mutex> lock(m);
    auto it = cache.find(key);
    if (it != cache.end())
        return it->second;
    QFont f(family);
    f.setPixelSize(1000);
    f.setWeight(QFont::Weight(weight));
    f.setItalic(italic);
    QFontMetricsF fm(f);
    LatinRatios r {fm.ascent() / 1000.0, fm.descent() / 1000.0, fm.leading() / 1000.0};
    if (r.ascent <= 0 || r.descent < 0)
        r = {0.905, 0.212, 0.033};
    cache[key] = r;
    return r;
}

} // namespace

QString MappedFamily(const QString& face, int charSet, bool* cjk, bool* bold)
{
    for (const Face& f : kFaces) {
        if (SameFace(f.name, face)) {
            *cjk = f.cjk;
            *bold = f.minWeight >= FW_BOLD;
            return QString::fromLatin1(f.family);
        }
    }
    *bold = false;
    // Unknown faces: a Chinese name or character set falls back to 宋体, anything else to Arial.
    if (face.isEmpty() || HasCjk(face) || charSet == GB2312_CHARSET || charSet == DEFAULT_CHARSET) {
        *cjk = true;
        return QStringLiteral("Noto Serif CJK SC");
    }
    *cjk = false;
    return QStringLiteral("Liberation Sans");
}

// The tables' keys are short texts looked up for every text a page draws: a plain FNV-1a over
// their UTF-16 units costs a fraction of the toolkit's string hash.
struct ShortTextHash
{
    size_t operator()(const QString& s) const noexcept
    {
        uint64_t h = 1469598103934665603ull;
        const char16_t* p = reinterpret_cast<const char16_t*>(s.constData());
        for (qsizetype i = 0; i < s.size(); ++i) {
            h ^= p[i];
            h *= 1099511628211ull;
        }
        return size_t(h);
    }
};

// Texts kept in two generations: a full table becomes the older one (the one before it is
// dropped), and a text found there comes back into the new. The texts a page draws over and
// over stay, while numbers seen once go with their generation, and a full table never makes a
// whole page shape its texts anew at once.
template <class Value> class KeptTexts
{
public:
    static constexpr size_t kKept = 4096;
    const Value* Find(const QString& s)
    {
        auto it = m_new.find(s);
        if (it != m_new.end())
            return &it->second;
        auto old = m_old.find(s);
        if (old == m_old.end())
            return nullptr;
        const Value v = old->second; // Put may drop the older table
        return Put(s, v);
    }
    const Value* Put(const QString& s, const Value& v)
    {
        if (m_new.size() >= kKept) {
            m_old.swap(m_new);
            m_new.clear();
        }
        return &m_new.insert_or_assign(s, v).first->second;
    }

private:
    std::unordered_map<QString, Value, ShortTextHash> m_new, m_old;
};

namespace {

// A short text shaped as the toolkit shapes it: its glyph runs with the baseline at 0 and its ink.
bool ShapeByLayout(const QFont& font, const QString& s, QList<QGlyphRun>& runs, QRectF& ink)
{
    QTextLayout layout(s, font);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    if (!line.isValid())
        return false;
    runs = layout.glyphRuns();
    // The layout puts the baseline at the line's ascent: moved to 0.
    const qreal ascent = line.ascent();
    ink = QRectF();
    for (QGlyphRun& run : runs) {
        QList<QPointF> positions = run.positions();
        for (QPointF& pos : positions)
            pos.ry() -= ascent;
        run.setPositions(positions);
        const QRawFont raw = run.rawFont();
        const QList<quint32> glyphs = run.glyphIndexes();
        for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i)
            ink |= raw.boundingRect(glyphs[i]).translated(positions[i]);
    }
    return true;
}

} // namespace

// Texts put together from their characters' glyphs: numbers, codes and names. Without kerning
// (the table's fonts have it off) and with no ligature among digits, signs, capitals and Chinese
// characters, such a text shapes as its characters one after the other: its glyphs, places, width
// and ink follow from each character's own. A list's numbers change at every push and a page down
// brings names not drawn before; shaping each new one was most of a list's paint. Each font checks
// this against its own shaping once per kind of character (numbers, capitals, Chinese), and leaves
// a kind that differs to the shaper. Numbers are checked at the font's first short text, the other
// kinds at the first text that has one of theirs (a font that never draws a Chinese character
// never shapes the texts that check them).
struct ComposedTexts
{
    static constexpr char16_t kNumberChars[] = u"%+,-./0123456789:";
    static constexpr char16_t kCapitalChars[] = u"*ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    struct Glyph
    {
        bool has = false;
        quint32 index = 0;
        QPointF offset; // from the pen, the baseline at 0
        qreal advance = 0;
        QRectF ink;           // from the pen
        bool hasMask = false; // the mask below, for a glyph on whole pixels
        GlyphMask mask;
    };
    bool built = false;
    // Glyph masks are made while the font may blend its texts straight into an image, which it
    // does once its numbers blend there as the toolkit draws them.
    bool masksWanted = false;
    bool blend = false;
    // Whether capitals and Chinese characters are put together (Chinese characters each shaped at
    // their first use); a kind is checked while its first text is composed.
    enum class Kind : uint8_t
    {
        Unchecked,
        Checking,
        Passed,
        Failed
    };
    Kind capitals = Kind::Failed, chinese = Kind::Failed;
    const FontInfo* info = nullptr; // the font, for the checks
    void CheckCapitals();
    void CheckChinese();
    static bool Capital(char16_t c) { return c == u'*' || (c >= u'A' && c <= u'Z'); }
    QFont font;
    QRawFont raw;
    QGlyphRun run; // one character's run: its font and flags
    Glyph ascii[128];
    std::unordered_map<char16_t, Glyph> wide; // Chinese characters met; has is false for another font's

    static bool Ideograph(char16_t c) { return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF); }

    // One character shaped alone: false when it is not one glyph of the font's own.
    bool ShapeAlone(char16_t c, Glyph& g)
    {
        QList<QGlyphRun> runs;
        QRectF ink;
        if (!ShapeByLayout(font, QString(QChar(c)), runs, ink) || runs.size() != 1 ||
            runs[0].glyphIndexes().size() != 1 || runs[0].positions().size() != 1)
            return false;
        if (!raw.isValid()) {
            raw = runs[0].rawFont();
            run = runs[0];
        } else if (!(runs[0].rawFont() == raw)) {
            return false; // a character from a fallback font
        }
        g.index = runs[0].glyphIndexes()[0];
        g.offset = runs[0].positions()[0];
        // The glyph's own advance: a line's natural width also takes in ink past the advance
        // (the bold '%'), which the next character does not start after.
        g.advance = raw.advancesForGlyphIndexes(QList<quint32> {g.index}).value(0).x();
        g.ink = raw.boundingRect(g.index).translated(g.offset);
        g.has = true;
        if (masksWanted)
            MakeMask(g);
        return true;
    }
    static bool Whole(qreal v) { return v == std::floor(v); }
    // The glyph's mask goes where its rendered image's box is, from a pen on a whole pixel; a
    // glyph off whole pixels has none (the toolkit would place it by its own rounding).
    void MakeMask(Glyph& g)
    {
        const QRectF box = raw.boundingRect(g.index);
        if (!Whole(g.offset.x()) || !Whole(g.offset.y()) || !Whole(g.advance) || !Whole(box.x()) || !Whole(box.y()))
            return;
        QImage mask = raw.alphaMapForGlyph(g.index, QRawFont::PixelAntialiasing);
        if (mask.isNull() || mask.format() != QImage::Format_Alpha8)
            return;
        g.mask = {mask, int(g.offset.x() + box.x()), int(g.offset.y() + box.y())};
        g.hasMask = true;
    }
    const Glyph* Find(char16_t c)
    {
        if (c < 128) {
            if (!ascii[c].has && capitals == Kind::Unchecked && Capital(c))
                CheckCapitals();
            return ascii[c].has ? &ascii[c] : nullptr;
        }
        if (!Ideograph(c))
            return nullptr;
        if (chinese == Kind::Unchecked)
            CheckChinese();
        if (chinese == Kind::Failed)
            return nullptr;
        auto it = wide.find(c);
        if (it == wide.end()) {
            Glyph g;
            ShapeAlone(c, g);
            it = wide.emplace(c, g).first;
        }
        return it->second.has ? &it->second : nullptr;
    }
    // The text's width as the font metrics measure it (their sum rounded), when it can be composed.
    bool Width(const QString& s, int& width)
    {
        if (!raw.isValid() || s.isEmpty())
            return false;
        qreal w = 0;
        for (QChar ch : s) {
            const Glyph* g = Find(ch.unicode());
            if (!g)
                return false;
            w += g->advance;
        }
        width = int(std::floor(w + 0.5));
        return true;
    }
    bool Compose(const QString& s, FontInfo::Shaped& out)
    {
        if (!Width(s, out.width))
            return false;
        const size_t n = size_t(s.size());
        out.glyphs.resize(n);
        out.positions.resize(n);
        QRectF ink;
        qreal pen = 0;
        for (size_t i = 0; i < n; ++i) {
            const Glyph& g = *Find(s[qsizetype(i)].unicode());
            out.glyphs[i] = g.index;
            out.positions[i] = QPointF(pen, 0) + g.offset;
            ink |= g.ink.translated(pen, 0);
            pen += g.advance;
        }
        // The run of the Shaped given is used again while it is this font's: a page draws text
        // after text in the same font, and a run made anew for each cost a few allocations.
        if (out.runs.size() != 1)
            out.runs = {run};
        QGlyphRun& r = out.runs.first();
        if (!(r.rawFont() == raw) || r.flags() != run.flags())
            r = run;
        r.setRawData(out.glyphs.data(), out.positions.data(), int(n));
        out.ink = ink;
        out.masks.clear();
        if (blend) {
            for (size_t i = 0; i < n; ++i) {
                const Glyph& g = *Find(s[qsizetype(i)].unicode());
                if (!g.hasMask) {
                    out.masks.clear();
                    break;
                }
                out.masks.push_back(&g.mask);
            }
        }
        return true;
    }
};

struct AdvanceCache
{
    // Texts up to this length are kept.
    static constexpr qsizetype kLongest = 24;
    std::mutex lock;
    KeptTexts<int> widths;
    // Shaped short texts: their width, glyph runs placed with the baseline at 0 and ink.
    KeptTexts<FontInfo::Shaped> runs;
    ComposedTexts composed;                    // built at the font's first short text, under the lock
    std::optional<std::array<int, 128>> ascii; // each ASCII character's advance, once asked for
};

namespace {

// Texts composed and compared with the same texts shaped whole (glyphs, places, ink and width).
bool ComposesAsShaped(const FontInfo& fi, ComposedTexts& d, std::initializer_list<const char16_t*> checks)
{
    for (const char16_t* check : checks) {
        const QString s = QString::fromUtf16(check);
        FontInfo::Shaped composed;
        QList<QGlyphRun> runs;
        QRectF ink;
        if (!d.Compose(s, composed) || !ShapeByLayout(fi.qfont, s, runs, ink) || runs.size() != 1 ||
            runs[0].glyphIndexes() != composed.runs[0].glyphIndexes() ||
            runs[0].positions() != composed.runs[0].positions() || !(runs[0].rawFont() == d.raw) ||
            ink != composed.ink || composed.width != fi.fm->horizontalAdvance(s))
            return false;
    }
    return true;
}

// The numbers drawn by the toolkit and blended by BlendGlyphMask, in colours on backgrounds where
// a gamma-corrected blend differs from a plain one: the same pixels, or the font's texts are left
// to the toolkit.
bool BlendsAsDrawn(const FontInfo& fi, ComposedTexts& d)
{
    const QString numbers = QString::fromUtf16(ComposedTexts::kNumberChars);
    FontInfo::Shaped text;
    if (!d.Compose(numbers, text))
        return false;
    const size_t n = text.glyphs.size();
    std::vector<const GlyphMask*> masks;
    for (QChar ch : numbers) {
        const ComposedTexts::Glyph* g = d.Find(ch.unicode());
        if (!g || !g->hasMask)
            return false;
        masks.push_back(&g->mask);
    }
    const QPoint pen(4, 4 + fi.height);
    const QSize size(text.width + fi.maxCharWidth + 8, fi.height * 2 + 8);
    const uint32_t pairs[][2] = {{0xFF4080C0u, 0xFF302010u}, {0xFFFF5050u, 0xFF000000u}, {0xFF00E600u, 0xFFC0C0C0u}};
    for (const auto& pair : pairs) {
        QImage drawn(size, QImage::Format_RGB32), blended(size, QImage::Format_RGB32);
        drawn.fill(pair[1]);
        blended.fill(pair[1]);
        {
            QPainter p(&drawn);
            p.setPen(QColor::fromRgb(pair[0]));
            p.drawGlyphRun(pen, text.runs[0]);
        }
        for (size_t i = 0; i < n; ++i)
            BlendGlyphMask(blended.bits(), blended.bytesPerLine(), *masks[i], pen + text.positions[i].toPoint(),
                           pair[0], blended.rect());
        if (drawn != blended)
            return false;
    }
    return true;
}

// Each character shaped alone, then texts of them checked against the shaper, kind by kind:
// numbers first (without them nothing is composed), then capitals, then Chinese characters.
void BuildComposedTexts(const FontInfo& fi, ComposedTexts& d)
{
    d.built = true;
    const QFont& f = fi.qfont;
    if (!fi.fm || f.underline() || f.strikeOut() || f.overline() || f.kerning() || f.letterSpacing() != 0 ||
        f.wordSpacing() != 0 || fi.angle != 0)
        return;
    d.font = f;
    d.masksWanted = !(f.styleStrategy() & QFont::NoAntialias);
    auto shapeAll = [&](const char16_t* chars) {
        for (; *chars; ++chars)
            if (!d.ShapeAlone(*chars, d.ascii[*chars]))
                return false;
        return true;
    };
    auto drop = [&](const char16_t* chars) {
        for (; *chars; ++chars)
            d.ascii[*chars] = {};
    };
    if (!shapeAll(ComposedTexts::kNumberChars) ||
        !ComposesAsShaped(fi, d,
                          {u"0123456789", u"-12.34%", u"+1,234.56", u"10:30/9", u"%%--++..,,::", u"9876543210.05",
                           u"-0.00%", u"+99.9%", u"1/2/3", u"11111"})) {
        drop(ComposedTexts::kNumberChars);
        d.raw = QRawFont();
        return;
    }
    d.blend = d.masksWanted && BlendsAsDrawn(fi, d);
    d.masksWanted = d.blend;
    d.info = &fi;
    d.capitals = ComposedTexts::Kind::Unchecked;
    d.chinese = ComposedTexts::Kind::Unchecked;
}

} // namespace

void ComposedTexts::CheckCapitals()
{
    capitals = Kind::Checking;
    bool same = true;
    for (const char16_t* c = kCapitalChars; *c && same; ++c)
        same = ShapeAlone(*c, ascii[*c]);
    same = same && ComposesAsShaped(*info, *this,
                                    {u"ABCDEFGHIJKLM", u"NOPQRSTUVWXYZ", u"*ST", u"ST", u"XD", u"DR", u"AVATAR",
                                     u"LTWYFJ", u"ST600000", u"A1B2.C3-D4%", u"TTYYVVWWAA", u"PJFFIL"});
    if (!same)
        for (const char16_t* c = kCapitalChars; *c; ++c)
            ascii[*c] = {};
    capitals = same ? Kind::Passed : Kind::Failed;
}

void ComposedTexts::CheckChinese()
{
    // Names put capitals and Chinese characters together: the capitals' own check comes first.
    if (capitals == Kind::Unchecked)
        CheckCapitals();
    chinese = Kind::Checking;
    const bool same =
        ComposesAsShaped(*info, *this,
                         {u"浦发银行", u"中国平安", u"贵州茅台", u"上证指数", u"一丁七万丈三上下", u"深证成指",
                          u"鑫龘齉麤", u"国泰君安-1.2%", u"上证50", u"工商银行600000"}) &&
        (!ascii[u'S'].has || ComposesAsShaped(*info, *this, {u"ST康美", u"*ST海润", u"万科A", u"N中芯", u"XD工行"}));
    if (!same)
        wide.clear();
    chinese = same ? Kind::Passed : Kind::Failed;
}

namespace {

// The toolkit's product of a pixel's bytes and a coverage, each rounded: (x * a + (x * a >> 8) +
// 0x80) >> 8, two bytes at a time.
inline uint32_t ByteMul(uint32_t x, uint32_t a)
{
    uint32_t t = (x & 0xFF00FFu) * a;
    t = ((t + ((t >> 8) & 0xFF00FFu) + 0x800080u) >> 8) & 0xFF00FFu;
    x = ((x >> 8) & 0xFF00FFu) * a;
    x = (x + ((x >> 8) & 0xFF00FFu) + 0x800080u) & 0xFF00FF00u;
    return x | t;
}

// The toolkit's blend of a coverage into an opaque pixel: the colour scaled by the coverage, over
// the pixel scaled by what the scaled colour's alpha leaves. A coverage of 0 keeps the pixel and
// one of 255 gives the colour, as the products round.
inline uint32_t BlendPixel(uint32_t d, uint32_t colour, uint32_t a)
{
    const uint32_t s = ByteMul(colour, a);
    return s + ByteMul(d, 255 - (s >> 24));
}

#if defined(__SSE2__)
// The same products for two pixels, a byte in each 16-bit lane.
inline __m128i ByteMul16(__m128i x, __m128i a)
{
    const __m128i t = _mm_mullo_epi16(x, a);
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), _mm_set1_epi16(0x80)), 8);
}

// The colour scaled by each of four coverages (`cover` holds them), two pixels in each half.
struct Scaled4
{
    __m128i lo, hi;
};
inline Scaled4 ScaleColour4(__m128i colour16, uint32_t cover)
{
    // Each coverage across its pixel's four lanes.
    __m128i a = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(cover)), _mm_setzero_si128()); // a0 a1 a2 a3
    a = _mm_unpacklo_epi16(a, a);                                                      // a0 a0 a1 a1 a2 a2 a3 a3
    return {ByteMul16(colour16, _mm_unpacklo_epi32(a, a)), ByteMul16(colour16, _mm_unpackhi_epi32(a, a))};
}

// Four pixels blended as BlendPixel blends each.
inline __m128i BlendPixels4(__m128i d, __m128i colour16, uint32_t cover)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi16(255);
    const Scaled4 s = ScaleColour4(colour16, cover);
    // What each scaled colour's alpha (lane 3 of each pixel) leaves.
    const __m128i leftLo = _mm_sub_epi16(full, _mm_shufflehi_epi16(_mm_shufflelo_epi16(s.lo, 0xFF), 0xFF));
    const __m128i leftHi = _mm_sub_epi16(full, _mm_shufflehi_epi16(_mm_shufflelo_epi16(s.hi, 0xFF), 0xFF));
    const __m128i dLo = ByteMul16(_mm_unpacklo_epi8(d, zero), leftLo);
    const __m128i dHi = ByteMul16(_mm_unpackhi_epi8(d, zero), leftHi);
    // The two parts added as whole pixels, as the toolkit adds them.
    return _mm_add_epi32(_mm_packus_epi16(s.lo, s.hi), _mm_packus_epi16(dLo, dHi));
}

// The same over four pixels of opaque black: black scaled is black, and the product of 255 and a
// coverage is the coverage, so the scaled colour's alpha and what it leaves of black's add up to
// 255: the pixel is the colour scaled, opaque (a list's cells over black).
inline __m128i OverBlack4(__m128i colour16, uint32_t cover)
{
    const Scaled4 s = ScaleColour4(colour16, cover);
    return _mm_or_si128(_mm_packus_epi16(s.lo, s.hi), _mm_set1_epi32(int(0xFF000000u)));
}
#endif

} // namespace

void BlendGlyphMask(uchar* bits, qsizetype bpl, const GlyphMask& glyph, QPoint pen, uint32_t colour, const QRect& clip)
{
    const QRect at(pen.x() + glyph.left, pen.y() + glyph.top, glyph.mask.width(), glyph.mask.height());
    const QRect r = at & clip;
    if (r.isEmpty())
        return;
    const uchar* mask =
        glyph.mask.constBits() + qsizetype(r.top() - at.top()) * glyph.mask.bytesPerLine() + (r.left() - at.left());
    const qsizetype maskBpl = glyph.mask.bytesPerLine();
    const int n = r.width();
#if defined(__SSE2__)
    const __m128i colour16 = _mm_unpacklo_epi8(_mm_set1_epi32(int(colour)), _mm_setzero_si128());
    const __m128i solid = _mm_set1_epi32(int(colour));
    const __m128i black = _mm_set1_epi32(int(0xFF000000u));
#endif
    for (int y = r.top(); y <= r.bottom(); ++y, mask += maskBpl) {
        uint32_t* p = reinterpret_cast<uint32_t*>(bits + qsizetype(y) * bpl) + r.left();
        int x = 0;
#if defined(__SSE2__)
        for (; x + 4 <= n; x += 4) {
            uint32_t cover;
            std::memcpy(&cover, mask + x, 4);
            if (cover == 0)
                continue;
            __m128i* at4 = reinterpret_cast<__m128i*>(p + x);
            if (cover == 0xFFFFFFFFu) {
                _mm_storeu_si128(at4, solid);
                continue;
            }
            const __m128i d = _mm_loadu_si128(at4);
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(d, black)) == 0xFFFF)
                _mm_storeu_si128(at4, OverBlack4(colour16, cover));
            else
                _mm_storeu_si128(at4, BlendPixels4(d, colour16, cover));
        }
#endif
        for (; x < n; ++x)
            if (mask[x])
                p[x] = BlendPixel(p[x], colour, mask[x]);
    }
}

int FontInfo::Advance(const QString& s) const
{
    if (!fm)
        return 0;
    // Shaping a text to measure it costs as much as drawing it: short texts keep their width.
    if (!advances || s.size() > AdvanceCache::kLongest)
        return fm->horizontalAdvance(s);
    {
        std::lock_guard<std::mutex> l(advances->lock);
        if (!advances->composed.built)
            BuildComposedTexts(*this, advances->composed);
        int w = 0;
        if (advances->composed.Width(s, w))
            return w;
        if (const int* kept = advances->widths.Find(s))
            return *kept;
    }
    int w = fm->horizontalAdvance(s);
    std::lock_guard<std::mutex> l(advances->lock);
    advances->widths.Put(s, w);
    return w;
}

void FontInfo::CharAdvances(uint32_t first, uint32_t last, int* out) const
{
    auto alone = [this](uint32_t ch) { return Advance(QString(QChar(char16_t(ch)))); };
    std::array<int, 128> ascii;
    bool known = false;
    if (advances && first < 128) {
        {
            std::lock_guard<std::mutex> l(advances->lock);
            if ((known = advances->ascii.has_value()))
                ascii = *advances->ascii;
        }
        if (!known) {
            for (uint32_t ch = 0; ch < 128; ++ch)
                ascii[ch] = alone(ch);
            known = true;
            std::lock_guard<std::mutex> l(advances->lock);
            advances->ascii = ascii;
        }
    }
    for (uint32_t ch = first; ch <= last; ++ch)
        *out++ = known && ch < 128 ? ascii[ch] : alone(ch);
}

bool FontInfo::Shape(const QString& s, Shaped& out) const
{
    // Shaping is most of what drawing a short text costs, and pages draw the same numbers, codes
    // and names at every repaint: their glyphs are shaped once per font, with their width, so that
    // a text drawn again takes one look-up.
    if (!advances || !fm || s.size() > AdvanceCache::kLongest || s.isEmpty())
        return false;
    {
        std::lock_guard<std::mutex> l(advances->lock);
        if (!advances->composed.built)
            BuildComposedTexts(*this, advances->composed);
        // Numbers, codes and names are put together at each draw rather than kept: numbers change
        // at every push, and keeping each new one cost more than putting it together again.
        if (advances->composed.Compose(s, out))
            return true;
        out.masks.clear(); // a kept text is drawn by the toolkit
        if (const Shaped* kept = advances->runs.Find(s)) {
            out.width = kept->width;
            out.runs = kept->runs;
            out.ink = kept->ink;
            return true;
        }
    }
    Shaped shaped;
    if (!ShapeByLayout(qfont, s, shaped.runs, shaped.ink))
        return false;
    shaped.width = Advance(s);
    std::lock_guard<std::mutex> l(advances->lock);
    advances->runs.Put(s, shaped);
    out.width = shaped.width;
    out.runs = std::move(shaped.runs);
    out.ink = shaped.ink;
    return true;
}

void FontInfo::DrawShaped(QPainter& p, const QPointF& at, const QString& s) const
{
    Shaped shaped;
    if (!Shape(s, shaped)) {
        p.drawText(at, s);
        return;
    }
    for (const QGlyphRun& run : shaped.runs)
        p.drawGlyphRun(at, run);
}

std::shared_ptr<const FontInfo> ResolveFont(const LOGFONTW& lfIn)
{
    LOGFONTW lf = lfIn;
    size_t n = 0;
    while (n < LF_FACESIZE && lf.lfFaceName[n])
        ++n;
    for (size_t i = n; i < LF_FACESIZE; ++i)
        lf.lfFaceName[i] = 0;
    std::string key(reinterpret_cast<const char*>(&lf), sizeof lf);
    static std::mutex m;
    static std::map<std::string, std::shared_ptr<const FontInfo>> cache;
    {
        std::lock_guard<std::mutex> lock(m);
        auto it = cache.find(key);
        if (it != cache.end())
            return it->second;
    }

    auto fi = std::make_shared<FontInfo>();
    fi->lf = lf;
    QString face = QString::fromUtf16(lf.lfFaceName, qsizetype(n));
    bool cjk = false, bold = false;
    fi->family = MappedFamily(face, lf.lfCharSet, &cjk, &bold);
    fi->cjkFace = cjk;
    int weight = lf.lfWeight <= 0 ? FW_NORMAL : std::clamp<int>(lf.lfWeight, 100, 900);
    if (bold)
        weight = std::max(weight, int(FW_BOLD));
    fi->weight = weight;

    double ra, rd, rl = 0;
    if (cjk) {
        ra = kCjkAscent;
        rd = kCjkDescent;
    } else {
        LatinRatios r = Ratios(fi->family, weight, lf.lfItalic);
        ra = r.ascent;
        rd = r.descent;
        rl = r.leading;
    }
    int h = lf.lfHeight;
    if (h == 0)
        h = -12;
    int em;
    if (h > 0) { // cell height
        em = std::max(1, int(std::lround(h / (ra + rd))));
        fi->height = h;
        fi->ascent = int(std::lround(h * ra / (ra + rd)));
        fi->descent = h - fi->ascent;
    } else { // character height
        em = -h;
        fi->ascent = int(std::lround(em * ra));
        fi->descent = int(std::lround(em * rd));
        fi->height = fi->ascent + fi->descent;
    }
    fi->internalLeading = std::max(0, fi->height - em);
    fi->externalLeading = cjk ? 0 : int(std::lround(em * rl));

    QFont f(fi->family);
    f.setPixelSize(em);
    f.setWeight(QFont::Weight(weight));
    f.setItalic(lf.lfItalic != 0);
    f.setUnderline(lf.lfUnderline != 0);
    f.setStrikeOut(lf.lfStrikeOut != 0);
    f.setKerning(false);
    f.setStyleStrategy(lf.lfQuality == NONANTIALIASED_QUALITY ? QFont::NoAntialias : QFont::PreferAntialias);
    f.setHintingPreference(QFont::PreferFullHinting);
    fi->qfont = f;
    fi->fm.emplace(f);
    fi->aveCharWidth = cjk ? (em + 1) / 2 : fi->fm->averageCharWidth();
    fi->maxCharWidth = cjk ? em : fi->fm->maxWidth();
    if (lf.lfWidth > 0 && fi->aveCharWidth > 0) {
        int stretch = std::clamp(int(lf.lfWidth * 100 / fi->aveCharWidth), 1, 4000);
        f.setStretch(stretch);
        fi->qfont = f;
        fi->fm.emplace(f);
        fi->aveCharWidth = lf.lfWidth;
    }
    fi->glyphAscent = fi->ascent;
    fi->angle = lf.lfEscapement / 10.0;
    fi->advances = std::make_shared<AdvanceCache>();

    std::lock_guard<std::mutex> lock(m);
    auto [it, inserted] = cache.emplace(key, fi);
    return it->second;
}

} // namespace qv::gdi
