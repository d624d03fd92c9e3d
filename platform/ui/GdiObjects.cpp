// Pens, brushes, fonts, bitmaps and regions: creation, stock objects, GetObject, DeleteObject.
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>

#include <sys/mman.h>

#include <atomic>
#include <cstring>
#include <mutex>

#include "platform/LargePages.h"
#include "platform/Log.h"
#include "platform/ui/GdiCore.h"

namespace qv::gdi {

// Creates GDI objects, hands out their handles and answers queries on them until they are deleted.
// The creation calls fill a Pen, Brush, Font, Bitmap or Region and add it to the process-wide
// HandleTable, and the handle they return is how later calls find it. GetObj puts a small
// per-thread cache in front of that table for pens, brushes and fonts, so DeleteObject must both
// remove the handle and announce the removal. Stock objects are built together at first use and
// carry a flag that keeps DeleteObject from removing them. Bitmaps are held as opaque 32-bit
// images whatever their nominal depth, and region calls work on QRegion, with curved and polygonal
// shapes rasterised into rows first.
void ForgetTemporary(uint32_t h);

namespace {

// Pens, brushes and fonts a paint selects over and over (a pen per bar), kept per thread by
// handle. Any object deleted counts up the generation, which empties every thread's table at its
// next lookup (handles are never reused). Bitmaps and regions are left out: they may be large and
// other parts of the platform take theirs out of the handle table themselves.
std::atomic<uint64_t> g_objGeneration {0};
// Direct-mapped: a handle can sit only in slot handle % 64, so 5 and 69 displace each other. The
// cache owns a reference to what it keeps, so an object deleted on another thread stays in memory
// here until this thread's next GetObj notices the new generation.
struct ObjCache
{
    static constexpr size_t kSlots = 64;
    uint64_t generation = 0;
    uint32_t handle[kSlots] = {};
    std::shared_ptr<GdiObject> object[kSlots];
    ~ObjCache();
};
thread_local ObjCache t_objects;
// Objects deleted while the program ends (static ones), after the thread's table went, are looked
// up in the handle table alone.
thread_local bool t_objectsGone = false;
// Runs before the members are destroyed. The flag is a plain bool with no destructor, so it can
// still be read after the table itself is gone.
ObjCache::~ObjCache() { t_objectsGone = true; }

// Decides by the object's own type, so a bitmap or region found through GetObj is returned without
// being cached.
bool Kept(const GdiObject& o)
{
    const DWORD type = o.Type();
    return type == OBJ_PEN || type == OBJ_EXTPEN || type == OBJ_BRUSH || type == OBJ_FONT;
}

// Must follow the removal from the handle table. If the generation rose first, another thread
// could empty its cache, find the handle still in the table and keep it under the new generation,
// and the deleted object would go on being found there.
void ObjectGone(uint32_t h)
{
    g_objGeneration.fetch_add(1, std::memory_order_release);
    if (t_objectsGone)
        return;
    // Drops this thread's own reference at once, so the object's memory does not wait for the next
    // lookup.
    const size_t slot = h % ObjCache::kSlots;
    if (t_objects.handle[slot] == h) {
        t_objects.handle[slot] = 0;
        t_objects.object[slot].reset();
    }
}

} // namespace

std::shared_ptr<GdiObject> GetObj(HGDIOBJ h)
{
    // Zero also marks an empty slot, so without this test a zero handle would match one and be
    // taken for a hit.
    if (!h)
        return nullptr;
    if (t_objectsGone)
        return Get<GdiObject>(h);
    ObjCache& c = t_objects;
    // Read before the table lookup below. If a deletion falls between the two, the object is
    // stored under the older generation, and the next lookup sees the difference and throws it
    // out.
    const uint64_t generation = g_objGeneration.load(std::memory_order_acquire);
    if (generation != c.generation) {
        for (size_t i = 0; i < ObjCache::kSlots; ++i) {
            c.handle[i] = 0;
            c.object[i].reset();
        }
        c.generation = generation;
    }
    const size_t slot = h % ObjCache::kSlots;
    if (c.handle[slot] == h)
        return c.object[slot];
    auto o = Get<GdiObject>(h);
    // A failed lookup is not remembered, so an unknown handle goes to the table each time it is
    // asked for.
    if (o && Kept(*o)) {
        c.handle[slot] = h;
        c.object[slot] = o;
    }
    return o;
}

namespace {

HGDIOBJ AddObject(std::shared_ptr<GdiObject> obj) { return qv::HandleTable::Instance().Add(std::move(obj)); }

// Widths below 1 become 1, so a pen of width 0 draws one pixel wide. The colour keeps only its low
// 24 bits; the top byte of a COLORREF is not part of the RGB value. The style is stored as given,
// so callers decide which bits survive.
HPEN MakePen(UINT style, int width, COLORREF color, std::vector<DWORD> user = {})
{
    auto p = std::make_shared<Pen>();
    p->style = style;
    p->width = width < 1 ? 1 : width;
    p->color = color & 0xFFFFFF;
    p->user = std::move(user);
    return AddObject(p);
}

HBRUSH MakeBrush(UINT style, COLORREF color, int hatch)
{
    auto b = std::make_shared<Brush>();
    b->style = style;
    b->color = color & 0xFFFFFF;
    b->hatch = hatch;
    return AddObject(b);
}

// Indexed by the stock object constants; an index that is not filled in stays 0, which callers
// receive as a null handle.
struct Stock
{
    HGDIOBJ objects[20] = {};
    HBITMAP defaultBitmap = 0;
};

Stock& StockObjects()
{
    // The static initialiser runs once even when threads race to it. The table is never freed, so
    // the returned reference stays valid while other static objects are being destroyed. Nothing
    // called inside may come back to StockObjects, as it would re-enter its own initialisation.
    static Stock* s = [] {
        auto* st = new Stock;
        // Sets the flag on the shared object behind the handle, so DeleteObject sees it whichever
        // way it looks the object up.
        auto mark = [](HGDIOBJ h) {
            if (auto o = GetObj(h))
                o->stock = true;
            return h;
        };
        st->objects[WHITE_BRUSH] = mark(MakeBrush(BS_SOLID, RGB(255, 255, 255), 0));
        st->objects[LTGRAY_BRUSH] = mark(MakeBrush(BS_SOLID, RGB(192, 192, 192), 0));
        st->objects[GRAY_BRUSH] = mark(MakeBrush(BS_SOLID, RGB(128, 128, 128), 0));
        st->objects[DKGRAY_BRUSH] = mark(MakeBrush(BS_SOLID, RGB(64, 64, 64), 0));
        st->objects[BLACK_BRUSH] = mark(MakeBrush(BS_SOLID, RGB(0, 0, 0), 0));
        st->objects[NULL_BRUSH] = mark(MakeBrush(BS_NULL, 0, 0));
        st->objects[WHITE_PEN] = mark(MakePen(PS_SOLID, 1, RGB(255, 255, 255)));
        st->objects[BLACK_PEN] = mark(MakePen(PS_SOLID, 1, RGB(0, 0, 0)));
        st->objects[NULL_PEN] = mark(MakePen(PS_NULL, 1, 0));
        st->objects[DC_BRUSH] = mark(MakeBrush(BS_SOLID, RGB(255, 255, 255), 0));
        st->objects[DC_PEN] = mark(MakePen(PS_SOLID, 1, RGB(0, 0, 0)));
        auto font = [&](const char16_t* face, int height, int weight, int pitch) {
            LOGFONTW lf {};
            lf.lfHeight = height;
            lf.lfWeight = weight;
            lf.lfCharSet = GB2312_CHARSET;
            lf.lfPitchAndFamily = pitch;
            // Copies at most LF_FACESIZE - 1 characters; the zeroed structure supplies the
            // terminator.
            for (int i = 0; face[i] && i < LF_FACESIZE - 1; ++i)
                lf.lfFaceName[i] = face[i];
            return mark(CreateFontIndirectW(&lf));
        };
        // The GUI font of a Chinese system: 宋体 9 point.
        st->objects[DEFAULT_GUI_FONT] = font(u"宋体", -12, FW_NORMAL, VARIABLE_PITCH);
        st->objects[SYSTEM_FONT] = font(u"System", 16, FW_BOLD, VARIABLE_PITCH);
        // The same handle under a second index, as with the two fixed fonts below, so these
        // compare equal.
        st->objects[DEVICE_DEFAULT_FONT] = st->objects[SYSTEM_FONT];
        st->objects[ANSI_VAR_FONT] = font(u"Arial", -12, FW_NORMAL, VARIABLE_PITCH);
        st->objects[ANSI_FIXED_FONT] = font(u"Courier New", -12, FW_NORMAL, FIXED_PITCH);
        st->objects[OEM_FIXED_FONT] = st->objects[ANSI_FIXED_FONT];
        st->objects[SYSTEM_FIXED_FONT] = st->objects[ANSI_FIXED_FONT];
        auto bm = std::make_shared<Bitmap>();
        bm->image = QImage(1, 1, QImage::Format_RGB32);
        bm->image.fill(0xFF000000u);
        // Marked as monochrome although the image is RGB32. CreateCompatibleBitmap copies this
        // depth, so a bitmap made for a memory DC that holds this one is monochrome too.
        bm->bitsPerPixel = 1;
        bm->stock = true;
        st->defaultBitmap = AddObject(bm);
        return st;
    }();
    return *s;
}

} // namespace

HBITMAP DefaultBitmap() { return StockObjects().defaultBitmap; }

} // namespace qv::gdi

