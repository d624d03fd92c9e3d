// Image lists: equal-sized images kept side by side in one bitmap strip, with a mask strip
// (white = transparent) when created with ILC_MASK.
#include <algorithm>
#include <array>
#include <mutex>
#include <vector>

#include "platform/Log.h"
#include "platform/Resources.h"
#include "platform/ui/IconCursor.h"
#include "platform/ui/Raster.h"

using namespace qv;
using namespace qv::gdi;

namespace {

// Stores, edits and draws lists of equal-sized pictures behind HIMAGELIST handles. The ImageList_
// functions look up the list object and work on its pixel strips, while CImageList owns one such
// handle and mostly forwards to them. New pixels go through Append, which widens the strips with
// Resize and fills in colour and mask together; drawing goes through DrawImage, once for the image
// and once more for an overlay. Resize reads the old count, so callers change the count only after
// calling it. Strips built from bitmap resources are also kept in a process-wide store guarded by
// a mutex; the lists themselves have no lock.
constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

// Image i occupies columns i * cx up to (i + 1) * cx in both strips, so colour and mask must be
// widened, shifted and cut together. Each strip is at least one pixel wide, even when count is 0.
struct ImageListObject : HandleObject
{
    int cx = 0, cy = 0;
    UINT flags = 0;
    int count = 0;
    // CLR_NONE means transparent pixels are left unpainted when drawing.
    COLORREF bk = CLR_NONE;
    HBITMAP imageHandle = 0, maskHandle = 0;
    std::shared_ptr<Bitmap> image, mask; // mask null without ILC_MASK
    // Indexed by the overlay number, 1 to 15; slot 0 stays -1 because number 0 in a draw style
    // means no overlay.
    std::array<int, 16> overlays = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    bool ClosableByCloseHandle() const override { return false; }
    bool Masked() const { return mask != nullptr; }
};

// The returned pointer keeps the list alive for the caller, even if its handle is removed
// meanwhile.
std::shared_ptr<ImageListObject> GetList(HIMAGELIST h)
{
    return h ? HandleTable::Instance().GetAs<ImageListObject>(h) : nullptr;
}

// The 1x1 image is a placeholder that Resize replaces. Both strips hold 32-bit pixels whatever bpp
// says, which lets the rest of the code walk colour and mask rows with the same uint32_t
// arithmetic.
std::shared_ptr<Bitmap> NewStrip(HBITMAP& handle, int bpp)
{
    auto b = std::make_shared<Bitmap>();
    b->bitsPerPixel = bpp;
    b->image = QImage(1, 1, QImage::Format_RGB32);
    handle = HandleTable::Instance().Add(b);
    return b;
}

// Makes room for `count` images (the strips keep their handles).
void Resize(ImageListObject& l, int count)
{
    auto grow = [&](Bitmap& b, uint32_t fill) {
        QImage img(std::max(1, l.cx * count), std::max(1, l.cy), QImage::Format_RGB32);
        img.fill(fill);
        // Only images present both before and after are copied, so l.count must still be the old
        // count here. For a new list that is 0, and the placeholder is never read.
        int keep = std::min(count, l.count) * l.cx;
        for (int y = 0; y < l.cy && keep > 0; ++y)
            memcpy(img.scanLine(y), b.image.constScanLine(y), size_t(keep) * 4);
        // Only the pixels are replaced; the Bitmap object stays, so its handle shows the new
        // strip.
        b.image = std::move(img);
    };
    grow(*l.image, kBlack);
    if (l.mask)
        grow(*l.mask, kWhite);
}

// Appends the images of a source cut into cx-wide pieces; `opaque(x, y, pixel)` decides the mask.
template <class Opaque> int Append(ImageListObject& l, const QImage& src, Opaque opaque)
{
    if (src.isNull() || l.cx <= 0)
        return -1;
    // Both accepted formats hold 32 bits per pixel, which the row pointers below rely on.
    const QImage rgb = src.format() == QImage::Format_RGB32 || src.format() == QImage::Format_ARGB32
                           ? src
                           : src.convertToFormat(QImage::Format_RGB32);
    // Leftover columns are dropped: with cx 16, a 40-wide source gives 2 images. A source narrower
    // than cx still gives one, padded on the right.
    int pieces = std::max(1, src.width() / l.cx);
    int first = l.count;
    Resize(l, l.count + pieces);
    for (int p = 0; p < pieces; ++p) {
        int ox = (first + p) * l.cx;
        for (int y = 0; y < l.cy; ++y) {
            uint32_t* dst = reinterpret_cast<uint32_t*>(l.image->image.scanLine(y)) + ox;
            uint32_t* m = l.mask ? reinterpret_cast<uint32_t*>(l.mask->image.scanLine(y)) + ox : nullptr;
            const uint32_t* row = y < rgb.height() ? reinterpret_cast<const uint32_t*>(rgb.constScanLine(y)) : nullptr;
            for (int x = 0; x < l.cx; ++x) {
                int sx = p * l.cx + x;
                bool inside = row && sx < rgb.width();
                // The alpha byte is forced to 0xFF, so the callback cannot learn transparency from
                // this pixel and a colour key must carry full alpha to match.
                uint32_t s = inside ? (row[sx] | kBlack) : kBlack;
                // Anything beyond the source's width or height counts as transparent, and is plain
                // black in a list without a mask.
                bool op = inside && opaque(sx, y, s);
                if (m) {
                    m[x] = op ? kBlack : kWhite;
                    dst[x] = op ? s : kBlack; // transparent pixels are black, as the system keeps them
                } else {
                    dst[x] = s;
                }
            }
        }
    }
    l.count = first + pieces;
    return first;
}

// The pointer refers into the Bitmap and does not keep it alive, so use it only while the handle
// still exists.
const QImage* BitmapImage(HBITMAP h)
{
    auto b = Get<Bitmap>(h);
    return b ? &b->image : nullptr;
}

} // namespace

