// The class library's GDI wrappers: CGdiObject and kin, CDC. Temporary wrappers made by
// FromHandle live until their handle is deleted.
#include <map>
#include <memory>
#include <mutex>

#include "platform/Gdi.h"
#include "platform/Resources.h"
#include "platform/ui/GdiCore.h"

namespace qv::gdi {

namespace {
// Guards both tables of temporary wrappers. It is not recursive, so nothing that could come back
// into FromHandle or ForgetTemporary should run while it is held.
std::mutex g_tempMutex;
// The table owns its wrappers, keyed by handle, and is read and changed with g_tempMutex held. The
// map is allocated and never freed, so no wrapper's destructor runs at program exit and deletes
// its handle then.
std::map<uint32_t, std::unique_ptr<CGdiObject>>& TempObjects()
{
    static auto* m = new std::map<uint32_t, std::unique_ptr<CGdiObject>>;
    return *m;
}
// CDC wrappers need a table of their own because their values are CDC pointers. The map outlives
// static destruction for the same reason as the one above.
std::map<uint32_t, std::unique_ptr<CDC>>& TempDcs()
{
    static auto* m = new std::map<uint32_t, std::unique_ptr<CDC>>;
    return *m;
}
} // namespace

// Drops the wrapper that FromHandle made for a handle, leaving the handle itself alone. Pointers
// that FromHandle returned for it dangle afterwards. A handle that never had a wrapper is simply
// not found.
void ForgetTemporary(uint32_t h)
{
    // Declared outside the locked block so that the wrappers are destroyed at the end of the
    // function, after the mutex has been released.
    std::unique_ptr<CGdiObject> obj;
    std::unique_ptr<CDC> dc;
    {
        std::lock_guard<std::mutex> lock(g_tempMutex);
        auto it = TempObjects().find(h);
        if (it != TempObjects().end()) {
            // The wrapper is moved out before its entry is erased: erasing it in place would run
            // its destructor under the lock with the handle still set, and that destructor deletes
            // the handle.
            obj = std::move(it->second);
            TempObjects().erase(it);
        }
        auto jt = TempDcs().find(h);
        if (jt != TempDcs().end()) {
            dc = std::move(jt->second);
            TempDcs().erase(jt);
        }
    }
    // Detach empties the wrapper, so the destructor that follows finds no handle and does not call
    // ::DeleteObject on it.
    if (obj)
        obj->Detach();
    // The same for a DC: ~CDC calls ::DeleteDC unless its handle has been taken away first.
    if (dc)
        dc->Detach();
}

} // namespace qv::gdi

using namespace qv::gdi;

// ---- CGdiObject ----

CGdiObject::~CGdiObject() { DeleteObject(); }

// Takes ownership: the destructor will delete the handle. A null handle gives FALSE and leaves the
// wrapper as it was, which is how the Create and Load methods below report failure. A handle
// already held is overwritten and not deleted, so call DeleteObject or Detach before using a
// wrapper again.
BOOL CGdiObject::Attach(HGDIOBJ obj)
{
    if (!obj)
        return FALSE;
    m_hObject = obj;
    return TRUE;
}

// Hands ownership to the caller: the wrapper is empty afterwards and its destructor deletes
// nothing.
HGDIOBJ CGdiObject::Detach()
{
    HGDIOBJ h = m_hObject;
    m_hObject = 0;
    return h;
}

// Also called by the destructor. Deleting explicitly and then destroying the wrapper deletes the
// handle once, since the second call finds 0 and returns FALSE.
BOOL CGdiObject::DeleteObject()
{
    if (!m_hObject)
        return FALSE;
    // The wrapper is emptied before the deletion and stays empty even if ::DeleteObject fails.
    HGDIOBJ h = Detach();
    return ::DeleteObject(h);
}

int CGdiObject::GetObject(int size, LPVOID out) const { return ::GetObjectW(m_hObject, size, out); }

UINT CGdiObject::GetObjectType() const { return ::GetObjectType(m_hObject); }

// The stock handle is attached like a created one, so the wrapper's destructor passes it to
// ::DeleteObject too unless it is detached.
BOOL CGdiObject::CreateStockObject(int index) { return Attach(::GetStockObject(index)); }

BOOL CGdiObject::UnrealizeObject() { return ::UnrealizeObject(m_hObject); }

