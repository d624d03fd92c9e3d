// CCommonFun's number drawing: the parts composed from the right edge for a table of values,
// decimals, signs and the "----" rule; the colours of changes; the shaded bars' colour rule.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Gdi.h"
#include "tickvault/CommonFun.h"

namespace {

// A memory DC that keeps every text drawn, in drawing order.
class RecordingDC : public CDC
{
public:
    // The bitmap gives the DC a surface in full colour; the tests read pixels back and draw into
    // rectangles up to 400 wide.
    RecordingDC()
    {
        CreateCompatibleDC(nullptr);
        m_bitmap.CreateBitmap(400, 60, 1, 32, nullptr);
        SelectObject(&m_bitmap);
    }
    // Records the text and then passes the call on, so that the drawing code still gets real
    // measurements. A negative count means that the text ends at its terminating zero.
    int DrawText(LPCWSTR text, int count, LPRECT rc, UINT format) override
    {
        std::u16string s = count < 0 ? std::u16string(text) : std::u16string(text, (size_t)count);
        // Each UTF-16 unit is cut to one byte, which is exact for ASCII only. Digits, signs and
        // Latin names can be compared; Chinese text can merely be told apart from them.
        m_texts.push_back(std::string(s.begin(), s.end()));
        return CDC::DrawText(text, count, rc, format);
    }
    std::vector<std::string> m_texts;
    CBitmap m_bitmap;
};

// One row of a drawing table, used for DrawNumber and DrawNumber2 alike. The rows are filled by
// position, so the order of the fields must not change.
struct NumberCase
{
    double value;
    short decimals;
    bool showZero, percent, withSign, plus;
    std::vector<std::string> parts; // right to left, as drawn
};

} // namespace

TEST(CommonDrawing, DrawNumberComposesItsPartsFromTheRight)
{
    // The fraction is rounded, 12.345 giving ".35", and padded, 3.7 with three decimals giving
    // ".700". The sign comes from the value before rounding, so -0.0004 shows "-0"; without
    // withSign it is dropped, as for -5.25. With showZero off, a value that rounds to zero becomes
    // "----". Whole parts go beyond 32 bits, and 1e300 stops at the largest 64-bit integer.
    const NumberCase cases[] = {
        {12.345, 2, true, false, true, true, {".35", "+12"}},
        {12.345, 2, true, false, true, false, {".35", "12"}},
        {-0.0004, 2, false, false, true, false, {"----"}},
        {-0.0004, 2, true, false, true, false, {".00", "-0"}},
        {-0.0004, 2, true, false, false, false, {".00", "0"}},
        {3.7, 1, true, false, false, false, {".7", "3"}},
        {3.7, 3, true, false, false, false, {".700", "3"}},
        {-5.25, 2, true, false, false, false, {".25", "5"}},
        {0, 2, true, false, true, true, {".00", "0"}},
        {3.2, 2, true, true, true, true, {"%", ".20", "+3"}},
        {3e9, 0, true, false, true, false, {"3000000000"}},
        {-3e9, 0, true, false, true, false, {"-3000000000"}},
        {1e300, 0, true, false, false, false, {"9223372036854775807"}},
    };
    for (const auto& c : cases) {
        // A new DC for each row, since m_texts keeps growing.
        RecordingDC dc;
        CRect rc(0, 0, 300, 20);
        CCommonFun::DrawNumber(&dc, nullptr, nullptr, rc, 14, 0, c.showZero, c.value, c.decimals, c.percent, c.withSign,
                               false, c.plus, nullptr);
        EXPECT_EQ(dc.m_texts, c.parts) << c.value << " with " << c.decimals << " decimals";
    }
}

