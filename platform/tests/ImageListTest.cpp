// Image lists: a mask colour leaves the destination's pixels, ILD_NORMAL with a background colour
// fills them, lists without a mask copy every pixel; counting, removal and the strips.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include "platform/Gdi.h"
#include "platform/Resources.h"

namespace {

// Painted in the sources just where a pixel is meant to be transparent, so finding it on a target
// means that no mask was applied.
const COLORREF kKey = RGB(255, 0, 255);
const COLORREF kRed = RGB(200, 0, 0), kBlue = RGB(0, 0, 200), kGreen = RGB(0, 160, 0);

// Two 8x8 images side by side: red with a key-coloured 2x2 corner, then blue.
HBITMAP Source(HDC mem)
{
    HBITMAP bmp = CreateCompatibleBitmap(mem, 16, 8);
    HGDIOBJ old = SelectObject(mem, bmp);
    RECT a {0, 0, 8, 8}, b {8, 0, 16, 8}, corner {0, 0, 2, 2};
    HBRUSH red = CreateSolidBrush(kRed), blue = CreateSolidBrush(kBlue), key = CreateSolidBrush(kKey);
    FillRect(mem, &a, red);
    FillRect(mem, &b, blue);
    FillRect(mem, &corner, key);
    // The bitmap leaves the DC before it is returned, so it can be selected or deleted elsewhere.
    // The caller owns it and must delete it.
    SelectObject(mem, old);
    DeleteObject(red);
    DeleteObject(blue);
    DeleteObject(key);
    return bmp;
}

// A 20x20 memory surface filled with green. A pixel that is still green after a draw was left
// alone by it, so the cases use a fresh target rather than share one.
struct Target
{
    HDC dc;
    HBITMAP bmp;
    HGDIOBJ old;
    Target()
    {
        dc = CreateCompatibleDC(0);
        bmp = CreateCompatibleBitmap(dc, 20, 20);
        old = SelectObject(dc, bmp);
        RECT all {0, 0, 20, 20};
        HBRUSH g = CreateSolidBrush(kGreen);
        FillRect(dc, &all, g);
        DeleteObject(g);
    }
    ~Target()
    {
        // The old bitmap goes back first, because a bitmap should not be deleted while it is
        // selected into a DC.
        SelectObject(dc, old);
        DeleteObject(bmp);
        DeleteDC(dc);
    }
};

} // namespace