using namespace qv::gdi;

HPEN CreatePen(int style, int width, COLORREF color)
{
    // Styles above PS_INSIDEFRAME, such as PS_USERSTYLE, need data this call has no parameter for;
    // ExtCreatePen takes it.
    if ((style & PS_STYLE_MASK) > PS_INSIDEFRAME) {
        QvLog("CreatePen: style %d not available to cosmetic pens", style);
        return 0;
    }
    // Masking leaves only the dash style, so a pen made here is never geometric and reports
    // OBJ_PEN.
    return MakePen(UINT(style) & PS_STYLE_MASK, width, color);
}

HPEN CreatePenIndirect(const LOGPEN* lp)
{
    return lp ? CreatePen(int(lp->lopnStyle), lp->lopnWidth.x, lp->lopnColor) : 0;
}

HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD styleCount, const DWORD* styles)
{
    if (!brush)
        return 0;
    std::vector<DWORD> user;
    // Dash lengths are copied, so the caller's array need not outlive the call. Between 1 and 16
    // of them are accepted; for other styles the array is ignored.
    if ((style & PS_STYLE_MASK) == PS_USERSTYLE) {
        if (!styles || styleCount == 0 || styleCount > 16)
            return 0;
        user.assign(styles, styles + styleCount);
    }
    if (!(style & PS_GEOMETRIC))
        width = 1; // cosmetic pens are one pixel
    COLORREF color = brush->lbStyle == BS_NULL ? 0 : brush->lbColor;
    // A null brush makes a pen that draws nothing: the dash bits are replaced by PS_NULL, while
    // the type, cap and join bits stay.
    if (brush->lbStyle == BS_NULL)
        style = (style & ~PS_STYLE_MASK) | PS_NULL;
    return MakePen(style, int(width), color, std::move(user));
}

