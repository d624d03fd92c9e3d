// CCommonFun's drawing helpers: the shared fonts and colours, numbers composed from the right
// edge of a cell, the watermark and the shaded bars. Server values arrive as doubles; they reach
// pixels and "%d" texts through saturating conversions, so no value is ever an undefined cast.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/Gdi.h"
#include "tickvault/CommonFun.h"

// Draws numbers, watermarks and gradient bars with GDI, and picks text colours by the sign of a
// change. A number is built from right to left: percent sign, decimals, integer part, then arrow,
// where each drawn piece moves the right edge of the caller's rectangle so the next one fits
// beside it, and the widths add up to the return value. The static fonts and colours are shared
// state that InitCommonFun fills, and the watermark needs them first; UinitCommonFun releases the
// fonts. The shorter watermark and bar overloads only supply colours to the full ones.
CFont CCommonFun::m_fnHeight12;
CFont CCommonFun::m_fnArialDigitHeigt14;
CFont CCommonFun::m_fnMiniDigitHeight14;
CFont CCommonFun::m_fnHeight9;
CFont CCommonFun::m_fnDigitHeight12;
CFont CCommonFun::m_fnDigitHeight14;
CFont CCommonFun::m_fnWordHeight16;
CFont CCommonFun::m_fnWordHeight14Blod;
CFont CCommonFun::m_fnWordHeight14;
CFont CCommonFun::m_fnWordHeight12;
CFont CCommonFun::m_fnWordHeight11;
CFont CCommonFun::m_fnWordHeight12WithAngle;
// The three shared colours are 0, which is black, until InitCommonFun sets them.
unsigned long CCommonFun::m_colorTitleNumber = 0;
unsigned long CCommonFun::m_colorTitleWord = 0;
unsigned long CCommonFun::m_colorContent = 0;

