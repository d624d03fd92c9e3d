// Fonts and text: the face table's metrics, DrawText flags and their precedence, alignment,
// rotation; and a picture of everything for a person to look at.
#include <gtest/gtest.h>

#include <QGlyphRun>
#include <QPainter>
#include <QRawFont>

#include <algorithm>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "platform/Gdi.h"
#include "platform/ui/GdiCore.h"
#include "testing/WindowSnapshot.h"

namespace {

// Face names for traces (ASCII only).
std::string QStringLiteralDummy(const char16_t* s)
{
    std::string out;
    for (; *s; ++s)
        out += *s < 128 ? char(*s) : '?';
    return out;
}

class GdiText : public ::testing::Test
{
protected:
    static constexpr int W = 200, H = 120;
    HDC dc = 0;
    HBITMAP bmp = 0, oldBmp = 0;
    HFONT font = 0, oldFont = 0;

    void SetUp() override
    {
        dc = CreateCompatibleDC(0);
        bmp = CreateBitmap(W, H, 1, 32, nullptr);
        oldBmp = SelectObject(dc, bmp);
        Clear();
        font = CreateFontW(14, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS,
                           PROOF_QUALITY, 4, u"Arial");
        oldFont = SelectObject(dc, font);
    }
    void TearDown() override
    {
        SelectObject(dc, oldFont);
        DeleteObject(font);
        SelectObject(dc, oldBmp);
        DeleteObject(bmp);
        DeleteDC(dc);
    }
    void Clear()
    {
        RECT all {0, 0, W, H};
        FillRect(dc, &all, HBRUSH(GetStockObject(WHITE_BRUSH)));
    }
    // Bounds of the pixels of one exact colour.
    RECT BoxOf(COLORREF c)
    {
        RECT r {W, H, -1, -1};
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if (GetPixel(dc, x, y) == c) {
                    r.left = std::min<LONG>(r.left, x);
                    r.top = std::min<LONG>(r.top, y);
                    r.right = std::max<LONG>(r.right, x + 1);
                    r.bottom = std::max<LONG>(r.bottom, y + 1);
                }
        return r;
    }
    int Width(const char16_t* s)
    {
        SIZE sz {};
        GetTextExtentPoint32W(dc, s, int(std::char_traits<char16_t>::length(s)), &sz);
        return sz.cx;
    }
};

TEST_F(GdiText, FaceTableGivesCellHeightsAndMetrics)
{
    struct Case
    {
        const char16_t* face;
        int height;
        int expectHeight;
        int expectAscent; // -1: not checked
        int expectAvg;    // -1: not checked
    };
    const Case cases[] = {
        {u"宋体", 12, 12, 10, 6},        {u"宋体", 16, 16, 14, 8},        {u"宋体", -12, 12, 10, 6},
        {u"黑体", 11, 11, 9, 6},         {u"楷体_GB2312", 14, 14, 12, 7}, {u"Arial", 14, 14, -1, -1},
        {u"Arial Bold", 14, 14, -1, -1}, {u"System", 12, 12, -1, -1},     {u"Times New Roman", 20, 20, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << QStringLiteralDummy(c.face) << " " << c.height);
        HFONT f = CreateFontW(c.height, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, c.face);
        HGDIOBJ old = SelectObject(dc, f);
        TEXTMETRICW tm {};
        ASSERT_TRUE(GetTextMetricsW(dc, &tm));
        EXPECT_EQ(tm.tmHeight, c.expectHeight);
        EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight);
        if (c.expectAscent >= 0) {
            EXPECT_EQ(tm.tmAscent, c.expectAscent);
        }
        if (c.expectAvg >= 0) {
            EXPECT_EQ(tm.tmAveCharWidth, c.expectAvg);
        }
        EXPECT_GT(tm.tmAveCharWidth, 0);
        EXPECT_EQ(tm.tmOverhang, 0);
        SelectObject(dc, old);
        DeleteObject(f);
    }
    // A negative height is the character height; Arial's cell is taller than its em.
    HFONT f = CreateFontW(-16, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, u"Arial");
    HGDIOBJ old = SelectObject(dc, f);
    TEXTMETRICW tm {};
    GetTextMetricsW(dc, &tm);
    EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 16);
    EXPECT_GE(tm.tmHeight, 17);
    EXPECT_EQ(tm.tmWeight, FW_BOLD);
    SelectObject(dc, old);
    DeleteObject(f);
}

TEST_F(GdiText, ExtentsAddUpAndChineseGlyphsAreSquare)
{
    int digits = Width(u"12345");
    EXPECT_EQ(digits, 5 * Width(u"1"));
    SIZE sz {};
    GetTextExtentPoint32W(dc, u"", 0, &sz);
    EXPECT_EQ(sz.cx, 0);
    EXPECT_EQ(sz.cy, 14);
    HFONT song = CreateFontW(16, 0, 0, 0, FW_NORMAL, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, 0, u"宋体");
    HGDIOBJ old = SelectObject(dc, song);
    EXPECT_EQ(Width(u"上证指数"), 64);
    SelectObject(dc, old);
    DeleteObject(song);
    // Widths are kept per font: the same digits twice the size measure about twice as wide, and
    // the first font still gives its own.
    HFONT twice = CreateFontW(28, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS,
                              PROOF_QUALITY, 4, u"Arial");
    old = SelectObject(dc, twice);
    EXPECT_GE(Width(u"12345"), digits * 9 / 5);
    SelectObject(dc, old);
    DeleteObject(twice);
    EXPECT_EQ(Width(u"12345"), digits);
}

