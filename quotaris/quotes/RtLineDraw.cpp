// The intraday chart's layout and painting: title bar, price area with both axes, price, average
// and overlay lines, volume bars, the indicator area of modes 2, 3 and 5, the time axis and the
// inverting cross-hair. Every scale guards its divisor: a flat or empty range draws no line.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>

#include "platform/Saturate.h"
#include "platform/Wnd.h"
#include "quotaris/quotes/ChartMath.h"
#include "quotaris/quotes/RtLineWnd.h"
#include "quotaris/services/UnitServices.h"
#include "tickvault/CommonFun.h"

namespace {

const COLORREF kBlack = RGB(0, 0, 0);
const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kRise = RGB(255, 63, 64);
const COLORREF kFall = RGB(0, 255, 0);
const COLORREF kSilver = RGB(192, 192, 192);
const COLORREF kYellow = RGB(255, 255, 0);
const COLORREF kMagenta = RGB(255, 0, 255);

// y of a value in a plot scaled from low (bottom) to high (top); the caller checks high > low.
int ScaleY(const CRect& plot, double v, double low, double high)
{
    // One pixel stays free at the top and bottom. In a plot from 0 to 102 scaled 9 to 11, the
    // value 11 falls on 1, 10 on 51 and 9 on 101.
    const double y = plot.top + 1 + (high - v) * (plot.Height() - 2) / (high - low);
    return qvchart::ClampCoord(y, plot.top, plot.bottom);
}

void Text(CDC* dc, const CString& text, CRect rect, UINT format, COLORREF colour)
{
    dc->SetTextColor(colour);
    // DT_NOPREFIX draws an ampersand in a name as it is instead of underlining the next letter.
    // DT_VCENTER works only together with DT_SINGLELINE.
    dc->DrawText(text, &rect, format | DT_SINGLELINE | DT_NOPREFIX);
}

CString Name(const QUOTEREC& q)
{
    // The name may fill its field without a terminator; the extra zero byte supplies one.
    char name[sizeof(q.name) + 1] = {};
    std::memcpy(name, q.name, sizeof(q.name));
    return CString(CStringA(name));
}

} // namespace

void CRtLineWnd::DeleteFonts()
{
    // The pointers are cleared so that a second call, or a font that could not be made again, does
    // not leave a deleted object in use.
    for (CFont** font : {&m_pNumberFont, &m_pSmallFont, &m_pBoldFont, &m_pTimeFont}) {
        delete *font;
        *font = nullptr;
    }
}

