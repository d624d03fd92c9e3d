// Device contexts: creation, selected objects, attributes, saved states, clipping, origins.
#include <QGuiApplication>
#include <QScreen>

#include <atomic>
#include <mutex>

#include "platform/Log.h"
#include "platform/ui/GdiCore.h"

namespace qv::gdi {

HBITMAP DefaultBitmap();
void ForgetTemporary(uint32_t h);
QRegion QRegionOf(HRGN h);

namespace {

// A memory DC draws on whatever bitmap is selected into it.
struct BitmapSurface : Surface
{
    // The DC owns this surface, so a strong pointer back would form a cycle and neither would ever
    // be freed.
    std::weak_ptr<Dc> dc;
    QImage* Image() override
    {
        auto d = dc.lock();
        // The bitmap is looked up at each call, so SelectObject and RestoreDC change the target
        // without touching the surface.
        return d && d->st.bitmapObj ? &d->st.bitmapObj->image : nullptr;
    }
    QRegion DeviceClip() override
    {
        QImage* img = Image();
        return img ? QRegion(img->rect()) : QRegion();
    }
    // Gives the clip as a plain rectangle, without building a region. With no bitmap it still
    // returns true, and the rectangle is empty.
    bool DeviceClipRect(QRect& r) override
    {
        QImage* img = Image();
        r = img ? img->rect() : QRect();
        return true;
    }
};

// Stays null until SetScreenSurfaceFactory is called; ScreenSurface then falls back to
// InfoSurface.
std::shared_ptr<Surface> (*g_screenFactory)() = nullptr;

// Backs a screen DC that can answer queries but has no pixels: the image is null and the clip is
// empty.
struct InfoSurface : Surface
{
    QImage* Image() override { return nullptr; }
    QRegion DeviceClip() override { return {}; }
};

} // namespace

// All parts are in device coordinates and each can only narrow the result: the surface's own clip,
// then the region of the current paint, then the clip set by the program.
QRegion Dc::Clip() const
{
    if (!surface)
        return {};
    QRegion r = surface->DeviceClip();
    if (paintClip)
        r &= *paintClip;
    if (st.userClip)
        r &= *st.userClip;
    return r;
}

namespace {

// A paint asks for its DC at every drawing call: each thread keeps the DC it found last. A DC
// that goes counts up the generation, so no thread finds a handle that is gone (handles are never
// reused, the generation says whether any DC went since the lookup).
std::atomic<uint64_t> g_dcGeneration {0};
// A handle of 0 marks an empty entry, and GetDc turns 0 away before comparing. The shared pointer
// keeps the Dc object alive while it is cached, so another thread's entry may hold a deleted one
// until that thread's next successful lookup or its end.
struct LastDc
{
    HDC hdc = 0;
    uint64_t generation = 0;
    std::shared_ptr<Dc> dc;
    ~LastDc();
};
thread_local LastDc t_lastDc;
// DCs deleted while the program ends (static ones), after the thread's entry went, are looked up
// in the handle table alone.
thread_local bool t_lastDcGone = false;
LastDc::~LastDc()
{
    // The destructor also runs for the temporaries assigned to t_lastDc. Without this comparison
    // the first of them would switch the cache off for the thread.
    if (this == &t_lastDc)
        t_lastDcGone = true;
}

// Must be called after the handle has left the table. If the generation rose first, another thread
// could still find the handle, store it under the new number and go on using it. Clearing this
// thread's own entry drops its reference at once.
void DcGone(HDC hdc)
{
    g_dcGeneration.fetch_add(1, std::memory_order_release);
    if (!t_lastDcGone && t_lastDc.hdc == hdc)
        t_lastDc = LastDc {};
}

} // namespace

std::shared_ptr<Dc> GetDc(HDC hdc)
{
    if (!hdc)
        return nullptr;
    // The thread's entry has been destroyed by now and must not be touched.
    if (t_lastDcGone)
        return HandleTable::Instance().GetAs<Dc>(hdc);
    // Read before the table lookup on purpose. If a DC goes in between, the entry is stored under
    // the old number and misses next time; a number read afterwards would make a stale entry look
    // current.
    const uint64_t generation = g_dcGeneration.load(std::memory_order_acquire);
    if (hdc == t_lastDc.hdc && generation == t_lastDc.generation)
        return t_lastDc.dc;
    auto dc = HandleTable::Instance().GetAs<Dc>(hdc);
    // Only successful lookups are kept, so an unknown handle does not push out a good entry.
    if (dc)
        t_lastDc = LastDc {hdc, generation, dc};
    return dc;
}

QImage* DcImage(Dc& dc) { return dc.surface ? dc.surface->Image() : nullptr; }

// Each tool is held twice: the handle is what SelectObject hands back, the object pointer is what
// drawing uses. They must change together. The bitmap is left out because only CreateCompatibleDC
// sets one.
void InitDefaults(Dc& dc)
{
    dc.st.pen = GetStockObject(BLACK_PEN);
    dc.st.penObj = Get<Pen>(dc.st.pen);
    dc.st.brush = GetStockObject(WHITE_BRUSH);
    dc.st.brushObj = Get<Brush>(dc.st.brush);
    dc.st.font = GetStockObject(DEFAULT_GUI_FONT);
    dc.st.fontObj = Get<Font>(dc.st.font);
}

HDC CreateSurfaceDc(Dc::Kind kind, std::shared_ptr<Surface> surface, HWND hwnd)
{
    auto dc = std::make_shared<Dc>();
    dc->kind = kind;
    dc->hwnd = hwnd;
    dc->surface = std::move(surface);
    InitDefaults(*dc);
    return HandleTable::Instance().Add(dc);
}

// Memory DCs are refused and have to go through DeleteDC, which also releases their bitmaps.
bool ReleaseSurfaceDc(HDC hdc)
{
    auto dc = GetDc(hdc);
    if (!dc || dc->kind == Dc::Memory)
        return false;
    // The painter is ended explicitly, since cached references elsewhere can keep the Dc object
    // itself alive for longer.
    dc->painter.reset();
    HandleTable::Instance().Remove(hdc);
    DcGone(hdc);
    ForgetTemporary(hdc);
    return true;
}

void SetScreenSurfaceFactory(std::shared_ptr<Surface> (*factory)()) { g_screenFactory = factory; }

// Does not return null: a missing factory, or one that yields nothing, leads to the surface
// without pixels.
std::shared_ptr<Surface> ScreenSurface()
{
    if (g_screenFactory)
        if (auto s = g_screenFactory())
            return s;
    return std::make_shared<InfoSurface>();
}

} // namespace qv::gdi