namespace {

// The integer part of a value for "%d": 64 bits, saturated at the ends of the range (NaN is 0).
int64_t IntegerPart(double v)
{
    if (std::isnan(v))
        return 0;
    if (v >= 9.2e18)
        return INT64_MAX;
    // Stopping one above INT64_MIN keeps the result negatable, which IntegerText and Digits rely
    // on when they drop the sign.
    if (v <= -9.2e18)
        return INT64_MIN + 1;
    return (int64_t)v;
}

// Pixels from a computed double: saturated to what a coordinate can hold.
int Pixels(double v)
{
    if (std::isnan(v))
        return 0;
    return (int)std::clamp(v, -1e9, 1e9);
}

// Height is a positive GDI cell height, and escapement is in tenths of a degree, so 450 tilts the
// text by 45 degrees. CLIP_LH_ANGLES ties the direction of rotation to the orientation of the
// coordinate system.
void MakeShared(CFont& font, int height, int escapement, int weight, bool underline, const WCHAR* face)
{
    // Releasing the previous font first lets InitCommonFun run again on fonts that already exist.
    // The font must not be selected in a device context at that moment.
    font.DeleteObject();
    font.CreateFont(height, 0, escapement, 0, weight, FALSE, underline, FALSE, DEFAULT_CHARSET, OUT_TT_PRECIS,
                    CLIP_LH_ANGLES, PROOF_QUALITY, 4, face);
}

// One part of a number: drawn in rect with the format, rect's right edge moved left by its width.
int DrawPart(CDC* dc, CRect& rect, const CString& text, UINT format)
{
    CRect r = rect;
    dc->DrawText(text, &r, format);
    int w = dc->GetTextExtent(text).cx;
    rect.right -= w;
    return w;
}

// Draws an up triangle, a down triangle or a flat line in a square at the right edge, as tall as
// rect. A height of 20 gives a margin of 6, so the up triangle runs from 6 below the top to 6
// above the bottom. The right edge moves by the square alone, while the returned width adds one
// more margin.
int DrawArrow(CDC* dc, CRect& rect, double value)
{
    int h = rect.Height();
    int m = 3 * h / 10;
    CRect sq(rect.right - h, rect.top, rect.right, rect.bottom);
    COLORREF colour = dc->GetTextColor();
    CPen pen(PS_SOLID, 1, colour);
    CBrush brush(colour);
    CPen* oldPen = dc->SelectObject(&pen);
    CBrush* oldBrush = dc->SelectObject(&brush);
    if (value > 0) {
        POINT pts[3] = {{sq.left + h / 2, sq.top + m}, {sq.left + m, sq.bottom - m}, {sq.right - m, sq.bottom - m}};
        dc->Polygon(pts, 3);
    } else if (value < 0) {
        POINT pts[3] = {{sq.left + h / 2, sq.bottom - m}, {sq.left + m, sq.top + m}, {sq.right - m, sq.top + m}};
        dc->Polygon(pts, 3);
    } else {
        dc->MoveTo(sq.left + m, sq.top + h / 2);
        dc->LineTo(sq.right - m, sq.top + h / 2);
    }
    // The old pen and brush go back before the local ones are destroyed, because GDI does not
    // delete an object that is still selected.
    dc->SelectObject(oldPen);
    dc->SelectObject(oldBrush);
    rect.right = sq.left;
    return h + m;
}

// The sign comes from value and not from the truncated integer, since -0.35 truncates to 0 and
// would lose its minus; here it gives "-0", to which the caller's decimals are joined.
CString IntegerText(double value, bool withSign, bool plus, const WCHAR* unit)
{
    CString s;
    int64_t whole = IntegerPart(value);
    int64_t magnitude = whole < 0 ? -whole : whole;
    if (!withSign)
        s.Format(u"%I64d%s", magnitude, unit);
    else if (value > 0)
        s.Format(plus ? u"+%I64d%s" : u"%I64d%s", whole, unit);
    else if (value < 0)
        s.Format(u"-%I64d%s", magnitude, unit);
    else
        s = u"0";
    return s;
}

// Moves a value slightly away from zero so that truncation keeps a digit that binary storage
// leaves just short. A product that lands at 289.9999 instead of 290 would otherwise lose a unit
// in its last digit. Zero stays exactly zero.
double Nudge(double v) { return v > 0 ? v + 0.0001 : v < 0 ? v - 0.0001 : v; }

// Returns the decimals without their sign. Scale and modulus carry one digit more than is shown,
// and the final division drops it: 12.3501 with 1000 and 1000 gives 12350, then 350, then 35.
int64_t Digits(double v, double scale, int64_t modulus)
{
    int64_t d = IntegerPart(v * scale) % modulus;
    return (d < 0 ? -d : d) / 10;
}

} // namespace

// Run this before the watermark is drawn. The heights passed here are what counts, not the numbers
// in the field names: m_fnHeight12 is 14 high and m_fnWordHeight12WithAngle is 13.
void CCommonFun::InitCommonFun()
{
    MakeShared(m_fnHeight12, 14, 0, FW_NORMAL, false, u"Arial");
    MakeShared(m_fnArialDigitHeigt14, 14, 0, FW_NORMAL, false, u"Arial");
    MakeShared(m_fnMiniDigitHeight14, 14, 0, FW_NORMAL, true, u"Arial");
    MakeShared(m_fnHeight9, 9, 0, FW_NORMAL, false, u"Arial");
    MakeShared(m_fnDigitHeight12, 12, 0, FW_NORMAL, false, u"System");
    MakeShared(m_fnDigitHeight14, 14, 0, FW_NORMAL, false, u"System");
    MakeShared(m_fnWordHeight16, 16, 0, FW_NORMAL, false, u"宋体");
    MakeShared(m_fnWordHeight14Blod, 14, 0, FW_BOLD, false, u"宋体");
    MakeShared(m_fnWordHeight14, 14, 0, FW_NORMAL, false, u"宋体");
    MakeShared(m_fnWordHeight12, 12, 0, FW_NORMAL, false, u"宋体");
    MakeShared(m_fnWordHeight11, 11, 0, FW_NORMAL, false, u"黑体");
    MakeShared(m_fnWordHeight12WithAngle, 13, 450, FW_NORMAL, false, u"黑体");
    m_colorTitleNumber = RGB(0, 255, 255);
    m_colorTitleWord = RGB(255, 255, 0);
    m_colorContent = RGB(225, 225, 225);
}

