// Drawing on memory DCs: GDI's pixel rules, raster operations, clipping, blits.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <utility>
#include <vector>

#include "platform/Gdi.h"
#include "testing/WindowSnapshot.h"

namespace {

// Gives each test a memory DC with a white 200 by 150 bitmap at 32 bits per pixel. A test that
// selects its own pen, brush or region has to put another object in its place before it deletes
// its own.
class GdiDraw : public ::testing::Test
{
protected:
    static constexpr int W = 200, H = 150;
    HDC dc = 0;
    HBITMAP bmp = 0, oldBmp = 0;

    void SetUp() override
    {
        dc = CreateCompatibleDC(0);
        bmp = CreateBitmap(W, H, 1, 32, nullptr);
        // The bitmap that was selected before is kept because TearDown needs it to free this one.
        oldBmp = SelectObject(dc, bmp);
        RECT all {0, 0, W, H};
        FillRect(dc, &all, HBRUSH(GetStockObject(WHITE_BRUSH)));
    }
    void TearDown() override
    {
        // A bitmap selected into a DC cannot be deleted, so it is swapped out first.
        SelectObject(dc, oldBmp);
        DeleteObject(bmp);
        DeleteDC(dc);
    }
    // Gives CLR_INVALID for a point outside the current clip, so tests reset the clip before they
    // sample pixels.
    COLORREF Px(int x, int y) { return GetPixel(dc, x, y); }
    // Copies the raw pixels, with (x, y) at index y * W + x. The colour order differs from
    // COLORREF: blue is 0x0000FF here but 0xFF0000 as RGB(0, 0, 255). The copy does not depend on
    // the clip, unlike Px().
    std::vector<uint32_t> Bits()
    {
        std::vector<uint32_t> v(size_t(W) * H);
        GetBitmapBits(bmp, LONG(v.size() * 4), v.data());
        return v;
    }
    // A busy background, so that XOR work shows on every colour.
    void Background()
    {
        for (int y = 0; y < H; y += 3)
            for (int x = 0; x < W; x += 5) {
                RECT r {x, y, x + 5, y + 3};
                HBRUSH b = CreateSolidBrush(RGB(x, y * 2, (x * y) & 0xFF));
                FillRect(dc, &r, b);
                DeleteObject(b);
            }
        // This mode stays set on return, so a test that wants filled gaps must choose OPAQUE after
        // calling Background().
        SetBkMode(dc, TRANSPARENT);
        TextOutW(dc, 10, 10, u"背景 Text 123", 11);
    }
};

constexpr COLORREF kRed = RGB(255, 0, 0);

// Draws the same figure twice under operations that undo themselves, for example d ^ p ^ p = d.
// The pixels come back only if both passes touch the same ones equally often, including dash gaps
// and hatch lines, so the second pass must start its patterns in the same phase.
TEST_F(GdiDraw, XorFigureDrawnTwiceRestoresThePixels)
{
    Background();
    const auto before = Bits();
    struct Case
    {
        const char* name;
        int rop;
        int penStyle;
        int penWidth;
    };
    const Case cases[] = {
        {"xor solid", R2_XORPEN, PS_SOLID, 1},   {"xor dash", R2_XORPEN, PS_DASH, 1},
        {"xor wide", R2_XORPEN, PS_SOLID, 5},    {"not", R2_NOT, PS_SOLID, 1},
        {"notxor dot", R2_NOTXORPEN, PS_DOT, 1}, {"notxor wide", R2_NOTXORPEN, PS_SOLID, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HPEN pen = CreatePen(c.penStyle, c.penWidth, RGB(0, 200, 255));
        HBRUSH brush = CreateHatchBrush(HS_DIAGCROSS, RGB(255, 255, 0));
        HGDIOBJ op = SelectObject(dc, pen), ob = SelectObject(dc, brush);
        SetROP2(dc, c.rop);
        // In this mode the gaps of dashes and hatches take part too, combined with the background
        // colour.
        SetBkMode(dc, OPAQUE);
        auto figure = [&] {
            // Sets the start point anew, so that the second pass does not depend on where the
            // first one ended.
            MoveToEx(dc, 3, 140, nullptr);
            LineTo(dc, 190, 7);
            LineTo(dc, 120, 130);
            POINT poly[] = {{20, 20}, {80, 30}, {60, 90}, {10, 70}};
            Polygon(dc, poly, 4);
            Rectangle(dc, 100, 20, 170, 60);
            Ellipse(dc, 30, 80, 110, 140);
            Arc(dc, 120, 70, 190, 140, 190, 100, 120, 100);
            POINT line[] = {{5, 5}, {60, 5}, {60, 60}, {5, 5}};
            Polyline(dc, line, 4);
        };
        figure();
        // Guards against a figure that draws nothing, which would pass the comparison after the
        // second pass.
        EXPECT_NE(Bits(), before);
        figure();
        EXPECT_EQ(Bits(), before);
        SetROP2(dc, R2_COPYPEN);
        // The old pen and brush go back in before the new ones are deleted, since objects should
        // not be deleted while selected.
        SelectObject(dc, op);
        SelectObject(dc, ob);
        DeleteObject(pen);
        DeleteObject(brush);
    }
}

TEST_F(GdiDraw, LineToLeavesOutTheEndPixel)
{
    HPEN pen = CreatePen(PS_SOLID, 1, kRed);
    SelectObject(dc, pen);
    struct Seg
    {
        int x0, y0, x1, y1;
    };
    // One horizontal, one vertical, one diagonal running up and to the left, and one shallow
    // slope, so the end pixel is tested in different directions.
    for (Seg s : {Seg {10, 10, 50, 10}, Seg {10, 20, 10, 60}, Seg {60, 60, 20, 20}, Seg {100, 10, 140, 30}}) {
        SCOPED_TRACE(::testing::Message() << s.x0 << "," << s.y0 << " -> " << s.x1 << "," << s.y1);
        MoveToEx(dc, s.x0, s.y0, nullptr);
        LineTo(dc, s.x1, s.y1);
        EXPECT_EQ(Px(s.x0, s.y0), kRed);
        EXPECT_EQ(Px(s.x1, s.y1), RGB(255, 255, 255));
        POINT cp;
        // The position moves to the end point although that pixel was left out, so a following
        // LineTo would draw it as its first.
        GetCurrentPositionEx(dc, &cp);
        EXPECT_EQ(cp.x, s.x1);
        EXPECT_EQ(cp.y, s.y1);
    }
    // The pixel before the end is drawn.
    EXPECT_EQ(Px(49, 10), kRed);
    EXPECT_EQ(Px(10, 59), kRed);
    EXPECT_EQ(Px(21, 21), kRed);
    // SelectObject returns the red pen it has just replaced, which is then free to be deleted.
    DeleteObject(SelectObject(dc, GetStockObject(BLACK_PEN)));
}

TEST_F(GdiDraw, RectangleRightAndBottomAreExclusive)
{
    HPEN pen = CreatePen(PS_SOLID, 1, kRed);
    HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255));
    SelectObject(dc, pen);
    SelectObject(dc, brush);
    // The outline runs along x = 10 and 19 and y = 10 and 29, and the brush fills 11 to 18 by 11
    // to 28 inside it.
    Rectangle(dc, 10, 10, 20, 30);
    EXPECT_EQ(Px(10, 10), kRed);
    EXPECT_EQ(Px(19, 29), kRed);
    EXPECT_EQ(Px(19, 15), kRed);
    EXPECT_EQ(Px(20, 15), RGB(255, 255, 255));
    EXPECT_EQ(Px(15, 30), RGB(255, 255, 255));
    EXPECT_EQ(Px(11, 11), RGB(0, 0, 255));
    EXPECT_EQ(Px(18, 28), RGB(0, 0, 255));
    // Without a pen the fill stops one pixel short on the right and at the bottom.
    SelectObject(dc, GetStockObject(NULL_PEN));
    // Fills 40 to 48 by 10 to 18. With a pen, column 49 and row 19 would carry the outline.
    Rectangle(dc, 40, 10, 50, 20);
    EXPECT_EQ(Px(40, 10), RGB(0, 0, 255));
    EXPECT_EQ(Px(48, 18), RGB(0, 0, 255));
    EXPECT_EQ(Px(49, 15), RGB(255, 255, 255));
    EXPECT_EQ(Px(45, 19), RGB(255, 255, 255));
    // FillRect covers [left, right) x [top, bottom).
    RECT r {60, 10, 70, 20};
    FillRect(dc, &r, brush);
    EXPECT_EQ(Px(69, 19), RGB(0, 0, 255));
    EXPECT_EQ(Px(70, 19), RGB(255, 255, 255));
    EXPECT_EQ(Px(69, 20), RGB(255, 255, 255));
    SelectObject(dc, GetStockObject(BLACK_PEN));
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(pen);
    DeleteObject(brush);
}