using namespace qv::gdi;

HDC CreateCompatibleDC(HDC hdc)
{
    // A handle of 0 is accepted. Any other is only checked to be a DC, and nothing is taken over
    // from it.
    if (hdc && !GetDc(hdc))
        return 0;
    auto dc = std::make_shared<Dc>();
    dc->kind = Dc::Memory;
    InitDefaults(*dc);
    // Starting with a bitmap means the first SelectObject has an old handle to return, which the
    // caller can later select back.
    dc->st.bitmap = DefaultBitmap();
    dc->st.bitmapObj = Get<Bitmap>(dc->st.bitmap);
    auto s = std::make_shared<BitmapSurface>();
    s->dc = dc;
    dc->surface = s;
    return qv::HandleTable::Instance().Add(dc);
}

HDC CreateDCW(LPCWSTR driver, LPCWSTR, LPCWSTR, const void*)
{
    static const char16_t display[] = u"DISPLAY";
    bool isDisplay = !driver;
    if (driver) {
        isDisplay = true;
        // Eight characters include the terminator, so "DISPLAY1" is refused. A shorter name stops
        // at its first difference and is not read past its end. Letters compare without regard to
        // case.
        for (int i = 0; i < 8; ++i) {
            char16_t c = driver[i];
            if (c >= u'a' && c <= u'z')
                c = char16_t(c - 32);
            if (c != display[i]) {
                isDisplay = false;
                break;
            }
        }
    }
    if (!isDisplay) {
        QvLog("CreateDC: only the display is available");
        return 0;
    }
    return CreateSurfaceDc(Dc::Screen, ScreenSurface(), 0);
}