// Gives the same wrapper for the same handle until ForgetTemporary drops it. The table owns the
// wrapper, so callers must not delete it or keep it past the handle's life. It is a separate
// object from any CPen or CFont to which the program attached the handle itself. A handle GetObj
// does not know gives null.
CGdiObject* CGdiObject::FromHandle(HGDIOBJ h)
{
    auto o = GetObj(h);
    if (!o)
        return nullptr;
    std::lock_guard<std::mutex> lock(g_tempMutex);
    auto& map = TempObjects();
    auto it = map.find(h);
    if (it != map.end())
        return it->second.get();
    std::unique_ptr<CGdiObject> w;
    // The class made here decides whether the typed FromHandle methods succeed, as they
    // dynamic_cast this wrapper. Both kinds of pen must become CPen; a type not listed gets a
    // plain CGdiObject, for which each typed cast gives null.
    switch (o->Type()) {
    case OBJ_PEN:
    case OBJ_EXTPEN: w = std::make_unique<CPen>(); break;
    case OBJ_BRUSH: w = std::make_unique<CBrush>(); break;
    case OBJ_FONT: w = std::make_unique<CFont>(); break;
    case OBJ_BITMAP: w = std::make_unique<CBitmap>(); break;
    case OBJ_REGION: w = std::make_unique<CRgn>(); break;
    default: w = std::make_unique<CGdiObject>(); break;
    }
    w->m_hObject = h;
    // The pointer stays valid while other entries come and go, because the map holds a unique_ptr
    // and the wrapper itself does not move.
    return map.emplace(h, std::move(w)).first->second.get();
}

// ---- CPen, CBrush, CFont, CBitmap, CRgn ----

CPen::CPen(int style, int width, COLORREF color) { CreatePen(style, width, color); }
// The result of CreatePen is dropped here, so a caller that must know whether the pen was made
// looks at the handle.
CPen::CPen(int style, int width, const LOGBRUSH* brush, int styleCount, const DWORD* styles)
{
    CreatePen(style, width, brush, styleCount, styles);
}
BOOL CPen::CreatePen(int style, int width, COLORREF color) { return Attach(::CreatePen(style, width, color)); }
// The width and the count become unsigned, so neither may be negative: a width of -1 would be
// passed as 4294967295.
BOOL CPen::CreatePen(int style, int width, const LOGBRUSH* brush, int styleCount, const DWORD* styles)
{
    return Attach(::ExtCreatePen(DWORD(style), DWORD(width), brush, DWORD(styleCount), styles));
}
BOOL CPen::CreatePenIndirect(LPLOGPEN lp) { return Attach(::CreatePenIndirect(lp)); }
int CPen::GetLogPen(LOGPEN* lp) { return ::GetObjectW(m_hObject, sizeof(LOGPEN), lp); }
// Null both for an unknown handle and for a handle of another kind, such as a brush. The other
// typed FromHandle methods work the same way.
CPen* CPen::FromHandle(HPEN pen) { return dynamic_cast<CPen*>(CGdiObject::FromHandle(pen)); }

CBrush::CBrush(COLORREF color) { CreateSolidBrush(color); }
CBrush::CBrush(int hatch, COLORREF color) { CreateHatchBrush(hatch, color); }
BOOL CBrush::CreateSolidBrush(COLORREF color) { return Attach(::CreateSolidBrush(color)); }
BOOL CBrush::CreateHatchBrush(int hatch, COLORREF color) { return Attach(::CreateHatchBrush(hatch, color)); }
// A null bitmap gives FALSE without any call.
BOOL CBrush::CreatePatternBrush(CBitmap* bitmap) { return bitmap && Attach(::CreatePatternBrush(bitmap->m_hObject)); }
BOOL CBrush::CreateBrushIndirect(const LOGBRUSH* lb) { return Attach(::CreateBrushIndirect(lb)); }
// The brush takes the system colour as it is now and does not follow a later change. It is a new
// brush owned by this wrapper, not a shared one.
BOOL CBrush::CreateSysColorBrush(int index) { return Attach(::CreateSolidBrush(::GetSysColor(index))); }
int CBrush::GetLogBrush(LOGBRUSH* lb) { return ::GetObjectW(m_hObject, sizeof(LOGBRUSH), lb); }
CBrush* CBrush::FromHandle(HBRUSH brush) { return dynamic_cast<CBrush*>(CGdiObject::FromHandle(brush)); }