TEST(ImageList, MaskColourLeavesTheDestination)
{
    HDC mem = CreateCompatibleDC(0);
    HBITMAP src = Source(mem);
    CImageList list;
    ASSERT_TRUE(list.Create(8, 8, ILC_COLOR24 | ILC_MASK, 2, 2));
    CBitmap wrap;
    wrap.Attach(src);
    // The 16 pixel wide bitmap is cut into 16 / 8 = 2 images, and the result is the index of the
    // first one added.
    EXPECT_EQ(list.Add(&wrap, kKey), 0);
    EXPECT_EQ(list.GetImageCount(), 2);
    int cx = 0, cy = 0;
    EXPECT_TRUE(list.GetIconSize(&cx, &cy));
    EXPECT_EQ(cx, 8);
    EXPECT_EQ(cy, 8);

    struct Case
    {
        UINT style;
        COLORREF bk;
        // Only the last case paints the corner: it takes both ILD_NORMAL and a real background
        // colour. ILD_TRANSPARENT ignores the background colour, and CLR_NONE means there is none.
        COLORREF corner; // what the key-coloured corner leaves
    } cases[] = {
        {ILD_TRANSPARENT, CLR_NONE, kGreen},
        {ILD_NORMAL, CLR_NONE, kGreen},
        {ILD_TRANSPARENT, RGB(255, 255, 255), kGreen},
        {ILD_NORMAL, RGB(255, 255, 255), RGB(255, 255, 255)},
    };
    for (const Case& c : cases) {
        Target t;
        list.SetBkColor(c.bk);
        CDC* dc = CDC::FromHandle(t.dc);
        // Drawn at (4, 4), the 8x8 image covers 4 to 11 on both axes. Its 2x2 key corner lands on
        // 4 and 5, so (6, 4) is the first red pixel in the top row, and (3, 3) and (12, 12) lie
        // just outside.
        EXPECT_TRUE(list.Draw(dc, 0, POINT {4, 4}, c.style));
        EXPECT_EQ(GetPixel(t.dc, 4, 4), c.corner) << c.style << " " << c.bk;
        EXPECT_EQ(GetPixel(t.dc, 5, 5), c.corner);
        EXPECT_EQ(GetPixel(t.dc, 6, 4), kRed);
        EXPECT_EQ(GetPixel(t.dc, 11, 11), kRed);
        EXPECT_EQ(GetPixel(t.dc, 12, 12), kGreen); // outside the image
        EXPECT_EQ(GetPixel(t.dc, 3, 3), kGreen);
    }

    // The second image, the strips, and removal.
    IMAGEINFO info {};
    // The rectangle is the image's place within the strip that holds the whole list, so image 1
    // starts at x 8.
    ASSERT_TRUE(list.GetImageInfo(1, &info));
    EXPECT_EQ(info.rcImage.left, 8);
    EXPECT_EQ(info.rcImage.right, 16);
    EXPECT_TRUE(info.hbmImage);
    EXPECT_TRUE(info.hbmMask);
    // Removing the red image moves the blue one down to index 0, which leaves index 1 out of range
    // for the draws below.
    EXPECT_TRUE(list.Remove(0));
    EXPECT_EQ(list.GetImageCount(), 1);
    {
        Target t;
        list.SetBkColor(CLR_NONE);
        EXPECT_TRUE(ImageList_Draw(list, 0, t.dc, 0, 0, ILD_TRANSPARENT));
        EXPECT_EQ(GetPixel(t.dc, 0, 0), kBlue);
        EXPECT_FALSE(ImageList_Draw(list, 1, t.dc, 0, 0, ILD_TRANSPARENT));
    }
    // Index -1 removes all images but keeps the list itself.
    EXPECT_TRUE(list.Remove(-1));
    EXPECT_EQ(list.GetImageCount(), 0);

    // Kept from before the deletion, to show that calls on the old handle fail in an orderly way:
    // a count of 0 and an index of -1.
    HIMAGELIST h = list.GetSafeHandle();
    EXPECT_TRUE(list.DeleteImageList());
    EXPECT_EQ(ImageList_GetImageCount(h), 0);
    EXPECT_EQ(ImageList_AddMasked(h, src, kKey), -1); // a destroyed list takes nothing
    // Detaching gives src back to the test, so that wrap's destructor does not delete it as well.
    wrap.Detach();
    DeleteObject(src);
    DeleteDC(mem);
}