TEST_F(GdiDraw, DashesApplyAtWidthOneOnly)
{
    // Draws a line in row y and returns its first 30 pixels as text: '#' for black, 'g' for the
    // green background colour, '.' for anything else. Each call uses a row of its own, so earlier
    // lines do not disturb the result.
    auto run = [&](int style, int width, int y) {
        HPEN pen = CreatePen(style, width, RGB(0, 0, 0));
        HGDIOBJ old = SelectObject(dc, pen);
        MoveToEx(dc, 0, y, nullptr);
        LineTo(dc, 100, y);
        SelectObject(dc, old);
        DeleteObject(pen);
        std::string s;
        for (int x = 0; x < 30; ++x)
            s += Px(x, y) == RGB(0, 0, 0) ? '#' : (Px(x, y) == RGB(0, 255, 0) ? 'g' : '.');
        return s;
    };
    SetBkMode(dc, TRANSPARENT);
    // The dash is 18 pixels with a gap of 6, and the pattern then starts again.
    EXPECT_EQ(run(PS_DASH, 1, 10), "##################......######");
    EXPECT_EQ(run(PS_DOT, 1, 20), "###...###...###...###...###...");
    // The pattern is 9 on, 6 off, 3 on, 6 off, so it repeats after 24 pixels and the last six
    // marks belong to the next round.
    EXPECT_EQ(run(PS_DASHDOT, 1, 30), "#########......###......######");
    EXPECT_EQ(run(PS_DASHDOTDOT, 1, 40), "#########...###...###...######");
    // A pen wider than one pixel ignores the dash style and draws a solid line.
    EXPECT_EQ(run(PS_DASH, 2, 50), std::string(30, '#'));
    // The gaps take the background colour in opaque mode.
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, RGB(0, 255, 0));
    EXPECT_EQ(run(PS_DOT, 1, 60), "###ggg###ggg###ggg###ggg###ggg");
    // The null pen draws nothing, so the opaque mode adds no background colour either.
    EXPECT_EQ(run(PS_NULL, 1, 70), std::string(30, '.'));
}