// Divides the client area from top to bottom into title, price, volume, indicator and time axis,
// then fits the fonts to the result. At 800 by 600 without a title, plain mode puts price at 0 to
// 384, volume to 585 and the time axis at 585 to 597. With an indicator, price ends at 300, volume
// at 420 and the indicator at 585.
void CRtLineWnd::RecalcLayout()
{
    if (m_hWnd == 0)
        return;
    CRect client;
    GetClientRect(&client);
    // A minimised or empty window keeps its former layout and fonts.
    if (client.Width() <= 0 || client.Height() <= 0)
        return;
    m_rcClient = client;
    const int L = client.left, R = client.right, B = client.bottom;
    int T = client.top;
    const int H = client.Height();
    m_rcTitle.SetRectEmpty();
    if (m_bTitle) {
        m_rcTitle.SetRect(L, T, R, T + 20);
        T += 20;
    }
    const bool indicator = m_nMode != RTLINE_MODE_PLAIN;
    const int h = client.Height();
    if (h <= 250) {
        m_nPriceRows = indicator ? 3 : 6;
        m_nVolumeRows = indicator ? 2 : 3;
        m_nIndRows = 3;
    } else if (h <= 350) {
        m_nPriceRows = indicator ? 4 : 8;
        m_nVolumeRows = indicator ? 3 : 4;
        m_nIndRows = 4;
    } else {
        m_nPriceRows = indicator ? 12 : 14;
        m_nVolumeRows = indicator ? 5 : 8;
        m_nIndRows = 12;
    }
    const double share = indicator ? 0.5 : 0.64;
    const int below = B - T;
    // The title form has narrower margins; its right one leaves no room for percents, and
    // DrawPriceArea omits them there.
    const int left = L + (m_bTitle ? 55 : 70);
    const int right = R - (m_bTitle ? 25 : 50);
    m_rcPrice.SetRect(L, T, R, T + (int)(share * below));
    m_rcPricePlot.SetRect(left, T + (int)(0.015 * H), right, m_rcPrice.bottom - 1);
    const int volumeBottom = indicator ? m_rcPrice.bottom + (int)(0.2 * below) : B - 15;
    // In a very low window the time axis would begin above the bottom of the price area. The
    // maximum then makes the volume area empty instead of upside down: at height 30, price ends at
    // 19 and volume runs from 19 to 19.
    m_rcVolume.SetRect(L, m_rcPrice.bottom, R, std::max(m_rcPrice.bottom, volumeBottom));
    m_rcVolumePlot.SetRect(left, m_rcVolume.top, right, m_rcVolume.bottom);
    if (indicator) {
        m_rcInd.SetRect(L, m_rcVolume.bottom, R, std::max(m_rcVolume.bottom, B - 15));
        // At least one line of the small font, so the values are not cut in half.
        const int valueLine = std::max((int)(0.035 * H), 18);
        m_rcIndValue.SetRect(left, m_rcInd.top, right, std::min(m_rcInd.bottom, m_rcInd.top + valueLine));
        m_rcIndPlot.SetRect(left, m_rcIndValue.bottom, right, m_rcInd.bottom);
        m_rcClose.SetRect(R - 10, m_rcIndValue.top, R, m_rcIndValue.top + 10);
    } else {
        m_rcInd.SetRectEmpty();
        m_rcIndValue.SetRectEmpty();
        m_rcIndPlot.SetRectEmpty();
        m_rcClose.SetRectEmpty();
    }
    m_rcTime.SetRect(L, B - 15, R, B - 3);

    // Fonts fitted to the height below the title.
    DeleteFonts();
    CClientDC dc(this);
    int f = (int)(0.037 * below);
    // A height of 600 gives 22, which is cut to 20, while 800 gives 29 and stays.
    if (f <= 25)
        f = std::clamp(f, 16, 20);
    // The height rule alone cuts wide prices at the margin and makes neighbouring labels overlap
    // on tall windows: the font is capped so that the widest label fits the left margin and two
    // labels (the outer ones moved half a line inwards) keep apart.
    const int rows = std::max(1, m_nPriceRows);
    const int rowSpace = m_rcPricePlot.Height() / rows;
    const int margin = m_rcPricePlot.left - 2 - L;
    // Four digits and two decimals: an index or the dearest share.
    const CString widest(u"8888.88");
    // A font's real width and height are known only once it exists, so each pass makes one,
    // measures it and shrinks the size if needed. The size never grows, and four passes bound the
    // work.
    for (int pass = 0; pass < 4; ++pass) {
        if (m_pNumberFont != nullptr) {
            delete m_pNumberFont;
            m_pNumberFont = nullptr;
        }
        CRect box(0, 0, 66 * f, f);
        CCommonFun::CreateMatchFont(&dc, &m_pNumberFont, box, u"Arial", u"8888", false, false);
        if (m_pNumberFont == nullptr)
            break;
        CFont* was = dc.SelectObject(m_pNumberFont);
        TEXTMETRICW fit {};
        dc.GetTextMetrics(&fit);
        const int width = dc.GetTextExtent(widest).cx;
        // The font leaves the DC before the next pass deletes it, because GDI does not delete a
        // selected object.
        dc.SelectObject(was);
        int next = f;
        // Width is taken as proportional to size: 80 pixels at size 20 in a margin of 68 give size
        // 17.
        if (width > margin && width > 0)
            next = std::min(next, f * margin / width);
        // The outer label moves inwards by half a line, so one and a half lines must fit in a row,
        // and a line may take two thirds of it. With rows of 26 pixels and a line of 23 at size
        // 20, the next size is 20 * 52 / 69 = 15.
        if (fit.tmHeight * 3 > rowSpace * 2 && fit.tmHeight > 0)
            next = std::min(next, f * rowSpace * 2 / (3 * (int)fit.tmHeight));
        next = std::max(6, next);
        if (next >= f)
            break;
        f = next;
    }
    CRect small(0, 0, 200, 16);
    CCommonFun::CreateMatchFont(&dc, &m_pSmallFont, small, u"宋体", u"8888", false, false);
    TEXTMETRICW tm {};
    CFont* old = dc.SelectObject(m_pNumberFont);
    dc.GetTextMetrics(&tm);
    dc.SelectObject(old);
    // The bold font is fitted to the ascent of the number font rather than to its full line
    // height.
    CRect bold(0, 0, 66 * f, std::max(1, (int)tm.tmAscent));
    CCommonFun::CreateMatchFont(&dc, &m_pBoldFont, bold, u"Arial", u"8888", false, true);
    // The box has the width DrawTimeAxis gives each label, a tenth of the client area.
    CRect time(0, 0, std::max(1, client.Width() / 10), std::max(1, m_rcTime.Height()));
    CCommonFun::CreateMatchFont(&dc, &m_pTimeFont, time, u"Arial", u"00:00", false, false);
}

int CRtLineWnd::MinuteToX(int minute) const
{
    const int64_t w = (int64_t)m_rcPricePlot.right - m_rcPricePlot.left - 1;
    if (w <= 0)
        return m_rcPricePlot.left;
    // Minute 0 falls on the left edge and minute 241 on the last pixel inside the right one. In a
    // plot from 70 to 750, w is 679 and minute 120 lands on 70 + 338 = 408. The product is formed
    // in 64 bits so that it cannot overflow.
    return m_rcPricePlot.left + (int)((int64_t)minute * w / 241);
}

int CRtLineWnd::XToMinute(int x) const
{
    const int64_t w = (int64_t)m_rcPricePlot.right - m_rcPricePlot.left - 1;
    // The answer -1 means that x is outside the plot, or that the plot has no width.
    if (w <= 0 || x < m_rcPricePlot.left || x >= m_rcPricePlot.right)
        return -1;
    // The last minute m with MinuteToX(m) <= x: the exact inverse, whatever the width.
    const int64_t d = (int64_t)x - m_rcPricePlot.left;
    // Since MinuteToX rounds down, m * w / 241 must stay below d + 1. With w = 679, d = 338 gives
    // 81698 / 679 = 120 and d = 337 gives 119. Where several minutes share a pixel, the last one
    // wins.
    int m = (int)std::min<int64_t>(241, (241 * (d + 1) - 1) / w);
    // The cursor cannot go beyond the last minute that has data.
    if (m_nCount > 0)
        m = std::min(m, m_nCount - 1);
    return m;
}