HBRUSH CreateSolidBrush(COLORREF color) { return MakeBrush(BS_SOLID, color, 0); }

HBRUSH CreateHatchBrush(int hatch, COLORREF color)
{
    if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS)
        return 0;
    return MakeBrush(BS_HATCHED, color, hatch);
}

// Takes a deep copy of the pixels, so the bitmap may be drawn on or deleted afterwards without
// changing the brush. The depth is noted separately because the copied image is RGB32 even for a
// monochrome bitmap.
HBRUSH CreatePatternBrush(HBITMAP bitmap)
{
    auto bm = Get<Bitmap>(bitmap);
    if (!bm)
        return 0;
    auto b = std::make_shared<Brush>();
    b->style = BS_PATTERN;
    b->pattern = std::make_shared<QImage>(bm->image.copy());
    b->monoPattern = bm->bitsPerPixel == 1;
    return qv::HandleTable::Instance().Add(b);
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* lb)
{
    if (!lb)
        return 0;
    switch (lb->lbStyle) {
    case BS_SOLID: return CreateSolidBrush(lb->lbColor);
    case BS_NULL: return MakeBrush(BS_NULL, 0, 0);
    case BS_HATCHED: return CreateHatchBrush(int(lb->lbHatch), lb->lbColor);
    // For this style lbHatch carries a bitmap handle instead of a hatch index.
    case BS_PATTERN: return CreatePatternBrush(HBITMAP(lb->lbHatch));
    default: QvLog("CreateBrushIndirect: brush style %u not supported", lb->lbStyle); return 0;
    }
}