// A DC used and then deleted is gone for every later call, whichever thread deleted it; the
// other DCs draw on.
TEST_F(GdiDraw, ADeletedDcIsFoundByNoLaterCall)
{
    for (const bool otherThread : {false, true}) {
        SCOPED_TRACE(otherThread ? "deleted on another thread" : "deleted on this thread");
        HDC gone = CreateCompatibleDC(0);
        // Uses the DC on this thread before it is deleted, so a lookup result kept from this call
        // would show as a wrong success below.
        ASSERT_TRUE(MoveToEx(gone, 1, 2, nullptr));
        // The join makes sure the deletion is finished before the calls below are made.
        if (otherThread)
            std::thread([gone] { DeleteDC(gone); }).join();
        else
            EXPECT_TRUE(DeleteDC(gone));
        POINT at {};
        EXPECT_FALSE(GetCurrentPositionEx(gone, &at));
        EXPECT_FALSE(MoveToEx(gone, 3, 4, nullptr));
        EXPECT_FALSE(DeleteDC(gone));
        // The fixture's DC must still work and keep its own position after the other one is gone.
        EXPECT_TRUE(MoveToEx(dc, 5, 6, nullptr));
        EXPECT_TRUE(GetCurrentPositionEx(dc, &at));
        EXPECT_EQ(5, at.x);
        EXPECT_EQ(6, at.y);
    }
}

// A pen or brush used and then deleted is gone for every later call, whichever thread deleted
// it: no drawing picks it up again.
TEST_F(GdiDraw, ADeletedPenOrBrushIsFoundByNoLaterCall)
{
    for (const bool otherThread : {false, true}) {
        SCOPED_TRACE(otherThread ? "deleted on another thread" : "deleted on this thread");
        HPEN pen = CreatePen(PS_SOLID, 1, kRed);
        HBRUSH brush = CreateSolidBrush(kRed);
        HGDIOBJ oldPen = SelectObject(dc, pen);
        // Selected once and taken out again: the pen has been used, but it is no longer in the DC
        // when it is deleted.
        ASSERT_EQ(pen, SelectObject(dc, oldPen));
        RECT r {0, 0, 4, 4};
        ASSERT_TRUE(FillRect(dc, &r, brush));
        auto drop = [pen, brush] {
            DeleteObject(pen);
            DeleteObject(brush);
        };
        if (otherThread)
            std::thread(drop).join();
        else
            drop();
        // Selecting a deleted handle returns 0 instead of the previous object.
        EXPECT_EQ(HGDIOBJ(0), SelectObject(dc, pen));
        EXPECT_EQ(0, GetObjectType(brush));
        // Lies apart from the first square, which is already red, so a brush that still worked
        // would turn white pixels red here.
        RECT white {10, 10, 14, 14};
        FillRect(dc, &white, brush);
        EXPECT_EQ(RGB(255, 255, 255), Px(11, 11));
    }
}

// Covers three rules: SelectObject hands back the object it replaces, RestoreDC brings back pen,
// text colour and clip together, and a saved state can be restored once only.
TEST_F(GdiDraw, SelectObjectReturnsThePreviousAndSaveDcRestores)
{
    HPEN a = CreatePen(PS_SOLID, 1, kRed), b = CreatePen(PS_SOLID, 2, kRed);
    HGDIOBJ first = SelectObject(dc, a);
    EXPECT_EQ(first, GetStockObject(BLACK_PEN));
    EXPECT_EQ(SelectObject(dc, b), a);
    // Pen b is selected and no clip is set at this point; the checks after RestoreDC expect
    // exactly this state.
    int saved = SaveDC(dc);
    SetTextColor(dc, RGB(1, 2, 3));
    SelectObject(dc, a);
    IntersectClipRect(dc, 0, 0, 10, 10);
    EXPECT_TRUE(RestoreDC(dc, saved));
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), b);
    EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 0));
    RECT box;
    EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
    // The clip of 10 by 10 is gone and the box spans the full width of the bitmap again.
    EXPECT_EQ(box.right, W);
    EXPECT_FALSE(RestoreDC(dc, saved)); // popped already
    SelectObject(dc, first);
    DeleteObject(a);
    DeleteObject(b);
    // A bitmap sits in one DC at a time; stale handles fail.
    HDC other = CreateCompatibleDC(dc);
    // The fixture's DC still holds this bitmap, so another DC must refuse it.
    EXPECT_EQ(SelectObject(other, bmp), 0u);
    DeleteDC(other);
    EXPECT_EQ(SelectObject(dc, 0x7FFFFFF0u), 0u);
    EXPECT_EQ(SelectObject(0x7FFFFFF0u, a), 0u);
    EXPECT_FALSE(DeleteObject(bmp)); // still selected
}