// A result of 0 tells DrawVolumeArea that there are no bars to scale.
int CRtLineWnd::CalcMaxVolume() const
{
    int best = 0;
    for (int i = 0; i < std::min(m_nCount, (int)RTLINE_SLOTS); ++i)
        best = std::max(best, m_series[i].volume);
    return best;
}

int CRtLineWnd::Points() const
{
    int n = m_nCount;
    // Without a latest price the line still runs up to the current quote time; DrawPriceArea draws
    // it flat at the previous close.
    if (m_bHasQuote && m_quote.latest <= 0 && UnitServices().QuoteDate() != 0)
        n = CCommonFun::TimeToIndex(m_nMarket, UnitServices().QuoteTime());
    return std::clamp(n, 0, (int)RTLINE_SLOTS);
}

// Finds a range centred on the previous close that holds the quote's extremes, the minute prices
// and, for some securities, the average line. Quote and series come as arguments, but averages,
// market, code and flags are read from the members, so they must belong to the same security.
// Without a quote or a positive previous close the default range comes back, and DrawPriceArea
// draws lines and labels only if high is above low.
RTLINE_RANGE CRtLineWnd::CalcPriceRange(bool hasQuote, int points, const QUOTEREC& quote, const RTMINDATA* series) const
{
    RTLINE_RANGE r;
    if (!hasQuote)
        return r;
    const double pc = quote.prevClose;
    double low = pc, high = pc;
    // The quote's extremes count only when the security traded; otherwise the minutes decide
    // (a day without trades stays at ±1 % of the previous close).
    if (quote.high >= 0.001f && quote.low >= 0.001f) {
        low = quote.low;
        high = quote.high;
    } else {
        // Starting values that any normal price replaces. If no minute has a price, low stays
        // above high, and the check further down falls back to the previous close.
        low = 999999;
        high = 0;
        for (int i = 0; i < RTLINE_SLOTS; ++i)
            if (series[i].price > 0.01f) {
                low = std::min(low, (double)series[i].price);
                high = std::max(high, (double)series[i].price);
            }
    }
    points = std::clamp(points, 0, (int)RTLINE_SLOTS);
    for (int i = 0; i < points; ++i)
        if (series[i].price > 0.01f) {
            low = std::min(low, (double)series[i].price);
            high = std::max(high, (double)series[i].price);
        }
    if (!m_bRepurchase && !m_bIndex)
        for (int i = 0; i < points; ++i) {
            const double v = m_average[i];
            if (v <= 0.01)
                continue;
            // An average 30 % or more outside the range so far is left out, so that a stray value
            // cannot flatten the price line. With a low of 10, an average of 8 widens the range
            // and one of 6.5 does not.
            if (v < low && low > 0 && (low - v) / low < 0.3)
                low = v;
            if (v > high && high > 0 && (v - high) / high < 0.3)
                high = v;
        }
    if (low > high)
        low = high = pc;
    if (pc <= 0)
        return r;
    // The half range is at least seven steps of the last decimal shown: 0.07 with two decimals,
    // 0.007 with three.
    const double e = CCommonFun::GetDecimal((unsigned short)m_nMarket, m_strStock) == 3 ? 0.007 : 0.07;
    // The larger distance counts on both sides, which keeps the previous close in the middle. A
    // close of 10 with a high of 10.50 and a low of 9.90 gives 9.50 to 10.50.
    double half = std::max({e, high - pc, pc - low});
    r.low = pc - half;
    r.high = pc + half;
    r.lowPercent = (r.low - pc) / pc * 100;
    r.highPercent = (r.high - pc) / pc * 100;
    // Widens a quiet day to 1 % each way. A close of 10 with extremes of 10.05 and 9.98 has a half
    // range of 0.07, or 0.7 %, and becomes 9.90 to 10.10.
    if (r.highPercent < 1 || r.lowPercent > -1) {
        const double p = std::max({1.0, r.highPercent, -r.lowPercent});
        r.low = pc * (1 - p / 100);
        r.high = pc * (1 + p / 100);
        r.lowPercent = -p;
        r.highPercent = p;
    }
    return r;
}

// Drawn straight into the paint DC: the paint reaches the screen whole when it has ended.
void CRtLineWnd::CustomDraw(CPaintDC* dc)
{
    CRect client;
    GetClientRect(&client);
    if (client.Width() <= 0 || client.Height() <= 0)
        return;
    // Only a change of size is noticed here. The layout also depends on the mode and the title
    // flag, so code that changes those has to call RecalcLayout itself.
    if (m_rcClient != client)
        RecalcLayout();
    Paint(dc);
}