// The last two parameters, initial size and growth, are ignored: the strips are resized to the
// exact count at every change.
HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int, int)
{
    if (cx <= 0 || cy <= 0)
        return 0;
    auto l = std::make_shared<ImageListObject>();
    l->cx = cx;
    l->cy = cy;
    l->flags = flags;
    l->image = NewStrip(l->imageHandle, 32);
    if (flags & ILC_MASK)
        l->mask = NewStrip(l->maskHandle, 1);
    Resize(*l, 0);
    return HIMAGELIST(HandleTable::Instance().Add(l));
}

BOOL ImageList_Destroy(HIMAGELIST list)
{
    auto l = GetList(list);
    if (!l)
        return FALSE;
    // The strips have their own table entries and must be removed too; `l` keeps their handle
    // values readable after the list's entry is gone.
    HandleTable::Instance().Remove(list);
    HandleTable::Instance().Remove(l->imageHandle);
    if (l->maskHandle)
        HandleTable::Instance().Remove(l->maskHandle);
    return TRUE;
}

// Returns the index of the first image added, or -1. Without a mask strip the key has no effect
// and all source pixels are kept.
int ImageList_AddMasked(HIMAGELIST list, HBITMAP bitmap, COLORREF maskColor)
{
    auto l = GetList(list);
    const QImage* src = BitmapImage(bitmap);
    if (!l || !src)
        return -1;
    uint32_t key = ToPixel(maskColor);
    return Append(*l, *src, [&](int, int, uint32_t p) { return p != key; });
}