TEST_F(GdiDraw, ClippingLimitsEveryDrawing)
{
    IntersectClipRect(dc, 10, 10, 50, 50);
    ExcludeClipRect(dc, 20, 20, 30, 30);
    RECT box;
    // The hole makes the region complex, while the box still describes the outer 40 by 40 square.
    EXPECT_EQ(GetClipBox(dc, &box), COMPLEXREGION);
    EXPECT_EQ(box.left, 10);
    EXPECT_EQ(box.bottom, 50);
    RECT in {12, 12, 14, 14}, hole {22, 22, 28, 28}, out {60, 60, 70, 70};
    EXPECT_TRUE(RectVisible(dc, &in));
    EXPECT_FALSE(RectVisible(dc, &hole));
    EXPECT_FALSE(RectVisible(dc, &out));
    RECT all {0, 0, W, H};
    FillRect(dc, &all, HBRUSH(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(Px(25, 25), CLR_INVALID); // GetPixel answers only inside the clip
    // The clip has to go before sampling, because the hole and the surroundings could not be read
    // through it.
    SelectClipRgn(dc, 0);
    EXPECT_EQ(Px(9, 9), RGB(255, 255, 255));
    EXPECT_EQ(Px(10, 10), RGB(0, 0, 0));
    EXPECT_EQ(Px(25, 25), RGB(255, 255, 255));
    // Column 50 is already outside, since the right edge of the clip is exclusive.
    EXPECT_EQ(Px(50, 49), RGB(255, 255, 255));
    // A selected region replaces the clip; the viewport origin moves logical coordinates.
    HRGN rgn = CreateEllipticRgn(100, 50, 160, 110);
    SelectClipRgn(dc, rgn);
    // The region stays at its device position while logical (0, 0) moves to device (100, 50). The
    // fill from logical 0 therefore starts at the corner of the ellipse's box and covers all of
    // the ellipse.
    SetViewportOrgEx(dc, 100, 50, nullptr);
    FillRect(dc, &all, HBRUSH(GetStockObject(GRAY_BRUSH)));
    SetViewportOrgEx(dc, 0, 0, nullptr);
    SelectClipRgn(dc, 0);
    EXPECT_EQ(Px(130, 80), RGB(128, 128, 128));
    // Inside the bounding box but outside the curve, so it shows that the clip is the ellipse and
    // not its box.
    EXPECT_EQ(Px(101, 51), RGB(255, 255, 255));
    EXPECT_EQ(Px(10, 10), RGB(0, 0, 0));
    SelectClipRgn(dc, 0);
    EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
    DeleteObject(rgn);
}

// Copies a red 20 by 20 source with one green pixel in its corner. The green pixel shows where the
// source origin lands, and each operation works on an area of its own, so the colours can be
// followed by hand.
TEST_F(GdiDraw, BlitsWithRasterOperations)
{
    HDC src = CreateCompatibleDC(dc);
    HBITMAP sb = CreateCompatibleBitmap(dc, 20, 20);
    HGDIOBJ old = SelectObject(src, sb);
    RECT r {0, 0, 20, 20};
    HBRUSH red = CreateSolidBrush(kRed);
    FillRect(src, &r, red);
    SetPixel(src, 0, 0, RGB(0, 255, 0));
    EXPECT_TRUE(BitBlt(dc, 10, 10, 20, 20, src, 0, 0, SRCCOPY));
    EXPECT_EQ(Px(10, 10), RGB(0, 255, 0));
    EXPECT_EQ(Px(29, 29), kRed);
    EXPECT_EQ(Px(30, 30), RGB(255, 255, 255));
    // DSTINVERT twice restores; PATINVERT xors the brush.
    BitBlt(dc, 10, 10, 5, 5, 0, 0, 0, DSTINVERT);
    // Inverting red (255, 0, 0) gives (0, 255, 255). The first DSTINVERT passes no source DC,
    // because this operation reads only the destination.
    EXPECT_EQ(Px(11, 11), RGB(0, 255, 255));
    PatBlt(dc, 10, 10, 5, 5, DSTINVERT);
    EXPECT_EQ(Px(11, 11), kRed);
    SelectObject(dc, red);
    PatBlt(dc, 40, 10, 5, 5, PATINVERT);
    // White xor the red brush gives (0, 255, 255), and applying it again returns to white.
    EXPECT_EQ(Px(41, 11), RGB(0, 255, 255));
    PatBlt(dc, 40, 10, 5, 5, PATINVERT);
    EXPECT_EQ(Px(41, 11), RGB(255, 255, 255));
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    // Stretching doubles every pixel; the key colour of TransparentBlt stays out.
    StretchBlt(dc, 60, 10, 40, 40, src, 0, 0, 20, 20, SRCCOPY);
    // The green source pixel covers columns 60 to 61 and rows 10 to 11, so (61, 11) is its last
    // pixel and (62, 12) the first of the red one diagonally next to it.
    EXPECT_EQ(Px(61, 11), RGB(0, 255, 0));
    EXPECT_EQ(Px(62, 12), kRed);
    // Red is the key colour, so just the green corner is copied and the rest of the square stays
    // white.
    TransparentBlt(dc, 110, 10, 20, 20, src, 0, 0, 20, 20, kRed);
    EXPECT_EQ(Px(110, 10), RGB(0, 255, 0));
    EXPECT_EQ(Px(115, 15), RGB(255, 255, 255));
    // Monochrome to colour: 0 bits take the text colour, 1 bits the background colour.
    const uint8_t bits[] = {0xF0, 0, 0x0F, 0};
    // Each row is padded to 16 bits, hence the zero after each data byte. Row 0 is 11110000 and
    // row 1 is 00001111, so the left pixel is a 1 bit in the first row and a 0 bit in the second.
    HBITMAP mono = CreateBitmap(8, 2, 1, 1, bits);
    SelectObject(src, mono);
    SetTextColor(dc, RGB(0, 0, 255));
    SetBkColor(dc, RGB(255, 255, 0));
    BitBlt(dc, 140, 10, 8, 2, src, 0, 0, SRCCOPY);
    EXPECT_EQ(Px(140, 10), RGB(255, 255, 0));
    EXPECT_EQ(Px(147, 10), RGB(0, 0, 255));
    EXPECT_EQ(Px(140, 11), RGB(0, 0, 255));
    SelectObject(src, old);
    DeleteObject(mono);
    DeleteObject(sb);
    DeleteObject(red);
    DeleteDC(src);
}

// A window-sized compatible bitmap (its pixels mapped apart from the heap) behaves as a small one:
// black at first, drawn on, read back and blitted, and made again after it is deleted.
TEST_F(GdiDraw, CompatibleBitmapsOfEverySizeStartBlackAndTakeDrawing)
{
    // The large size comes twice, with another in between, so memory used again for a new bitmap
    // must also start black.
    for (const auto& [w, h] : std::vector<std::pair<int, int>> {{20, 20}, {1920, 1080}, {700, 800}, {1920, 1080}}) {
        HDC src = CreateCompatibleDC(dc);
        HBITMAP sb = CreateCompatibleBitmap(dc, w, h);
        ASSERT_NE(sb, HBITMAP(0)) << w << "x" << h;
        HGDIOBJ old = SelectObject(src, sb);
        // Filled with ones, so that the zeros counted below must come from GetBitmapBits and not
        // from the vector.
        std::vector<uint32_t> bits(size_t(w) * h, 1u);
        ASSERT_EQ(GetBitmapBits(sb, LONG(bits.size() * 4), bits.data()), LONG(bits.size() * 4));
        EXPECT_EQ(std::count(bits.begin(), bits.end(), 0u), std::ptrdiff_t(bits.size())) << w << "x" << h;
        // The far corner is the part that a wrong row length or too small an allocation would
        // miss.
        RECT r {w - 10, h - 10, w, h};
        HBRUSH red = CreateSolidBrush(kRed);
        FillRect(src, &r, red);
        EXPECT_EQ(GetPixel(src, w - 1, h - 1), kRed);
        // One pixel diagonally outside the red square must still have its initial black.
        EXPECT_EQ(GetPixel(src, w - 11, h - 11), RGB(0, 0, 0));
        EXPECT_TRUE(BitBlt(dc, 0, 0, 10, 10, src, w - 10, h - 10, SRCCOPY));
        EXPECT_EQ(Px(9, 9), kRed);
        SelectObject(src, old);
        DeleteObject(sb);
        DeleteObject(red);
        DeleteDC(src);
    }
}

TEST_F(GdiDraw, BlitsThroughAClipOfManyRectanglesTouchOnlyThem)
{
    // The update region of changed list rows: a band of separate rows, one with a hole. Every
    // transfer (a plain copy, a source ROP, a pattern ROP) lands exactly on the region.
    Background();
    HDC src = CreateCompatibleDC(dc);
    HBITMAP sb = CreateCompatibleBitmap(dc, W, H);
    HGDIOBJ oldSrc = SelectObject(src, sb);
    // Colours only every seventh column and leaves the rest black, so a copy shifted sideways by a
    // pixel would put colours in the wrong columns.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; x += 7)
            SetPixel(src, x, y, RGB(x, 255 - y, 77));
    // CombineRgn needs an existing region as its destination, so an empty one is made to collect
    // the rows.
    HRGN clip = CreateRectRgn(0, 0, 0, 0);
    for (int row = 0; row < 12; ++row) {
        // Each row is 6 pixels high with 6 free below it: the first covers y = 4 to 9 and the
        // twelfth y = 136 to 141.
        HRGN r = CreateRectRgn(5, 4 + row * 12, 190, 10 + row * 12);
        CombineRgn(clip, clip, r, RGN_OR);
        DeleteObject(r);
    }
    // Takes columns 50 to 59 out of each row, which splits the twelve rows into 24 rectangles.
    HRGN hole = CreateRectRgn(50, 0, 60, H);
    CombineRgn(clip, clip, hole, RGN_DIFF);
    DeleteObject(hole);
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    SelectObject(dc, blue);
    struct Case
    {
        const char* name;
        DWORD rop;
    } cases[] = {{"copy", SRCCOPY}, {"invert source", SRCINVERT}, {"pattern", PATINVERT}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken anew for each case, because each operation starts from the result of the one
        // before.
        const auto before = Bits();
        SelectClipRgn(dc, clip);
        BitBlt(dc, 2, 3, 180, 140, src, 7, 1, c.rop);
        SelectClipRgn(dc, 0);
        const auto after = Bits();
        std::vector<uint32_t> srcBits(size_t(W) * H);
        GetBitmapBits(sb, LONG(srcBits.size() * 4), srcBits.data());
        int changed = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                size_t i = size_t(y) * W + x;
                // A pixel may change only if it lies in the region and also in the target
                // rectangle, columns 2 to 181 and rows 3 to 142.
                bool inside = PtInRegion(clip, x, y) && x >= 2 && x < 182 && y >= 3 && y < 143;
                if (!inside) {
                    ASSERT_EQ(before[i], after[i]) << x << "," << y;
                    continue;
                }
                // The target origin (2, 3) reads the source at (7, 1), so target (5, 4), for
                // example, takes source (10, 2). The mask drops the unused top byte.
                uint32_t s = srcBits[size_t(y - 3 + 1) * W + (x - 2 + 7)] & 0xFFFFFF;
                uint32_t d = before[i] & 0xFFFFFF, out = after[i] & 0xFFFFFF;
                // The brush is blue, which is 0xFF in the raw pixel layout, so PATINVERT flips
                // just the low byte.
                uint32_t want = c.rop == SRCCOPY ? s : c.rop == SRCINVERT ? (s ^ d) : (d ^ 0xFF);
                ASSERT_EQ(want, out) << x << "," << y;
                ++changed;
            }
        // Makes sure the clip was not empty, in which case the loop would have compared nothing
        // but untouched pixels. The region holds 167 columns by 72 rows inside the target, 12024
        // pixels.
        EXPECT_GT(changed, 12 * 6 * 100);
    }
    DeleteObject(clip);
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(blue);
    SelectObject(src, oldSrc);
    DeleteObject(sb);
    DeleteDC(src);
}

// Fills (a cell's background, a rectangle under a raster operation) through the update region of
// a list's written cells: each lands exactly on the region, and a clip changed between two fills
// (another region, then the same region again) is the one the next fill meets.
TEST_F(GdiDraw, FillsThroughAClipOfManyRectanglesTouchOnlyThem)
{
    Background();
    auto rows = [](int shift) {
        HRGN clip = CreateRectRgn(0, 0, 0, 0);
        for (int row = 0; row < 12; ++row) {
            // The shift moves the left edge and lengthens each row downwards. With 3, the first
            // row starts at x = 8 and covers y = 4 to 12, so pixels exist that belong to only one
            // of the two regions.
            HRGN r = CreateRectRgn(5 + shift, 4 + row * 12, 190, 10 + row * 12 + shift);
            CombineRgn(clip, clip, r, RGN_OR);
            DeleteObject(r);
        }
        HRGN hole = CreateRectRgn(50, 0, 60, H);
        CombineRgn(clip, clip, hole, RGN_DIFF);
        DeleteObject(hole);
        return clip;
    };
    HRGN first = rows(0), second = rows(3);
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    HGDIOBJ oldBrush = SelectObject(dc, blue);
    // Without a pen, Rectangle only fills, and no outline mixes with the pixels being compared.
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    // The order matters: the first clip serves twice, the second comes in between, and then the
    // first returns. A clip wrongly kept from an earlier fill would change pixels outside the one
    // in force.
    struct Case
    {
        const char* name;
        HRGN clip;
        bool xorRectangle;
    } cases[] = {{"fill", first, false},
                 {"rectangle, xor", first, true},
                 {"fill, another clip", second, false},
                 {"rectangle, xor, the first clip again", first, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = Bits();
        SelectClipRgn(dc, c.clip);
        if (c.xorRectangle) {
            SetROP2(dc, R2_XORPEN);
            // Fills columns 2 to 181 and rows 3 to 142, the same area as the FillRect below, so
            // one test of the bounds serves both.
            Rectangle(dc, 2, 3, 183, 144); // without a pen: right and bottom one pixel in
            SetROP2(dc, R2_COPYPEN);
        } else {
            RECT area {2, 3, 182, 143};
            FillRect(dc, &area, blue);
        }
        SelectClipRgn(dc, 0);
        const auto after = Bits();
        int changed = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const size_t i = size_t(y) * W + x;
                if (!PtInRegion(c.clip, x, y) || x < 2 || x >= 182 || y < 3 || y >= 143) {
                    ASSERT_EQ(before[i], after[i]) << x << "," << y;
                    continue;
                }
                // Inside the first clip the plain fill leaves 0x0000FF, and the following xor with
                // the same blue turns it into 0.
                const uint32_t d = before[i] & 0xFFFFFF, want = c.xorRectangle ? d ^ 0x0000FF : 0x0000FF;
                ASSERT_EQ(want, after[i] & 0xFFFFFF) << x << "," << y;
                ++changed;
            }
        EXPECT_GT(changed, 12 * 6 * 100);
    }
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(blue);
    DeleteObject(first);
    DeleteObject(second);
}

// One-pixel lines through a clip of many rectangles set, inside it, the pixels the same lines
// set unclipped, dashes in the same phase, and nothing outside it.
TEST_F(GdiDraw, LinesThroughAClipOfManyRectanglesMatchTheUnclippedLinesInsideIt)
{
    HRGN clip = CreateRectRgn(0, 0, 0, 0);
    // A band along the top, a strip down to the bottom edge, a box, and a sliver only five pixels
    // wide, so segments are cut at different places.
    for (const RECT& r : {RECT {0, 0, W, 12}, RECT {140, 12, 170, H}, RECT {20, 60, 90, 75}, RECT {30, 100, 35, 140}}) {
        HRGN part = CreateRectRgnIndirect(&r);
        CombineRgn(clip, clip, part, RGN_OR);
        DeleteObject(part);
    }
    const struct
    {
        int style, rop;
    } pens[] = {{PS_SOLID, R2_COPYPEN}, {PS_SOLID, R2_XORPEN}, {PS_DOT, R2_COPYPEN}, {PS_DASHDOT, R2_XORPEN}};
    // The path leaves and enters the clip several times. Dashes after a hidden stretch must
    // continue as if the hidden pixels had been drawn, otherwise they no longer match the
    // unclipped picture.
    const POINT path[] = {{3, 2}, {190, 2}, {190, 140}, {10, 65}, {150, 66}, {32, 148}, {32, 5}, {160, 5}};
    for (const auto& p : pens) {
        SCOPED_TRACE(testing::Message() << "style " << p.style << " rop " << p.rop);
        // Starts from a fresh background each time and draws the path with the given clip, where 0
        // means no clip. The clip is removed again before returning, or the next Background()
        // would be cut by it.
        auto draw = [&](HRGN within) {
            Background();
            SelectClipRgn(dc, within);
            HPEN pen = CreatePen(p.style, 1, RGB(0, 90, 255));
            HGDIOBJ old = SelectObject(dc, pen);
            SetROP2(dc, p.rop);
            // Must follow Background(), which switches to TRANSPARENT; the gaps of the dashes are
            // meant to be painted here.
            SetBkMode(dc, OPAQUE);
            SetBkColor(dc, RGB(250, 240, 0));
            Polyline(dc, path, int(std::size(path)));
            SetROP2(dc, R2_COPYPEN);
            SelectObject(dc, old);
            DeleteObject(pen);
            SelectClipRgn(dc, 0);
            return Bits();
        };
        Background();
        // The background without lines is what must remain outside the clip.
        const auto plain = Bits();
        const auto whole = draw(0);
        const auto clipped = draw(clip);
        int inside = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const size_t i = size_t(y) * W + x;
                const bool in = PtInRegion(clip, x, y);
                ASSERT_EQ(in ? whole[i] : plain[i], clipped[i]) << x << "," << y;
                // Counts pixels in the clip that the lines really changed, so the check after the
                // loop fails if hardly anything was drawn there.
                inside += in && whole[i] != plain[i];
            }
        EXPECT_GT(inside, 300);
    }
    DeleteObject(clip);
}