BOOL DeleteDC(HDC hdc)
{
    auto dc = GetDc(hdc);
    if (!dc)
        return FALSE;
    // Clearing the mark lets the bitmap be selected into another DC. Stock bitmaps are shared and
    // carry no mark.
    if (dc->st.bitmapObj && !dc->st.bitmapObj->stock)
        dc->st.bitmapObj->selectedIn = 0;
    // A bitmap held by a saved state may since have been selected elsewhere, so its mark is
    // cleared only if it still names this DC.
    for (auto& s : dc->saved)
        if (s.bitmapObj && s.bitmapObj != dc->st.bitmapObj && s.bitmapObj->selectedIn == hdc)
            s.bitmapObj->selectedIn = 0;
    dc->painter.reset();
    qv::HandleTable::Instance().Remove(hdc);
    DcGone(hdc);
    ForgetTemporary(hdc);
    return TRUE;
}

// Returns the handle that was selected before, so that the caller can put it back, or 0 on
// failure. The object pointer stored next to the handle keeps the object alive while it is
// selected. Regions are the exception in what they return.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h)
{
    auto dc = GetDc(hdc);
    auto o = GetObj(h);
    if (!dc || !o)
        return 0;
    DcState& st = dc->st;
    // The object's own type says which it is (a list selects a font or a pen per cell).
    const DWORD type = o->Type();
    if (type == OBJ_PEN || type == OBJ_EXTPEN) {
        auto p = std::static_pointer_cast<Pen>(o);
        HGDIOBJ old = st.pen;
        st.pen = h;
        st.penObj = p;
        return old;
    }
    if (type == OBJ_BRUSH) {
        auto b = std::static_pointer_cast<Brush>(o);
        HGDIOBJ old = st.brush;
        st.brush = h;
        st.brushObj = b;
        return old;
    }
    if (type == OBJ_FONT) {
        auto f = std::static_pointer_cast<Font>(o);
        HGDIOBJ old = st.font;
        st.font = h;
        st.fontObj = f;
        return old;
    }
    if (type == OBJ_BITMAP) {
        auto bm = std::static_pointer_cast<Bitmap>(o);
        if (dc->kind != Dc::Memory)
            return 0;
        // A bitmap can be in one DC at a time. The final lookup ignores a mark left by a DC that
        // no longer exists.
        if (!bm->stock && bm->selectedIn && bm->selectedIn != hdc && GetDc(bm->selectedIn)) {
            QvLog("SelectObject: bitmap is selected into another DC");
            return 0;
        }
        HGDIOBJ old = st.bitmap;
        dc->painter.reset(); // it paints on the pixels of the bitmap going out
        // The old mark goes before the new one is set. In the other order, selecting the bitmap
        // that is already selected would leave it unmarked.
        if (st.bitmapObj && !st.bitmapObj->stock)
            st.bitmapObj->selectedIn = 0;
        st.bitmap = h;
        st.bitmapObj = bm;
        if (!bm->stock)
            bm->selectedIn = hdc;
        return old;
    }
    // A region is copied into the clip, so the result is the kind of clip region and not an
    // earlier handle.
    if (type == OBJ_REGION)
        return HGDIOBJ(SelectClipRgn(hdc, h));
    return 0;
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT type)
{
    auto dc = GetDc(hdc);
    if (!dc)
        return 0;
    switch (type) {
    case OBJ_PEN:
    case OBJ_EXTPEN: return dc->st.pen;
    case OBJ_BRUSH: return dc->st.brush;
    case OBJ_FONT: return dc->st.font;
    case OBJ_BITMAP: return dc->st.bitmap;
    default: return 0;
    }
}

// Returns the depth of the stack, 1 for the first save, which RestoreDC accepts as its argument; 0
// means failure.
int SaveDC(HDC hdc)
{
    auto dc = GetDc(hdc);
    if (!dc)
        return 0;
    dc->saved.push_back(dc->st);
    return int(dc->saved.size());
}

