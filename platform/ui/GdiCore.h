#pragma once
// Internal to the platform: GDI objects and device contexts over QImage. Every DC draws into an
// image (a window's retained image, a memory bitmap, the screen overlay) with GDI's pixel rules.
#include <QFont>
#include <QPointF>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QList>
#include <QRectF>
#include <QImage>
#include <QRegion>

#include <memory>
#include <optional>
#include <vector>

#include "platform/Gdi.h"
#include "platform/core/HandleTable.h"

class QPainter;

namespace qv::gdi {

inline uint32_t ToPixel(COLORREF c)
{
    return 0xFF000000u | (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c);
}
inline COLORREF FromPixel(uint32_t p) { return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF); }

// ---- objects ----

struct GdiObject : HandleObject
{
    bool stock = false;
    virtual DWORD Type() const = 0;
    bool ClosableByCloseHandle() const override { return false; }
};

struct Pen : GdiObject
{
    UINT style = PS_SOLID; // full style word (type, cap, join, dash)
    int width = 1;
    COLORREF color = 0;
    std::vector<DWORD> user; // PS_USERSTYLE dash lengths
    DWORD Type() const override { return (style & PS_GEOMETRIC) ? OBJ_EXTPEN : OBJ_PEN; }
    int Dash() const { return style & PS_STYLE_MASK; }
    bool Geometric() const { return style & PS_GEOMETRIC; }
};

struct Bitmap;

struct Brush : GdiObject
{
    UINT style = BS_SOLID;
    COLORREF color = 0;
    int hatch = 0;
    std::shared_ptr<QImage> pattern; // BS_PATTERN: colours, or 1-bit (black/white) to map
    bool monoPattern = false;
    DWORD Type() const override { return OBJ_BRUSH; }
};

struct FontInfo; // resolved face, size and metrics

struct Font : GdiObject
{
    LOGFONTW lf {};
    std::shared_ptr<const FontInfo> info;
    DWORD Type() const override { return OBJ_FONT; }
};

struct Bitmap : GdiObject
{
    QImage image; // Format_RGB32 always; monochrome ones hold only black and white
    int bitsPerPixel = 32;
    HDC selectedIn = 0;
    DWORD Type() const override { return OBJ_BITMAP; }
};

struct Region : GdiObject
{
    QRegion rgn;
    DWORD Type() const override { return OBJ_REGION; }
};

template <class T> std::shared_ptr<T> Get(uint32_t h) { return h ? HandleTable::Instance().GetAs<T>(h) : nullptr; }
std::shared_ptr<GdiObject> GetObj(HGDIOBJ h);

// ---- fonts ----

struct AdvanceCache;

// A glyph's coverage as the toolkit renders it (Alpha8), with its top-left corner's place from
// the pen on the baseline.
struct GlyphMask
{
    QImage mask;
    int left = 0, top = 0;
};

// Blends a glyph's mask in an opaque colour into an RGB32 image's pixels, the pen at `pen` (image
// pixels), within `clip` (inside the image): the toolkit's own blend of a glyph for a font it does
// not blend gamma-corrected.
PLATFORM_API void BlendGlyphMask(uchar* bits, qsizetype bpl, const GlyphMask& glyph, QPoint pen, uint32_t colour,
                                 const QRect& clip);

struct FontInfo
{
    LOGFONTW lf {};
    QFont qfont;
    std::optional<QFontMetrics> fm;
    QString family;
    int height = 0, ascent = 0, descent = 0, internalLeading = 0, externalLeading = 0;
    int aveCharWidth = 0, maxCharWidth = 0, weight = FW_NORMAL;
    int glyphAscent = 0; // where the font's own baseline sits below the cell top
    double angle = 0;    // degrees, counter-clockwise
    bool cjkFace = false;
    // Widths of short texts already measured (the lists draw the same numbers over and over, and
    // each is measured to be placed, then again to be drawn); none for a font made elsewhere.
    std::shared_ptr<AdvanceCache> advances;
    int Advance(const QString& s) const;
    // The advance of each character from `first` to `last`, as Advance gives each alone; the
    // ASCII ones are kept per font (lists measure their numbers by them at every paint).
    void CharAdvances(uint32_t first, uint32_t last, int* out) const;
    // Draws `s` with its baseline's left end at `at` in the painter's font (this font), the same
    // pixels as QPainter::drawText; short texts are shaped once and kept (the cache above).
    void DrawShaped(QPainter& p, const QPointF& at, const QString& s) const;
    // A short text as kept: its width (Advance), its glyph runs with the baseline's left end at
    // (0, 0) and the rectangle their glyphs cover. False for a text that is not kept.
    struct Shaped
    {
        int width = 0;
        QList<QGlyphRun> runs;
        QRectF ink;
        // A text put together from its characters' glyphs: its one run points at these, and a
        // Shaped used again for the next text keeps their memory (no copy of it may outlive it).
        std::vector<quint32> glyphs;
        std::vector<QPointF> positions;
        // Each glyph's mask when the text may be blended straight into an image (BlendGlyphMask
        // gives the toolkit's pixels for its font, and its glyphs sit on whole pixels); else empty.
        std::vector<const GlyphMask*> masks;
    };
    bool Shape(const QString& s, Shaped& out) const;
};