// Each character's width is the extent of the character alone, asked for by a range within ASCII,
// across its end and past it, in two fonts, the first again after the second (its widths kept).
TEST_F(GdiText, CharWidthsAreEachCharactersOwnExtent)
{
    HFONT song = CreateFontW(14, 0, 0, 0, FW_NORMAL, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, 0, u"宋体");
    auto check = [&](const char* what) {
        for (auto [first, last] : {std::pair<UINT, UINT>(0, 127), {40, 57}, {100, 300}, {0x4E00, 0x4E10}}) {
            std::vector<int> widths(last - first + 1, -1);
            ASSERT_TRUE(GetCharWidth32W(dc, first, last, widths.data())) << what;
            for (UINT ch = first; ch <= last; ++ch) {
                const char16_t c = char16_t(ch);
                SIZE alone {};
                GetTextExtentPoint32W(dc, &c, 1, &alone);
                EXPECT_EQ(widths[ch - first], alone.cx) << what << " U+" << std::hex << ch;
            }
        }
    };
    check("the fixture's font");
    HGDIOBJ old = SelectObject(dc, song);
    check("宋体 14");
    SelectObject(dc, old);
    check("the fixture's font again");
    int none = -1;
    EXPECT_FALSE(GetCharWidth32W(dc, 50, 40, &none));
    EXPECT_EQ(none, -1);
    DeleteObject(song);
}

TEST_F(GdiText, DrawTextPlacesTheCellAsTheFlagsSay)
{
    const int w = Width(u"Abc"), h = 14;
    const RECT frame {10, 10, 190, 60};
    struct Case
    {
        const char* name;
        UINT flags;
        int x, y;
        int result;
    };
    const int cx = 10 + (180 - w) / 2, vy = 10 + (50 - h) / 2;
    const Case cases[] = {
        {"left top", DT_LEFT | DT_TOP | DT_SINGLELINE, 10, 10, h},
        {"center", DT_CENTER | DT_SINGLELINE, cx, 10, h},
        {"right", DT_RIGHT | DT_SINGLELINE, 190 - w, 10, h},
        {"vcenter", DT_VCENTER | DT_SINGLELINE, 10, vy, vy + h - 10},
        {"bottom", DT_BOTTOM | DT_SINGLELINE, 10, 60 - h, 50},
        {"vcenter beats bottom", DT_RIGHT | DT_VCENTER | DT_BOTTOM | DT_SINGLELINE, 190 - w, vy, vy + h - 10},
        {"center beats right", DT_CENTER | DT_RIGHT | DT_SINGLELINE, cx, 10, h},
        {"vcenter needs singleline", DT_VCENTER | DT_WORDBREAK, 10, 10, h},
        {"noclip", DT_NOCLIP | DT_RIGHT | DT_SINGLELINE | DT_NOPREFIX, 190 - w, 10, h},
    };
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, RGB(0, 255, 0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        RECT r = frame;
        EXPECT_EQ(DrawTextW(dc, u"Abc", -1, &r, c.flags), c.result);
        RECT box = BoxOf(RGB(0, 255, 0));
        EXPECT_EQ(box.left, c.x);
        EXPECT_EQ(box.top, c.y);
        EXPECT_EQ(box.bottom - box.top, h);
        EXPECT_EQ(r.left, frame.left); // drawing leaves the rectangle alone
        EXPECT_EQ(r.bottom, frame.bottom);
    }
}

TEST_F(GdiText, DrawTextCalcRectMeasuresLinesPrefixesAndBreaks)
{
    struct Case
    {
        const char* name;
        const char16_t* text;
        UINT flags;
        int width; // of the given rectangle
        int right; // expected right - left; -1: the extent of expectText
        const char16_t* expectText;
        int lines;
    };
    const Case cases[] = {
        {"single", u"Abc", DT_SINGLELINE, 100, -1, u"Abc", 1},
        {"prefix hidden", u"&File", DT_SINGLELINE, 100, -1, u"File", 1},
        {"double ampersand", u"A&&B", DT_SINGLELINE, 100, -1, u"A&B", 1},
        {"noprefix", u"&File", DT_SINGLELINE | DT_NOPREFIX, 100, -1, u"&File", 1},
        {"newline", u"Ab\nAbcd", 0, 100, -1, u"Abcd", 2},
        {"newline in single line", u"Ab\r\nAbcd", DT_SINGLELINE, 100, -1, u"AbAbcd", 1},
        {"word break", u"aaaa bbbb cccc", DT_WORDBREAK, 0, -1, u"aaaa", 3},
        {"chinese breaks anywhere", u"上证指数", DT_WORDBREAK, 0, -1, u"上证", 2},
        {"empty", u"", DT_SINGLELINE, 100, 0, nullptr, 0},
    };
    HFONT song = CreateFontW(14, 0, 0, 0, FW_NORMAL, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, 0, u"宋体");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool chinese = c.text[0] >= 0x4E00;
        HGDIOBJ old = chinese ? SelectObject(dc, song) : 0;
        int width = c.width ? c.width : (chinese ? Width(u"上证") + 2 : Width(u"aaaa bbbb") - 2);
        RECT r {5, 7, 5 + width, 7};
        int height = DrawTextW(dc, c.text, -1, &r, c.flags | DT_CALCRECT);
        int expectRight = c.right >= 0 ? c.right : Width(c.expectText);
        EXPECT_EQ(r.right - r.left, expectRight);
        EXPECT_EQ(height, 14 * c.lines);
        EXPECT_EQ(r.bottom - r.top, 14 * c.lines);
        EXPECT_EQ(r.left, 5);
        EXPECT_EQ(r.top, 7);
        if (old)
            SelectObject(dc, old);
    }
    DeleteObject(song);
}

TEST_F(GdiText, EllipsisAndEditControlKeepTextInsideTheRectangle)
{
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, RGB(0, 255, 0));
    RECT r {10, 10, 60, 40};
    DrawTextW(dc, u"A rather long caption", -1, &r, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOCLIP);
    RECT box = BoxOf(RGB(0, 255, 0));
    EXPECT_LE(box.right, 60);
    EXPECT_GT(box.right, 40);
    // The edit control shows no partly visible last line.
    Clear();
    r = RECT {10, 10, 100, 30};
    DrawTextW(dc, u"one\ntwo", -1, &r, DT_EDITCONTROL | DT_NOCLIP);
    box = BoxOf(RGB(0, 255, 0));
    EXPECT_EQ(box.bottom, 24);
    Clear();
    DrawTextW(dc, u"one\ntwo", -1, &r, DT_NOCLIP);
    EXPECT_EQ(BoxOf(RGB(0, 255, 0)).bottom, 38);
    Clear();
    DrawTextW(dc, u"one\ntwo", -1, &r, 0); // clipped to the rectangle
    EXPECT_EQ(BoxOf(RGB(0, 255, 0)).bottom, 30);
}