TEST(ImageList, WithoutAMaskEveryPixelIsCopied)
{
    HDC mem = CreateCompatibleDC(0);
    HBITMAP src = Source(mem);
    HIMAGELIST h = ImageList_Create(8, 8, ILC_COLOR24, 1, 1);
    // The list was created without ILC_MASK, so the key colour has no effect here and the corner
    // is stored as an ordinary colour.
    EXPECT_EQ(ImageList_AddMasked(h, src, kKey), 0);
    Target t;
    EXPECT_TRUE(ImageList_Draw(h, 0, t.dc, 0, 0, ILD_TRANSPARENT));
    EXPECT_EQ(GetPixel(t.dc, 0, 0), kKey);
    IMAGEINFO info {};
    ASSERT_TRUE(ImageList_GetImageInfo(h, 0, &info));
    EXPECT_FALSE(info.hbmMask);

    // A mask bitmap: white pixels are transparent.
    HBITMAP mask = CreateCompatibleBitmap(mem, 16, 8);
    HGDIOBJ old = SelectObject(mem, mask);
    // The hole is larger than the key corner, so (3, 3), which is red in the source, can come out
    // green only through this mask. (4, 4) is the first opaque pixel on the diagonal.
    RECT all {0, 0, 16, 8}, hole {0, 0, 4, 4};
    FillRect(mem, &all, (HBRUSH)GetStockObject(BLACK_BRUSH));
    FillRect(mem, &hole, (HBRUSH)GetStockObject(WHITE_BRUSH));
    // The mask is taken out of the DC before ImageList_Add has to read it.
    SelectObject(mem, old);
    HIMAGELIST m = ImageList_Create(8, 8, ILC_COLOR24 | ILC_MASK, 1, 1);
    EXPECT_EQ(ImageList_Add(m, src, mask), 0);
    Target t2;
    EXPECT_TRUE(ImageList_Draw(m, 0, t2.dc, 0, 0, ILD_TRANSPARENT));
    EXPECT_EQ(GetPixel(t2.dc, 3, 3), kGreen);
    EXPECT_EQ(GetPixel(t2.dc, 4, 4), kRed);
    EXPECT_TRUE(ImageList_Destroy(h));
    EXPECT_TRUE(ImageList_Destroy(m));
    // A second destroy of the same handle is refused.
    EXPECT_FALSE(ImageList_Destroy(m));
    DeleteObject(mask);
    DeleteObject(src);
    DeleteDC(mem);
}

namespace {

// Expected blend of two colours, with percent as the share of b. The division drops fractions:
// kRed with RGB(0, 0, 255) at 50 gives red 20000 / 200 = 100 and blue 12750 / 100 = 127. The
// comparisons are exact, so a blend that rounded up would fail.
COLORREF Mix(COLORREF a, COLORREF b, int percent)
{
    auto ch = [&](int x, int y) { return (x * (100 - percent) + y * percent) / 100; };
    return RGB(ch(GetRValue(a), GetRValue(b)), ch(GetGValue(a), GetGValue(b)), ch(GetBValue(a), GetBValue(b)));
}

} // namespace