TEST(CommonDrawing, DrawNumberNarrowsTheRectAndCountsTheArrow)
{
    RecordingDC dc;
    dc.SetTextColor(RGB(255, 0, 0));
    CRect rc(0, 0, 300, 20);
    long plain =
        CCommonFun::DrawNumber(&dc, nullptr, nullptr, rc, 14, 0, true, 1.5, 2, false, true, false, false, nullptr);
    CRect rc2(0, 0, 300, 20);
    long arrowed =
        CCommonFun::DrawNumber(&dc, nullptr, nullptr, rc2, 14, 0, true, 1.5, 2, false, true, true, false, nullptr);
    EXPECT_EQ(arrowed, plain + 20 + 6); // side 20, margin 3 * 20 / 10
    // The returned width includes the 6-pixel margin, but the right edge moves by the text and the
    // arrow's side only.
    EXPECT_EQ(rc2.right, 300 - plain - 20);
    // "----" tells its width and leaves the caller's rectangle alone, in both routines.
    CRect dashes(0, 0, 300, 20);
    EXPECT_GT(
        CCommonFun::DrawNumber(&dc, nullptr, nullptr, dashes, 14, 0, false, 0.0, 2, false, true, true, false, nullptr),
        0);
    EXPECT_EQ(dashes, CRect(0, 0, 300, 20));
    EXPECT_GT(CCommonFun::DrawNumber2(&dc, nullptr, nullptr, dashes, 14, 0, false, 0.0, 2, false, true, true, false),
              0);
    EXPECT_EQ(dashes, CRect(0, 0, 300, 20));
}

TEST(CommonDrawing, DrawNumber2HasNoPointAndTwoOrThreeDigits)
{
    // Here the fraction is cut, not rounded: 12.345 gives "34" where DrawNumber gives ".35". One
    // decimal still draws two digits, three decimals draw three.
    const NumberCase cases[] = {
        {12.345, 2, true, false, true, true, {"34", "+12"}},
        {12.345, 1, true, false, true, true, {"34", "+12"}},
        {12.345, 3, true, true, true, false, {"%", "345", "12"}},
        {0.0, 2, false, false, true, false, {"----"}},
    };
    for (const auto& c : cases) {
        RecordingDC dc;
        CRect rc(0, 0, 300, 20);
        CCommonFun::DrawNumber2(&dc, nullptr, nullptr, rc, 14, 0, c.showZero, c.value, c.decimals, c.percent,
                                c.withSign, false, c.plus);
        EXPECT_EQ(dc.m_texts, c.parts) << c.value;
    }
}

TEST(CommonDrawing, ColoursOfChanges)
{
    // The functions differ near zero. GetColor treats a change of 0.00005 either way as none,
    // while GetColorNew and GetColorEx already colour it. For exactly zero GetColorEx gives black,
    // the other two light grey.
    struct Case
    {
        double change;
        unsigned long color, colorNew, colorEx;
    } cases[] = {
        {1.0, RGB(255, 63, 64), RGB(255, 0, 0), RGB(255, 0, 0)},
        {0.00005, RGB(225, 225, 225), RGB(255, 0, 0), RGB(255, 0, 0)},
        {0.0, RGB(225, 225, 225), RGB(225, 225, 225), RGB(0, 0, 0)},
        {-0.00005, RGB(225, 225, 225), RGB(0, 192, 0), RGB(0, 192, 0)},
        {-2.0, RGB(0, 255, 0), RGB(0, 192, 0), RGB(0, 192, 0)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CCommonFun::GetColor(c.change), c.color) << c.change;
        EXPECT_EQ(CCommonFun::GetColorNew(c.change), c.colorNew) << c.change;
        EXPECT_EQ(CCommonFun::GetColorEx(c.change), c.colorEx) << c.change;
    }
    EXPECT_EQ(CCommonFun::GetColor2(3), RGB(255, 0, 0));
    EXPECT_EQ(CCommonFun::GetColor2(-3), RGB(0, 255, 0));
    EXPECT_EQ(CCommonFun::GetColor2(0), RGB(255, 255, 255));
    // Hex digits are read in both cases; any other character, such as 'x', comes back as itself.
    EXPECT_EQ(CCommonFun::Char2Int('b'), 11);
    EXPECT_EQ(CCommonFun::Char2Int('F'), 15);
    EXPECT_EQ(CCommonFun::Char2Int('x'), 'x');
}