TEST_F(GdiText, TextAlignAndFillSolidRect)
{
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, RGB(0, 255, 0));
    TEXTMETRICW tm {};
    GetTextMetricsW(dc, &tm);
    SetTextAlign(dc, TA_RIGHT | TA_BASELINE);
    TextOutW(dc, 150, 50, u"123", 3);
    RECT box = BoxOf(RGB(0, 255, 0));
    EXPECT_EQ(box.right, 150);
    EXPECT_EQ(box.left, 150 - Width(u"123"));
    EXPECT_EQ(box.top, 50 - tm.tmAscent);
    // TA_UPDATECP draws at the current position and moves it on.
    Clear();
    SetTextAlign(dc, TA_UPDATECP);
    MoveToEx(dc, 20, 30, nullptr);
    TextOutW(dc, 0, 0, u"ab", 2);
    POINT cp;
    GetCurrentPositionEx(dc, &cp);
    EXPECT_EQ(cp.x, 20 + Width(u"ab"));
    EXPECT_EQ(BoxOf(RGB(0, 255, 0)).left, 20);
    SetTextAlign(dc, TA_LEFT | TA_TOP);
    // The class library's FillSolidRect leaves the background colour at the fill colour.
    CDC* cdc = CDC::FromHandle(dc);
    cdc->FillSolidRect(0, 0, 10, 10, RGB(1, 2, 3));
    EXPECT_EQ(GetBkColor(dc), RGB(1, 2, 3));
    EXPECT_EQ(GetPixel(dc, 9, 9), RGB(1, 2, 3));
    EXPECT_EQ(GetPixel(dc, 10, 9), RGB(255, 255, 255));
}

TEST_F(GdiText, EscapementRotatesAboutTheReferencePoint)
{
    HFONT rotated = CreateFontW(20, 0, 450, 0, FW_BOLD, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, 0, u"黑体");
    HGDIOBJ old = SelectObject(dc, rotated);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    TextOutW(dc, 20, 110, u"ABCDEFG", 7);
    SelectObject(dc, old);
    DeleteObject(rotated);
    RECT box = BoxOf(RGB(0, 0, 0));
    // Rather than a 20-pixel line along y = 110..130, the text climbs up to the right.
    EXPECT_LT(box.top, 60);
    EXPECT_GT(box.right, 80);
    EXPECT_LE(box.bottom, 125);
}

// Short texts are shaped once per font (numbers put together from their characters' glyphs) and
// their glyphs kept: drawn first and again, from the kept glyphs, they are the very pixels of the
// text shaped anew (a text with trailing blanks is too long to be kept and is shaped at each
// draw).
TEST_F(GdiText, KeptShapesDrawTheSamePixelsAsTextShapedAnew)
{
    struct Face
    {
        int height, weight;
        BYTE charset;
        const char16_t* name;
    };
    // The list's faces among them: bold System (numbers, a '%' whose ink passes its advance) and
    // 宋体 by cell height (names).
    const Face faces[] = {{-14, FW_NORMAL, DEFAULT_CHARSET, u"Arial"},
                          {-12, FW_NORMAL, GB2312_CHARSET, u"宋体"},
                          {-16, FW_BOLD, DEFAULT_CHARSET, u"Arial"},
                          {16, 700, DEFAULT_CHARSET, u"System"},
                          {14, FW_NORMAL, DEFAULT_CHARSET, u"宋体"}};
    // Numbers, capitals and Chinese characters are put together from their characters' glyphs
    // where the font shapes them so, other texts shaped whole.
    const char16_t* texts[] = {u"12.34",
                               u"-0.56%",
                               u"+1,234",
                               u"600000",
                               u"浦发银行",
                               u"股票12",
                               u"ST康美A",
                               u"0",
                               u"14:59/3",
                               u"-.%",
                               u"-1234567890.0987",
                               u"中国平安",
                               u"万科A",
                               u"*ST海润",
                               u"鑫龘",
                               u"上证50",
                               u"一",
                               u"XD工行",
                               u"AVATAR",
                               u"N中芯-1%",
                               u"浦发银行股份有限公司上海分行"};
    // A clip rectangle: none, one that holds the text (a list cell's), one that cuts it.
    const RECT* clip = nullptr;
    auto picture = [&](const std::u16string& text) {
        Clear();
        ExtTextOutW(dc, 5, 4, clip ? ETO_CLIPPED : 0, clip, text.c_str(), UINT(text.size()), nullptr);
        std::vector<COLORREF> px;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                px.push_back(GetPixel(dc, x, y));
        return px;
    };
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(200, 30, 40));
    for (const Face& f : faces) {
        HFONT made = CreateFontW(f.height, 0, 0, 0, f.weight, 0, 0, 0, f.charset, 0, 0, 0, 0, f.name);
        HGDIOBJ old = SelectObject(dc, made);
        for (const char16_t* text : texts) {
            const std::u16string kept(text);
            const std::u16string anew = kept + std::u16string(30, u' ');
            SIZE size {};
            GetTextExtentPoint32W(dc, text, int(kept.size()), &size);
            // The width as the text shaped whole measures it (the fonts' advances are whole pixels:
            // a text repeated past the kept length is as wide as its copies together).
            std::u16string repeated;
            int copies = 0;
            for (; repeated.size() <= 30; ++copies)
                repeated += kept;
            EXPECT_EQ(Width(repeated.c_str()), copies * size.cx)
                << QStringLiteralDummy(f.name) << " " << QStringLiteralDummy(text);
            const RECT holding {5, 4, 5 + size.cx, 4 + size.cy};
            const RECT cutting {7, 7, 5 + size.cx - 3, 4 + size.cy - 3};
            for (const RECT* c : {(const RECT*)nullptr, &holding, &cutting}) {
                clip = c;
                const char* which = !c ? "no clip" : c == &holding ? "holding clip" : "cutting clip";
                const std::vector<COLORREF> shaped = picture(anew);
                const std::vector<COLORREF> first = picture(kept);
                const std::vector<COLORREF> again = picture(kept);
                EXPECT_TRUE(shaped == first)
                    << QStringLiteralDummy(f.name) << " " << QStringLiteralDummy(text) << " " << which;
                EXPECT_TRUE(shaped == again)
                    << QStringLiteralDummy(f.name) << " " << QStringLiteralDummy(text) << " " << which;
                EXPECT_NE(std::count(again.begin(), again.end(), RGB(255, 255, 255)), W * H) << "nothing drawn";
            }
            clip = nullptr;
        }
        SelectObject(dc, old);
        DeleteObject(made);
    }
}