BOOL CFont::CreateFontIndirect(const LOGFONTW* lf) { return Attach(::CreateFontIndirectW(lf)); }
BOOL CFont::CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic, BYTE underline,
                       BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision, BYTE quality,
                       BYTE pitchAndFamily, LPCWSTR face)
{
    return Attach(::CreateFontW(height, width, escapement, orientation, weight, italic, underline, strikeOut, charSet,
                                outPrecision, clipPrecision, quality, pitchAndFamily, face));
}
// The size is in tenths of a point, so 90 means 9 points. It travels in lfHeight to
// CreatePointFontIndirect, which turns it into pixels.
BOOL CFont::CreatePointFont(int pointSize, LPCWSTR face, CDC* dc)
{
    // Zeroed first, because the loop below copies at most LF_FACESIZE - 1 characters and writes no
    // terminator. A weight left at 0 is taken by ResolveFont as FW_NORMAL.
    LOGFONTW lf {};
    // With this character set, MappedFamily sends a face it does not list to the Chinese fallback
    // rather than to the Latin one.
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfHeight = pointSize;
    if (face)
        for (int i = 0; face[i] && i < LF_FACESIZE - 1; ++i)
            lf.lfFaceName[i] = face[i];
    return CreatePointFontIndirect(&lf, dc);
}
// Here lfHeight holds tenths of a point, not the pixels it means elsewhere. The work is done on a
// copy, so the caller's structure keeps its value.
BOOL CFont::CreatePointFontIndirect(const LOGFONTW* lf, CDC* dc)
{
    if (!lf)
        return FALSE;
    LOGFONTW copy = *lf;
    // Without a DC, or with a resolution that is not positive, 96 dots per inch are assumed.
    int dpi = dc && dc->m_hDC ? ::GetDeviceCaps(dc->m_hDC, LOGPIXELSY) : 96;
    if (dpi <= 0)
        dpi = 96;
    // An inch has 72 points, thus 720 tenths, and adding 360 rounds to the nearest pixel. At 96
    // dpi, 110 gives (10560 + 360) / 720 = 15, where the exact value is 14.67.
    int h = (copy.lfHeight * dpi + 360) / 720; // tenths of a point to pixels, rounded
    // A negative height asks for the character height, which ResolveFont uses directly as the em
    // size: -15 gives an em of 15 pixels. A positive one would be read as the cell height and give
    // a smaller em. A result of 0 is taken there as 12 pixels.
    copy.lfHeight = -std::abs(h);
    return CreateFontIndirect(&copy);
}
int CFont::GetLogFont(LOGFONTW* lf) { return ::GetObjectW(m_hObject, sizeof(LOGFONTW), lf); }
CFont* CFont::FromHandle(HFONT font) { return dynamic_cast<CFont*>(CGdiObject::FromHandle(font)); }

// The module that has the resource is looked up first and the bitmap is loaded from it.
// MAKEINTRESOURCEW packs the number into a pointer, which must not be read as a string.
BOOL CBitmap::LoadBitmap(UINT id)
{
    return Attach(::LoadBitmapW(AfxFindResourceHandle(MAKEINTRESOURCEW(id), RT_BITMAP), MAKEINTRESOURCEW(id)));
}
BOOL CBitmap::LoadBitmap(LPCWSTR name) { return Attach(::LoadBitmapW(AfxFindResourceHandle(name, RT_BITMAP), name)); }
BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int width, int height)
{
    return Attach(::CreateCompatibleBitmap(dc ? dc->m_hDC : 0, width, height));
}
BOOL CBitmap::CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits)
{
    return Attach(::CreateBitmap(width, height, planes, bitsPerPixel, bits));
}
int CBitmap::GetBitmap(BITMAP* bm) { return ::GetObjectW(m_hObject, sizeof(BITMAP), bm); }
CSize CBitmap::GetBitmapDimension() const { return CSize(0, 0); }
CBitmap* CBitmap::FromHandle(HBITMAP bitmap) { return dynamic_cast<CBitmap*>(CGdiObject::FromHandle(bitmap)); }

BOOL CRgn::CreateRectRgn(int l, int t, int r, int b) { return Attach(::CreateRectRgn(l, t, r, b)); }
BOOL CRgn::CreateRectRgnIndirect(LPCRECT rc) { return Attach(::CreateRectRgnIndirect(rc)); }
BOOL CRgn::CreateEllipticRgn(int l, int t, int r, int b) { return Attach(::CreateEllipticRgn(l, t, r, b)); }
BOOL CRgn::CreateEllipticRgnIndirect(LPCRECT rc) { return Attach(::CreateEllipticRgnIndirect(rc)); }
BOOL CRgn::CreateRoundRectRgn(int l, int t, int r, int b, int w, int h)
{
    return Attach(::CreateRoundRectRgn(l, t, r, b, w, h));
}
BOOL CRgn::CreatePolygonRgn(const POINT* pts, int count, int fillMode)
{
    return Attach(::CreatePolygonRgn(pts, count, fillMode));
}
// The result is written into the region this object already holds, so one must have been created
// first, even if empty. The return value is the kind of region that results, not a handle.
int CRgn::CombineRgn(const CRgn* a, const CRgn* b, int mode)
{
    return ::CombineRgn(m_hObject, a ? a->m_hObject : 0, b ? b->m_hObject : 0, mode);
}
// Like CombineRgn, this needs an existing region in this object. RGN_COPY uses just the first
// source, so the second is 0.
int CRgn::CopyRgn(const CRgn* src) { return ::CombineRgn(m_hObject, src ? src->m_hObject : 0, 0, RGN_COPY); }
// Reshapes the region already held and keeps its handle, while CreateRectRgn attaches a new one.
void CRgn::SetRectRgn(int l, int t, int r, int b) { ::SetRectRgn(m_hObject, l, t, r, b); }
void CRgn::SetRectRgn(LPCRECT rc) { ::SetRectRgn(m_hObject, rc->left, rc->top, rc->right, rc->bottom); }
int CRgn::OffsetRgn(int dx, int dy) { return ::OffsetRgn(m_hObject, dx, dy); }
int CRgn::OffsetRgn(POINT pt) { return ::OffsetRgn(m_hObject, pt.x, pt.y); }
int CRgn::GetRgnBox(LPRECT rc) const { return ::GetRgnBox(m_hObject, rc); }
BOOL CRgn::PtInRegion(int x, int y) const { return ::PtInRegion(m_hObject, x, y); }
BOOL CRgn::PtInRegion(POINT pt) const { return ::PtInRegion(m_hObject, pt.x, pt.y); }
BOOL CRgn::RectInRegion(LPCRECT rc) const { return ::RectInRegion(m_hObject, rc); }
BOOL CRgn::EqualRgn(const CRgn* other) const { return other && ::EqualRgn(m_hObject, other->m_hObject); }
CRgn* CRgn::FromHandle(HRGN rgn) { return dynamic_cast<CRgn*>(CGdiObject::FromHandle(rgn)); }