// A font added to InitCommonFun belongs in this list too. The colours keep their values, and
// InitCommonFun can create the fonts again afterwards.
void CCommonFun::UinitCommonFun()
{
    for (CFont* f : {&m_fnHeight12, &m_fnArialDigitHeigt14, &m_fnMiniDigitHeight14, &m_fnHeight9, &m_fnDigitHeight12,
                     &m_fnDigitHeight14, &m_fnWordHeight16, &m_fnWordHeight14Blod, &m_fnWordHeight14, &m_fnWordHeight12,
                     &m_fnWordHeight11, &m_fnWordHeight12WithAngle})
        f->DeleteObject();
}

// Finds a font height at which text fits the width of rect, starting from the full height of rect.
// The caller owns the resulting font. A null dc or font returns 0 and leaves everything untouched.
int CCommonFun::CreateMatchFont(CDC* dc, CFont** font, CRect& rect, const WCHAR* face, const WCHAR* text,
                                bool underline, bool bold)
{
    if (!dc || !font)
        return 0;
    int weight = bold ? FW_BOLD : FW_NORMAL;
    CFont probe;
    MakeShared(probe, rect.Height(), 0, weight, underline, face);
    CFont* old = dc->SelectObject(&probe);
    CRect measured(rect.left, rect.top, rect.left, rect.top);
    dc->DrawText(text ? text : u"", -1, &measured, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    // The probe font must leave the device context before it is destroyed at the end of the
    // function.
    dc->SelectObject(old);
    int height = rect.Height();
    // Height shrinks in proportion to the excess width: text measuring 160 by 20 in a rectangle
    // 100 wide gives 20 * 100 / 160 = 12. The width test also guards the division.
    if (measured.right > rect.right && measured.Width() > 0)
        height = measured.Height() * rect.Width() / measured.Width();
    // *font must be null or a font allocated with new, and not selected anywhere, because it is
    // deleted here.
    delete *font;
    *font = new CFont;
    MakeShared(**font, height, 0, weight, underline, face);
    return height;
}

// Changes within 0.0001 of zero count as unchanged and come out grey, whereas GetColorNew and
// GetColorEx colour even 0.00005 as a rise.
unsigned long CCommonFun::GetColor(double change)
{
    return change > 0.0001 ? RGB(255, 63, 64) : change < -0.0001 ? RGB(0, 255, 0) : RGB(225, 225, 225);
}

unsigned long CCommonFun::GetColorNew(double change)
{
    return change > 0 ? RGB(255, 0, 0) : change < 0 ? RGB(0, 192, 0) : RGB(225, 225, 225);
}

unsigned long CCommonFun::GetColorEx(double change)
{
    return change > 0 ? RGB(255, 0, 0) : change < 0 ? RGB(0, 192, 0) : RGB(0, 0, 0);
}

unsigned long CCommonFun::GetColor2(long change)
{
    return change > 0 ? RGB(255, 0, 0) : change < 0 ? RGB(0, 255, 0) : RGB(255, 255, 255);
}

// Returns the total width used. On return the right edge of rect has passed the percent sign and
// the decimals, but it passes the integer part only when an arrow follows. A null font keeps the
// one already selected.
long CCommonFun::DrawNumber(CDC* dc, CFont* font, CFont*, CRect& rect, int, int, bool showZero, double value,
                            short decimals, bool percent, bool withSign, bool arrow, bool plus, WCHAR* unit)
{
    const UINT kFormat = DT_RIGHT | DT_VCENTER | DT_BOTTOM | DT_SINGLELINE;
    const WCHAR* u = unit ? unit : u"";
    CFont* oldFont = font ? dc->SelectObject(font) : nullptr;
    value = Nudge(value);
    long used = 0;
    // The test sees the nudged value, so an original magnitude of roughly 0.0009 or more already
    // prints as a number.
    if (!showZero && value > -0.001 && value < 0.001) {
        // Only the width is told: the caller's rectangle stays as it was.
        CRect whole = rect;
        used = DrawPart(dc, whole, u"----", kFormat);
    } else {
        if (percent)
            used += DrawPart(dc, rect, u"%", kFormat);
        // The unit follows the last digit, so it goes with the decimals when there are any and
        // with the integer part otherwise.
        bool unitDrawn = false;
        if (decimals > 0) {
            CString text;
            // One and three decimals are truncated, so 12.36 shows ".3". Any other positive count
            // shows two, rounded.
            if (decimals == 1) {
                text.Format(u".%01I64d%s", Digits(value, 100, 100), u);
            } else if (decimals == 3) {
                text.Format(u".%03I64d%s", Digits(value, 10000, 10000), u);
            } else {
                // Rounded away from zero; a zero stays zero, so it keeps "0" and its flat arrow.
                if (value != 0)
                    value += value < 0 ? -0.005 : 0.005;
                text.Format(u".%02I64d%s", Digits(value, 1000, 1000), u);
            }
            used += DrawPart(dc, rect, text, kFormat);
            unitDrawn = true;
        }
        CString whole = IntegerText(value, withSign, plus, unitDrawn ? u"" : u);
        CRect r = rect;
        dc->DrawText(whole, &r, kFormat);
        int w = dc->GetTextExtent(whole).cx;
        used += w;
        if (arrow) {
            rect.right -= w;
            used += DrawArrow(dc, rect, value);
        }
    }
    if (oldFont)
        dc->SelectObject(oldFont);
    return used;
}

// Draws like DrawNumber, but the decimals may have their own font and vertical position, carry no
// decimal point and are not rounded: 12.345 shows "12" and "34". A count of 3 gives three digits,
// and any other positive count gives two.
long CCommonFun::DrawNumber2(CDC* dc, CFont* font, CFont* decimalFont, CRect& rect, int height, int baselineShift,
                             bool showZero, double value, short decimals, bool percent, bool withSign, bool arrow,
                             bool plus)
{
    const UINT kFormat = DT_RIGHT | DT_BOTTOM | DT_SINGLELINE;
    CFont* oldFont = font ? dc->SelectObject(font) : nullptr;
    value = Nudge(value);
    long used = 0;
    if (!showZero && value > -0.001 && value < 0.001) {
        CRect whole = rect; // as DrawNumber: the caller's rectangle stays as it was
        used = DrawPart(dc, whole, u"----", DT_RIGHT | DT_VCENTER | DT_BOTTOM | DT_SINGLELINE);
    } else {
        // Centres text of the given height by raising the bottom by half the spare space: 30
        // against 14 raises it by 8. The change stays in the caller's rectangle and also makes the
        // arrow's square smaller.
        rect.bottom -= (rect.Height() - height) / 2;
        if (percent)
            used += DrawPart(dc, rect, u"%", kFormat);
        if (decimals > 0) {
            CString text;
            if (decimals == 3)
                text.Format(u"%03I64d", Digits(value, 10000, 10000));
            else
                text.Format(u"%02I64d", Digits(value, 1000, 1000));
            if (decimalFont)
                dc->SelectObject(decimalFont);
            // A copy keeps the vertical shift to the decimals alone; only the new right edge is
            // carried back. A baselineShift of 1 leaves the bottom in place, and larger values
            // raise it.
            CRect r = rect;
            r.bottom += 1 - baselineShift;
            used += DrawPart(dc, r, text, kFormat);
            rect.right = r.right;
            // The integer part must be drawn and measured in the main font again.
            if (font)
                dc->SelectObject(font);
        }
        CString whole = IntegerText(value, withSign, plus, u"");
        CRect r = rect;
        dc->DrawText(whole, &r, kFormat);
        int w = dc->GetTextExtent(whole).cx;
        used += w;
        if (arrow) {
            rect.right -= w;
            used += DrawArrow(dc, rect, value);
        }
    }
    if (oldFont)
        dc->SelectObject(oldFont);
    return used;
}

void CCommonFun::DrawClose(CDC* dc, CRect rect, CPen* pen)
{
    CPen* old = dc->SelectObject(pen);
    // LineTo leaves out its end point, so both strokes aim one step beyond the last pixel they
    // paint.
    dc->MoveTo(rect.right - 1, rect.top + 1);
    dc->LineTo(rect.left, rect.bottom);
    dc->MoveTo(rect.left + 1, rect.top + 1);
    dc->LineTo(rect.right, rect.bottom);
    dc->SelectObject(old);
}

// Converts a hexadecimal digit of either case to 0 to 15. Any other character returns its own
// code, so 'g' gives 103 and not an error value.
int CCommonFun::Char2Int(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return c;
}

void CCommonFun::DrawWaterMark(CDC* dc, CString text1, CString text2, CRect rect, unsigned long colour1,
                               unsigned long colour2)
{
    int oldMode = dc->SetBkMode(TRANSPARENT);
    CFont* oldFont = dc->SelectObject(&m_fnWordHeight11);
    COLORREF oldColour = dc->SetTextColor(colour1);
    TEXTMETRICW tm {};
    dc->GetTextMetrics(&tm);
    // The minimum of 1 keeps pitch, cell and step above zero, as they are divisors below.
    int H = std::max<int>(tm.tmHeight, 1), W = std::max<int>(tm.tmAveCharWidth, 1);
    int pitch = 3 * H;
    int cell = (text1.GetLength() + 6) * W;
    int rows = rect.Height() / pitch + 1, cols = rect.Width() / cell + 1;
    for (int r = 0; r < rows; ++r) {
        // Each box is three text heights tall and centres its text, so starting one height higher
        // puts the first row right at the top of rect.
        int y = rect.top + r * pitch - H;
        for (int c = 0; c < cols; ++c) {
            // Alternate rows shift a quarter cell right and left, which staggers them by half a
            // cell.
            int x = rect.left + c * cell + (r % 2 == 0 ? cell / 4 : -cell / 4);
            CRect box(x, y, x + cell, y + pitch);
            dc->DrawText(text1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        }
    }
    dc->SelectObject(&m_fnWordHeight12WithAngle);
    dc->SetTextColor(colour2);
    // The metrics are read again because the tilted font has its own size.
    dc->GetTextMetrics(&tm);
    int H2 = std::max<int>(tm.tmHeight, 1), W2 = std::max<int>(tm.tmAveCharWidth, 1);
    CString unit = text2 + u"        ";
    int step = 8 * H2;
    const double s45 = std::sqrt(0.5);
    // A line at 45 degrees across the rectangle is longer than its width: 700 pixels need about
    // 990, and a 20-character unit at 6 pixels each is 120, so 8 repeats fit and one more is
    // added.
    int repeat = Pixels(rect.Width() / s45 / (unit.GetLength() * W2)) + 1;
    CString lineA;
    for (int i = 0; i < repeat; ++i)
        lineA += unit;
    int k = std::clamp((unit.GetLength() - 6) / 2, 0, lineA.GetLength());
    // Odd lines use the same text rotated by k characters, so that the repeats do not line up from
    // one line to the next.
    CString lineB = lineA.Mid(k) + lineA.Left(k);
    int L = Pixels(rect.Width() * s45) + step;
    // Lines continue below the rectangle because the tilted text climbs back into it. With a width
    // of 700, a height of 400 and a step of 104, L is 598 and there are 10 lines.
    int lines = (L + rect.Height()) / step + 1;
    for (int i = 0; i < lines; ++i) {
        int bottom = rect.top + (i + 1) * step;
        CRect box(rect.left, std::max<int>(bottom - L, rect.top), rect.right, bottom);
        dc->DrawText(i % 2 == 0 ? lineA : lineB, &box, DT_BOTTOM | DT_SINGLELINE);
    }
    dc->SetTextColor(oldColour);
    dc->SelectObject(oldFont);
    dc->SetBkMode(oldMode);
}

void CCommonFun::DrawWaterMark(CDC* dc, CString text1, CString text2, CRect rect)
{
    DrawWaterMark(dc, text1, text2, rect, RGB(41, 41, 35), RGB(39, 39, 39));
}

void CCommonFun::DrawWaterMark2(CDC* dc, CString text1, CString text2, CRect rect)
{
    DrawWaterMark(dc, text1, text2, rect, RGB(200, 200, 200), RGB(200, 200, 200));
}

namespace {

// Lines from the centre outwards across `size` pixels starting at `start`, running from `from`
// to `to` along the bar; the centre is brightest, the edges a little above a fifth of the colour.
// The green and blue fifths come from the whole COLORREF, as the system's bars always had them.
void ShadedLines(CDC* dc, COLORREF colour, bool vertical, int start, int size, int from, int to)
{
    if (from == to)
        return;
    // At least one pair of lines is drawn, even for a size of 0 or 1, and the divisions by w stay
    // valid.
    int w = std::max(size, 2) / 2;
    int r = GetRValue(colour), g = GetGValue(colour), b = GetBValue(colour);
    // For an RGB colour, g5 equals g / 5 only when blue is a multiple of 5; otherwise blue bits
    // spill into it. With RGB(0, 0, 1) it is 51 although green is 0, so replacing it with g / 5
    // would change how such bars look.
    int r5 = r / 5, g5 = (BYTE)(colour / (5 * 256)), b5 = (BYTE)(colour / (5 * 65536));
    int centre = start + size / 2;
    for (int i = 0; i < w; ++i) {
        int k = w - i;
        // Whole-number steps leave the centre slightly below the full colour: a red of 255 with w
        // at 5 starts from 51 and steps by 40, giving 251 at the centre and 91 at the edge.
        COLORREF c =
            RGB((BYTE)(r5 + k * ((r - r5) / w)), (BYTE)(g5 + k * ((g - g5) / w)), (BYTE)(b5 + k * ((b - b5) / w)));
        CPen pen(PS_SOLID, 1, c);
        CPen* old = dc->SelectObject(&pen);
        for (int at : {centre + i, centre - 1 - i}) {
            if (vertical) {
                dc->MoveTo(at, from);
                dc->LineTo(at, to);
            } else {
                dc->MoveTo(from, at);
                dc->LineTo(to, at);
            }
        }
        dc->SelectObject(old);
    }
}

} // namespace

// Origin is the bottom left corner. A positive extra recolours that much of the bar's tip, and a
// negative one extends the bar beyond it: from 10 with width 100, an extra of 20 paints 90 to 110,
// and -20 paints 110 to 130. Extra is not limited to the bar's length, and 0 adds nothing.
void CCommonFun::DrawBar(CDC* dc, unsigned long colour, CPoint origin, int width, int height, int extra, int vertical,
                         unsigned long otherColour, unsigned long positiveColour)
{
    if (width < 0 || height < 0)
        return;
    int left = origin.x, right = origin.x + width, top = origin.y - height, bottom = origin.y;
    COLORREF segColour = extra > 0 ? positiveColour : otherColour;
    if (vertical) {
        // The bar comes first because a positive extra is painted over it.
        ShadedLines(dc, colour, true, left, width, top, bottom);
        if (extra < 0)
            ShadedLines(dc, segColour, true, left, width, top + extra, top);
        else
            ShadedLines(dc, segColour, true, left, width, top, top + extra);
    } else {
        ShadedLines(dc, colour, false, top, height, left, right);
        if (extra > 0)
            ShadedLines(dc, segColour, false, top, height, right - extra, right);
        else
            ShadedLines(dc, segColour, false, top, height, right, right - extra);
    }
}

// Here a positive extra is green and a negative one red.
void CCommonFun::DrawBar(CDC* dc, unsigned long colour, CPoint origin, int width, int height, int extra, int vertical)
{
    DrawBar(dc, colour, origin, width, height, extra, vertical, RGB(255, 0, 0), RGB(0, 255, 0));
}