// The kept texts of a font are bounded: past thousands of different numbers (a day of pushed
// volumes) the texts drawn early, again and at each step, measure and draw as shaped anew.
TEST_F(GdiText, KeptTextsStayRightPastTheTablesBound)
{
    auto picture = [&](const std::u16string& text) {
        Clear();
        RECT cell {5, 4, 150, 30};
        ExtTextOutW(dc, 5, 4, ETO_CLIPPED, &cell, text.c_str(), UINT(text.size()), nullptr);
        std::vector<COLORREF> px;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < W; ++x)
                px.push_back(GetPixel(dc, x, y));
        return px;
    };
    auto widthOf = [&](const std::u16string& text) {
        SIZE size {};
        GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &size);
        return size.cx;
    };
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(20, 200, 40));
    const std::u16string early = u"12.34", often = u"-0.56";
    const std::vector<COLORREF> earlyAnew = picture(early + std::u16string(30, u' '));
    const std::vector<COLORREF> oftenAnew = picture(often + std::u16string(30, u' '));
    const int earlyWidth = widthOf(early);
    picture(early);
    for (int n = 0; n < 10000; ++n) {
        const std::string digits = std::to_string(100000 + n);
        const std::u16string number(digits.begin(), digits.end());
        ExtTextOutW(dc, 5, 40, 0, nullptr, number.c_str(), UINT(number.size()), nullptr);
        if (n % 1000 == 0) {
            ASSERT_TRUE(picture(often) == oftenAnew) << n;
        }
    }
    EXPECT_TRUE(picture(early) == earlyAnew);
    EXPECT_EQ(widthOf(early), earlyWidth);
    EXPECT_TRUE(picture(often) == oftenAnew);
}

TEST(GdiPicture, FacesRotatedTextShapesAndFills)
{
    const int W = 640, H = 420;
    CDC mem;
    mem.CreateCompatibleDC(nullptr);
    CBitmap bm;
    bm.CreateBitmap(W, H, 1, 32, nullptr);
    CBitmap* oldBm = mem.SelectObject(&bm);
    mem.FillSolidRect(0, 0, W, H, RGB(0, 0, 0));
    mem.SetBkMode(TRANSPARENT);

    const char16_t* faces[] = {u"宋体",       u"黑体",   u"楷体_GB2312",    u"Arial",
                               u"Arial Bold", u"System", u"Times New Roman"};
    int y = 8;
    for (const char16_t* face : faces) {
        CFont f;
        f.CreateFont(16, 0, 0, 0, FW_NORMAL, 0, 0, 0, GB2312_CHARSET, OUT_TT_PRECIS, CLIP_LH_ANGLES, PROOF_QUALITY, 4,
                     face);
        CFont* old = mem.SelectObject(&f);
        mem.SetTextColor(RGB(255, 255, 0));
        CString line;
        line.Format(u"%s 上证指数 3086.25 +1.37%% AaBb", face);
        mem.TextOut(10, y, line);
        CRect right(300, y, 630, y + 16);
        mem.SetTextColor(RGB(255, 63, 64));
        mem.DrawText(u"12.35", -1, &right, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
        mem.SelectObject(old);
        y += 22;
    }
    // Rotated text at escapement 450, as the watermark draws it.
    CFont angled;
    angled.CreateFont(13, 0, 450, 0, FW_NORMAL, 0, 0, 0, GB2312_CHARSET, OUT_TT_PRECIS, CLIP_LH_ANGLES, PROOF_QUALITY,
                      4, u"黑体");
    CFont* old = mem.SelectObject(&angled);
    mem.SetTextColor(RGB(120, 120, 120));
    mem.TextOut(20, 400, u"Velmar证券分析决策系统        Velmar证券分析决策系统", 37);
    mem.SelectObject(old);
    mem.SetPixel(20, 400, RGB(255, 255, 255));

    // Filled polygons: a star in both fill modes.
    CPen green(PS_SOLID, 1, RGB(0, 255, 0));
    CBrush blue(RGB(0, 64, 200));
    CPen* oldPen = mem.SelectObject(&green);
    CBrush* oldBrush = mem.SelectObject(&blue);
    POINT star[5];
    for (int i = 0; i < 5; ++i) {
        double a = -M_PI / 2 + i * 4 * M_PI / 5;
        star[i] = POINT {LONG(260 + 50 * std::cos(a)), LONG(230 + 50 * std::sin(a))};
    }
    mem.SetPolyFillMode(ALTERNATE);
    mem.Polygon(star, 5);
    for (POINT& p : star)
        p.x += 120;
    mem.SetPolyFillMode(WINDING);
    mem.Polygon(star, 5);
    // Arcs, a pie and a chord; a flood fill inside a closed outline.
    CPen white(PS_SOLID, 1, RGB(255, 255, 255)), thick(PS_SOLID, 3, RGB(255, 128, 0));
    mem.SelectObject(&white);
    mem.Arc(460, 170, 560, 250, 560, 210, 460, 210);
    mem.SelectObject(&thick);
    mem.Arc(460, 190, 560, 270, 460, 230, 560, 230);
    CBrush hatch(HS_DIAGCROSS, RGB(200, 0, 200));
    mem.SelectObject(&hatch);
    mem.SelectObject(&white);
    mem.Pie(570, 170, 630, 230, 630, 200, 600, 170);
    mem.Chord(570, 240, 630, 300, 630, 270, 570, 270);
    mem.SelectStockObject(NULL_BRUSH);
    mem.Ellipse(440, 300, 540, 380);
    mem.Rectangle(560, 320, 620, 380);
    CBrush fill(RGB(0, 160, 80));
    mem.SelectObject(&fill);
    mem.ExtFloodFill(490, 340, RGB(255, 255, 255), FLOODFILLBORDER);
    // Pen styles at width 1 and wider, a dotted focus rectangle, a 3-D frame.
    int styles[] = {PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT};
    for (int i = 0; i < 5; ++i) {
        CPen p1(styles[i], 1, RGB(0, 255, 255)), p3(styles[i], 3, RGB(0, 255, 255));
        mem.SelectObject(&p1);
        mem.MoveTo(80, 290 + i * 8);
        mem.LineTo(200, 290 + i * 8);
        mem.SelectObject(&p3);
        mem.MoveTo(80, 340 + i * 8);
        mem.LineTo(200, 340 + i * 8);
        mem.SelectObject(&white);
    }
    CRect focus(220, 300, 330, 330);
    mem.DrawFocusRect(&focus);
    mem.Draw3dRect(220, 340, 110, 30, RGB(255, 255, 255), RGB(128, 128, 128));
    mem.SelectObject(oldPen);
    mem.SelectObject(oldBrush);
    mem.SelectObject(oldBm);

    std::string path = qvtest::SaveBitmapPng(HBITMAP(bm.m_hObject), "gdi_faces_shapes");
    EXPECT_FALSE(path.empty());
}

} // namespace