// The order matters because each area first fills its own background. The overlay has to follow
// the price area, the close box the indicator area, and the cross-hair all the plots it runs over.
// The range is computed before the price area, whose labels and lines both use it.
void CRtLineWnd::Paint(CDC* dc)
{
    if (UnitServices().Connected())
        ExtendToClock();
    dc->SetBkMode(TRANSPARENT);
    dc->FillSolidRect(&m_rcClient, kBlack);
    if (m_bTitle)
        DrawTitle(dc);
    m_range = CalcPriceRange(m_bHasQuote, Points(), m_quote, m_series);
    DrawPriceArea(dc, m_range);
    if (m_bOverlay && m_bHasOverlay)
        DrawOverlay(dc);
    DrawVolumeArea(dc);
    if (m_nMode != RTLINE_MODE_PLAIN) {
        DrawIndicatorArea(dc);
        CCommonFun::DrawClose(dc, m_rcClose, &m_penClose);
    }
    DrawCrossHair(dc);
    DrawTimeAxis(dc);
}

void CRtLineWnd::DrawGrid(CDC* dc, const CRect& plot, int rows, bool middleLines)
{
    CPen* old = dc->SelectObject(&m_penGrid);
    dc->SelectStockObject(NULL_BRUSH);
    const int h = plot.Height();
    rows = std::max(1, rows);
    // Rectangle leaves out its bottom edge, so the extra pixel makes neighbouring cells share one
    // line. The null brush keeps the cells unfilled. Each edge is computed from the full height,
    // so rounding does not add up from row to row.
    for (int r = 0; r < rows; ++r) {
        const int top = plot.top + r * h / rows;
        const int bottom = plot.top + (r + 1) * h / rows;
        dc->Rectangle(plot.left, top, plot.right, bottom + 1);
    }
    // Two lines beside the grid line make it three pixels thick. With an even number of rows it is
    // the centre, where CalcPriceRange puts the previous close.
    if (middleLines) {
        const int y = plot.top + (rows / 2) * h / rows;
        dc->MoveTo(plot.left, y - 1);
        dc->LineTo(plot.right, y - 1);
        dc->MoveTo(plot.left, y + 1);
        dc->LineTo(plot.right, y + 1);
    }
    const int w = plot.Width();
    const bool hk = m_nMarket == MARKET_HK;
    for (int k = 1; k <= 7; ++k) {
        // Outside Hong Kong the solid lines stand at 2, 4 and 6 eighths, the quarters under which
        // DrawTimeAxis writes its inner labels; the dotted ones lie halfway between.
        const bool solid = hk ? k == 5 : k % 2 == 0;
        dc->SelectObject(solid ? &m_penGrid : &m_penDotRed);
        const int x = plot.left + k * w / 8;
        dc->MoveTo(x, plot.top);
        dc->LineTo(x, plot.bottom);
    }
    dc->SelectObject(old);
}

// Draws grid, price and percent labels, then the price and average lines. Labels and lines use the
// same range, so a label's value is the price at its grid line.
void CRtLineWnd::DrawPriceArea(CDC* dc, const RTLINE_RANGE& range)
{
    const CRect& plot = m_rcPricePlot;
    dc->FillSolidRect(&m_rcPrice, kBlack);
    DrawGrid(dc, plot, m_nPriceRows, true);
    if (!m_bHasQuote || range.high <= range.low)
        return;
    const int rows = m_nPriceRows;
    CFont* oldFont = dc->SelectObject(m_pNumberFont);
    TEXTMETRICW tm {};
    dc->GetTextMetrics(&tm);
    const short decimals = m_bIndex ? 2 : (short)CCommonFun::GetDecimal((unsigned short)m_nMarket, m_strStock);
    for (int k = 0; k <= rows; ++k) {
        const int y = plot.top + k * plot.Height() / rows;
        const int th = std::max(1, (int)tm.tmHeight);
        CRect band(0, y - th / 2, 0, y + th / 2);
        // The first and last labels move inwards by half a line, so they are not cut off at the
        // edges of the plot.
        if (k == 0)
            band.OffsetRect(0, th / 2);
        else if (k == rows)
            band.OffsetRect(0, -th / 2);
        if (!m_bTitle) {
            // With a range of 5 % each way and 8 rows, row 2 shows 5 - 2 * 10 / 8 = 2.5. The text
            // drops the sign; red and green tell rise from fall.
            const double p = range.highPercent - k * (range.highPercent - range.lowPercent) / rows;
            CString text;
            COLORREF colour = kWhite;
            if (p >= 0.01 || p <= -0.01) {
                text.Format(u"%.02f%%", std::fabs(p));
                colour = p >= 0.01 ? kRise : kFall;
            } else
                text = u"0.00%";
            // The percents sit in the narrow right margin in the small font.
            CFont* numberFont = dc->SelectObject(m_pSmallFont);
            const int sh = 16;
            CRect box(plot.right + 2, y - sh / 2, m_rcPrice.right - 1, y + sh / 2);
            if (k == 0)
                box.OffsetRect(0, sh / 2);
            else if (k == rows)
                box.OffsetRect(0, -sh / 2);
            Text(dc, text, box, DT_LEFT | DT_VCENTER, colour);
            dc->SelectObject(numberFont);
        }
        const double price = range.high - k * (range.high - range.low) / rows;
        CRect box(m_rcPrice.left, band.top, plot.left - 2, band.bottom);
        // The argument is positive above the middle row, zero on it and negative below: with 8
        // rows it runs from 4 to -4.
        dc->SetTextColor(CCommonFun::GetColor(rows / 2.0 - k));
        CCommonFun::DrawNumber(dc, m_pNumberFont, m_pBoldFont, box, box.Height(), 0, true, price, decimals, false,
                               false, false, false, nullptr);
    }
    dc->SelectObject(oldFont);

    // The loop below writes into m_series itself, so the filled prices are also what later range
    // calculations and paints read.
    const int n = Points();
    // Minutes without a price show the previous close.
    for (int i = 0; i < n; ++i)
        if (m_quote.latest <= 0 || m_series[i].price < 0.001f)
            m_series[i].price = m_quote.prevClose;
    CPen* oldPen = dc->SelectObject(&m_penWhite);
    for (int i = 1; i < n; ++i)
        if (m_series[i - 1].price >= 0.001f && m_series[i].price >= 0.001f) {
            // Each pair of minutes is a segment of its own, so a missing price leaves a gap and no
            // line runs to zero.
            dc->MoveTo(MinuteToX(i - 1), ScaleY(plot, m_series[i - 1].price, range.low, range.high));
            dc->LineTo(MinuteToX(i), ScaleY(plot, m_series[i].price, range.low, range.high));
        }
    // An index gets no average line, and a security flagged m_bType47 gets one only if it is a
    // warrant too.
    const bool average = !m_bIndex && (!m_bType47 || m_bWarrant);
    if (average) {
        // For warrants outside MARKET_SZ the stored average is taken as a hundred times the price:
        // 250 is drawn at 2.50.
        const double divisor = m_bWarrant && m_nMarket != MARKET_SZ ? 100.0 : 1.0;
        dc->SelectObject(&m_penYellow);
        for (int i = 1; i < n; ++i) {
            const double a = m_average[i - 1] / divisor, b = m_average[i] / divisor;
            if (a >= 0.001 && b >= 0.001) {
                dc->MoveTo(MinuteToX(i - 1), ScaleY(plot, a, range.low, range.high));
                dc->LineTo(MinuteToX(i), ScaleY(plot, b, range.low, range.high));
            }
        }
    }
    dc->SelectObject(oldPen);
}