BOOL RestoreDC(HDC hdc, int saved)
{
    auto dc = GetDc(hdc);
    if (!dc)
        return FALSE;
    int n = int(dc->saved.size());
    // With three saved states, -1 and 3 both give index 2, and 1 gives index 0. A value of 0 gives
    // -1 and is refused.
    int index = saved < 0 ? n + saved : saved - 1; // -1 is the latest
    if (index < 0 || index >= n)
        return FALSE;
    // Held across the change of state, because its mark still has to be cleared afterwards.
    auto oldBitmap = dc->st.bitmapObj;
    // The painter works on the pixels of the outgoing bitmap, so it has to end before the state is
    // replaced.
    if (oldBitmap != dc->saved[size_t(index)].bitmapObj)
        dc->painter.reset();
    dc->st = dc->saved[size_t(index)];
    // Drops the restored state and all those saved after it, so each can be restored only once.
    dc->saved.resize(size_t(index));
    if (oldBitmap != dc->st.bitmapObj) {
        if (oldBitmap && !oldBitmap->stock)
            oldBitmap->selectedIn = 0;
        if (dc->st.bitmapObj && !dc->st.bitmapObj->stock)
            dc->st.bitmapObj->selectedIn = hdc;
    }
    return TRUE;
}

int GetDeviceCaps(HDC hdc, int index)
{
    auto dc = GetDc(hdc);
    if (!dc)
        return 0;
    // Used when Qt has no primary screen.
    QSize screen(1024, 768);
    if (auto* s = QGuiApplication::primaryScreen())
        screen = s->geometry().size();
    switch (index) {
    case HORZRES:
        // A memory DC reports the size of its bitmap here, while the sizes in millimetres below
        // always come from the screen.
        if (dc->kind == Dc::Memory && dc->st.bitmapObj)
            return dc->st.bitmapObj->image.width();
        return screen.width();
    case VERTRES:
        if (dc->kind == Dc::Memory && dc->st.bitmapObj)
            return dc->st.bitmapObj->image.height();
        return screen.height();
    // Millimetres at 96 dpi are pixels * 25.4 / 96, kept in integers: 1920 pixels give 508.
    case HORZSIZE: return screen.width() * 254 / 960;
    case VERTSIZE: return screen.height() * 254 / 960;
    case BITSPIXEL: return 32;
    case PLANES: return 1;
    case NUMCOLORS: return -1;
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;                       // the system's layouts are in 96-dpi pixels
    case RASTERCAPS: return 0x0001 | 0x0008 | 0x0800; // bitblt, bitmap64, stretchblt
    default: return 0;
    }
}

// Defines a setter that returns the previous value and a getter. Both return 0 for an unknown DC,
// and the setter stores its value unchecked, so it suits only attributes that need no range test.
#define DC_ATTR(getter, setter, type, field) \
    type setter(HDC hdc, type v)             \
    {                                        \
        auto dc = GetDc(hdc);                \
        if (!dc)                             \
            return 0;                        \
        type old = dc->st.field;             \
        dc->st.field = v;                    \
        return old;                          \
    }                                        \
    type getter(HDC hdc)                     \
    {                                        \
        auto dc = GetDc(hdc);                \
        return dc ? dc->st.field : type(0);  \
    }