// Names the toolkit draws (glyphs on fractions of a pixel, blended as the toolkit blends them),
// drawn at one place and then at another over the same colour, in the same colour and font, give
// at the second place the toolkit's own pixels there: the same drawing on a thread of its own,
// which has drawn none of them before. Over pixels that differ (no one colour under the text),
// cut by a cell, in another colour, over another colour or over a background box of its own, the
// second drawing is the toolkit's too.
TEST(GdiTextKept, ANameDrawnAgainElsewhereGivesTheToolkitsPixels)
{
    const int W = 260, H = 200;
    struct Face
    {
        int height, weight;
        BYTE charset;
        const char16_t* name;
    };
    // The list's names' face first.
    const Face faces[] = {{14, FW_NORMAL, DEFAULT_CHARSET, u"宋体"},
                          {14, FW_NORMAL, GB2312_CHARSET, u"宋体"},
                          {-16, FW_BOLD, GB2312_CHARSET, u"宋体"},
                          {16, FW_NORMAL, DEFAULT_CHARSET, u"黑体"},
                          {-12, FW_NORMAL, DEFAULT_CHARSET, u"宋体"}};
    const char16_t* names[] = {u"浦发银行", u"ST康美A", u"*ST海润", u"中国平安", u"万科A"};
    // Bands of the image: black, grey, pixels that each differ, black again (drawn in another
    // colour, over a background of black).
    auto bands = [&](HDC dc) {
        RECT black {0, 0, W, 50}, grey {0, 50, W, 100}, varied {0, 100, W, 150}, again {0, 150, W, H};
        FillRect(dc, &black, HBRUSH(GetStockObject(BLACK_BRUSH)));
        FillRect(dc, &grey, HBRUSH(GetStockObject(GRAY_BRUSH)));
        for (int y = varied.top; y < varied.bottom; ++y)
            for (int x = 0; x < W; ++x)
                SetPixel(dc, x, y, RGB((x * 7) & 255, (y * 13) & 255, ((x + y) * 5) & 255));
        FillRect(dc, &again, HBRUSH(GetStockObject(BLACK_BRUSH)));
    };
    // Every name in every face, in each band, at its place moved by (dx, dy); a cell's clip cuts
    // the names of the last column.
    auto draw = [&](HDC dc, int dx, int dy, const Face& f) {
        HFONT font = CreateFontW(f.height, 0, 0, 0, f.weight, 0, 0, 0, f.charset, 0, 0, 0, 0, f.name);
        HGDIOBJ old = SelectObject(dc, font);
        for (int band = 0; band < 4; ++band) {
            SetTextColor(dc, band == 3 ? RGB(255, 255, 0) : RGB(225, 225, 225));
            // A list's cells draw their texts over their own colour (black) or another (a box of
            // dark grey on grey).
            SetBkMode(dc, band % 2 == 1 ? OPAQUE : TRANSPARENT);
            SetBkColor(dc, band == 1 ? RGB(40, 40, 40) : RGB(0, 0, 0));
            for (int i = 0; i < 5; ++i) {
                const int x = 4 + (i % 3) * 84 + dx, y = band * 50 + 4 + (i / 3) * 22 + dy;
                const std::u16string text(names[i]);
                if (i % 3 == 2) {
                    RECT cell {x + 6, y + 3, x + 60, y + 14};
                    ExtTextOutW(dc, x, y, ETO_CLIPPED, &cell, text.c_str(), UINT(text.size()), nullptr);
                } else {
                    ExtTextOutW(dc, x, y, 0, nullptr, text.c_str(), UINT(text.size()), nullptr);
                }
            }
        }
        SelectObject(dc, old);
        DeleteObject(font);
    };
    // The second places' image, after the first places were drawn (on another image) or not.
    auto picture = [&](const Face& f, bool firstPlacesToo) {
        HDC dc = CreateCompatibleDC(0);
        HBITMAP first = CreateBitmap(W, H, 1, 32, nullptr), second = CreateBitmap(W, H, 1, 32, nullptr);
        HGDIOBJ old = SelectObject(dc, first);
        if (firstPlacesToo) {
            bands(dc);
            draw(dc, 7, -3, f);
        }
        SelectObject(dc, second);
        bands(dc);
        draw(dc, 0, 0, f);
        std::vector<COLORREF> px;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                px.push_back(GetPixel(dc, x, y));
        SelectObject(dc, old);
        DeleteObject(first);
        DeleteObject(second);
        DeleteDC(dc);
        return px;
    };
    for (const Face& f : faces) {
        const std::vector<COLORREF> again = picture(f, true);
        std::vector<COLORREF> fresh;
        std::thread([&] { fresh = picture(f, false); }).join();
        ASSERT_EQ(again.size(), fresh.size());
        int differing = 0;
        for (size_t i = 0; i < again.size(); ++i)
            differing += again[i] != fresh[i];
        EXPECT_EQ(differing, 0) << QStringLiteralDummy(f.name) << " " << f.height;
        EXPECT_GT(std::count(fresh.begin(), fresh.end(), RGB(255, 255, 0)) +
                      std::count(fresh.begin(), fresh.end(), RGB(225, 225, 225)),
                  100)
            << "nothing drawn";
    }
}