// ---- CDC ----

CDC::~CDC()
{
    // A CDC deletes the DC it holds. Code that borrows a DC from elsewhere must Detach it before
    // the CDC goes out of scope.
    if (m_hDC)
        ::DeleteDC(Detach());
}

// Sets the output and attribute handles together. The methods below pass m_hDC for queries as well
// as for drawing, so the two are expected to be the same DC.
BOOL CDC::Attach(HDC hdc)
{
    if (!hdc)
        return FALSE;
    m_hDC = m_hAttribDC = hdc;
    return TRUE;
}

HDC CDC::Detach()
{
    HDC h = m_hDC;
    m_hDC = m_hAttribDC = 0;
    return h;
}

BOOL CDC::CreateCompatibleDC(CDC* dc) { return Attach(::CreateCompatibleDC(dc ? dc->m_hDC : 0)); }

BOOL CDC::CreateDC(LPCWSTR driver, LPCWSTR device, LPCWSTR output, const void* init)
{
    return Attach(::CreateDCW(driver, device, output, init));
}

// Detach runs before ::DeleteDC is entered, so the wrapper is already empty and the destructor
// will not delete the DC again.
BOOL CDC::DeleteDC()
{
    if (!m_hDC)
        return FALSE;
    return ::DeleteDC(Detach());
}

// Works as CGdiObject::FromHandle does: one wrapper for each handle, owned by the table and
// dropped by ForgetTemporary. Callers must not delete it.
CDC* CDC::FromHandle(HDC hdc)
{
    if (!GetDc(hdc))
        return nullptr;
    std::lock_guard<std::mutex> lock(g_tempMutex);
    auto& map = TempDcs();
    auto it = map.find(hdc);
    if (it != map.end())
        return it->second.get();
    auto w = std::make_unique<CDC>();
    // Both handles are set, as Attach would set them.
    w->m_hDC = w->m_hAttribDC = hdc;
    return map.emplace(hdc, std::move(w)).first->second.get();
}

int CDC::SaveDC() { return ::SaveDC(m_hDC); }
// Takes the value SaveDC returned, or -1 for the latest saved state.
BOOL CDC::RestoreDC(int saved) { return ::RestoreDC(m_hDC, saved); }
int CDC::GetDeviceCaps(int index) const { return ::GetDeviceCaps(m_hDC, index); }

// Returns the pen selected before, as a table wrapper, so that the caller can select it back
// before deleting its own. A null pen changes nothing and returns null. The brush, font and bitmap
// forms follow the same pattern.
CPen* CDC::SelectObject(CPen* pen) { return pen ? CPen::FromHandle(::SelectObject(m_hDC, pen->m_hObject)) : nullptr; }
CBrush* CDC::SelectObject(CBrush* brush)
{
    return brush ? CBrush::FromHandle(::SelectObject(m_hDC, brush->m_hObject)) : nullptr;
}
CFont* CDC::SelectObject(CFont* font)
{
    return font ? CFont::FromHandle(::SelectObject(m_hDC, font->m_hObject)) : nullptr;
}
CBitmap* CDC::SelectObject(CBitmap* bitmap)
{
    return bitmap ? CBitmap::FromHandle(::SelectObject(m_hDC, bitmap->m_hObject)) : nullptr;
}
// Unlike the other overloads, this sets the clip region and returns its kind, not the previous
// object. A null region removes the clipping.
int CDC::SelectObject(CRgn* rgn) { return ::SelectClipRgn(m_hDC, rgn ? rgn->m_hObject : 0); }
CGdiObject* CDC::SelectObject(CGdiObject* obj)
{
    return obj ? CGdiObject::FromHandle(::SelectObject(m_hDC, obj->m_hObject)) : nullptr;
}
HGDIOBJ CDC::SelectObject(HGDIOBJ obj) { return ::SelectObject(m_hDC, obj); }
CGdiObject* CDC::SelectStockObject(int index)
{
    return CGdiObject::FromHandle(::SelectObject(m_hDC, ::GetStockObject(index)));
}
// The wrapper comes from the table, so its address differs from that of the program's own CPen
// even when that pen is selected. Compare m_hObject, not the pointers.
CPen* CDC::GetCurrentPen() const { return CPen::FromHandle(::GetCurrentObject(m_hDC, OBJ_PEN)); }
CBrush* CDC::GetCurrentBrush() const { return CBrush::FromHandle(::GetCurrentObject(m_hDC, OBJ_BRUSH)); }
CFont* CDC::GetCurrentFont() const { return CFont::FromHandle(::GetCurrentObject(m_hDC, OBJ_FONT)); }
CBitmap* CDC::GetCurrentBitmap() const { return CBitmap::FromHandle(::GetCurrentObject(m_hDC, OBJ_BITMAP)); }