// Draws the second security's line on a scale of its own, centred on its previous close. Both
// lines therefore share the middle of the plot, but one percent need not have the same height for
// both.
void CRtLineWnd::DrawOverlay(CDC* dc)
{
    const double ipc = m_indexQuote.prevClose;
    if (ipc <= 0)
        return;
    const double hp = (m_indexQuote.high - ipc) / ipc * 100, lp = (m_indexQuote.low - ipc) / ipc * 100;
    double deviation;
    if (hp >= 1 && lp <= -1)
        deviation = std::max(m_indexQuote.high - ipc, ipc - m_indexQuote.low);
    else
        deviation = std::max({1.0, hp, -lp}) * ipc / 100;
    // Written as a negation so that a NaN stops the drawing too.
    if (!(deviation > 0))
        return;
    const CRect& plot = m_rcPricePlot;
    const double scale = (plot.Height() - 2) / 2.0 / deviation;
    int n = m_nOverlayCount;
    // The same rule as in Points, applied to the overlay's own quote and count.
    if (m_indexQuote.latest <= 0 && UnitServices().QuoteDate() != 0)
        n = CCommonFun::TimeToIndex(m_nMarket, UnitServices().QuoteTime());
    n = std::clamp(n, 0, (int)RTLINE_SLOTS);
    auto y = [&](double v) {
        return qvchart::ClampCoord(plot.top + (plot.Height() - 2) / 2.0 + (ipc - v) * scale + 1, plot.top, plot.bottom);
    };
    CPen* old = dc->SelectObject(&m_penMagenta);
    for (int i = 1; i < n; ++i)
        if (m_overlay[i - 1].price >= 0.001f && m_overlay[i].price >= 0.001f) {
            dc->MoveTo(MinuteToX(i - 1), y(m_overlay[i - 1].price));
            dc->LineTo(MinuteToX(i), y(m_overlay[i].price));
        }
    dc->SelectObject(old);
}

void CRtLineWnd::DrawVolumeArea(CDC* dc)
{
    const CRect& plot = m_rcVolumePlot;
    dc->FillSolidRect(&m_rcVolume, kBlack);
    if (plot.Height() <= 2)
        return;
    DrawGrid(dc, plot, m_nVolumeRows, false);
    // Without a quote or a previous close the chart is its grid and time axis.
    const int maximum = CalcMaxVolume();
    if (maximum <= 0 || !m_bHasQuote || m_quote.prevClose <= 0)
        return;
    CFont* oldFont = dc->SelectObject(m_pNumberFont);
    for (int k = 0; k < m_nVolumeRows; ++k) {
        const int y = plot.top + k * plot.Height() / m_nVolumeRows;
        CString text;
        // Each label hangs below its grid line and gives the volume there. A maximum of 8000 in 8
        // rows reads 8000, 7000 and so on down to 1000; the zero line has no label.
        text.Format(u"%d", (int)((double)maximum * (m_nVolumeRows - k) / m_nVolumeRows));
        Text(dc, text, CRect(m_rcVolume.left, y, plot.left - 2, y + 40), DT_RIGHT | DT_TOP, RGB(200, 200, 0));
    }
    dc->SelectObject(oldFont);
    CPen* old = dc->SelectObject(&m_penVolume);
    // Uses the minutes received and not Points, because minutes filled in up to the clock have no
    // volume.
    const int n = std::min(m_nCount, (int)RTLINE_SLOTS);
    for (int i = 0; i < n; ++i) {
        const int v = m_series[i].volume;
        if (v <= 0)
            continue;
        const int x = MinuteToX(i);
        // The largest volume reaches one pixel below the top of the plot. The product is formed in
        // double, as volume times height could overflow an int.
        const int top =
            qvchart::ClampCoord(plot.bottom - 1 - (double)v * (plot.Height() - 2) / maximum, plot.top, plot.bottom);
        dc->MoveTo(x, plot.bottom - 1);
        dc->LineTo(x, top);
    }
    dc->SelectObject(old);
}