// Creates each brush at its first request and returns the same handle from then on, with the
// colour the index had at that moment. Indexes 0 to 30 are valid.
HBRUSH GetSysColorBrush(int index)
{
    static std::mutex m;
    static HBRUSH brushes[31] = {};
    if (index < 0 || index > 30)
        return 0;
    std::lock_guard<std::mutex> lock(m);
    if (!brushes[index]) {
        brushes[index] = CreateSolidBrush(GetSysColor(index));
        if (auto o = GetObj(brushes[index]))
            o->stock = true;
    }
    return brushes[index];
}

// Stores the description only; the resolved face and metrics in Font::info are left empty here.
HFONT CreateFontIndirectW(const LOGFONTW* lf)
{
    if (!lf)
        return 0;
    auto f = std::make_shared<Font>();
    f->lf = *lf;
    // The caller's face name may fill the whole array, so the last character is forced to zero.
    f->lf.lfFaceName[LF_FACESIZE - 1] = 0;
    return qv::HandleTable::Instance().Add(f);
}

HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                  DWORD pitchAndFamily, LPCWSTR face)
{
    LOGFONTW lf {};
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = BYTE(italic);
    lf.lfUnderline = BYTE(underline);
    lf.lfStrikeOut = BYTE(strikeOut);
    lf.lfCharSet = BYTE(charSet);
    lf.lfOutPrecision = BYTE(outPrecision);
    lf.lfClipPrecision = BYTE(clipPrecision);
    lf.lfQuality = BYTE(quality);
    lf.lfPitchAndFamily = BYTE(pitchAndFamily);
    // A null face leaves the name empty. Longer names are cut to LF_FACESIZE - 1 characters, which
    // keeps the zero at the end.
    if (face)
        for (int i = 0; face[i] && i < LF_FACESIZE - 1; ++i)
            lf.lfFaceName[i] = face[i];
    return CreateFontIndirectW(&lf);
}

namespace {

// Handed to QImage as its cleanup argument, because munmap needs the length as well as the
// address.
struct MappedPixels
{
    unsigned char* data;
    size_t bytes;
};

// Pixels of a bitmap of a few megabytes or more: most are a window's page kept between paints and
// drawn on a strip at a time, seconds apart (a list's cells at each quote push), where plain pages
// each cost a page-table walk at their first touch after the pause; in large pages the whole image
// costs a handful. Plain heap memory where the system gives no such mapping.
QImage NewBitmapImage(int width, int height)
{
    const size_t bytes = size_t(width) * size_t(height) * 4;
    if (bytes >= qv::kLargePageBytes) {
        size_t mapped = 0;
        // MapPages reports the mapped length in `mapped`, and the unmapping must use that rather
        // than the image's size.
        if (unsigned char* data = qv::MapPages(bytes, mapped, true)) {
            auto* info = new MappedPixels {data, mapped};
            // The pointer is non-const, so QImage writes straight into the mapping; its const
            // overload would copy the pixels to the heap at the first write. The cleanup runs when
            // the last QImage sharing the data goes, so the mapping may outlive the Bitmap.
            return QImage(
                data, width, height, qsizetype(width) * 4, QImage::Format_RGB32,
                [](void* p) {
                    auto* m = static_cast<MappedPixels*>(p);
                    munmap(m->data, m->bytes);
                    delete m;
                },
                info);
        }
    }
    return QImage(width, height, QImage::Format_RGB32);
}

} // namespace