// This setter and those after it, down to SetTextCharacterExtra, return the previous value, which
// a caller keeps to restore the state when it is done.
COLORREF CDC::SetTextColor(COLORREF c) { return ::SetTextColor(m_hDC, c); }
COLORREF CDC::GetTextColor() const { return ::GetTextColor(m_hDC); }
COLORREF CDC::SetBkColor(COLORREF c) { return ::SetBkColor(m_hDC, c); }
COLORREF CDC::GetBkColor() const { return ::GetBkColor(m_hDC); }
int CDC::SetBkMode(int mode) { return ::SetBkMode(m_hDC, mode); }
int CDC::GetBkMode() const { return ::GetBkMode(m_hDC); }
int CDC::SetROP2(int rop2) { return ::SetROP2(m_hDC, rop2); }
int CDC::GetROP2() const { return ::GetROP2(m_hDC); }
UINT CDC::SetTextAlign(UINT align) { return ::SetTextAlign(m_hDC, align); }
UINT CDC::GetTextAlign() const { return ::GetTextAlign(m_hDC); }
int CDC::SetStretchBltMode(int mode) { return ::SetStretchBltMode(m_hDC, mode); }
int CDC::GetStretchBltMode() const { return ::GetStretchBltMode(m_hDC); }
int CDC::SetPolyFillMode(int mode) { return ::SetPolyFillMode(m_hDC, mode); }
int CDC::GetPolyFillMode() const { return ::GetPolyFillMode(m_hDC); }
int CDC::SetMapMode(int mode) { return ::SetMapMode(m_hDC, mode); }
int CDC::GetMapMode() const { return ::GetMapMode(m_hDC); }
int CDC::SetArcDirection(int dir) { return ::SetArcDirection(m_hDC, dir); }
int CDC::GetArcDirection() const { return ::GetArcDirection(m_hDC); }
int CDC::SetTextCharacterExtra(int extra) { return ::SetTextCharacterExtra(m_hDC, extra); }

namespace {
CPoint Pt(const POINT& p) { return CPoint(p.x, p.y); }
} // namespace

CPoint CDC::SetBrushOrg(int x, int y)
{
    // Zeroed so that the result is (0, 0) if the call does not fill it. The other origin and
    // position methods do the same.
    POINT old {};
    ::SetBrushOrgEx(m_hDC, x, y, &old);
    return Pt(old);
}
CPoint CDC::SetBrushOrg(POINT pt) { return SetBrushOrg(pt.x, pt.y); }
CPoint CDC::SetViewportOrg(int x, int y)
{
    POINT old {};
    ::SetViewportOrgEx(m_hDC, x, y, &old);
    return Pt(old);
}
CPoint CDC::SetViewportOrg(POINT pt) { return SetViewportOrg(pt.x, pt.y); }
// Returns the origin from before the move: with the origin at (10, 5), an offset of (3, 0) returns
// (10, 5) and leaves it at (13, 5).
CPoint CDC::OffsetViewportOrg(int dx, int dy)
{
    POINT old {};
    ::OffsetViewportOrgEx(m_hDC, dx, dy, &old);
    return Pt(old);
}
CPoint CDC::GetViewportOrg() const
{
    POINT p {};
    ::GetViewportOrgEx(m_hDC, &p);
    return Pt(p);
}
// The window origin is subtracted from logical coordinates, while the viewport origin is added in
// device ones. In MM_TEXT, with the window at x = 100 and the viewport at 0, a logical x of 120
// lands on device x 20.
CPoint CDC::SetWindowOrg(int x, int y)
{
    POINT old {};
    ::SetWindowOrgEx(m_hDC, x, y, &old);
    return Pt(old);
}
CPoint CDC::SetWindowOrg(POINT pt) { return SetWindowOrg(pt.x, pt.y); }
CPoint CDC::GetWindowOrg() const
{
    POINT p {};
    ::GetWindowOrgEx(m_hDC, &p);
    return Pt(p);
}
void CDC::LPtoDP(LPPOINT pts, int count) const { ::LPtoDP(m_hDC, pts, count); }
// A RECT is laid out as two POINTs, left with top and right with bottom, so it is converted as an
// array of two.
void CDC::LPtoDP(LPRECT rc) const { ::LPtoDP(m_hDC, reinterpret_cast<POINT*>(rc), 2); }
void CDC::DPtoLP(LPPOINT pts, int count) const { ::DPtoLP(m_hDC, pts, count); }
void CDC::DPtoLP(LPRECT rc) const { ::DPtoLP(m_hDC, reinterpret_cast<POINT*>(rc), 2); }

