/*
 * Shows twelve flow figures of one security as two bar charts side by side, volumes on the left
 * and amounts on the right. SetStock drops the former request, reads the quote record at once and
 * then places a standing request; when the engine reports a change, the record is read again. Both
 * paths go through ReadFlows, which fills m_values and copies it into the charts before the window
 * is invalidated. Painting gives the charts their rectangles first, and Draw then lets DrawFrame
 * work out the geometry and scale that the bars are measured by.
 */
#include "quotaris/quotes/StockCJFXWnd.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "quotaris/services/UnitServices.h"
#include "quotaris/services/UnitCommands.h"
#include "platform/Saturate.h"
#include "tickvault/BodyBytes.h"
#include "tickvault/CalendarMath.h"
#include "tickvault/CommonFun.h"
#include "tickvault/QuoteMng.h"
#include "tickvault/RecvDataEngine.h"
#include "tickvault/TickvaultContext.h"

IMPLEMENT_DYNCREATE(CStockCJFXWnd, CBaseUnitWnd)

namespace {

// Index c here is also the index of the class's colour and of its inflow in a chart's m_values;
// its outflow stands at 3 + c, so these arrays must keep one order.
const char16_t* const kClasses[3] = {u"机构", u"私募", u"散户"};
const COLORREF kClassColours[3] = {RGB(255, 0, 255), RGB(255, 153, 0), RGB(255, 255, 255)};
const COLORREF kDots = RGB(197, 3, 4);
const COLORREF kGrey = RGB(225, 225, 225);

// The result may be null, so the destructor and SetStock test it before use.
CRecvDataEngine* Engine() { return CRecvDataEngine::Instance(nullptr, nullptr); }

// Sets a dot at every fifth step along the longer side and derives both coordinates from the step
// count, so slanted lines work too. Equal end points make steps 0; the tests on it avoid a
// division by zero and leave a single dot.
void DottedLine(CDC* dc, int x0, int y0, int x1, int y1)
{
    const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    for (int i = 0; i <= steps; i += 5) {
        const int x = steps == 0 ? x0 : x0 + (x1 - x0) * i / steps;
        const int y = steps == 0 ? y0 : y0 + (y1 - y0) * i / steps;
        dc->SetPixel(x, y, kDots);
    }
}

} // namespace

// ---- the chart ----

CFlowBarChart::CFlowBarChart(int mode) : m_nMode(mode) {}

void CFlowBarChart::SetFlowColors(COLORREF inflow, COLORREF outflow)
{
    m_crIn = inflow;
    m_crOut = outflow;
}

// Expects the three inflows first, then the three outflows.
void CFlowBarChart::SetValues(const double values[6]) { std::copy(values, values + 6, m_values); }

double CFlowBarChart::GetMaxValue() const { return *std::max_element(m_values, m_values + 6); }

// Picks a tick so that the axis, four ticks high, leaves headroom above the largest bar. A quarter
// of the maximum, divided by 0.9, is rounded up to a multiple of 10, 100 or 1000: for 500, e is
// 138.9, the tick 200 and the top 800. From a top of 10000 on, the step is given in thousands:
// 20000 makes e 5555.6, f 6000, top 24000 and step 6. top itself stays unscaled, because the bars
// are measured against it.
void CFlowBarChart::CalcScale(double& top, double& step, bool& thousands) const
{
    double m = GetMaxValue();
    double d;
    // The negated test catches NaN as well. Without a positive maximum the axis gets a default: m
    // = 10 makes e 2.78, so the tick is 10 and the top 40.
    if (!(m >= 0.0001)) {
        m = 10;
        d = 10;
    } else
        d = m > 1000 ? 1000 : (m > 100 ? 100 : 10);
    const double e = m * 0.25 / 0.9;
    // The whole part, held within a range where the quarter steps stay exact.
    double f = std::floor(std::min(e, 1e15));
    const double groups = std::floor(f / d);
    // Less than one unit over a multiple does not start a new group: e = 100.5 keeps the tick at
    // 100. Below 1 the tick is raised to 1, so top cannot become 0.
    if (e - d * groups >= 1)
        f = d * (groups + 1);
    else
        f = std::max(f, 1.0);
    top = 4 * f;
    thousands = top >= 10000;
    step = thousands ? f / 1000 : f;
}