// A null DC is accepted and gives a 32-bit bitmap; a non-null handle that is no DC fails. The
// limit is 256 Mi pixels, which at 4 bytes each is 1 GiB, and the product is taken in 64 bits so
// that it cannot wrap before the test.
HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height)
{
    auto dc = GetDc(hdc);
    if (!dc && hdc)
        return 0;
    if (width < 0 || height < 0 || qint64(width) * height > 256LL * 1024 * 1024) {
        QvLog("CreateCompatibleBitmap: size %dx%d refused", width, height);
        return 0;
    }
    auto bm = std::make_shared<Bitmap>();
    // A memory DC's compatible bitmap has the depth of the bitmap selected in it.
    if (dc && dc->kind == Dc::Memory && dc->st.bitmapObj && dc->st.bitmapObj->bitsPerPixel == 1)
        bm->bitsPerPixel = 1;
    // A zero dimension is raised to 1 because QImage makes a null image from an empty size.
    bm->image = NewBitmapImage(std::max(width, 1), std::max(height, 1));
    bm->image.fill(0xFF000000u);
    // A size with a zero in it, such as 0x500, ends up as a 1x1 monochrome bitmap and not as a
    // failure.
    if (width == 0 || height == 0)
        bm->image = QImage(1, 1, QImage::Format_RGB32), bm->image.fill(0xFF000000u), bm->bitsPerPixel = 1;
    return qv::HandleTable::Instance().Add(bm);
}

// Converts the caller's rows to RGB32. Without bits the bitmap starts black, and any depth other
// than 1 is treated as 32. With bits, only depths 1, 24 and 32 are read and others fail.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits)
{
    if (width <= 0 || height <= 0 || planes != 1 || qint64(width) * height > 256LL * 1024 * 1024)
        return 0;
    auto bm = std::make_shared<Bitmap>();
    bm->bitsPerPixel = bitsPerPixel == 1 ? 1 : 32;
    bm->image = QImage(width, height, QImage::Format_RGB32);
    bm->image.fill(0xFF000000u);
    if (bits) {
        const uint8_t* src = static_cast<const uint8_t*>(bits);
        if (bitsPerPixel == 1) {
            // A width of 17 gives ((17 + 15) / 16) * 2 = 4 bytes a row. The leftmost pixel is the
            // highest bit: x = 10 is read from byte 1 with mask 0x80 >> 2 = 0x20. Set bits become
            // white, clear ones black.
            int stride = ((width + 15) / 16) * 2; // rows are WORD aligned
            for (int y = 0; y < height; ++y) {
                uint32_t* row = reinterpret_cast<uint32_t*>(bm->image.scanLine(y));
                for (int x = 0; x < width; ++x)
                    row[x] = (src[y * stride + x / 8] & (0x80 >> (x % 8))) ? 0xFFFFFFFFu : 0xFF000000u;
            }
        } else if (bitsPerPixel == 32) {
            for (int y = 0; y < height; ++y) {
                uint32_t* row = reinterpret_cast<uint32_t*>(bm->image.scanLine(y));
                // Rows of 32-bit pixels have no padding. The top byte is then set to 0xFF, since
                // the caller's may hold anything and the images here keep it opaque.
                std::memcpy(row, src + size_t(y) * width * 4, size_t(width) * 4);
                for (int x = 0; x < width; ++x)
                    row[x] |= 0xFF000000u;
            }
        } else if (bitsPerPixel == 24) {
            // Rows are padded to a multiple of 4 bytes: a width of 5 has 15 bytes of pixels in a
            // 16-byte row. Each pixel is stored blue, green, red.
            int stride = ((width * 3 + 3) / 4) * 4;
            for (int y = 0; y < height; ++y) {
                uint32_t* row = reinterpret_cast<uint32_t*>(bm->image.scanLine(y));
                const uint8_t* s = src + size_t(y) * stride;
                for (int x = 0; x < width; ++x)
                    row[x] = 0xFF000000u | (s[3 * x + 2] << 16) | (s[3 * x + 1] << 8) | s[3 * x];
            }
        } else {
            QvLog("CreateBitmap: %u bits per pixel not supported", bitsPerPixel);
            return 0;
        }
    }
    return qv::HandleTable::Instance().Add(bm);
}

HGDIOBJ GetStockObject(int index)
{
    if (index < 0 || index >= 20)
        return 0;
    return StockObjects().objects[index];
}

// Removes the handle, not necessarily the object: shared references, such as those a DcState
// holds, keep it alive until they are dropped. Stock objects report success and stay.
BOOL DeleteObject(HGDIOBJ h)
{
    auto o = GetObj(h);
    if (!o)
        return FALSE;
    if (o->stock)
        return TRUE; // stock objects live for the process
    if (auto bm = std::dynamic_pointer_cast<Bitmap>(o); bm && bm->selectedIn)
        return FALSE; // still selected into a DC
    // The order matters: the handle has to be out of the table before ObjectGone raises the
    // generation.
    qv::HandleTable::Instance().Remove(h);
    ObjectGone(h);
    ForgetTemporary(h);
    return TRUE;
}