// Draws one of three indicators on the shared time scale of MinuteToX. Each branch collects its
// values with their minimum and maximum, and the two lambdas then draw line and labels from the
// same limits. A flat series gets neither, since its range would be a zero divisor.
void CRtLineWnd::DrawIndicatorArea(CDC* dc)
{
    dc->FillSolidRect(&m_rcInd, kBlack);
    const CRect& plot = m_rcIndPlot;
    if (plot.Height() <= 2)
        return;
    DrawGrid(dc, plot, m_nIndRows, false);
    const int n = std::min(m_nCount, (int)RTLINE_SLOTS);
    CFont* oldFont = dc->SelectObject(m_pNumberFont);
    auto label = [&](double lo, double hi, double divisor, const char16_t* format, COLORREF colour) {
        for (int k = 0; k <= m_nIndRows; ++k) {
            const int y = plot.top + k * plot.Height() / m_nIndRows;
            CString text;
            text.Format(format, (hi - k * (hi - lo) / m_nIndRows) / divisor);
            Text(dc, text, CRect(m_rcInd.left, y - 8, plot.left - 2, y + 8), DT_RIGHT | DT_VCENTER, colour);
        }
    };
    auto line = [&](CPen* pen, int count, auto value, double lo, double hi) {
        if (!(hi > lo) || count < 2)
            return;
        CPen* old = dc->SelectObject(pen);
        dc->MoveTo(MinuteToX(0), ScaleY(plot, value(0), lo, hi));
        for (int i = 1; i < count; ++i)
            dc->LineTo(MinuteToX(i), ScaleY(plot, value(i), lo, hi));
        dc->SelectObject(old);
    };
    if (m_nMode == RTLINE_MODE_FORCE && m_bHasData && n > 0) {
        double lo = 1e300, hi = -1e300, dlo = 1e300, dhi = -1e300;
        for (int i = 0; i < n; ++i) {
            // Here s stands for the sell side and b for the buy side. DrawValueLine uses the same
            // pairing, with askVolume as BUY and bidVolume as SELL, so the two places must change
            // together.
            const double s = m_series[i].bidVolume, b = m_series[i].askVolume;
            lo = std::min({lo, s, b});
            hi = std::max({hi, s, b});
            dlo = std::min(dlo, b - s);
            dhi = std::max(dhi, b - s);
        }
        const double span = dhi - dlo;
        // The bars have their own scale with a fifth of the span added at each end: differences
        // from -100 to 400 are drawn on -200 to 500. The axis labels belong to the two lines, not
        // to the bars.
        dlo -= 0.2 * span;
        dhi += 0.2 * span;
        if (dhi > dlo) {
            // When all differences have one sign, zero can lie outside the scale; it is then held
            // at the edge of the plot and the bars start there.
            const int zero = ScaleY(plot, 0, dlo, dhi);
            for (int i = 0; i < n; ++i) {
                const double d = (double)m_series[i].askVolume - m_series[i].bidVolume;
                CPen* old = dc->SelectObject(d >= 0 ? &m_penRise : &m_penFall);
                dc->MoveTo(MinuteToX(i), zero);
                dc->LineTo(MinuteToX(i), ScaleY(plot, d, dlo, dhi));
                dc->SelectObject(old);
            }
        }
        line(
            &m_penYellow, n, [&](int i) { return (double)m_series[i].bidVolume; }, lo, hi);
        line(
            &m_penWhite, n, [&](int i) { return (double)m_series[i].askVolume; }, lo, hi);
        if (hi > lo)
            label(lo, hi, 100.0, u"%.0f", kWhite);
        Text(dc, u"买卖强弱", CRect(plot.left + 2, plot.top, plot.right, plot.top + 16), DT_LEFT | DT_TOP, kWhite);
    } else if (m_nMode == RTLINE_MODE_RATIO && n > 0) {
        double lo = 1e300, hi = -1e300, sum = 0;
        double base = m_quote.avgMinVolume5;
        if (!m_bIndex)
            base /= 100;
        static thread_local double ratio[RTLINE_SLOTS];
        for (int i = 0; i < n; ++i) {
            sum += std::max(0, m_series[i].volume);
            // The mean volume per minute so far, divided by the base. With a base of 200 and
            // volumes of 300 and 100 the values are 1.5 and 400 / 200 / 2 = 1.0. A base below 1
            // gives 0 and avoids a division by almost nothing.
            ratio[i] = base < 1 ? 0 : sum / base / (i + 1);
            lo = std::min(lo, ratio[i]);
            hi = std::max(hi, ratio[i]);
        }
        line(
            &m_penSilver, n, [&](int i) { return ratio[i]; }, lo, hi);
        if (hi > lo)
            label(lo, hi, 1.0, u"%.1f", kSilver);
    } else if (m_nMode == RTLINE_MODE_ADL && m_nUpDownCount > 0) {
        const int count = std::min(m_nUpDownCount, (int)RTLINE_SLOTS);
        static thread_local double adl[RTLINE_SLOTS];
        double lo = 1e300, hi = -1e300, sum = 0;
        for (int i = 0; i < count; ++i) {
            // A running total of rising minus falling issues: 900 against 600 and then 700 against
            // 800 give 300 and 200.
            sum += (double)m_upDown[i].up - m_upDown[i].down;
            adl[i] = sum;
            lo = std::min(lo, sum);
            hi = std::max(hi, sum);
        }
        line(
            &m_penMagenta, count, [&](int i) { return adl[i]; }, lo, hi);
        if (hi > lo)
            label(lo, hi, 1.0, u"%.0f", kMagenta);
    }
    dc->SelectObject(oldFont);
    // The value line lies inside the indicator area, so it has to come after the black fill above.
    DrawValueLine(dc);
}