COLORREF SetTextColor(HDC hdc, COLORREF color)
{
    auto dc = GetDc(hdc);
    if (!dc)
        return CLR_INVALID;
    COLORREF old = dc->st.text;
    // Only the 24 colour bits are kept, so a colour stored here cannot be mistaken for
    // CLR_INVALID.
    dc->st.text = color & 0xFFFFFF;
    return old;
}
COLORREF GetTextColor(HDC hdc)
{
    auto dc = GetDc(hdc);
    return dc ? dc->st.text : CLR_INVALID;
}
COLORREF SetBkColor(HDC hdc, COLORREF color)
{
    auto dc = GetDc(hdc);
    if (!dc)
        return CLR_INVALID;
    COLORREF old = dc->st.bk;
    dc->st.bk = color & 0xFFFFFF;
    return old;
}
COLORREF GetBkColor(HDC hdc)
{
    auto dc = GetDc(hdc);
    return dc ? dc->st.bk : CLR_INVALID;
}
int SetBkMode(HDC hdc, int mode)
{
    // An unknown mode changes nothing and returns 0, just as an unknown DC does.
    auto dc = GetDc(hdc);
    if (!dc || (mode != OPAQUE && mode != TRANSPARENT))
        return 0;
    int old = dc->st.bkMode;
    dc->st.bkMode = mode;
    return old;
}
int GetBkMode(HDC hdc)
{
    auto dc = GetDc(hdc);
    return dc ? dc->st.bkMode : 0;
}
int SetROP2(HDC hdc, int rop2)
{
    auto dc = GetDc(hdc);
    // Valid modes start at R2_BLACK, which is 1, so a return of 0 can only mean failure.
    if (!dc || rop2 < R2_BLACK || rop2 > R2_WHITE)
        return 0;
    int old = dc->st.rop2;
    dc->st.rop2 = rop2;
    return old;
}
int GetROP2(HDC hdc)
{
    auto dc = GetDc(hdc);
    return dc ? dc->st.rop2 : 0;
}
UINT SetTextAlign(HDC hdc, UINT align)
{
    auto dc = GetDc(hdc);
    if (!dc)
        return 0xFFFFFFFFu; // GDI_ERROR
    UINT old = dc->st.textAlign;
    dc->st.textAlign = align;
    return old;
}
UINT GetTextAlign(HDC hdc)
{
    auto dc = GetDc(hdc);
    return dc ? dc->st.textAlign : 0xFFFFFFFFu;
}
DC_ATTR(GetStretchBltMode, SetStretchBltMode, int, stretchMode)
DC_ATTR(GetPolyFillMode, SetPolyFillMode, int, polyFill)
DC_ATTR(GetArcDirection, SetArcDirection, int, arcDir)
DC_ATTR(GetTextCharacterExtra, SetTextCharacterExtra, int, charExtra)

int SetMapMode(HDC hdc, int mode)
{
    auto dc = GetDc(hdc);
    if (!dc)
        return 0;
    // Another mode is logged and otherwise ignored. The result is the previous mode, which can
    // only have been MM_TEXT.
    if (mode != MM_TEXT)
        QvLog("SetMapMode: only MM_TEXT is available (asked %d)", mode);
    return MM_TEXT;
}
int GetMapMode(HDC hdc) { return GetDc(hdc) ? MM_TEXT : 0; }

COLORREF SetDCBrushColor(HDC hdc, COLORREF color)
{
    auto dc = GetDc(hdc);
    if (!dc)
        return CLR_INVALID;
    COLORREF old = dc->st.dcBrush;
    dc->st.dcBrush = color;
    // The stock brush object is shared by the DCs that select it, so the colour goes into a copy
    // that belongs to this DC. The handle stays that of the stock brush, so later calls still
    // recognise it.
    if (dc->st.brush == GetStockObject(DC_BRUSH)) {
        auto b = std::make_shared<Brush>(*dc->st.brushObj);
        b->color = color & 0xFFFFFF;
        dc->st.brushObj = b;
    }
    return old;
}

COLORREF SetDCPenColor(HDC hdc, COLORREF color)
{
    auto dc = GetDc(hdc);
    if (!dc)
        return CLR_INVALID;
    COLORREF old = dc->st.dcPen;
    dc->st.dcPen = color;
    // As with the brush: the pen is copied so that the colour does not reach other DCs.
    if (dc->st.pen == GetStockObject(DC_PEN)) {
        auto p = std::make_shared<Pen>(*dc->st.penObj);
        p->color = color & 0xFFFFFF;
        dc->st.penObj = p;
    }
    return old;
}