void CFlowBarChart::DrawNumber(CDC* dc, CRect rc, double value, int decimals, bool percent, UINT format)
{
    // Half a hundredth is added and the surplus digits are cut off, which rounds to two decimals:
    // 12.346 becomes 12.351 and prints as 12.35. For whole axis labels it keeps a value just under
    // an integer from dropping to the one below.
    value += 0.005;
    CString text;
    if (percent)
        text = u"%";
    const double whole = std::floor(value);
    CString part;
    part.Format(u"%d", qv::SaturateCast<int>(whole));
    text = part + text;
    if (decimals >= 1 && decimals <= 4) {
        const double scale = std::pow(10.0, decimals);
        const int fraction = (int)((value - whole) * scale);
        CString digits;
        // The padding keeps leading zeros of the fraction: 1.05 must give .05 and not .5.
        digits.Format(u".%0*d", decimals, fraction);
        text = part + digits + (percent ? u"%" : u"");
    }
    dc->DrawText(text, &rc, format);
}

void CFlowBarChart::DrawFrame(CDC* dc)
{
    const int CL = m_rc.left, CT = m_rc.top, CR = m_rc.right, CB = m_rc.bottom;
    const int h = CB - CT;
    // Draw places its bars with these members, so they have to be set first. The left 15 percent
    // holds the tick labels, and the base lies below the unit row and the plot: with a top of 0
    // and a height of 200 the plot is 132 high and the base is at 154.
    m_nPlotWidth = (int)(0.85 * (CR - CL));
    m_nPlotHeight = (int)(0.66 * h);
    m_nLeft = CL + (int)(0.15 * (CR - CL));
    m_nBase = CT + 2 + (int)(0.1 * h) + m_nPlotHeight;
    double step = 0;
    bool thousands = false;
    CalcScale(m_dTop, step, thousands);
    if (m_nMode == 0)
        m_strUnit = thousands ? u"单位(千手)" : u"单位(手)";
    else
        m_strUnit = thousands ? u"单位(千万元)" : u"单位(万元)";

    CFont* old = dc->SelectObject(&CCommonFun::m_fnWordHeight12);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(RGB(255, 0, 0));
    CRect unit(CL + 2, CT + 2, CR, CT + 2 + (int)(0.1 * h));
    dc->DrawText(m_strUnit, &unit, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    CRect axis(CL + 2, m_nBase, CR, m_nBase + (int)(0.1 * h));
    dc->DrawText(u"分类", &axis, DT_LEFT | DT_VCENTER | DT_SINGLELINE);

    DottedLine(dc, m_nLeft, m_nBase, m_nLeft + m_nPlotWidth, m_nBase);
    DottedLine(dc, m_nLeft, m_nBase, m_nLeft, m_nBase - m_nPlotHeight);
    dc->SelectObject(&CCommonFun::m_fnArialDigitHeigt14);
    for (int i = 0; i <= 4; ++i) {
        // Multiplying before dividing lets i = 4 land exactly on the top of the plot.
        const int y = m_nBase - m_nPlotHeight * i / 4;
        DottedLine(dc, m_nLeft, y, m_nLeft + m_nPlotWidth, y);
        CRect label(CL, y - 8, m_nLeft - 2, y + 8);
        DrawNumber(dc, label, i * step, 0, false, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
    }

    dc->SelectObject(&CCommonFun::m_fnWordHeight12);
    const int top = CB - (int)(0.1 * h) - 10;
    const int bottom = CB - 10;
    const int middle = CL + (CR - CL) / 2;
    const int boxY = top + (bottom - top - 12) / 2;
    dc->FillSolidRect(CL + 2 + 6, boxY, 12, 12, m_crIn);
    dc->SetTextColor(kGrey);
    CRect in(CL + 2 + 6 + 24, top, middle, bottom);
    dc->DrawText(u"流入", &in, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    dc->FillSolidRect(middle + 6, boxY, 12, 12, m_crOut);
    CRect out(middle + 6 + 24, top, CR, bottom);
    dc->DrawText(u"流出", &out, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    dc->SelectObject(old);
}

void CFlowBarChart::Draw(CDC* dc)
{
    DrawFrame(dc);
    // A class takes a third of the plot, and a bar 40 percent of that. Inflow starts at 0.1 and
    // outflow at 0.5 of the slot, moved apart by one pixel each: in a plot 300 wide the first pair
    // runs from 9 to 49 and from 51 to 91.
    const double u = m_nPlotWidth / 3.0;
    const double w = u * 0.4;
    const int h = m_rc.Height();
    // Same limit as in CalcScale, so the bar labels use the unit that the axis names.
    const bool thousands = m_dTop >= 10000;
    CFont* old = dc->SelectObject(&CCommonFun::m_fnWordHeight12);
    auto bar = [&](double left, double value, COLORREF colour, COLORREF shade, double textLeft, double textRight) {
        // A negative value gets a bar of height 0, while its label still shows the figure.
        const double ratio = m_dTop > 0 ? std::clamp(value / m_dTop, 0.0, 1.0) : 0.0;
        const int height = (int)(m_nPlotHeight * ratio);
        CCommonFun::DrawBar(dc, colour, CPoint((int)left, m_nBase), (int)w, height, 0, 1, shade, shade);
        CString text;
        text.Format(u"%.1f", thousands ? value / 1000 : value);
        CRect rc((int)textLeft, m_nBase - height - 12, (int)textRight, m_nBase - height);
        dc->DrawText(text, &rc, DT_CENTER | DT_BOTTOM | DT_SINGLELINE);
    };
    // The middle name gets ten more pixels, five from each neighbour.
    static const int kShiftLeft[3] = {0, -5, 5};
    static const int kShiftRight[3] = {-5, 5, 0};
    for (int c = 0; c < 3; ++c) {
        dc->SetTextColor(kClassColours[c]);
        const double slot = m_nLeft + u * c;
        bar(m_nLeft + u * (c + 0.1) - 1, m_values[c], kClassColours[c], m_crIn, slot, slot + u / 2);
        bar(m_nLeft + u * (c + 0.5) + 1, m_values[3 + c], kClassColours[c], m_crOut, slot + u / 2, slot + u);
        CRect name((int)slot + kShiftLeft[c], m_nBase, (int)(slot + u) + kShiftRight[c], m_nBase + (int)(0.1 * h));
        dc->DrawText(kClasses[c], &name, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    dc->SelectObject(old);
}

// ---- the unit ----

CStockCJFXWnd::CStockCJFXWnd() { m_amountChart.SetFlowColors(RGB(255, 153, 0), RGB(0, 102, 255)); }

CStockCJFXWnd::~CStockCJFXWnd()
{
    // A negative index means that no request is standing.
    if (CRecvDataEngine* engine = Engine(); engine != nullptr && m_nReqIndex >= 0)
        engine->DelReq(m_nReqIndex, true);
}

GUID CStockCJFXWnd::GetGUID() { return {0x2FC98C21, 0xCC4F, 0x4D32, {0xB9, 0x89, 0xFE, 0x4B, 0x04, 0xE7, 0xB9, 0x27}}; }

LRESULT CStockCJFXWnd::ProcessCommand(UINT id, LPARAM param)
{
    if (id != UCMD_SETSTOCK || param == 0)
        return 0;
    // With this id, param must point to a UNIT_SETSTOCK that stays valid during the call.
    const UNIT_SETSTOCK* s = reinterpret_cast<const UNIT_SETSTOCK*>(param);
    SetStock(s->strCode, s->nMarket);
    if (m_hWnd != 0)
        Invalidate();
    return 1;
}

void CStockCJFXWnd::ClearValues()
{
    std::memset(m_values, 0, sizeof(m_values));
    m_bReady = false;
    GiveCharts();
}

void CStockCJFXWnd::GiveCharts()
{
    // Layout of m_values: 0-2 volume in, 3-5 volume out, 6-8 amount in, 9-11 amount out.
    const double volumes[6] = {(double)m_values[0], (double)m_values[1], (double)m_values[2],
                               (double)m_values[3], (double)m_values[4], (double)m_values[5]};
    const double amounts[6] = {(double)m_values[6], (double)m_values[7],  (double)m_values[8],
                               (double)m_values[9], (double)m_values[10], (double)m_values[11]};
    m_volumeChart.SetValues(volumes);
    m_amountChart.SetValues(amounts);
}

// The flag decides what an opening price of 0 means: engine updates pass true and zero the
// figures, SetStock passes false and keeps what is there. After a change of security that is
// zeros, since ClearValues ran before.
void CStockCJFXWnd::ReadFlows(bool zeroWithoutOpen)
{
    // Cleared first, so that without a quote manager open is 0 and no figures of the former
    // security are read.
    std::memset(&m_quote, 0, sizeof(m_quote));
    if (CQuoteMng* quotes = CTickvaultContext::GetQuoteMng())
        quotes->GetRecord((unsigned short)m_nMarket, m_strStockCode, m_quote, false);
    m_nTime = m_quote.time;
    // The flow fields are read by byte offset from the record's start, amount and volume
    // alternating from 260 to 304, so a change to the layout of QUOTEREC must be carried over
    // here.
    const BYTE* flows = reinterpret_cast<const BYTE*>(&m_quote) + 260;
    auto field = [&](int offset) { return tv::GetI32(flows + (offset - 260)); };
    if (m_quote.open != 0) {
        // Volumes in lots (whole-number division), amounts as they stand.
        const int volumeAt[6] = {264, 272, 280, 288, 296, 304};
        const int amountAt[6] = {260, 268, 276, 284, 292, 300};
        for (int i = 0; i < 6; ++i) {
            // The division truncates: 1250 becomes 12 and 99 becomes 0.
            m_values[i] = field(volumeAt[i]) / 100;
            m_values[6 + i] = field(amountAt[i]);
        }
    } else if (zeroWithoutOpen)
        std::memset(m_values, 0, sizeof(m_values));
    GiveCharts();
    m_bReady = true;
}

void CStockCJFXWnd::SetStock(const CString& code, int market)
{
    // Has to compare before the members are overwritten below. Setting the same security again
    // keeps its figures on screen.
    if (market != m_nMarket || code.CompareNoCase(m_strStockCode) != 0 || !m_bReady)
        ClearValues();
    CRecvDataEngine* engine = Engine();
    if (engine != nullptr && m_nReqIndex >= 0)
        engine->DelReq(m_nReqIndex, true);
    m_nReqIndex = -1;
    m_nMarket = market;
    m_strStockCode = code;
    m_strCode = code;
    m_wMarket = (WORD)market;
    m_bReady = false;
    // Must precede the request, which takes the security's index from m_quote.
    ReadFlows(false);
    if (m_hWnd != 0)
        Invalidate();
    // The request names the window as its receiver, so none is placed before the window exists.
    if (engine != nullptr && m_hWnd != 0) {
        _ReqDataMsg req;
        req.nType = REQTYPE_QUOTE_CHANGES;
        req.nKind = REQKIND_STANDING;
        req.hWnd = m_hWnd;
        req.stock.market = (uint16_t)market;
        req.stock.index = m_quote.index;
        req.nTimeOut = 60;
        engine->Request(&req, &m_nReqIndex, true);
    }
}

LRESULT CStockCJFXWnd::OnEngineData(UINT type, LPARAM)
{
    if (type != REQTYPE_QUOTE_CHANGES)
        return 0;
    // The message serves as a signal; the figures come from the quote manager's record, not from
    // the message data.
    ReadFlows(true);
    // No background erase is needed, as CustomDraw fills the whole client area itself.
    if (m_hWnd != 0)
        Invalidate(FALSE);
    return 0;
}

void CStockCJFXWnd::CustomDraw(CPaintDC* dc)
{
    CRect rc;
    GetClientRect(&rc);
    CRect clip;
    dc->GetClipBox(&clip);
    CRect meet;
    if (!meet.IntersectRect(&clip, &rc))
        return;
    const int L = rc.left, T = rc.top, R = rc.right, B = rc.bottom;
    CRect title(L, T, R, T + 20);
    dc->FillSolidRect(&title, RGB(48, 48, 48));
    CPen* oldPen = dc->SelectObject(&UnitServices().FramePen());
    // With a filling brush, Rectangle would paint over the title's background.
    CGdiObject* oldBrush = dc->SelectStockObject(NULL_BRUSH);
    dc->Rectangle(&title);
    dc->SelectObject(oldBrush);
    CFont* oldFont = dc->SelectObject(&CCommonFun::m_fnWordHeight12);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(RGB(255, 255, 255));
    dc->DrawText(u"T+0主力分析", &title, DT_CENTER | DT_VCENTER | DT_SINGLELINE);

    const int H = T + 20;
    dc->FillSolidRect(L, H, R - L, B - H, RGB(0, 0, 0));
    dc->MoveTo(L, H);
    dc->LineTo(L, B);
    dc->MoveTo(L, H);
    dc->LineTo(R, H);

    CString when;
    int date = 0, time = 0;
    // The two results are packed decimals: a time of 93005 is split into 09:30:05. Without a
    // usable time just the caption is shown.
    if (m_nTime > 0 && tv::LocalDateTime(m_nTime, date, time))
        when.Format(u"时间：%04d-%02d-%02d %02d:%02d:%02d", date / 10000, date / 100 % 100, date % 100, time / 10000,
                    time / 100 % 100, time % 100);
    else
        when = u"时间：";
    dc->SetTextColor(RGB(255, 255, 0));
    CRect row(L + 7, H, R, H + 20);
    dc->DrawText(when, &row, DT_LEFT | DT_VCENTER | DT_SINGLELINE);

    const int M = L + (R - L) / 2;
    dc->MoveTo(M, H + 20);
    dc->LineTo(M, B);
    dc->MoveTo(L, H + 20);
    dc->LineTo(R, H + 20);
    dc->SelectObject(oldPen);

    dc->SetTextColor(kGrey);
    CRect left(L + 5 + 2, H + 20 + 2, M - 5, H + 20 + 2 + 20);
    dc->DrawText(u"主力成交", &left, DT_LEFT | DT_TOP | DT_SINGLELINE);
    CRect right(M + 5 + 2, H + 20 + 2, R - 5, H + 20 + 2 + 20);
    dc->DrawText(u"主力资金", &right, DT_LEFT | DT_TOP | DT_SINGLELINE);

    // The charts begin 15 percent down the black area, below the captions, and share the width at
    // the middle line.
    const int top = H + (int)(0.15 * (B - H));
    CRect volume(L, top, M, B), amount(M, top, R, B);
    volume.DeflateRect(5, 5);
    amount.DeflateRect(5, 5);
    m_volumeChart.SetRect(volume);
    m_amountChart.SetRect(amount);
    m_volumeChart.Draw(dc);
    m_amountChart.Draw(dc);
    dc->SelectObject(oldFont);
}