// Texts are drawn with a painter the DC keeps from one call to the next. Between its texts a DC
// is filled, lined, blitted from and onto, clipped, moved in origin, saved and restored, and has
// its bitmap swapped: every step gives the pixels of the same steps drawn one call at a time (each
// with a painter of its own, as a DC that is given another bitmap after each call), and what a
// blit reads midway is the same too.
TEST(GdiHeldPainter, TextsBetweenOtherDrawingGiveThePixelsOfOneCallAtATime)
{
    const int W = 160, H = 90;
    struct Run
    {
        std::vector<COLORREF> final, midway, swapped;
    };
    auto pixelsOf = [&](HDC d, int w, int h) {
        std::vector<COLORREF> px;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                px.push_back(GetPixel(d, x, y));
        return px;
    };
    auto draw = [&](bool oneCallAtATime) {
        HDC dc = CreateCompatibleDC(0), copy = CreateCompatibleDC(0);
        HBITMAP bmp = CreateBitmap(W, H, 1, 32, nullptr), other = CreateBitmap(W, H, 1, 32, nullptr);
        HBITMAP spare = CreateBitmap(4, 4, 1, 32, nullptr), copyBmp = CreateBitmap(W, H, 1, 32, nullptr);
        HGDIOBJ oldBmp = SelectObject(dc, bmp), oldCopy = SelectObject(copy, copyBmp);
        HFONT font = CreateFontW(-14, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Arial");
        HFONT cjk = CreateFontW(-12, 0, 0, 0, FW_BOLD, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, 0, u"宋体");
        HFONT turned = CreateFontW(-13, 0, 300, 300, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Arial");
        HGDIOBJ oldFont = SelectObject(dc, font);
        HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, RGB(0, 90, 200));
        HPEN pen = CreatePen(PS_SOLID, 1, RGB(250, 250, 0));
        HGDIOBJ oldPen = SelectObject(dc, pen);
        // What one call at a time means: the DC's painter ends after each call.
        auto step = [&] {
            if (oneCallAtATime) {
                HGDIOBJ was = SelectObject(dc, spare);
                SelectObject(dc, was);
            }
        };
        auto text = [&](int x, int y, const std::u16string& s, UINT options = 0, const RECT* rc = nullptr) {
            ExtTextOutW(dc, x, y, options, rc, s.c_str(), UINT(s.size()), nullptr);
            step();
        };
        RECT all {0, 0, W, H};
        FillRect(dc, &all, HBRUSH(GetStockObject(GRAY_BRUSH)));
        step();
        SetTextColor(dc, RGB(255, 60, 60));
        SetBkColor(dc, RGB(0, 0, 0));
        RECT cell {4, 4, 70, 22};
        text(6, 5, u"12.34", ETO_OPAQUE | ETO_CLIPPED, &cell);
        SetBkMode(dc, TRANSPARENT);
        text(60, 5, u"-0.56% clipped at the cell", ETO_CLIPPED, &cell);
        // A new colour first for a short text cut by its cell (its pen set under the cut), then
        // for a text drawn whole, then the first colour again.
        SetTextColor(dc, RGB(60, 220, 60));
        RECT cut {4, 24, 40, 38};
        text(20, 24, u"-0.56%", ETO_CLIPPED, &cut);
        text(44, 24, u"7.5");
        SetTextColor(dc, RGB(255, 60, 60));
        text(64, 24, u"8.25");
        MoveToEx(dc, 0, 20, nullptr);
        LineTo(dc, W, 28);
        step();
        text(10, 18, u"600000");
        RECT box {90, 4, 150, 40};
        FillRect(dc, &box, hatch);
        step();
        SelectObject(dc, cjk);
        RECT drawn {80, 10, 158, 30};
        DrawTextW(dc, u"浦发银行", -1, &drawn, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        step();
        // Read midway, then written onto by a blit of itself shifted.
        BitBlt(copy, 0, 0, W, H, dc, 0, 0, SRCCOPY);
        Run run;
        run.midway = pixelsOf(copy, W, H);
        BitBlt(dc, 3, 40, 60, 20, copy, 0, 0, SRCCOPY);
        step();
        text(5, 42, u"股票12");
        SetPixel(dc, 7, 47, RGB(0, 255, 0));
        step();
        // A clip and an origin of their own, then back.
        int saved = SaveDC(dc);
        IntersectClipRect(dc, 20, 60, 70, 75);
        SetViewportOrgEx(dc, 11, 3, nullptr);
        text(0, 58, u"1,234,567 over the clip");
        HRGN two = CreateRectRgn(80, 60, 100, 88);
        HRGN second = CreateRectRgn(110, 60, 140, 88);
        CombineRgn(two, two, second, RGN_OR);
        SetViewportOrgEx(dc, 0, 0, nullptr);
        SelectClipRgn(dc, two);
        text(78, 62, u"ST康美A 0.00");
        RestoreDC(dc, saved);
        step();
        SetViewportOrgEx(dc, 9, -4, nullptr);
        text(120, 50, u"moved");
        SetViewportOrgEx(dc, 0, 0, nullptr);
        SelectObject(dc, turned);
        text(20, 88, u"+9.99");
        SelectObject(dc, font);
        text(120, 70, u"end");
        // Another bitmap under the same DC, the first one let go.
        SelectObject(dc, other);
        FillRect(dc, &all, HBRUSH(GetStockObject(BLACK_BRUSH)));
        step();
        text(2, 2, u"another bitmap");
        run.swapped = pixelsOf(dc, W, H);
        SelectObject(dc, bmp);
        text(100, 50, u"back");
        run.final = pixelsOf(dc, W, H);

        SelectObject(dc, oldFont);
        SelectObject(dc, oldPen);
        SelectObject(dc, oldBmp);
        SelectObject(copy, oldCopy);
        for (HGDIOBJ o : {HGDIOBJ(bmp), HGDIOBJ(other), HGDIOBJ(spare), HGDIOBJ(copyBmp), HGDIOBJ(font), HGDIOBJ(cjk),
                          HGDIOBJ(turned), HGDIOBJ(hatch), HGDIOBJ(pen), HGDIOBJ(two), HGDIOBJ(second)})
            DeleteObject(o);
        DeleteDC(copy);
        DeleteDC(dc);
        return run;
    };
    const Run held = draw(false), single = draw(true);
    EXPECT_TRUE(held.midway == single.midway);
    EXPECT_TRUE(held.swapped == single.swapped);
    EXPECT_TRUE(held.final == single.final);
    // The steps drew: texts in their colour, the blit's copy, the clip's cut.
    EXPECT_GT(std::count(held.final.begin(), held.final.end(), RGB(255, 60, 60)), 100);
    EXPECT_EQ(held.final[size_t(47 * W + 7)], RGB(0, 255, 0));
    EXPECT_NE(held.midway, held.final);
}

// The list's texts put together from their glyphs may be blended into the image without the
// toolkit: they give its pixels, every glyph of the list's two fonts that is put together (bold
// System 16's numbers and capitals, 宋体 14's Chinese characters), in the list's colours, over flat
// backgrounds and one whose every pixel differs, and clipped by a cell or by a region of two parts.
TEST(GdiTextBlend, TextsPutTogetherGiveTheToolkitsPixels)
{
    constexpr int W = 400, H = 30, kChunk = 24; // 24: the longest text put together
    HDC dc = CreateCompatibleDC(0), pattern = CreateCompatibleDC(0);
    HBITMAP bmp = CreateBitmap(W, H, 1, 32, nullptr), patternBmp = CreateBitmap(W, H, 1, 32, nullptr);
    HGDIOBJ oldBmp = SelectObject(dc, bmp), oldPattern = SelectObject(pattern, patternBmp);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            SetPixel(pattern, x, y,
                     RGB((x * 7 + y * 13) & 0xFF, (x * 3 + y * 29 + 90) & 0xFF, (x * 11 + y * 5) & 0xFF));
    enum Background
    {
        Black,
        Grey,
        Varied
    };
    auto fill = [&](Background bg) {
        if (bg == Varied) {
            BitBlt(dc, 0, 0, W, H, pattern, 0, 0, SRCCOPY);
            return;
        }
        HBRUSH brush = CreateSolidBrush(bg == Black ? RGB(0, 0, 0) : RGB(224, 224, 224));
        RECT all {0, 0, W, H};
        FillRect(dc, &all, brush);
        DeleteObject(brush);
    };
    std::vector<uint32_t> pixels(size_t(W) * H);
    const RECT* clip = nullptr;
    auto picture = [&](Background bg, const std::u16string& text) {
        fill(bg);
        ExtTextOutW(dc, 3, 5, clip ? ETO_CLIPPED : 0, clip, text.c_str(), UINT(text.size()), nullptr);
        GetBitmapBits(bmp, LONG(pixels.size() * 4), pixels.data());
        return pixels;
    };
    // Drawn put together, then shaped whole by the toolkit (a text past the longest put together).
    auto check = [&](Background bg, const std::u16string& text, const char* what) {
        const std::vector<uint32_t> together = picture(bg, text);
        const std::vector<uint32_t> whole = picture(bg, text + std::u16string(30, u' '));
        if (together == whole)
            return true;
        ADD_FAILURE() << what << ": first character U+" << std::hex << unsigned(text[0]) << " background " << int(bg);
        return false;
    };
    auto chunks = [&](const std::u16string& chars) {
        std::vector<std::u16string> out;
        for (size_t i = 0; i < chars.size(); i += kChunk)
            out.push_back(chars.substr(i, kChunk));
        return out;
    };
    SetBkMode(dc, TRANSPARENT);
    const COLORREF colours[] = {RGB(255, 63, 64),   RGB(0, 255, 0), RGB(255, 255, 0), RGB(225, 225, 225),
                                RGB(128, 128, 128), RGB(0, 0, 0),   RGB(60, 60, 200)};

    HFONT numbers = CreateFontW(16, 0, 0, 0, 700, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"System");
    HGDIOBJ oldFont = SelectObject(dc, numbers);
    const std::vector<std::u16string> latin = chunks(u"%+,-./0123456789:*ABCDEFGHIJKLMNOPQRSTUVWXYZ-8.5%");
    for (COLORREF colour : colours) {
        SetTextColor(dc, colour);
        for (Background bg : {Black, Grey, Varied})
            for (const std::u16string& text : latin)
                check(bg, text, "System 16");
    }
    // A cell cutting the glyphs, and a region of two parts on the DC besides; then the same with
    // the background filled (within the text's box: the whole text's box takes in its spaces).
    SetTextColor(dc, RGB(255, 63, 64));
    SIZE size {};
    GetTextExtentPoint32W(dc, latin[0].c_str(), int(latin[0].size()), &size);
    const RECT holding {3, 5, 3 + size.cx, 5 + size.cy}, cutting {6, 8, 120, 17};
    HRGN two = CreateRectRgn(0, 0, 40, H), right = CreateRectRgn(70, 9, W, H);
    CombineRgn(two, two, right, RGN_OR);
    // A part that takes in only the first glyph's left edge.
    HRGN edge = CreateRectRgn(0, 0, 5, H);
    CombineRgn(edge, edge, right, RGN_OR);
    for (int mode : {TRANSPARENT, OPAQUE}) {
        SetBkMode(dc, mode);
        SetBkColor(dc, RGB(0, 0, 128));
        const char* how = mode == OPAQUE ? "opaque" : "transparent";
        for (HRGN region : {two, edge}) {
            clip = &cutting;
            check(Varied, latin[0], how);
            SelectClipRgn(dc, region);
            check(Varied, latin[0], how);
            clip = mode == OPAQUE ? &holding : nullptr;
            check(Varied, latin[0], how);
            SelectClipRgn(dc, 0);
            check(Varied, latin[0], how);
        }
    }
    // Unclipped, the background is the text's box.
    clip = nullptr;
    SetBkMode(dc, OPAQUE);
    const std::vector<uint32_t> opaque = picture(Varied, latin[0]);
    SetBkMode(dc, TRANSPARENT);
    fill(Varied);
    HBRUSH navy = CreateSolidBrush(RGB(0, 0, 128));
    FillRect(dc, &holding, navy);
    DeleteObject(navy);
    const std::u16string whole = latin[0] + std::u16string(30, u' ');
    ExtTextOutW(dc, 3, 5, 0, nullptr, whole.c_str(), UINT(whole.size()), nullptr);
    GetBitmapBits(bmp, LONG(pixels.size() * 4), pixels.data());
    EXPECT_TRUE(opaque == pixels) << "opaque, unclipped";
    DeleteObject(two);
    DeleteObject(edge);
    DeleteObject(right);

    HFONT names = CreateFontW(14, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"宋体");
    SelectObject(dc, names);
    std::u16string ideographs;
    for (char16_t c = 0x3400; c <= 0x4DBF; ++c)
        ideographs += c;
    for (char16_t c = 0x4E00; c <= 0x9FFF; ++c)
        ideographs += c;
    const std::vector<std::u16string> chinese = chunks(ideographs);
    for (COLORREF colour : {RGB(255, 255, 0), RGB(225, 225, 225), RGB(60, 60, 200)}) {
        SetTextColor(dc, colour);
        for (Background bg : {Black, Varied})
            for (const std::u16string& text : chinese)
                if (!check(bg, text, "宋体 14"))
                    break;
    }
    SelectObject(dc, oldFont);
    DeleteObject(numbers);
    DeleteObject(names);
    SelectObject(dc, oldBmp);
    SelectObject(pattern, oldPattern);
    DeleteObject(bmp);
    DeleteObject(patternBmp);
    DeleteDC(dc);
    DeleteDC(pattern);
}

// A glyph's mask blended into the image gives the toolkit's pixels of the glyph, over opaque black
// (a list's cells), over grey and over pixels that each differ, in the list's colours: the blend
// itself, not the font's check before it that would leave a wrong blend unused.
TEST(GdiTextBlend, AGlyphsMaskBlendsAsTheToolkitDrawsIt)
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(16);
    font.setBold(true);
    font.setHintingPreference(QFont::PreferFullHinting);
    const QRawFont raw = QRawFont::fromFont(font);
    ASSERT_TRUE(raw.isValid());
    const QList<quint32> glyphs = raw.glyphIndexesForString(QStringLiteral("%0123456789.ABGW"));
    const uint32_t colours[] = {0xFFFF3F40u, 0xFF00FF00u, 0xFFFFFF00u, 0xFFE1E1E1u,
                                0xFF808080u, 0xFF000000u, 0xFF3C3CC8u};
    const QSize size(40, 40);
    const QPoint pen(12, 28);
    int blended = 0;
    for (quint32 g : glyphs) {
        const QRectF box = raw.boundingRect(g);
        if (box.x() != std::floor(box.x()) || box.y() != std::floor(box.y()))
            continue; // the toolkit places such a glyph by its own rounding
        const QImage mask = raw.alphaMapForGlyph(g, QRawFont::PixelAntialiasing);
        if (mask.format() != QImage::Format_Alpha8)
            continue;
        const qv::gdi::GlyphMask m {mask, int(box.x()), int(box.y())};
        QGlyphRun run;
        run.setRawFont(raw);
        run.setGlyphIndexes({g});
        run.setPositions({QPointF(0, 0)});
        for (uint32_t colour : colours)
            for (int bg = 0; bg < 3; ++bg) {
                QImage drawn(size, QImage::Format_RGB32);
                if (bg == 0)
                    drawn.fill(0xFF000000u);
                else if (bg == 1)
                    drawn.fill(0xFFE0E0E0u);
                else
                    for (int y = 0; y < size.height(); ++y)
                        for (int x = 0; x < size.width(); ++x)
                            drawn.setPixel(x, y,
                                           0xFF000000u | uint32_t((x * 7 + y * 13) & 0xFF) << 16 |
                                               uint32_t((x * 3 + y * 29 + 90) & 0xFF) << 8 |
                                               uint32_t((x * 11 + y * 5) & 0xFF));
                QImage ours = drawn.copy();
                {
                    QPainter p(&drawn);
                    p.setPen(QColor::fromRgb(colour));
                    p.drawGlyphRun(pen, run);
                }
                qv::gdi::BlendGlyphMask(ours.bits(), ours.bytesPerLine(), m, pen, colour, ours.rect());
                EXPECT_TRUE(ours == drawn) << "glyph " << g << " colour " << std::hex << colour << " background " << bg;
                ++blended;
            }
    }
    EXPECT_GT(blended, 100);
}