// One table of the system's faces; resolutions are cached by LOGFONT.
std::shared_ptr<const FontInfo> ResolveFont(const LOGFONTW& lf);
QString MappedFamily(const QString& face, int charSet, bool* cjk, bool* bold);

// ---- device contexts ----

// What a DC draws on. The image may change between calls (a window resized), so every
// drawing operation asks again.
struct Surface
{
    virtual ~Surface() = default;
    virtual QImage* Image() = 0;
    // False while a window's image is still to be made (Image() makes it).
    virtual bool ImageMade() { return true; }
    // False for a hidden window: what is drawn there is lost when it shows (painted whole then).
    virtual bool Shown() { return true; }
    // Visible area in device coordinates.
    virtual QRegion DeviceClip() = 0;
    // The same when it is one rectangle (the common case, answered without a region).
    virtual bool DeviceClipRect(QRect&) { return false; }
    // Device (0, 0) inside the image.
    virtual QPoint ImageOffset() { return {}; }
    // Device rectangle changed (repaint it on screen).
    virtual void Changed(const QRect&) {}
    // The pixels of `moved` (device coordinates, where they are now) came `delta` from where they
    // were, as they were: a screen that showed them can move them too.
    virtual void Scrolled(const QRegion& moved, QPoint) { Changed(moved.boundingRect()); }
    // The screen overlay keeps an XOR mask over the windows below it.
    virtual bool XorOverlay() const { return false; }
    virtual HWND Window() const { return 0; }
};

struct DcState
{
    HPEN pen = 0;
    HBRUSH brush = 0;
    HFONT font = 0;
    HBITMAP bitmap = 0;
    std::shared_ptr<Pen> penObj;
    std::shared_ptr<Brush> brushObj;
    std::shared_ptr<Font> fontObj;
    std::shared_ptr<Bitmap> bitmapObj;
    COLORREF text = RGB(0, 0, 0);
    COLORREF bk = RGB(255, 255, 255);
    COLORREF dcBrush = RGB(255, 255, 255);
    COLORREF dcPen = RGB(0, 0, 0);
    int bkMode = OPAQUE;
    int rop2 = R2_COPYPEN;
    UINT textAlign = TA_LEFT | TA_TOP;
    int stretchMode = BLACKONWHITE;
    int polyFill = ALTERNATE;
    int arcDir = AD_COUNTERCLOCKWISE;
    int charExtra = 0;
    QPoint pos;
    QPoint vpOrg, winOrg, brushOrg;
    std::optional<QRegion> userClip; // device coordinates
};

struct HeldPainter; // Raster.h

struct Dc : HandleObject
{
    enum Kind
    {
        Memory,
        Window,
        Screen,
        Info
    };
    Kind kind = Memory;
    HWND hwnd = 0;
    std::shared_ptr<Surface> surface;
    std::optional<QRegion> paintClip; // BeginPaint's update region, device coordinates
    DcState st;
    std::vector<DcState> saved;
    // The painter its texts are drawn with, kept from one call to the next while it paints.
    std::shared_ptr<HeldPainter> painter;
    // The last clip region a drawing call worked out (the surface's, the paint's and the DC's
    // own, met in the image): the calls of one paint meet the same three, and each meeting made
    // new regions. Used again while all three compare equal (a region shared with the one kept
    // compares at once).
    struct ClipMemo
    {
        bool set = false;
        QRegion device;
        std::optional<QRegion> paint, user;
        QPoint imageOffset;
        QRect image;
        QRegion result;
    };
    ClipMemo clipMemo;
    bool ClosableByCloseHandle() const override { return false; }

    QPoint ToDevice(int x, int y) const { return QPoint(x, y) - st.winOrg + st.vpOrg; }
    QPoint ToLogical(QPoint d) const { return d - st.vpOrg + st.winOrg; }
    QPoint LogicalToDeviceOffset() const { return st.vpOrg - st.winOrg; }
    // Effective clip in device coordinates.
    QRegion Clip() const;
};

std::shared_ptr<Dc> GetDc(HDC hdc);
// Creates a DC on a surface (window layer: paint, client and window DCs; the screen overlay).
HDC CreateSurfaceDc(Dc::Kind kind, std::shared_ptr<Surface> surface, HWND hwnd);
// Frees a DC made by CreateSurfaceDc (ReleaseDC, EndPaint).
bool ReleaseSurfaceDc(HDC hdc);
// The image behind a memory DC's bitmap or null.
QImage* DcImage(Dc& dc);

// The screen overlay: window layer sets where screen-DC drawing goes.
void SetScreenSurfaceFactory(std::shared_ptr<Surface> (*factory)());
std::shared_ptr<Surface> ScreenSurface();

// System colours as pixels, for the window layer's backgrounds.
uint32_t SysColorPixel(int index);

} // namespace qv::gdi