namespace {
// Shared by the origin functions: it checks the DC, hands out the old value and then lets f change
// the field. The old value has to be copied first, because f works on the field in place. The
// getters pass an f that does nothing and use the old value as their result.
template <class F> BOOL WithOrigin(HDC hdc, POINT* old, QPoint DcState::*field, F f)
{
    auto dc = GetDc(hdc);
    if (!dc)
        return FALSE;
    QPoint& p = dc->st.*field;
    if (old)
        *old = POINT {p.x(), p.y()};
    f(p);
    return TRUE;
}
} // namespace

BOOL SetBrushOrgEx(HDC hdc, int x, int y, POINT* old)
{
    return WithOrigin(hdc, old, &DcState::brushOrg, [&](QPoint& p) { p = QPoint(x, y); });
}
BOOL SetViewportOrgEx(HDC hdc, int x, int y, POINT* old)
{
    return WithOrigin(hdc, old, &DcState::vpOrg, [&](QPoint& p) { p = QPoint(x, y); });
}
BOOL OffsetViewportOrgEx(HDC hdc, int dx, int dy, POINT* old)
{
    return WithOrigin(hdc, old, &DcState::vpOrg, [&](QPoint& p) { p += QPoint(dx, dy); });
}
BOOL GetViewportOrgEx(HDC hdc, POINT* org)
{
    return WithOrigin(hdc, org, &DcState::vpOrg, [](QPoint&) {});
}
BOOL SetWindowOrgEx(HDC hdc, int x, int y, POINT* old)
{
    return WithOrigin(hdc, old, &DcState::winOrg, [&](QPoint& p) { p = QPoint(x, y); });
}
BOOL GetWindowOrgEx(HDC hdc, POINT* org)
{
    return WithOrigin(hdc, org, &DcState::winOrg, [](QPoint&) {});
}

BOOL LPtoDP(HDC hdc, POINT* pts, int count)
{
    auto dc = GetDc(hdc);
    if (!dc || !pts)
        return FALSE;
    // Logical and device coordinates differ only by a shift, as MM_TEXT is the only mode, so one
    // offset serves all points and DPtoLP just subtracts it.
    QPoint o = dc->LogicalToDeviceOffset();
    for (int i = 0; i < count; ++i)
        pts[i].x += o.x(), pts[i].y += o.y();
    return TRUE;
}

BOOL DPtoLP(HDC hdc, POINT* pts, int count)
{
    auto dc = GetDc(hdc);
    if (!dc || !pts)
        return FALSE;
    QPoint o = dc->LogicalToDeviceOffset();
    for (int i = 0; i < count; ++i)
        pts[i].x -= o.x(), pts[i].y -= o.y();
    return TRUE;
}

// ---- clipping ----

namespace {
int ClipResult(const Dc& dc)
{
    // Describes the clip that drawing really uses, with surface and paint region included, so it
    // can be NULLREGION even if the program's own clip is not empty.
    QRegion r = dc.Clip();
    return r.isEmpty() ? NULLREGION : (r.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION);
}
QRect DeviceRect(const Dc& dc, int l, int t, int r, int b)
{
    // Corners may come in either order. QRect takes a width, so the right and bottom edges stay
    // outside: 2..5 covers three pixels.
    if (l > r)
        std::swap(l, r);
    if (t > b)
        std::swap(t, b);
    QPoint o = dc.LogicalToDeviceOffset();
    return QRect(l + o.x(), t + o.y(), r - l, b - t);
}
// The whole surface, for clip operations that start from "no clip": a memory DC's bitmap, a
// window's whole plane as the system takes it, not the part that shows now nor this paint's update
// region. A private DC (CS_OWNDC) keeps its clip from one paint to the next, and a window that
// grows would stay clipped to its size (or update) of then. Drawing keeps to both through Clip().
QRegion Everything(const Dc& dc)
{
    // With no bitmap the region is empty, and the large rectangle below is used instead.
    if (dc.kind == Dc::Memory && dc.surface)
        if (QRegion r = dc.surface->DeviceClip(); !r.isEmpty())
            return r.boundingRect();
    return QRegion(-100000, -100000, 200000, 200000);
}
} // namespace