// Small polygons (a list's change marks) drawn again and again, moved by whole pixels, in a
// clip that cuts them or not, fill as the same polygons filled with a far empty ring beside them
// (two rings take the general path).
TEST_F(GdiDraw, SmallPolygonsFillTheSameWhereverTheyAreDrawn)
{
    struct Shape
    {
        std::vector<POINT> pts;
        int fillMode;
    };
    const Shape shapes[] = {
        {{{8, 2}, {3, 11}, {13, 11}}, ALTERNATE},                  // up
        {{{8, 11}, {3, 2}, {13, 2}}, ALTERNATE},                   // down
        {{{2, 2}, {14, 2}, {8, 12}, {2, 12}, {14, 7}}, ALTERNATE}, // crossing itself
        {{{2, 2}, {14, 2}, {8, 12}, {2, 12}, {14, 7}}, WINDING},
    };
    HBRUSH brush = CreateSolidBrush(kRed);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    // Draws one shape moved by at and returns the picture. With general set, it adds a second
    // ring, so the same outline goes through PolyPolygon and gives the reference for the plain
    // Polygon call.
    auto draw = [&](const Shape& s, POINT at, bool general) {
        RECT all {0, 0, W, H};
        FillRect(dc, &all, HBRUSH(GetStockObject(WHITE_BRUSH)));
        SetPolyFillMode(dc, s.fillMode);
        std::vector<POINT> pts;
        for (POINT p : s.pts)
            pts.push_back({p.x + at.x, p.y + at.y});
        if (general) {
            // Two equal points enclose no area, so the extra ring at (197, 147) adds no pixels and
            // only makes the ring count two.
            pts.push_back({W - 3, H - 3});
            pts.push_back({W - 3, H - 3});
            const INT counts[2] = {INT(s.pts.size()), 2};
            PolyPolygon(dc, pts.data(), counts, 2);
        } else {
            Polygon(dc, pts.data(), int(pts.size()));
        }
        return Bits();
    };
    // Position (20, 30) returns after other positions, and (-5, 40) pushes the shape partly off
    // the left edge: the upward triangle then runs from x = -2 to 8.
    for (const Shape& s : shapes)
        for (POINT at : {POINT {20, 30}, POINT {21, 30}, POINT {100, 77}, POINT {20, 30}, POINT {-5, 40}}) {
            const auto expected = draw(s, at, true);
            EXPECT_TRUE(draw(s, at, false) == expected) << at.x << "," << at.y;
            // The same call again, so a result kept from the first drawing must give the same
            // pixels as well.
            EXPECT_TRUE(draw(s, at, false) == expected) << at.x << "," << at.y << " again";
            // Cut by a clip rectangle through the shape.
            IntersectClipRect(dc, at.x + 6, 0, W, H);
            // The clearing fill in draw() is clipped too, so columns left of the clip keep the
            // full shape drawn before. Both pictures share those pixels, and the comparison
            // decides on the part inside the clip.
            const auto cut = draw(s, at, true);
            EXPECT_TRUE(draw(s, at, false) == cut) << at.x << "," << at.y << " clipped";
            SelectClipRgn(dc, 0);
            // Pixel (0, 0) lies outside each placed shape and is white. If all pixels equalled it,
            // the comparisons above would have matched empty pictures.
            EXPECT_NE(std::count(expected.begin(), expected.end(), expected[0]), W * H) << "nothing drawn";
        }
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(brush);
}