// Blending mixes the opaque pixels with the highlight colour (50% selected, 25% focus; DrawEx:
// its foreground colour, CLR_NONE the destination); the overlay's opaque pixels go over the image.
TEST(ImageList, BlendAndOverlay)
{
    HDC mem = CreateCompatibleDC(0);
    HBITMAP src = Source(mem); // red with a key corner, then blue
    // A third image: key everywhere but a blue 2x2 block at (6, 6), the overlay.
    HBITMAP over = CreateCompatibleBitmap(mem, 8, 8);
    HGDIOBJ old = SelectObject(mem, over);
    RECT all {0, 0, 8, 8}, block {6, 6, 8, 8};
    HBRUSH key = CreateSolidBrush(kKey), blue = CreateSolidBrush(kBlue);
    FillRect(mem, &all, key);
    FillRect(mem, &block, blue);
    SelectObject(mem, old);
    DeleteObject(key);
    DeleteObject(blue);

    HIMAGELIST list = ImageList_Create(8, 8, ILC_COLOR24 | ILC_MASK, 3, 1);
    ASSERT_EQ(ImageList_AddMasked(list, src, kKey), 0);
    // src took indexes 0 and 1, so the overlay picture becomes image 2.
    ASSERT_EQ(ImageList_AddMasked(list, over, kKey), 2);
    // Overlay numbers run from 1 to 15, so 0 and 16 are refused. The last call fails for another
    // reason: the list has images 0 to 2 and no image 3.
    EXPECT_TRUE(ImageList_SetOverlayImage(list, 2, 1));
    EXPECT_FALSE(ImageList_SetOverlayImage(list, 2, 0));
    EXPECT_FALSE(ImageList_SetOverlayImage(list, 2, 16));
    EXPECT_FALSE(ImageList_SetOverlayImage(list, 3, 2));

    // Read at run time, so the expected blends follow the highlight colour in use.
    const COLORREF hl = GetSysColor(COLOR_HIGHLIGHT);
    struct Case
    {
        UINT style;
        COLORREF fg;                    // DrawEx's foreground
        COLORREF body, overlay, corner; // at (6, 4), (6, 6), (4, 4) of a draw at (4, 4)
    } cases[] = {
        {ILD_TRANSPARENT, CLR_DEFAULT, kRed, kRed, kGreen},
        {ILD_TRANSPARENT | ILD_SELECTED, CLR_DEFAULT, Mix(kRed, hl, 50), Mix(kRed, hl, 50), kGreen},
        {ILD_TRANSPARENT | ILD_FOCUS, CLR_DEFAULT, Mix(kRed, hl, 25), Mix(kRed, hl, 25), kGreen},
        {ILD_TRANSPARENT | ILD_BLEND50, RGB(0, 0, 255), Mix(kRed, RGB(0, 0, 255), 50), Mix(kRed, RGB(0, 0, 255), 50),
         kGreen},
        {ILD_TRANSPARENT | ILD_BLEND50, CLR_NONE, Mix(kRed, kGreen, 50), Mix(kRed, kGreen, 50), kGreen},
        {ILD_TRANSPARENT | INDEXTOOVERLAYMASK(1), CLR_DEFAULT, kRed, kBlue, kGreen},
        {ILD_TRANSPARENT | ILD_SELECTED | INDEXTOOVERLAYMASK(1), CLR_DEFAULT, Mix(kRed, hl, 50), Mix(kBlue, hl, 50),
         kGreen},
        {ILD_TRANSPARENT | INDEXTOOVERLAYMASK(2), CLR_DEFAULT, kRed, kRed, kGreen}, // overlay 2 is not set
    };
    for (const Case& c : cases) {
        Target t;
        // A width and height of 0 mean the full image size, which the read at (10, 10) depends on.
        EXPECT_TRUE(ImageList_DrawEx(list, 0, t.dc, 4, 4, 0, 0, CLR_NONE, c.fg, c.style));
        EXPECT_EQ(GetPixel(t.dc, 6, 4), c.body) << std::hex << c.style << " " << c.fg;
        // Image pixel (6, 6) lands at 4 + 6 = 10, inside the overlay's blue block. It turns blue
        // when overlay 1 is asked for and keeps the image's own red otherwise.
        EXPECT_EQ(GetPixel(t.dc, 10, 10), c.overlay) << std::hex << c.style << " " << c.fg;
        // The corner is transparent in the image and in the overlay, so it stays green with all
        // styles, blended or not.
        EXPECT_EQ(GetPixel(t.dc, 4, 4), c.corner) << std::hex << c.style << " " << c.fg;
    }
    {
        // CImageList::Draw blends with the highlight colour too.
        CImageList wrap;
        // wrap merely borrows the list. The handle is cleared again at the end of the block, so
        // that wrap's destructor does not destroy a list the test destroys itself.
        wrap.m_hImageList = list;
        Target t;
        EXPECT_TRUE(
            wrap.Draw(CDC::FromHandle(t.dc), 0, POINT {0, 0}, ILD_TRANSPARENT | ILD_SELECTED | INDEXTOOVERLAYMASK(1)));
        EXPECT_EQ(GetPixel(t.dc, 2, 2), Mix(kRed, hl, 50));
        EXPECT_EQ(GetPixel(t.dc, 7, 7), Mix(kBlue, hl, 50));
        wrap.m_hImageList = 0;
    }

    // Without a mask, blending has no effect (as the system documents it).
    HIMAGELIST plain = ImageList_Create(8, 8, ILC_COLOR24, 1, 1);
    ASSERT_EQ(ImageList_AddMasked(plain, src, kKey), 0);
    Target t;
    EXPECT_TRUE(ImageList_Draw(plain, 0, t.dc, 0, 0, ILD_SELECTED));
    // With a mask, ILD_SELECTED would give a half-and-half mix here; the plain list shows pure
    // red.
    EXPECT_EQ(GetPixel(t.dc, 4, 4), kRed);
    EXPECT_TRUE(ImageList_Destroy(plain));
    EXPECT_TRUE(ImageList_Destroy(list));
    DeleteObject(over);
    DeleteObject(src);
    DeleteDC(mem);
}