int ExtSelectClipRgn(HDC hdc, HRGN rgn, int mode)
{
    auto dc = GetDc(hdc);
    if (!dc)
        return ERROR;
    if (!rgn) {
        // A null region means "no clip", which makes sense only for a plain replacement; combining
        // with it is an error.
        if (mode != RGN_COPY)
            return ERROR;
        dc->st.userClip.reset();
        return ClipResult(*dc);
    }
    if (!Get<Region>(rgn))
        return ERROR;
    QRegion r = QRegionOf(rgn); // region coordinates are device coordinates
    // Without a clip the combining modes start from the whole surface, so RGN_DIFF has something
    // to subtract from.
    QRegion cur = dc->st.userClip ? *dc->st.userClip : Everything(*dc);
    switch (mode) {
    case RGN_COPY: dc->st.userClip = r; break;
    case RGN_AND: dc->st.userClip = cur & r; break;
    case RGN_OR: dc->st.userClip = cur | r; break;
    case RGN_XOR: dc->st.userClip = cur ^ r; break;
    case RGN_DIFF: dc->st.userClip = cur - r; break;
    default: return ERROR;
    }
    return ClipResult(*dc);
}

int SelectClipRgn(HDC hdc, HRGN rgn) { return ExtSelectClipRgn(hdc, rgn, RGN_COPY); }

int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom)
{
    auto dc = GetDc(hdc);
    if (!dc)
        return ERROR;
    QRegion r(DeviceRect(*dc, left, top, right, bottom));
    // With no clip yet the rectangle itself is the result, so the whole surface is not needed as a
    // start.
    dc->st.userClip = dc->st.userClip ? (*dc->st.userClip & r) : r;
    return ClipResult(*dc);
}

int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom)
{
    auto dc = GetDc(hdc);
    if (!dc)
        return ERROR;
    QRegion r(DeviceRect(*dc, left, top, right, bottom));
    // Subtracting does need a start: the current clip, or the whole surface if none is set.
    dc->st.userClip = (dc->st.userClip ? *dc->st.userClip : Everything(*dc)) - r;
    return ClipResult(*dc);
}

int OffsetClipRgn(HDC hdc, int dx, int dy)
{
    auto dc = GetDc(hdc);
    if (!dc)
        return ERROR;
    // Only the program's clip moves. Without one there is nothing to shift, and the call still
    // reports the current clip.
    if (dc->st.userClip)
        dc->st.userClip->translate(dx, dy);
    return ClipResult(*dc);
}

int GetClipBox(HDC hdc, RECT* rc)
{
    auto dc = GetDc(hdc);
    if (!dc || !rc)
        return ERROR;
    QRegion r = dc->Clip();
    if (r.isEmpty()) {
        *rc = RECT {0, 0, 0, 0};
        return NULLREGION;
    }
    // The box is returned in logical coordinates, so the offset is taken off again. The edges use
    // left + width because QRect::right() is one less than that.
    QRect b = r.boundingRect().translated(-dc->LogicalToDeviceOffset());
    *rc = RECT {b.left(), b.top(), b.left() + b.width(), b.top() + b.height()};
    return r.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

int GetClipRgn(HDC hdc, HRGN rgn)
{
    auto dc = GetDc(hdc);
    auto r = Get<Region>(rgn);
    if (!dc || !r)
        return -1;
    // Returns 0 without touching rgn when the program set no clip, 1 when it was copied and -1 on
    // error. The copy is in device coordinates and leaves out the surface and paint clips.
    if (!dc->st.userClip)
        return 0;
    r->rgn = *dc->st.userClip;
    return 1;
}

BOOL RectVisible(HDC hdc, const RECT* rc)
{
    auto dc = GetDc(hdc);
    if (!dc || !rc)
        return FALSE;
    // True as soon as part of the rectangle lies inside the full clip; it need not be wholly
    // visible.
    return dc->Clip().intersects(DeviceRect(*dc, rc->left, rc->top, rc->right, rc->bottom));
}

BOOL PtVisible(HDC hdc, int x, int y)
{
    auto dc = GetDc(hdc);
    if (!dc)
        return FALSE;
    return dc->Clip().contains(dc->ToDevice(x, y));
}