void CRtLineWnd::DrawValueLine(CDC* dc)
{
    if (m_nMode == RTLINE_MODE_PLAIN || m_rcIndValue.IsRectEmpty())
        return;
    dc->FillSolidRect(&m_rcIndValue, kBlack);
    CFont* oldFont = dc->SelectObject(m_pSmallFont);
    // With a cursor the line reads the minute under it, otherwise the last one. If that minute has
    // no data, the force and ratio modes show dashes.
    const int i = (m_bCursorMode || m_bTracking) ? m_nCursorMinute : m_nCount - 1;
    const bool inside = m_bHasData && i >= 0 && i < m_nCount && i < RTLINE_SLOTS;
    const CRect& r = m_rcIndValue;
    const int w = r.Width();
    if (m_nMode == RTLINE_MODE_FORCE) {
        CString buy = u"BUY=-.--", sell = u"SELL=-.--", diff = u"DIFF=-.--";
        if (inside) {
            buy.Format(u"BUY=%.2f", m_series[i].askVolume / 100.0);
            sell.Format(u"SELL=%.2f", m_series[i].bidVolume / 100.0);
            diff.Format(u"DIFF=%.2f", ((double)m_series[i].askVolume - m_series[i].bidVolume) / 100.0);
        }
        // Each value follows the one before it at its own width, so none covers the next.
        int x = r.left;
        const int gap = dc->GetTextExtent(CString(u"  ")).cx;
        const std::pair<const CString*, COLORREF> parts[] = {{&buy, kWhite}, {&sell, kYellow}, {&diff, kMagenta}};
        for (const auto& [part, colour] : parts) {
            const int width = dc->GetTextExtent(*part).cx;
            Text(dc, *part, CRect(x, r.top, std::min<int>(r.right, x + width + 1), r.bottom), DT_LEFT | DT_VCENTER,
                 colour);
            // Each value takes at least a quarter of the width, so short numbers keep their
            // columns while long ones push the next value on.
            x += std::max(width + gap, w / 4);
        }
    } else if (m_nMode == RTLINE_MODE_RATIO) {
        CString text = u"LIANGBI=-.--";
        if (inside) {
            double base = m_quote.avgMinVolume5;
            if (!m_bIndex)
                base /= 100;
            double sum = 0;
            for (int k = 0; k <= i; ++k)
                sum += std::max(0, m_series[k].volume);
            // The same formula as the line in DrawIndicatorArea; both have to stay alike for the
            // number to match the curve.
            text.Format(u"LIANGBI=%7.2f", base < 1 ? 0.0 : sum / base / (i + 1));
        }
        Text(dc, text, r, DT_LEFT | DT_VCENTER, kSilver);
    } else if (m_nMode == RTLINE_MODE_ADL) {
        long long sum = 0;
        // The up and down counts have a length of their own. A minute beyond it shows the last
        // total, and an empty series shows 0.
        const int last = std::min(i, m_nUpDownCount - 1);
        for (int k = 0; k <= last; ++k)
            sum += (long long)m_upDown[k].up - m_upDown[k].down;
        CString text;
        // The format takes an int, so the 64-bit sum is limited to that range first.
        text.Format(u"ADL=%d", qv::SaturateCast<int>(sum));
        Text(dc, text, r, DT_LEFT | DT_VCENTER, kMagenta);
    }
    dc->SelectObject(oldFont);
}