// A null region removes the clipping, so the whole surface can be drawn on again.
int CDC::SelectClipRgn(CRgn* rgn) { return ::SelectClipRgn(m_hDC, rgn ? rgn->m_hObject : 0); }
int CDC::SelectClipRgn(CRgn* rgn, int mode) { return ::ExtSelectClipRgn(m_hDC, rgn ? rgn->m_hObject : 0, mode); }
int CDC::IntersectClipRect(int l, int t, int r, int b) { return ::IntersectClipRect(m_hDC, l, t, r, b); }
int CDC::IntersectClipRect(LPCRECT rc) { return ::IntersectClipRect(m_hDC, rc->left, rc->top, rc->right, rc->bottom); }
int CDC::ExcludeClipRect(int l, int t, int r, int b) { return ::ExcludeClipRect(m_hDC, l, t, r, b); }
int CDC::ExcludeClipRect(LPCRECT rc) { return ::ExcludeClipRect(m_hDC, rc->left, rc->top, rc->right, rc->bottom); }
int CDC::OffsetClipRgn(int dx, int dy) { return ::OffsetClipRgn(m_hDC, dx, dy); }
int CDC::GetClipBox(LPRECT rc) const { return ::GetClipBox(m_hDC, rc); }
BOOL CDC::RectVisible(LPCRECT rc) const { return ::RectVisible(m_hDC, rc); }
BOOL CDC::PtVisible(int x, int y) const { return ::PtVisible(m_hDC, x, y); }
BOOL CDC::PtVisible(POINT pt) const { return ::PtVisible(m_hDC, pt.x, pt.y); }

CPoint CDC::MoveTo(int x, int y)
{
    POINT old {};
    ::MoveToEx(m_hDC, x, y, &old);
    return Pt(old);
}
CPoint CDC::MoveTo(POINT pt) { return MoveTo(pt.x, pt.y); }
CPoint CDC::GetCurrentPosition() const
{
    POINT p {};
    ::GetCurrentPositionEx(m_hDC, &p);
    return Pt(p);
}
// Draws from the current position with the current pen and moves the position to the end point,
// whose own pixel is not drawn.
BOOL CDC::LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }
BOOL CDC::LineTo(POINT pt) { return ::LineTo(m_hDC, pt.x, pt.y); }
BOOL CDC::Polyline(const POINT* pts, int count) { return ::Polyline(m_hDC, pts, count); }
// Starts at the current position and moves it to the last point; Polyline does neither.
BOOL CDC::PolylineTo(const POINT* pts, int count) { return ::PolylineTo(m_hDC, pts, DWORD(count)); }
// The points of all the lines stand one after another in pts, and counts says how many belong to
// each, so their sum must not exceed the array.
BOOL CDC::PolyPolyline(const POINT* pts, const DWORD* counts, int polys)
{
    return ::PolyPolyline(m_hDC, pts, counts, DWORD(polys));
}
BOOL CDC::Polygon(const POINT* pts, int count) { return ::Polygon(m_hDC, pts, count); }
BOOL CDC::PolyPolygon(const POINT* pts, const INT* counts, int polys)
{
    return ::PolyPolygon(m_hDC, pts, counts, polys);
}
// The first curve takes four points and each further one three, starting from the last end point:
// two curves need a count of 7.
BOOL CDC::PolyBezier(const POINT* pts, int count) { return ::PolyBezier(m_hDC, pts, DWORD(count)); }
BOOL CDC::Rectangle(int l, int t, int r, int b) { return ::Rectangle(m_hDC, l, t, r, b); }
BOOL CDC::Rectangle(LPCRECT rc) { return ::Rectangle(m_hDC, rc->left, rc->top, rc->right, rc->bottom); }
BOOL CDC::RoundRect(int l, int t, int r, int b, int w, int h) { return ::RoundRect(m_hDC, l, t, r, b, w, h); }
// The point gives the width and height of the corner ellipse, not a position.
BOOL CDC::RoundRect(LPCRECT rc, POINT pt)
{
    return ::RoundRect(m_hDC, rc->left, rc->top, rc->right, rc->bottom, pt.x, pt.y);
}
BOOL CDC::Ellipse(int l, int t, int r, int b) { return ::Ellipse(m_hDC, l, t, r, b); }
BOOL CDC::Ellipse(LPCRECT rc) { return ::Ellipse(m_hDC, rc->left, rc->top, rc->right, rc->bottom); }
// The last four arguments are two points that fix the directions from the ellipse's centre at
// which the arc starts and ends; they need not lie on it. SetArcDirection chooses the way round.
BOOL CDC::Arc(int l, int t, int r, int b, int x3, int y3, int x4, int y4)
{
    return ::Arc(m_hDC, l, t, r, b, x3, y3, x4, y4);
}
BOOL CDC::Arc(LPCRECT rc, POINT s, POINT e)
{
    return ::Arc(m_hDC, rc->left, rc->top, rc->right, rc->bottom, s.x, s.y, e.x, e.y);
}
// Unlike Arc, this first draws a line from the current position to the arc's start and leaves the
// position at its end.
BOOL CDC::ArcTo(int l, int t, int r, int b, int x3, int y3, int x4, int y4)
{
    return ::ArcTo(m_hDC, l, t, r, b, x3, y3, x4, y4);
}
BOOL CDC::Pie(int l, int t, int r, int b, int x3, int y3, int x4, int y4)
{
    return ::Pie(m_hDC, l, t, r, b, x3, y3, x4, y4);
}
BOOL CDC::Pie(LPCRECT rc, POINT s, POINT e)
{
    return ::Pie(m_hDC, rc->left, rc->top, rc->right, rc->bottom, s.x, s.y, e.x, e.y);
}
BOOL CDC::Chord(int l, int t, int r, int b, int x3, int y3, int x4, int y4)
{
    return ::Chord(m_hDC, l, t, r, b, x3, y3, x4, y4);
}
BOOL CDC::Chord(LPCRECT rc, POINT s, POINT e)
{
    return ::Chord(m_hDC, rc->left, rc->top, rc->right, rc->bottom, s.x, s.y, e.x, e.y);
}
// A null brush is passed on as 0, while FillRgn and FrameRgn below return FALSE for one without
// calling.
void CDC::FillRect(LPCRECT rc, CBrush* brush) { ::FillRect(m_hDC, rc, brush ? HBRUSH(brush->m_hObject) : 0); }
void CDC::FrameRect(LPCRECT rc, CBrush* brush) { ::FrameRect(m_hDC, rc, brush ? HBRUSH(brush->m_hObject) : 0); }
void CDC::InvertRect(LPCRECT rc) { ::InvertRect(m_hDC, rc); }