TEST_F(GdiDraw, FloodFillStopsAtTheBorderColour)
{
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    SelectObject(dc, pen);
    // The ellipse must be an outline only, so that its inside is still white when the fill starts.
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    Ellipse(dc, 20, 20, 80, 70);
    HBRUSH fill = CreateSolidBrush(RGB(0, 128, 0));
    SelectObject(dc, fill);
    // In this mode the colour given is the border: the fill spreads from (50, 45) over other
    // colours until it meets black.
    EXPECT_TRUE(ExtFloodFill(dc, 50, 45, RGB(0, 0, 0), FLOODFILLBORDER));
    EXPECT_EQ(Px(50, 45), RGB(0, 128, 0));
    EXPECT_EQ(Px(22, 22), RGB(255, 255, 255)); // outside the ellipse
    EXPECT_EQ(Px(100, 100), RGB(255, 255, 255));
    // Surface fill replaces one colour.
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    SelectObject(dc, blue);
    EXPECT_TRUE(ExtFloodFill(dc, 50, 45, RGB(0, 128, 0), FLOODFILLSURFACE));
    EXPECT_EQ(Px(50, 45), RGB(0, 0, 255));
    // The start pixel turned blue in the call before, so the green surface asked for is not found
    // there and the fill fails.
    EXPECT_FALSE(ExtFloodFill(dc, 50, 45, RGB(0, 128, 0), FLOODFILLSURFACE));
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    SelectObject(dc, GetStockObject(BLACK_PEN));
    DeleteObject(pen);
    DeleteObject(fill);
    DeleteObject(blue);
}