DWORD GetObjectType(HGDIOBJ h)
{
    if (auto o = GetObj(h))
        return o->Type();
    // A Dc is a HandleObject but not a GdiObject, so GetObj does not find it and it needs its own
    // lookup.
    if (GetDc(h))
        return OBJ_DC;
    return 0;
}

// There is nothing to reset here; the result only says whether the handle names a live object.
BOOL UnrealizeObject(HGDIOBJ h) { return GetObj(h) ? TRUE : FALSE; }

// With a null `out` it returns the size the object's structure needs. Pens, brushes and bitmaps
// need room for the whole structure and otherwise return 0 with nothing written.
int GetObjectW(HGDIOBJ h, int size, LPVOID out)
{
    auto o = GetObj(h);
    if (!o)
        return 0;
    if (auto p = std::dynamic_pointer_cast<Pen>(o)) {
        if (!out)
            return sizeof(LOGPEN);
        if (size < int(sizeof(LOGPEN)))
            return 0;
        LOGPEN lp {};
        lp.lopnStyle = p->style & PS_STYLE_MASK;
        lp.lopnWidth.x = p->width;
        lp.lopnColor = p->color;
        std::memcpy(out, &lp, sizeof lp);
        return sizeof(LOGPEN);
    }
    if (auto b = std::dynamic_pointer_cast<Brush>(o)) {
        if (!out)
            return sizeof(LOGBRUSH);
        if (size < int(sizeof(LOGBRUSH)))
            return 0;
        LOGBRUSH lb {};
        lb.lbStyle = b->style;
        lb.lbColor = b->color;
        lb.lbHatch = ULONG_PTR(b->hatch);
        std::memcpy(out, &lb, sizeof lb);
        return sizeof(LOGBRUSH);
    }
    if (auto f = std::dynamic_pointer_cast<Font>(o)) {
        if (!out)
            return sizeof(LOGFONTW);
        // A font may be read partially: a buffer smaller than LOGFONTW receives its leading bytes,
        // and the count copied is returned.
        int n = std::min<int>(size, sizeof(LOGFONTW));
        std::memcpy(out, &f->lf, size_t(n));
        return n;
    }
    if (auto bm = std::dynamic_pointer_cast<Bitmap>(o)) {
        if (!out)
            return sizeof(BITMAP);
        if (size < int(sizeof(BITMAP)))
            return 0;
        BITMAP b {};
        b.bmWidth = bm->image.width();
        b.bmHeight = bm->image.height();
        b.bmPlanes = 1;
        b.bmBitsPixel = WORD(bm->bitsPerPixel);
        // Describes rows of the nominal depth, not of the RGB32 image behind it: a width of 17
        // gives 4 bytes for a monochrome bitmap and 68 for a 32-bit one.
        b.bmWidthBytes = bm->bitsPerPixel == 1 ? ((b.bmWidth + 15) / 16) * 2 : b.bmWidth * 4;
        std::memcpy(out, &b, sizeof b);
        return sizeof(BITMAP);
    }
    return 0;
}

// ---- regions ----