// Fills by drawing an empty text with an opaque background, so no brush has to be made or deleted.
// The DC's background colour stays set to this colour afterwards, and a caller that needs its
// former one must set it again.
void CDC::FillSolidRect(LPCRECT rc, COLORREF color)
{
    ::SetBkColor(m_hDC, color);
    ::ExtTextOutW(m_hDC, 0, 0, ETO_OPAQUE, rc, nullptr, 0, nullptr);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF color)
{
    // Width and height become edges, the right and bottom ones excluded: x = 5 with cx = 10 covers
    // pixels 5 to 14.
    RECT rc {x, y, x + cx, y + cy};
    FillSolidRect(&rc, color);
}

void CDC::Draw3dRect(LPCRECT rc, COLORREF topLeft, COLORREF bottomRight)
{
    Draw3dRect(rc->left, rc->top, rc->right - rc->left, rc->bottom - rc->top, topLeft, bottomRight);
}

// Draws a frame one pixel thick inside the rectangle and leaves its interior alone. For a size of
// 10 by 5 at (0, 0), the top line covers x 0 to 8 and the left one y 0 to 3; the right and bottom
// lines run full length at x = 9 and y = 4. The top right and bottom left corners thus take the
// bottomRight colour, which also remains as the DC's background colour.
void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight)
{
    FillSolidRect(x, y, cx - 1, 1, topLeft);
    FillSolidRect(x, y, 1, cy - 1, topLeft);
    FillSolidRect(x + cx - 1, y, 1, cy, bottomRight);
    FillSolidRect(x, y + cy - 1, cx, 1, bottomRight);
}

// The rectangle is drawn by XOR, so drawing the same one again removes it.
void CDC::DrawFocusRect(LPCRECT rc) { ::DrawFocusRect(m_hDC, rc); }
BOOL CDC::FillRgn(CRgn* rgn, CBrush* brush)
{
    return rgn && brush && ::FillRgn(m_hDC, rgn->m_hObject, brush->m_hObject);
}
BOOL CDC::FrameRgn(CRgn* rgn, CBrush* brush, int w, int h)
{
    return rgn && brush && ::FrameRgn(m_hDC, rgn->m_hObject, brush->m_hObject, w, h);
}
BOOL CDC::PaintRgn(CRgn* rgn) { return rgn && ::PaintRgn(m_hDC, rgn->m_hObject); }
BOOL CDC::InvertRgn(CRgn* rgn) { return rgn && ::InvertRgn(m_hDC, rgn->m_hObject); }
COLORREF CDC::SetPixel(int x, int y, COLORREF c) { return ::SetPixel(m_hDC, x, y, c); }
COLORREF CDC::SetPixel(POINT pt, COLORREF c) { return ::SetPixel(m_hDC, pt.x, pt.y, c); }
// Returns just success or failure, where SetPixel returns the colour that was set.
BOOL CDC::SetPixelV(int x, int y, COLORREF c) { return ::SetPixelV(m_hDC, x, y, c); }
COLORREF CDC::GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }
COLORREF CDC::GetPixel(POINT pt) const { return ::GetPixel(m_hDC, pt.x, pt.y); }
// The type decides what the colour means: the border at which the fill stops, or the surface it
// spreads over. FloodFill is the border form.
BOOL CDC::ExtFloodFill(int x, int y, COLORREF c, UINT type) { return ::ExtFloodFill(m_hDC, x, y, c, type); }
BOOL CDC::FloodFill(int x, int y, COLORREF border) { return ::FloodFill(m_hDC, x, y, border); }