// Lists made from one bitmap resource share its strips: each stays its own when the other is
// changed, and a resource added again under the same number gives its new pixels.
TEST(ImageList, ListsFromOneResourceStayTheirOwn)
{
    // Builds a 16x8 picture of two images and returns it encoded. PNG is lossless, so the tests
    // can compare exact colours. The key corner sits in the second image here, at x 8 and 9, not
    // in the first as in Source.
    auto png = [](QColor left, QColor right) {
        QImage img(16, 8, QImage::Format_RGB32);
        img.fill(left);
        for (int y = 0; y < 8; ++y)
            for (int x = 8; x < 16; ++x)
                img.setPixelColor(x, y, x < 10 && y < 2 ? QColor(255, 0, 255) : right);
        auto* bytes = new QByteArray; // the resource table keeps the pointer
        QBuffer buffer(bytes);
        buffer.open(QIODevice::WriteOnly);
        img.save(&buffer, "PNG");
        return bytes;
    };
    HINSTANCE module = QvRegisterResourceModule("imagelisttest_prog", true);
    const UINT id = 31207;
    QByteArray* first = png(QColor(200, 0, 0), QColor(0, 0, 200));
    QvAddBitmapResource(module, id, reinterpret_cast<const unsigned char*>(first->constData()), size_t(first->size()));

    // Draws one image on a fresh green target and returns a single pixel, so green means
    // transparent.
    auto drawn = [](CImageList& list, int index, int x, int y) {
        Target t;
        EXPECT_TRUE(ImageList_Draw(list, index, t.dc, 0, 0, ILD_TRANSPARENT));
        return GetPixel(t.dc, x, y);
    };
    CImageList a, b;
    // The image count comes from the bitmap: 16 pixels at a width of 8 give two images. Both lists
    // are made before either is changed, so the removal below can show whether they affect each
    // other.
    ASSERT_TRUE(a.Create(id, 8, 0, kKey));
    ASSERT_TRUE(b.Create(id, 8, 0, kKey));
    EXPECT_EQ(b.GetImageCount(), 2);
    EXPECT_EQ(drawn(b, 1, 0, 0), kGreen); // the key colour is transparent in a shared strip too
    EXPECT_EQ(drawn(b, 1, 4, 4), kBlue);
    EXPECT_TRUE(a.Remove(0));
    EXPECT_EQ(a.GetImageCount(), 1);
    EXPECT_EQ(drawn(a, 0, 4, 4), kBlue);
    EXPECT_EQ(drawn(b, 0, 4, 4), kRed);
    EXPECT_EQ(b.GetImageCount(), 2);
    // Made after a lost its first image: a new list must still start from the full resource, not
    // from what a has become.
    CImageList c;
    ASSERT_TRUE(c.Create(id, 8, 0, kKey));
    EXPECT_EQ(drawn(c, 0, 4, 4), kRed);

    QByteArray* second = png(QColor(0, 100, 100), QColor(0, 0, 200));
    // Same module and number with new bytes. Pixels kept from the first picture must not be used
    // for d, whose first image is now RGB(0, 100, 100).
    QvAddBitmapResource(module, id, reinterpret_cast<const unsigned char*>(second->constData()),
                        size_t(second->size()));
    CImageList d;
    ASSERT_TRUE(d.Create(id, 8, 0, kKey));
    EXPECT_EQ(drawn(d, 0, 4, 4), RGB(0, 100, 100));
    EXPECT_EQ(drawn(d, 1, 4, 4), kBlue);
}