TEST(CommonDrawing, BarsAreShadedFromTheCentreWithTheirSegment)
{
    RecordingDC dc;
    // Black ground, so that an untouched pixel reads as 0 in the checks below.
    dc.FillSolidRect(0, 0, 400, 60, RGB(0, 0, 0));
    // Width 10 (w = 5), 20 high from y = 40 up, a 5-pixel positive segment: green in the 7-argument form.
    CCommonFun::DrawBar(&dc, RGB(255, 0, 0), CPoint(10, 40), 10, 20, 5, 1);
    EXPECT_EQ(dc.GetPixel(15, 30), RGB(251, 0, 0)) << "centre line: 51 + 5 * (204 / 5)";
    // The shade starts at a fifth of the colour, 255 / 5 = 51, and gains 204 / 5 = 40 for each
    // line towards the centre: 91 at the edge, 251 at the fifth line.
    EXPECT_EQ(dc.GetPixel(10, 30), RGB(51 + 1 * 40, 0, 0)) << "edge line";
    // The green fifth comes from the whole COLORREF: 0xFF00 / 1280 = 51.
    EXPECT_EQ(dc.GetPixel(15, 22), RGB(0, 51 + 5 * 40, 0)) << "segment inside the bar's top";
    // Nothing for a negative height; width 1 shades as two lines.
    CCommonFun::DrawBar(&dc, RGB(255, 255, 255), CPoint(100, 40), 4, -1, 0, 1);
    EXPECT_EQ(dc.GetPixel(101, 39), RGB(0, 0, 0));
    CCommonFun::DrawBar(&dc, RGB(0, 0, 255), CPoint(200, 40), 1, 10, 0, 1);
    EXPECT_NE(dc.GetPixel(200, 35), RGB(0, 0, 0));
    EXPECT_NE(dc.GetPixel(199, 35), RGB(0, 0, 0));
}

TEST(CommonDrawing, InitCreatesTheSharedFontsAndUinitReleasesThem)
{
    // The fonts are static members shared by all callers, so a test that creates them also
    // releases them.
    CCommonFun::InitCommonFun();
    LOGFONTW lf {};
    ASSERT_TRUE(CCommonFun::m_fnWordHeight12WithAngle.GetLogFont(&lf));
    EXPECT_EQ(lf.lfHeight, 13);
    // Escapement counts tenths of a degree, so 450 is text rising at 45 degrees.
    EXPECT_EQ(lf.lfEscapement, 450);
    ASSERT_TRUE(CCommonFun::m_fnWordHeight14Blod.GetLogFont(&lf));
    EXPECT_EQ(lf.lfWeight, 700);
    CCommonFun::UinitCommonFun();
    // The handle must be empty again, as the watermark test below creates the same fonts anew.
    EXPECT_EQ(0u, CCommonFun::m_fnWordHeight12.GetSafeHandle());
}

TEST(CommonDrawing, MatchFontFitsTheTextIntoTheRectangle)
{
    RecordingDC dc;
    CFont* font = nullptr;
    CRect wide(0, 0, 400, 20);
    // The short code fits easily into 400 pixels, so the rectangle's height of 20 decides the font
    // size.
    EXPECT_EQ(CCommonFun::CreateMatchFont(&dc, &font, wide, u"Arial", u"600000", false, false), 20);
    ASSERT_NE(font, nullptr);
    // A text twice as wide as the rectangle gets about half the height.
    CFont probe;
    probe.CreateFont(20, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Arial");
    CFont* old = dc.SelectObject(&probe);
    // Measures the 12 characters at height 20, so that the narrow rectangle can be made exactly
    // half as wide. The expected height is then about 10; the range 8 to 12 allows for widths that
    // do not scale evenly with height.
    int textWidth = dc.GetTextExtent(u"上证指数 3000.00", 12).cx;
    // The old font goes back first, so that probe is not still selected when it is destroyed ahead
    // of the DC.
    dc.SelectObject(old);
    CRect narrow(0, 0, textWidth / 2, 20);
    int h = CCommonFun::CreateMatchFont(&dc, &font, narrow, u"Arial", u"上证指数 3000.00", false, true);
    EXPECT_GE(h, 8);
    EXPECT_LE(h, 12);
    // The font handed back through the pointer belongs to the caller.
    delete font;
}

TEST(CommonDrawing, ASmallWatermarkStillDrawsOneCell)
{
    CCommonFun::InitCommonFun();
    RecordingDC dc;
    CCommonFun::DrawWaterMark(&dc, u"Quotaris", u"行情", CRect(0, 0, 20, 10));
    int cells = 0, lines = 0;
    for (auto& t : dc.m_texts) {
        // The name is plain ASCII and can be compared; the second text cannot after the recorder's
        // cut to bytes, so whatever is not the name counts as a line.
        cells += t == "Quotaris";
        lines += t != "Quotaris";
    }
    // Exactly one: a rectangle of 20 by 10 must neither skip the drawing nor repeat the cell.
    EXPECT_EQ(cells, 1);
    EXPECT_GE(lines, 1);
    CCommonFun::UinitCommonFun();
}