BOOL CDC::TextOut(int x, int y, LPCWSTR text, int count) { return ::TextOutW(m_hDC, x, y, text, count); }
// The string forms go through the virtual ones, so a derived DC sees every text.
BOOL CDC::TextOut(int x, int y, const CString& text) { return TextOut(x, y, text.GetString(), text.GetLength()); }
// When dx is given, it holds the distance from each character to the next and replaces the font's
// own advances, so it needs an entry for each of the count characters.
BOOL CDC::ExtTextOut(int x, int y, UINT options, LPCRECT rc, LPCWSTR text, UINT count, LPINT dx)
{
    return ::ExtTextOutW(m_hDC, x, y, options, rc, text, count, dx);
}
BOOL CDC::ExtTextOut(int x, int y, UINT options, LPCRECT rc, const CString& text, LPINT dx)
{
    return ::ExtTextOutW(m_hDC, x, y, options, rc, text.GetString(), UINT(text.GetLength()), dx);
}
// With DT_CALCRECT in the format, rc is resized to fit the text and nothing is drawn. A count of
// -1 means the text ends at its null.
int CDC::DrawText(LPCWSTR text, int count, LPRECT rc, UINT format)
{
    return ::DrawTextW(m_hDC, text, count, rc, format);
}
int CDC::DrawText(const CString& text, LPRECT rc, UINT format)
{
    return DrawText(text.GetString(), text.GetLength(), rc, format);
}
CSize CDC::GetTextExtent(LPCWSTR text, int count) const
{
    SIZE s {};
    ::GetTextExtentPoint32W(m_hDC, text, count, &s);
    return CSize(s.cx, s.cy);
}
CSize CDC::GetTextExtent(const CString& text) const { return GetTextExtent(text.GetString(), text.GetLength()); }
// The same as GetTextExtent, since the output and attribute DCs are one here.
CSize CDC::GetOutputTextExtent(LPCWSTR text, int count) const { return GetTextExtent(text, count); }
CSize CDC::GetOutputTextExtent(const CString& text) const { return GetTextExtent(text); }
BOOL CDC::GetTextMetrics(LPTEXTMETRICW tm) const { return ::GetTextMetricsW(m_hDC, tm); }
BOOL CDC::GetOutputTextMetrics(LPTEXTMETRICW tm) const { return ::GetTextMetricsW(m_hDC, tm); }
int CDC::GetTextFace(int count, LPWSTR face) const { return ::GetTextFaceW(m_hDC, count, face); }
// Both ends of the range are included, so widths needs last - first + 1 entries: '0' to '9' writes
// 10.
BOOL CDC::GetCharWidth(UINT first, UINT last, LPINT widths) const
{
    return ::GetCharWidth32W(m_hDC, first, last, widths);
}

// A null source is passed as 0, which suits raster operations that read no source, such as
// BLACKNESS.
BOOL CDC::BitBlt(int x, int y, int cx, int cy, CDC* src, int xSrc, int ySrc, DWORD rop)
{
    return ::BitBlt(m_hDC, x, y, cx, cy, src ? src->m_hDC : 0, xSrc, ySrc, rop);
}
BOOL CDC::StretchBlt(int x, int y, int cx, int cy, CDC* src, int xSrc, int ySrc, int cxSrc, int cySrc, DWORD rop)
{
    return ::StretchBlt(m_hDC, x, y, cx, cy, src ? src->m_hDC : 0, xSrc, ySrc, cxSrc, cySrc, rop);
}
// Combines the current brush with what is already on the surface, as the raster operation says;
// there is no source.
BOOL CDC::PatBlt(int x, int y, int cx, int cy, DWORD rop) { return ::PatBlt(m_hDC, x, y, cx, cy, rop); }
// Source pixels of the transparent colour are left out, so the destination shows through there.
BOOL CDC::TransparentBlt(int x, int y, int cx, int cy, CDC* src, int xSrc, int ySrc, int cxSrc, int cySrc,
                         UINT transparent)
{
    return ::TransparentBlt(m_hDC, x, y, cx, cy, src ? src->m_hDC : 0, xSrc, ySrc, cxSrc, cySrc, transparent);
}