namespace {
HRGN AddRegion(const QRegion& r)
{
    auto reg = std::make_shared<Region>();
    reg->rgn = r;
    return qv::HandleTable::Instance().Add(reg);
}
// Gives the GDI result code for a region: empty, one rectangle, or several.
int Complexity(const QRegion& r)
{
    return r.isEmpty() ? NULLREGION : (r.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION);
}
// Accepts corners in either order and treats right and bottom as exclusive. Corners (30, 25) and
// (10, 20) give a QRect at (10, 20) of 20 by 5, whose last column is 29.
QRect GdiRect(int l, int t, int r, int b)
{
    if (l > r)
        std::swap(l, r);
    if (t > b)
        std::swap(t, b);
    return QRect(l, t, r - l, b - t);
}
// Turns a shape into a region by painting it into a mask the size of `box` and collecting each
// row's runs of set pixels. The region therefore covers just the pixels the painter fills, and
// whatever lies outside `box` is lost.
QRegion PathRegion(const QPainterPath& path, QRect box)
{
    if (box.isEmpty())
        return {};
    QImage mask(box.size(), QImage::Format_Alpha8);
    mask.fill(0);
    QPainter p(&mask);
    // Without antialiasing a pixel is either covered or not; partly covered edge pixels would
    // otherwise count as inside in the scan below.
    p.setRenderHint(QPainter::Antialiasing, false);
    // Moves the box's corner to the mask's (0, 0); the runs add the offset back.
    p.translate(-box.left(), -box.top());
    // An outline would add pixels beyond the filled shape.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(path);
    p.end();
    QRegion out;
    for (int y = 0; y < mask.height(); ++y) {
        const uchar* row = mask.constScanLine(y);
        int x = 0;
        while (x < mask.width()) {
            while (x < mask.width() && !row[x])
                ++x;
            int s = x;
            while (x < mask.width() && row[x])
                ++x;
            // The scan also stops at the row's end with no run found, and then s equals x. For a
            // box at left 10, set pixels 3 to 6 give s = 3, x = 7 and a strip 4 wide starting at
            // 13.
            if (x > s)
                out += QRect(box.left() + s, box.top() + y, x - s, 1);
        }
    }
    return out;
}
} // namespace

namespace qv::gdi {
// Returns a copy, so later changes to the region object do not reach the caller. An invalid handle
// gives an empty region and cannot be told from a truly empty one.
QRegion QRegionOf(HRGN h)
{
    auto r = Get<Region>(h);
    return r ? r->rgn : QRegion();
}
} // namespace qv::gdi

HRGN CreateRectRgn(int left, int top, int right, int bottom)
{
    return AddRegion(QRegion(GdiRect(left, top, right, bottom)));
}

HRGN CreateRectRgnIndirect(const RECT* rc) { return rc ? CreateRectRgn(rc->left, rc->top, rc->right, rc->bottom) : 0; }

HRGN CreateEllipticRgn(int left, int top, int right, int bottom)
{
    QRect box = GdiRect(left, top, right, bottom);
    QPainterPath path;
    path.addEllipse(QRectF(box));
    return AddRegion(PathRegion(path, box));
}

HRGN CreateEllipticRgnIndirect(const RECT* rc)
{
    return rc ? CreateEllipticRgn(rc->left, rc->top, rc->right, rc->bottom) : 0;
}

HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int w, int h)
{
    QRect box = GdiRect(left, top, right, bottom);
    QPainterPath path;
    // GDI gives the full width and height of the corner ellipse, Qt wants radii: w = 10 becomes 5.
    path.addRoundedRect(QRectF(box), w / 2.0, h / 2.0);
    return AddRegion(PathRegion(path, box));
}

HRGN CreatePolygonRgn(const POINT* pts, int count, int fillMode)
{
    // Too few points still yield a valid handle, to an empty region, not a null one.
    if (!pts || count < 2)
        return AddRegion(QRegion());
    QPolygonF poly;
    for (int i = 0; i < count; ++i)
        poly << QPointF(pts[i].x, pts[i].y);
    QPainterPath path;
    path.addPolygon(poly);
    path.closeSubpath();
    path.setFillRule(fillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
    // The bounding box is widened to whole pixels so that the mask holds the entire polygon.
    return AddRegion(PathRegion(path, poly.boundingRect().toAlignedRect()));
}

// The result is built in a local region and stored last, so `dest` may also be one of the sources,
// and it keeps its old content when the call fails. `dest` must already exist.
int CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode)
{
    auto d = Get<Region>(dest);
    auto a = Get<Region>(src1);
    if (!d || !a)
        return ERROR;
    QRegion r;
    // A copy does not look at src2, so that handle may be null.
    if (mode == RGN_COPY) {
        r = a->rgn;
    } else {
        auto b = Get<Region>(src2);
        if (!b)
            return ERROR;
        switch (mode) {
        case RGN_AND: r = a->rgn & b->rgn; break;
        case RGN_OR: r = a->rgn | b->rgn; break;
        case RGN_XOR: r = a->rgn ^ b->rgn; break;
        case RGN_DIFF: r = a->rgn - b->rgn; break;
        default: return ERROR;
        }
    }
    d->rgn = r;
    return Complexity(r);
}