int ImageList_Add(HIMAGELIST list, HBITMAP bitmap, HBITMAP mask)
{
    auto l = GetList(list);
    const QImage* src = BitmapImage(bitmap);
    if (!l || !src)
        return -1;
    const QImage* m = mask ? BitmapImage(mask) : nullptr;
    return Append(*l, *src, [&](int x, int y, uint32_t) {
        // White mask pixels are transparent. Without a mask bitmap, or outside its bounds, the
        // source pixel counts as opaque.
        return !m || x >= m->width() || y >= m->height() || (m->pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
    });
}

int ImageList_GetImageCount(HIMAGELIST list)
{
    auto l = GetList(list);
    return l ? l->count : 0;
}

// Index -1 empties the list. Later images move down by one, so indices above the removed one
// change.
BOOL ImageList_Remove(HIMAGELIST list, int index)
{
    auto l = GetList(list);
    if (!l || index < -1 || index >= l->count)
        return FALSE;
    if (index == -1) {
        Resize(*l, 0);
        l->count = 0;
        return TRUE;
    }
    auto shift = [&](Bitmap& b) {
        for (int y = 0; y < l->cy; ++y) {
            uint32_t* row = reinterpret_cast<uint32_t*>(b.image.scanLine(y));
            // Source and target overlap, hence memmove. With 4 images of width 16, removing index
            // 1 moves 32 columns from column 32 to column 16; Resize then cuts off the stale last
            // image.
            memmove(row + index * l->cx, row + (index + 1) * l->cx, size_t((l->count - index - 1) * l->cx) * 4);
        }
    };
    shift(*l->image);
    if (l->mask)
        shift(*l->mask);
    Resize(*l, l->count - 1);
    --l->count;
    return TRUE;
}

// The handles handed out are the list's own strips, which go away with the list. With cx 16, image
// 2 has left 32 and right 48.
BOOL ImageList_GetImageInfo(HIMAGELIST list, int index, IMAGEINFO* info)
{
    auto l = GetList(list);
    if (!l || !info || index < 0 || index >= l->count)
        return FALSE;
    *info = IMAGEINFO {l->imageHandle, l->maskHandle, 0, 0, RECT {index * l->cx, 0, (index + 1) * l->cx, l->cy}};
    return TRUE;
}

COLORREF ImageList_SetBkColor(HIMAGELIST list, COLORREF color)
{
    auto l = GetList(list);
    if (!l)
        return CLR_NONE;
    COLORREF old = l->bk;
    l->bk = color;
    return old;
}

namespace {

// One image at dst; ILD_BLEND25/50 mix its opaque pixels with `fg` (CLR_NONE: the destination).
void DrawImage(Canvas& c, const ImageListObject& l, int index, QRect dst, UINT style, COLORREF bkColour, COLORREF fg,
               bool fillBk)
{
    // Clipping first keeps sx and sy inside the image: if dst starts at 10 and the clip at 14, the
    // first sx is 4.
    QRect area = dst & c.ClipBounds();
    const QImage& img = l.image->image;
    // Blending needs a mask, as on the system.
    int blend = !l.mask ? 0 : (style & ILD_BLEND50) ? 50 : (style & ILD_BLEND25) ? 25 : 0;
    bool blendDest = blend && fg == CLR_NONE;
    // Mixing with the destination needs readable canvas pixels; otherwise the image is drawn
    // unblended.
    if (blendDest && (!c.Image() || c.Overlay()))
        blend = 0;
    uint32_t blendPixel = ToPixel(fg == CLR_DEFAULT ? GetSysColor(COLOR_HIGHLIGHT) : fg);
    uint32_t bk = ToPixel(bkColour);
    // `blend` is the percentage of b. At 25, channel values 200 and 100 give (200 * 75 + 100 * 25)
    // / 100 = 175.
    auto mix = [blend](uint32_t a, uint32_t b) {
        auto ch = [&](int shift) {
            int x = int((a >> shift) & 0xFF), y = int((b >> shift) & 0xFF);
            return uint32_t((x * (100 - blend) + y * blend) / 100) << shift;
        };
        return kBlack | ch(16) | ch(8) | ch(0);
    };
    for (int yy = area.top(); yy <= area.bottom(); ++yy) {
        int sy = yy - dst.top();
        const uint32_t* srow = reinterpret_cast<const uint32_t*>(img.constScanLine(sy)) + index * l.cx;
        const uint32_t* mrow =
            l.mask ? reinterpret_cast<const uint32_t*>(l.mask->image.constScanLine(sy)) + index * l.cx : nullptr;
        for (int xx = area.left(); xx <= area.right(); ++xx) {
            int sx = xx - dst.left();
            bool transparent = mrow && (mrow[sx] & 0xFFFFFF) == 0xFFFFFF;
            // Draws the mask itself, ignoring blending and background; a list without a mask gives
            // solid black.
            if (style & ILD_MASK) {
                c.Plot(xx, yy, mrow ? mrow[sx] : kBlack, R2_COPYPEN);
            } else if (!transparent) {
                uint32_t p = srow[sx];
                if (blend)
                    p = mix(p, blendDest ? (c.Image()->pixel(xx, yy) | kBlack) : blendPixel);
                c.Plot(xx, yy, p, R2_COPYPEN);
            } else if (fillBk) {
                c.Plot(xx, yy, bk, R2_COPYPEN);
            }
        }
    }
    c.Touch(area);
}

} // namespace

BOOL ImageList_DrawEx(HIMAGELIST list, int index, HDC hdc, int x, int y, int, int, COLORREF bk, COLORREF fg, UINT style)
{
    // The images are drawn at their own size.
    auto l = GetList(list);
    auto dc = GetDc(hdc);
    if (!l || !dc || index < 0 || index >= l->count)
        return FALSE;
    Canvas c(*dc);
    if (!c.Ok())
        return TRUE;
    // CLR_DEFAULT selects the list's own colour, which may itself be CLR_NONE and then fills
    // nothing.
    COLORREF bkColour = bk == CLR_DEFAULT ? l->bk : bk;
    // ILD_NORMAL fills the transparent pixels with the background colour, if there is one.
    bool fillBk = l->mask && !(style & ILD_TRANSPARENT) && bkColour != CLR_NONE;
    QRect dst(c.P(x, y), QSize(l->cx, l->cy));
    DrawImage(c, *l, index, dst, style, bkColour, fg, fillBk);
    // The overlay number sits in bits 8 to 11 of the style, so 0x0200 selects slot 2.
    int overlay = int((style & ILD_OVERLAYMASK) >> 8);
    if (overlay > 0 && !(style & ILD_MASK)) {
        int image = l->overlays[size_t(overlay)];
        // Checked again here because images may have been removed since the slot was set. The
        // overlay is drawn without background fill, which would otherwise cover the image beneath.
        if (image >= 0 && image < l->count)
            DrawImage(c, *l, image, dst, style, bkColour, fg, false);
    }
    return TRUE;
}

BOOL ImageList_Draw(HIMAGELIST list, int index, HDC hdc, int x, int y, UINT style)
{
    // The two defaults mean the list's background colour, and the highlight colour for blending.
    return ImageList_DrawEx(list, index, hdc, x, y, 0, 0, CLR_DEFAULT, CLR_DEFAULT, style);
}

// An image of -1 clears the slot.
BOOL ImageList_SetOverlayImage(HIMAGELIST list, int image, int overlay)
{
    auto l = GetList(list);
    if (!l || overlay < 1 || overlay > 15 || image < -1 || image >= l->count)
        return FALSE;
    l->overlays[size_t(overlay)] = image;
    return TRUE;
}

// ---- CImageList ----

CImageList::CImageList() = default;

CImageList::~CImageList() { DeleteImageList(); }

BOOL CImageList::Create(int cx, int cy, UINT flags, int initial, int grow)
{
    // Any earlier list is destroyed first, so handles taken from it stop working even if the
    // creation below fails.
    DeleteImageList();
    m_hImageList = ImageList_Create(cx, cy, flags, initial, grow);
    return m_hImageList != 0;
}

namespace {

// The strips cut from a bitmap resource, kept once made: a chart places one list per mark it
// draws, each of the same resource. Lists made from them share the pixels until written to. A
// resource's decoded pixels are shared by every bitmap loaded from it, so their key names it (a
// resource added again decodes anew, under a new key).
struct ResourceStrips
{
    qint64 source;
    int cx;
    COLORREF mask;
    int cy, count;
    QImage image, maskImage;
};

// Guards g_strips, which can be reached from lists on different threads.
std::mutex g_stripsMutex;
std::vector<ResourceStrips> g_strips;

} // namespace

BOOL CImageList::Create(UINT bitmapId, int cx, int grow, COLORREF mask)
{
    HBITMAP bmp = LoadBitmapW(AfxFindResourceHandle(MAKEINTRESOURCEW(bitmapId), RT_BITMAP), MAKEINTRESOURCEW(bitmapId));
    const QImage* img = BitmapImage(bmp);
    if (!img) {
        QvLog("CImageList::Create: no bitmap resource %u", bitmapId);
        return FALSE;
    }
    // Read before the bitmap is deleted, as it identifies the decoded pixels in the store.
    const qint64 source = img->cacheKey();
    BOOL ok = Create(cx, img->height(), ILC_COLOR24 | ILC_MASK, 0, grow);
    if (ok) {
        std::lock_guard<std::mutex> lock(g_stripsMutex);
        for (const ResourceStrips& s : g_strips)
            if (s.source == source && s.cx == cx && s.mask == mask && s.cy == img->height()) {
                auto l = GetList(m_hImageList);
                // QImage assignment shares pixels. Later edits detach through the non-const
                // scanLine or replace the image, so the stored strips stay unchanged.
                l->image->image = s.image;
                l->mask->image = s.maskImage;
                l->count = s.count;
                DeleteObject(bmp);
                return TRUE;
            }
    }
    // The lock is not held here, so two threads may both build and store the same strips; the
    // lookup takes the first match.
    ok = ok && ImageList_AddMasked(m_hImageList, bmp, mask) >= 0;
    DeleteObject(bmp);
    if (ok) {
        auto l = GetList(m_hImageList);
        std::lock_guard<std::mutex> lock(g_stripsMutex);
        g_strips.push_back(ResourceStrips {source, cx, mask, l->cy, l->count, l->image->image, l->mask->image});
    }
    return ok;
}

// Clearing the handle lets the destructor or a repeated call find nothing left to destroy.
BOOL CImageList::DeleteImageList()
{
    if (!m_hImageList)
        return FALSE;
    BOOL ok = ImageList_Destroy(m_hImageList);
    m_hImageList = 0;
    return ok;
}

int CImageList::Add(CBitmap* bitmap, COLORREF mask)
{
    return bitmap ? ImageList_AddMasked(m_hImageList, (HBITMAP)bitmap->GetSafeHandle(), mask) : -1;
}

int CImageList::Add(CBitmap* bitmap, CBitmap* mask)
{
    return bitmap ? ImageList_Add(m_hImageList, (HBITMAP)bitmap->GetSafeHandle(),
                                  mask ? (HBITMAP)mask->GetSafeHandle() : 0)
                  : -1;
}

int CImageList::Add(HICON icon)
{
    auto l = GetList(m_hImageList);
    auto i = qv::ui::GetIcon(icon);
    if (!l || !i)
        return -1;
    // Scaled to exactly one cell, so Append adds a single image and its coordinates match those of
    // `img`.
    QImage img = i->image.scaled(l->cx, l->cy, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                     .convertToFormat(QImage::Format_ARGB32);
    // Alpha is read from `img` because the pixel passed in has its alpha forced to 0xFF. The mask
    // has no partial transparency, so 128 and above become opaque.
    return Append(*l, img, [&](int x, int y, uint32_t) { return qAlpha(img.pixel(x, y)) >= 128; });
}

BOOL CImageList::Remove(int index) { return ImageList_Remove(m_hImageList, index); }

// A failed Add leaves the list as it was.
BOOL CImageList::Replace(int index, CBitmap* bitmap, CBitmap* mask)
{
    auto l = GetList(m_hImageList);
    if (!l || !bitmap || index < 0 || index >= l->count)
        return FALSE;
    // Add at the end, then move the new image into place.
    int count = l->count;
    if (Add(bitmap, mask) < 0)
        return FALSE;
    auto move = [&](Bitmap& b) {
        for (int y = 0; y < l->cy; ++y) {
            uint32_t* row = reinterpret_cast<uint32_t*>(b.image.scanLine(y));
            // With 3 images of width 16, replacing index 1 copies columns 48 to 63 over 16 to 31.
            memcpy(row + index * l->cx, row + count * l->cx, size_t(l->cx) * 4);
        }
    };
    move(*l->image);
    if (l->mask)
        move(*l->mask);
    // Cuts off the appended copy, and any further pieces if the bitmap was wide enough for
    // several.
    Resize(*l, count);
    l->count = count;
    return TRUE;
}

int CImageList::GetImageCount() const { return ImageList_GetImageCount(m_hImageList); }

BOOL CImageList::GetImageInfo(int index, IMAGEINFO* info) const
{
    return ImageList_GetImageInfo(m_hImageList, index, info);
}

// Either pointer may be null; without a list neither is written.
BOOL CImageList::GetIconSize(int* cx, int* cy) const
{
    auto l = GetList(m_hImageList);
    if (!l)
        return FALSE;
    if (cx)
        *cx = l->cx;
    if (cy)
        *cy = l->cy;
    return TRUE;
}

COLORREF CImageList::SetBkColor(COLORREF color) { return ImageList_SetBkColor(m_hImageList, color); }

// CLR_NONE can mean either no background colour or no list.
COLORREF CImageList::GetBkColor() const
{
    auto l = GetList(m_hImageList);
    return l ? l->bk : CLR_NONE;
}

BOOL CImageList::Draw(CDC* dc, int image, POINT pt, UINT style)
{
    return dc ? ImageList_Draw(m_hImageList, image, dc->GetSafeHdc(), pt.x, pt.y, style) : FALSE;
}

// The size is passed on but has no effect on what is drawn.
BOOL CImageList::DrawEx(CDC* dc, int image, POINT pt, SIZE sz, COLORREF bk, COLORREF fg, UINT style)
{
    return dc ? ImageList_DrawEx(m_hImageList, image, dc->GetSafeHdc(), pt.x, pt.y, sz.cx, sz.cy, bk, fg, style)
              : FALSE;
}

BOOL CImageList::SetOverlayImage(int image, int overlay)
{
    return ImageList_SetOverlayImage(m_hImageList, image, overlay);
}