void CRtLineWnd::DrawTimeAxis(CDC* dc)
{
    dc->FillSolidRect(&m_rcTime, kBlack);
    CFont* oldFont = dc->SelectObject(m_pTimeFont);
    if (!m_bTitle && m_nDate > 0) {
        CString date;
        // The date is a decimal number ending in month and day: dropping the last two digits
        // leaves the month at the end.
        date.Format(u"%02d/%02d", m_nDate / 100 % 100, m_nDate % 100);
        Text(dc, date, CRect(m_rcTime.left, m_rcTime.top, m_rcPricePlot.left, m_rcTime.bottom), DT_CENTER | DT_VCENTER,
             kWhite);
    }
    static const char16_t* const kMainland[] = {u"09:30", u"10:30", u"11:30", u"14:00", u"15:00"};
    static const char16_t* const kHongKong[] = {u"10:00", u"11:00", u"12:00", u"15:00", u"16:00"};
    const char16_t* const* labels = m_nMarket == MARKET_HK ? kHongKong : kMainland;
    const int box = m_rcClient.Width() / 10;
    for (int k = 0; k < 5; ++k) {
        // The five labels are centred on the quarters of the price plot, so the outer two reach
        // half a box beyond it.
        const int x = m_rcPricePlot.left + k * m_rcPricePlot.Width() / 4;
        Text(dc, labels[k], CRect(x - box / 2, m_rcTime.top, x + box / 2, m_rcTime.bottom), DT_CENTER | DT_VCENTER,
             kWhite);
    }
    dc->SelectObject(oldFont);
}

void CRtLineWnd::DrawTitle(CDC* dc)
{
    dc->FillSolidRect(&m_rcTitle, RGB(48, 48, 48));
    CPen* oldPen = dc->SelectObject(&m_penGrid);
    dc->SelectStockObject(NULL_BRUSH);
    dc->Rectangle(&m_rcTitle);
    dc->SelectObject(oldPen);
    CFont* oldFont = dc->SelectObject(m_pSmallFont);
    CString title;
    // The casts pass plain string pointers through the variable argument list; the temporary name
    // lives until the call has ended.
    title.Format(u"%s[%s]", (LPCWSTR)Name(m_quote), (LPCWSTR)m_strStock);
    const bool stock = m_bHasQuote && !m_bIndex;
    // Without the change display the title is centred. With it the title ends at the middle,
    // leaving the right half for price and change.
    if (!m_bUpDown)
        Text(dc, title, m_rcTitle, DT_CENTER | DT_VCENTER, kWhite);
    else {
        CRect left = m_rcTitle;
        left.right = m_rcTitle.left + m_rcTitle.Width() / 2;
        // An index keeps no source of a latest price here: its title is its name.
        Text(dc, title, left, stock ? DT_RIGHT | DT_VCENTER : DT_RIGHT | DT_VCENTER, kWhite);
        if (stock) {
            const double change = m_quote.latest > 0 ? (double)m_quote.latest - m_quote.prevClose : 0.0;
            // Painting also stores the change in the quote, where it stays after the paint.
            // Without a latest price it is 0 and drawn in white.
            m_quote.change = qv::SaturateCast<float>(change);
            const COLORREF colour = change > 0 ? kRise : change < 0 ? kFall : kWhite;
            const short decimals = (short)CCommonFun::GetDecimal((unsigned short)m_nMarket, m_strStock);
            dc->SetTextColor(colour);
            CRect price(m_rcTitle.left, m_rcTitle.top, m_rcTitle.left + m_rcTitle.Width() * 2 / 3, m_rcTitle.bottom);
            CCommonFun::DrawNumber(dc, m_pSmallFont, m_pSmallFont, price, price.Height(), 0, true, m_quote.latest,
                                   decimals, false, false, false, false, nullptr);
            dc->SetTextColor(colour);
            CRect delta(m_rcTitle.left, m_rcTitle.top, m_rcTitle.right - 20, m_rcTitle.bottom);
            CCommonFun::DrawNumber(dc, m_pSmallFont, m_pSmallFont, delta, delta.Height(), 0, true, change, decimals,
                                   false, true, false, false, nullptr);
        }
    }
    dc->SelectObject(oldFont);
}

// Draws the cross only in cursor mode while tracking, and only if the pointer is between the top
// of the price plot and the bottom of the lowest chart area.
void CRtLineWnd::DrawCrossHair(CDC* dc)
{
    if (!m_bCursorMode || !m_bTracking)
        return;
    const int bottom = m_nMode != RTLINE_MODE_PLAIN ? m_rcInd.bottom : m_rcVolume.bottom;
    if (m_nCursorY < m_rcPricePlot.top || m_nCursorY >= bottom)
        return;
    // XOR changes the pixels already there, so a second drawing at the same place would erase the
    // cross. It may run only once per paint, after the charts.
    const int old = dc->SetROP2(R2_XORPEN);
    CPen* oldPen = dc->SelectObject(&m_penCross);
    // The clamp puts a cursor minute of -1 at the left edge of the plot instead of outside it.
    const int x = MinuteToX(std::clamp(m_nCursorMinute, 0, 241));
    dc->MoveTo(x, m_rcPrice.top);
    dc->LineTo(x, bottom);
    dc->MoveTo(m_rcClient.left, m_nCursorY);
    dc->LineTo(m_rcClient.right, m_nCursorY);
    dc->SelectObject(oldPen);
    // The former mode has to come back, or later lines in this DC would be combined with the
    // picture as well.
    dc->SetROP2(old);
}