BOOL SetRectRgn(HRGN rgn, int left, int top, int right, int bottom)
{
    auto d = Get<Region>(rgn);
    if (!d)
        return FALSE;
    d->rgn = QRegion(GdiRect(left, top, right, bottom));
    return TRUE;
}

int OffsetRgn(HRGN rgn, int dx, int dy)
{
    auto d = Get<Region>(rgn);
    if (!d)
        return ERROR;
    d->rgn.translate(dx, dy);
    return Complexity(d->rgn);
}

int GetRgnBox(HRGN rgn, RECT* rc)
{
    auto d = Get<Region>(rgn);
    if (!d || !rc)
        return ERROR;
    // QRect::right() is left + width - 1, so the exclusive edges GDI expects are computed from the
    // width and height.
    QRect b = d->rgn.boundingRect();
    *rc = RECT {b.left(), b.top(), b.left() + b.width(), b.top() + b.height()};
    if (d->rgn.isEmpty())
        *rc = RECT {0, 0, 0, 0};
    return Complexity(d->rgn);
}

BOOL PtInRegion(HRGN rgn, int x, int y)
{
    auto d = Get<Region>(rgn);
    return d && d->rgn.contains(QPoint(x, y));
}

BOOL RectInRegion(HRGN rgn, const RECT* rc)
{
    auto d = Get<Region>(rgn);
    return d && rc && d->rgn.intersects(GdiRect(rc->left, rc->top, rc->right, rc->bottom));
}

// Compares the areas, not the handles. An invalid handle equals nothing, itself included.
BOOL EqualRgn(HRGN a, HRGN b)
{
    auto ra = Get<Region>(a), rb = Get<Region>(b);
    return ra && rb && ra->rgn == rb->rgn;
}

// Copies rows from the top as 4 bytes a pixel, whatever the bitmap's nominal depth, until the
// image or the buffer ends. For a width of 10 and 60 bytes, the first row takes 40 and the second
// is cut to 20, or 5 pixels.
LONG GetBitmapBits(HBITMAP bitmap, LONG bytes, LPVOID out)
{
    auto bm = Get<Bitmap>(bitmap);
    if (!bm || !out || bytes <= 0)
        return 0;
    const QImage& img = bm->image;
    LONG rowBytes = img.width() * 4, done = 0;
    for (int y = 0; y < img.height() && done < bytes; ++y) {
        LONG n = std::min(rowBytes, bytes - done);
        const uint32_t* row = reinterpret_cast<const uint32_t*>(img.constScanLine(y));
        uint8_t* dst = static_cast<uint8_t*>(out) + done;
        for (LONG i = 0; i < n / 4; ++i) {
            // The image's opaque top byte is handed out as zero.
            uint32_t v = row[i] & 0xFFFFFF;
            std::memcpy(dst + i * 4, &v, 4);
        }
        done += n;
    }
    return done;
}

// Takes 4 bytes a pixel and writes whole rows only: for a width of 10, 100 bytes fill two rows and
// return 80. Rows not reached keep their pixels.
LONG SetBitmapBits(HBITMAP bitmap, DWORD bytes, const void* bits)
{
    auto bm = Get<Bitmap>(bitmap);
    if (!bm || !bits)
        return 0;
    QImage& img = bm->image;
    LONG rowBytes = img.width() * 4, done = 0;
    for (int y = 0; y < img.height() && done + rowBytes <= LONG(bytes); ++y) {
        // Non-const scanLine detaches, so another QImage that shares these pixels keeps the old
        // ones.
        uint32_t* row = reinterpret_cast<uint32_t*>(img.scanLine(y));
        std::memcpy(row, static_cast<const uint8_t*>(bits) + done, size_t(rowBytes));
        // Restores the opaque top byte the caller's data may lack, such as data that came from
        // GetBitmapBits.
        for (int x = 0; x < img.width(); ++x)
            row[x] |= 0xFF000000u;
        done += rowBytes;
    }
    return done;
}

// The path is UTF-8, and the result is false when the image cannot be written.
BOOL QvSaveBitmapPng(HBITMAP bitmap, const char* path)
{
    auto bm = Get<Bitmap>(bitmap);
    if (!bm || !path)
        return FALSE;
    return bm->image.save(QString::fromUtf8(path), "PNG");
}