TEST_F(GdiDraw, RegionsCombineAndHitTest)
{
    // Region c starts empty and serves as the destination; CombineRgn replaces its contents in
    // each call.
    HRGN a = CreateRectRgn(0, 0, 10, 10), b = CreateRectRgn(5, 5, 15, 15), c = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(CombineRgn(c, a, b, RGN_AND), SIMPLEREGION);
    RECT box;
    GetRgnBox(c, &box);
    EXPECT_EQ(box.left, 5);
    EXPECT_EQ(box.right, 10);
    // Two overlapping squares shifted diagonally do not form one rectangle. The point (14, 1) lies
    // in their common box but in neither square, so it tells the region from its box.
    EXPECT_EQ(CombineRgn(c, a, b, RGN_OR), COMPLEXREGION);
    EXPECT_TRUE(PtInRegion(c, 14, 14));
    EXPECT_FALSE(PtInRegion(c, 14, 1));
    EXPECT_EQ(CombineRgn(c, a, a, RGN_DIFF), NULLREGION);
    // The slanted side follows x + y = 20, so (2, 2) is inside and (15, 15) is outside.
    POINT tri[] = {{0, 0}, {20, 0}, {0, 20}};
    HRGN t = CreatePolygonRgn(tri, 3, ALTERNATE);
    EXPECT_TRUE(PtInRegion(t, 2, 2));
    EXPECT_FALSE(PtInRegion(t, 15, 15));
    for (HRGN r : {a, b, c, t})
        DeleteObject(r);
    // The handles have just been deleted, so the call must report ERROR instead of combining what
    // they held.
    EXPECT_EQ(CombineRgn(c, a, b, RGN_AND), ERROR);
}

} // namespace
