// The drawing routines of the indicator figures, one per line style. Bars are placed by their
// time-axis index, values by the figure's scale (or the price chart's, for overlays).
#include <algorithm>
#include <cmath>
#include <vector>

#include "grafmint/ATTFigure.h"
#include "grafmint/ChartViewBase.h"
#include "grafmint/DayLineBase.h"
#include "grafmint/FigureMath.h"
#include "platform/Gdi.h"
#include "tickvault/CommonFun.h"

using namespace grafmint;

namespace {

// Overlay values below this count as absent and are not drawn, so zero and negative values leave a
// gap instead of pulling the price scale's marks to the bottom.
constexpr double kOverlayFloor = 1e-7;

// For these codes the row columns 0 to 3 are drawn as open, high, low and close.
bool IsPriceChartCode(DWORD att) { return att == 10 || att == 43; }

// Selects a GDI object for the scope of a routine.
template <class T> class Selected
{
public:
    // The object must be declared before its Selected. Locals are destroyed in reverse order, so
    // the old object is back in the device context before the new one is deleted.
    Selected(CDC* dc, T* obj) : m_dc(dc), m_old(dc->SelectObject(obj)) {}
    ~Selected() { m_dc->SelectObject(m_old); }

private:
    CDC* m_dc;
    T* m_old;
};

// The background of the device context is the pane's while overlays draw (dashed pens).
class PaneBackground
{
public:
    // Without a pane the background colour is black.
    PaneBackground(CDC* dc, CChartViewBase* pane) : m_dc(dc), m_old(dc->SetBkColor(pane ? pane->m_crBack : 0)) {}
    ~PaneBackground() { m_dc->SetBkColor(m_old); }

private:
    CDC* m_dc;
    COLORREF m_old;
};

// LineTo leaves out its end point, so the pixel at y2 is not painted. Callers that need it pass
// one more, as in yl + 1, and equal ends draw nothing.
void VLine(CDC* dc, int x, int y1, int y2)
{
    dc->MoveTo(x, y1);
    dc->LineTo(x, y2);
}

// Both ends are included and may come in either order, so equal values still give a bar one pixel
// high.
void FillBetween(CDC* dc, int left, int right, int y1, int y2, COLORREF c)
{
    const int top = std::min(y1, y2), bottom = std::max(y1, y2);
    dc->FillSolidRect(left, top, right - left + 1, bottom - top + 1, c);
}

// The time-axis indices [from, to] of the visible bars whose marks can reach what the DC paints:
// a pane painted in part (its newest bar at a quote) goes over those bars alone. A bar's marks
// reach half a place and an arrow's width beside it, wide pens half their width more.
struct Span
{
    int from, to;
};

// Solves the placing formula for the bar index at both edges of the clip box, widened by the
// reach. With a pitch of 9, a step of 1, first bar 100, left edge 0 and a box from 450 to 459, the
// reach is 41 and the bounds are 144.9 and 155.1, so bars 144 to 156 are drawn.
Span PaintedSpan(CDC* dc, const RECT* area, const AXISPARAM& geometry, const AXISPARAM* axis)
{
    Span s {axis->nFirstVisible, axis->nLastVisible};
    RECT box {};
    const int kind = dc->GetClipBox(&box);
    // Nothing is to be painted, and an end before the start makes the callers' loops run zero
    // times.
    if (kind == NULLREGION)
        return {0, -1};
    // Without a usable clip box or pitch the limits can't be worked out, so the full visible range
    // is drawn.
    if (kind == ERROR || !(geometry.dPitch > 0))
        return s;
    const double pitch = geometry.dPitch, perIndex = pitch / (geometry.nStep ? geometry.nStep : 1);
    const double reach = pitch + 32;
    // x(a) = (a - first) * perIndex + pitch / 2 + left, as XFromValueX places a bar.
    const double lo = geometry.nFirstVisible + (box.left - reach - area->left - pitch / 2) / perIndex;
    const double hi = geometry.nFirstVisible + (box.right + reach - area->left - pitch / 2) / perIndex;
    // The limit is compared as a double before it is cast, which keeps a far-off clip box from
    // overflowing the int. The result stays inside the visible range.
    if (std::isfinite(lo) && lo > s.from)
        s.from = lo >= s.to ? s.to : int(std::floor(lo));
    if (std::isfinite(hi) && hi < s.to)
        s.to = hi <= s.from ? s.from : int(std::ceil(hi));
    return s;
}

} // namespace

// Gives the price figure whose scale an overlay must use, or null when the figure should use its
// own. Being flagged as an overlay is not enough: the figure must also be in the owner's current
// pane.
CATTFigure* CATTFigure::OverlayPriceFigure()
{
    if (!m_property.bOverlay || !m_pOwner || !m_pOwner->m_pCurView)
        return nullptr;
    CChartViewBase* pane = m_pOwner->m_pCurView;
    bool mine = false;
    for (INT_PTR i = 0; i < pane->m_arrFigures.GetSize() && !mine; ++i)
        mine = pane->m_arrFigures[i] == this;
    return mine ? pane->GetKLine() : nullptr;
}

void CATTFigure::Draw(CChartViewBase* pane, CDC* dc, RECT* area, AXISPARAM* axis)
{
    if (!dc || !axis || m_bBusy)
        return;
    if (!m_pBars || m_nBarCount <= 0 || m_property.bHidden || !m_pRows)
        return;
    const int saved = dc->SaveDC();
    // The clip is narrowed before any routine runs, because PaintedSpan reads it back to choose
    // the bars. RestoreDC at the end undoes it together with anything else left changed.
    if (area)
        dc->IntersectClipRect(area);
    RECT whole {0, 0, 0, 0};
    RECT* r = area ? area : &whole;
    // Lines are drawn in ascending order, so a higher line covers a lower one where they cross.
    for (int k = 0; k < 21; ++k) {
        switch (m_property.byStyle[k]) {
        case 2: DrawCandlestick(pane, dc, r, axis, k); break;
        case 3: DrawSolid(pane, dc, r, axis, k); break;
        case 4: DrawBaseLine(dc, r, axis, k); break;
        case 5: DrawDot(dc, r, axis, k); break;
        case 6: DrawStick(dc, r, axis, k); break;
        case 7: DrawLineOnClose(dc, r, axis, k); break;
        case 8: DrawOHLC(dc, r, axis, k); break;
        case 9: DrawMike(dc, r, axis, k); break;
        case 10: DrawKagi(dc, r, axis, k); break;
        case 11: DrawRect(dc, r, axis, k); break;
        case 12: Draw3DRect(dc, r, axis, k); break;
        case 13:
            // This style stands on another line of the same figure, which is looked up from the
            // styles of all lines.
            DrawStickOnLine(dc, r, axis, k, FindStickOnLineBase(reinterpret_cast<const char*>(m_property.byStyle)));
            break;
        case 14: DrawVerticalLine(pane, dc, r, axis, k); break;
        case 16: DrawExchangeArrow(pane, dc, r, axis, k); break;
        default: break;
        }
    }
    // A second pass puts the selection marks over all lines; drawn within the first, later lines
    // could cover them.
    for (int k = 0; k < 21; ++k)
        if (m_bSelected[k])
            DrawHitSign(pane, dc, r, axis, k);
    dc->RestoreDC(saved);
}

void CATTFigure::DrawSolid(CChartViewBase* pane, CDC* dc, RECT* area, AXISPARAM* axis, int k)
{
    CATTFigure* price = OverlayPriceFigure();
    PaneBackground bk(dc, pane);
    CPen pen(m_property.byPenStyle[k], m_property.byWidth[k], m_property.crColor[k < 20 ? k : 0]);
    Selected<CPen> sel(dc, &pen);
    std::vector<POINT> pts;
    // Goes over the full visible range and not the painted span: a dash pattern starts at the
    // first point, so starting elsewhere would shift the dashes against what is already on screen.
    for (int a = axis->nFirstVisible; a <= axis->nLastVisible; ++a) {
        const int d = GetDataIdxOfAxisTime(a);
        // nBegin is the first bar with a value and nEnd is one past the last. Skipped bars add no
        // point, so the line runs straight across a gap.
        if (d < 0 || d < m_property.nBegin[k] || d >= m_property.nEnd[k])
            continue;
        const int v = qv::SaturateCast<int>(RowValue(d, k));
        if (price && v < kOverlayFloor)
            continue;
        const int y = price ? price->YFromValueY(v, area) : YFromValueY(v, area);
        pts.push_back(POINT {XFromValueX(a, area), y});
    }
    // A line needs two points; a single bar with a value draws nothing.
    if (pts.size() >= 2)
        dc->Polyline(pts.data(), int(pts.size()));
}

void CATTFigure::DrawBaseLine(CDC* dc, RECT* area, AXISPARAM*, int k)
{
    CPen pen(PS_SOLID, 1, m_property.crColor[k < 20 ? k : 0]);
    Selected<CPen> sel(dc, &pen);
    // The level is taken from the first row and holds for the full width, whatever bars are
    // visible.
    const int y = YFromValueY(qv::SaturateCast<int>(RowValue(0, k)), area);
    dc->MoveTo(area->left, y);
    dc->LineTo(area->right, y);
}

void CATTFigure::DrawDot(CDC* dc, RECT* area, AXISPARAM* axis, int k)
{
    const COLORREF colour = m_property.crColor[k < 20 ? k : 0];
    CPen rise(PS_SOLID, 1, CCommonFun::GetColorEx(1)), fall(PS_SOLID, 1, CCommonFun::GetColorEx(-1));
    CPen* oldPen = dc->GetCurrentPen();
    CGdiObject* oldBrush = dc->SelectStockObject(NULL_BRUSH);
    const Span span = PaintedSpan(dc, area, m_axis, axis);
    for (int a = span.from; a <= span.to; ++a) {
        const int d = GetDataIdxOfAxisTime(a);
        if (d < 0 || d < m_property.nBegin[k])
            continue;
        const int x = XFromValueX(a, area), y = YFromValueY(qv::SaturateCast<int>(RowValue(d, k)), area);
        if (m_dwATT == 8) {
            // For this code, column 5 above zero picks the rising pen, and zero or less the
            // falling one. The circle stays empty because of the null brush.
            dc->SelectObject(RowValue(d, 5) > 0 ? &rise : &fall);
            dc->Ellipse(x - 2, y - 2, x + 2, y + 2);
        } else {
            dc->FillSolidRect(x - 2, y - 2, 2, 2, colour);
        }
    }
    // The pens are locals, so they must be out of the device context before the routine ends.
    dc->SelectObject(oldPen);
    dc->SelectObject(oldBrush);
}

void CATTFigure::DrawStick(CDC* dc, RECT* area, AXISPARAM* axis, int k)
{
    CPen positive(PS_SOLID, 1, 0x403FFF), negative(PS_SOLID, 1, 0xFFFF00);
    CPen* old = dc->SelectObject(&positive);
    const int y0 = YFromValueY(0, area);
    const Span span = PaintedSpan(dc, area, m_axis, axis);
    for (int a = span.from; a <= span.to; ++a) {
        const int d = GetDataIdxOfAxisTime(a);
        if (d < 0 || d < m_property.nBegin[k])
            continue;
        const int v = qv::SaturateCast<int>(RowValue(d, k));
        bool up = v >= 0;
        // Here the colour follows the bar and not the sign of the value. A close equal to the open
        // counts as up.
        if (m_dwATT == 11)
            up = !(m_pBars[d].close < m_pBars[d].open);
        dc->SelectObject(up ? &positive : &negative);
        // Runs from the zero line to the value, upwards or downwards. A value of zero draws
        // nothing.
        VLine(dc, XFromValueX(a, area), y0, YFromValueY(v, area));
    }
    dc->SelectObject(old);
}

void CATTFigure::DrawLineOnClose(CDC* dc, RECT* area, AXISPARAM* axis, int)
{
    if (!IsPriceChartCode(m_dwATT))
        return;
    CPen pen(PS_SOLID, 1, m_property.crColor[0]);
    Selected<CPen> sel(dc, &pen);
    std::vector<POINT> pts;
    for (int a = axis->nFirstVisible; a <= axis->nLastVisible; ++a) {
        const int d = GetDataIdxOfAxisTime(a);
        // Column 3 is the close, whichever line k carries the style.
        if (d >= 0)
            pts.push_back(POINT {XFromValueX(a, area), YFromValueY(qv::SaturateCast<int>(RowValue(d, 3)), area)});
    }
    if (pts.size() >= 2)
        dc->Polyline(pts.data(), int(pts.size()));
}

void CATTFigure::DrawOHLC(CDC* dc, RECT* area, AXISPARAM* axis, int)
{
    if (!IsPriceChartCode(m_dwATT))
        return;
    CPen pen(PS_SOLID, 1, m_property.crColor[0]);
    Selected<CPen> sel(dc, &pen);
    const Span span = PaintedSpan(dc, area, m_axis, axis);
    for (int a = span.from; a <= span.to; ++a) {
        const int d = GetDataIdxOfAxisTime(a);
        if (d < 0)
            continue;
        const int x = XFromValueX(a, area);
        const int yo = YFromValueY(qv::SaturateCast<int>(RowValue(d, 0)), area),
                  yh = YFromValueY(qv::SaturateCast<int>(RowValue(d, 1)), area);
        const int yl = YFromValueY(qv::SaturateCast<int>(RowValue(d, 2)), area),
                  yc = YFromValueY(qv::SaturateCast<int>(RowValue(d, 3)), area);
        // The extra pixel makes the low itself visible, and a bar with equal high and low still
        // shows a dot.
        VLine(dc, x, yh, yl + 1);
        // The open tick covers x - 2 and x - 1 and the close tick x + 1 and x + 2, so both touch
        // the stem without widening it.
        dc->MoveTo(x - 2, yo);
        dc->LineTo(x, yo);
        dc->MoveTo(x + 1, yc);
        dc->LineTo(x + 3, yc);
    }
}

void CATTFigure::DrawCandlestick(CChartViewBase*, CDC* dc, RECT* area, AXISPARAM* axis, int)
{
    if (m_dwATT != 6 && !IsPriceChartCode(m_dwATT))
        return;
    const COLORREF cRise = m_property.crColor[0], cFall = m_property.crColor[1], cFlat = m_property.crColor[2];
    CPen penRise(PS_SOLID, 1, cRise), penFall(PS_SOLID, 1, cFall), penFlat(PS_SOLID, 1, cFlat);
    CPen* oldPen = dc->SelectObject(&penRise);
    const bool hollow = m_property.bHollowRise != 0;
    // Half the body width: a pitch of 9 gives 3 and a body 7 pixels wide. Below a pitch of 3 it is
    // 0 and the bar shrinks to its stem.
    const int w = int(m_axis.dPitch / 3);

    // Signal colouring: bars held by a buy row rise, the others fall.
    const _SIG_TABLE* sig = nullptr;
    int sigCount = 0;
    // Signal colours apply only if there is at least one buy row, which has kind 0. With other
    // rows alone, the bars keep their price colours.
    bool anyBuy = false;
    if (m_pOwner && m_pOwner->m_bSignalColor && m_pOwner->m_arrSignals.GetSize() > 0) {
        sig = m_pOwner->m_arrSignals.GetData();
        sigCount = int(m_pOwner->m_arrSignals.GetSize());
        for (int i = 0; i < sigCount && !anyBuy; ++i)
            anyBuy = sig[i].nKind == 0;
    }
    // A buy row holds the bars from its own nBar up to, but not including, the nBar of the next
    // row, and the last row holds all bars after it. With a buy at 10 and another kind at 15, bars
    // 10 to 14 are held. The rows must be in ascending order of nBar.
    auto heldByBuy = [&](int a) {
        for (int i = 0; i < sigCount; ++i) {
            if (sig[i].nKind != 0 || a < sig[i].nBar)
                continue;
            if (i == sigCount - 1 || a < sig[i + 1].nBar)
                return true;
        }
        return false;
    };

    const Span span = PaintedSpan(dc, area, m_axis, axis);
    for (int a = span.from; a <= span.to; ++a) {
        const int d = GetDataIdxOfAxisTime(a);
        if (d < 0)
            continue;
        const int x = XFromValueX(a, area);
        const int yo = YFromValueY(qv::SaturateCast<int>(RowValue(d, 0)), area),
                  yh = YFromValueY(qv::SaturateCast<int>(RowValue(d, 1)), area);
        const int yl = YFromValueY(qv::SaturateCast<int>(RowValue(d, 2)), area),
                  yc = YFromValueY(qv::SaturateCast<int>(RowValue(d, 3)), area);
        const int diff = qv::SaturateCast<int>(RowValue(d, 3) - RowValue(d, 0));
        CPen* byPrice = diff > 0 ? &penRise : diff < 0 ? &penFall : &penFlat;
        bool rising = diff > 0;
        CPen* pen = byPrice;
        COLORREF fill = diff > 0 ? cRise : cFall;
        // Signals replace the body colour, but in the filled style the stem keeps the pen chosen
        // by price. In the hollow style the pen follows the signal too, because it draws the
        // outline.
        if (anyBuy) {
            rising = heldByBuy(a);
            fill = rising ? cRise : cFall;
            if (hollow)
                pen = rising ? &penRise : &penFall;
        }
        dc->SelectObject(pen);
        // Equal open and close have no body, and neither has a bar too narrow for one: a stem and
        // a cross stroke take its place.
        if (yo == yc || w == 0) {
            VLine(dc, x, yh, yl + 1);
            dc->MoveTo(x - w, yc);
            dc->LineTo(x + w + 1, yo);
            continue;
        }
        if (hollow && rising) {
            // The stem is drawn in two parts, above the close and below the open, so that it does
            // not show through the empty body of a rising bar.
            VLine(dc, x, yh, yc);
            VLine(dc, x, yo, yl + 1);
            dc->MoveTo(x - w, yc);
            dc->LineTo(x + w, yc);
            dc->LineTo(x + w, yo);
            dc->LineTo(x - w, yo);
            dc->LineTo(x - w, yc);
        } else {
            VLine(dc, x, yh, yl + 1);
            // The stem goes first and the body covers its middle. In the hollow style a bar that
            // is not rising is the filled one.
            FillBetween(dc, x - w, x + w, yc, yo, hollow ? (anyBuy ? fill : cFall) : fill);
        }
    }
    dc->SelectObject(oldPen);
}

void CATTFigure::DrawKagi(CDC* dc, RECT* area, AXISPARAM* axis, int)
{
    if (m_dwATT != 10)
        return;
    const COLORREF thick = m_property.crColor[0];
    CPen thin(PS_SOLID, 1, m_property.crColor[1]);
    Selected<CPen> sel(dc, &thin);
    const double pitch = m_axis.dPitch;
    const int w = int(pitch / 3);
    auto Y = [&](int v) { return YFromValueY(v, area); };
    // The direction of the first bar starts the chain, and a flat bar counts as down. Draw has
    // already made sure that there is a bar.
    bool up = m_pBars[0].close > m_pBars[0].open;
    int prevX = 0;
    // Starts at the first bar even if it is far left of the view, because the direction at any bar
    // depends on all turns before it. Bars outside the view only carry the direction and prevX
    // forward.
    for (int d = 0; d < m_nBarCount; ++d) {
        const UNIKDATA& b = m_pBars[d];
        bool turnUp = false, turnDown = false;
        if (d > 0) {
            const UNIKDATA& p = m_pBars[d - 1];
            // An upward run turns when a falling bar closes below the previous open: with a
            // previous open of 10, a bar from 12 to 9 turns it down. The test for a downward run
            // is the mirror image. A bar that merely moves against the run does not turn it.
            if (up && b.open > b.close && p.open > b.close)
                turnDown = true;
            else if (!up && b.open < b.close && p.open < b.close)
                turnUp = true;
        }
        const int a = GetTimeAxisIdxOfData(d);
        const bool visible = a >= axis->nFirstVisible && a <= axis->nLastVisible;
        // A bar without a place on the time axis keeps the x of the one before, so the next joint
        // still starts from a real position.
        const int x = a >= 0 ? XFromValueX(a, area) : prevX;
        if (visible) {
            const int O = Y(b.open), C = Y(b.close);
            const bool joint = d > 0;
            // P and Q are the previous bar's open and close. The first bar has none and uses its
            // own values.
            const int P = joint ? Y(m_pBars[d - 1].open) : O, Q = joint ? Y(m_pBars[d - 1].close) : C;
            // Bridges the gap from the previous bar with a thick band that sits on the previous
            // close. It is two thirds of the pitch high, 6 pixels at a pitch of 9, and drawn for
            // rising bars only.
            auto jointBlock = [&] {
                if (joint && b.open < b.close)
                    FillBetween(dc, prevX - w, x + w, Q - qv::SaturateCast<int>(pitch * 2 / 3), Q, thick);
            };
            auto jointLine = [&] {
                if (joint) {
                    dc->MoveTo(x, O);
                    dc->LineTo(prevX - 1, Q);
                }
            };
            // The stroke changes its width at the previous open: thin from the open up to it, then
            // thick from there to the close.
            if (turnUp) {
                VLine(dc, x, O, P - 1);
                jointLine();
                FillBetween(dc, x - w, x + w, P, C, thick);
            } else if (turnDown) {
                FillBetween(dc, x - w, x + w, P, O, thick);
                jointBlock();
                VLine(dc, x, P, C);
            } else if (up) {
                FillBetween(dc, x - w, x + w, O, C, thick);
                jointBlock();
            } else {
                VLine(dc, x, O, C);
                jointLine();
            }
        }
        if (turnUp)
            up = true;
        else if (turnDown)
            up = false;
        prevX = x;
        // Bars are in time order, so nothing after this one can be visible.
        if (a > axis->nLastVisible)
            break;
    }
}

void CATTFigure::DrawRect(CDC* dc, RECT* area, AXISPARAM* axis, int k)
{
    CPen penK(PS_SOLID, 1, m_property.crColor[k < 20 ? k : 0]);
    CPen pen0(PS_SOLID, 1, m_property.crColor[0]), pen1(PS_SOLID, 1, m_property.crColor[1]);
    CBrush brush1(m_property.crColor[1]);
    CPen* oldPen = dc->GetCurrentPen();
    CBrush* oldBrush = dc->GetCurrentBrush();
    const int half = int(m_axis.dPitch / 3);
    const int y0 = YFromValueY(0, area);
    // Volume codes take their look from the bar: falling bars are filled with colour 1, the others
    // are outlined in colour 0. Other codes are outlined in the colour of their line.
    const bool volume = m_dwATT == 11 || m_dwATT == 42;
    const Span span = PaintedSpan(dc, area, m_axis, axis);
    for (int a = span.from; a <= span.to; ++a) {
        const int d = GetDataIdxOfAxisTime(a);
        if (d < 0 || d < m_property.nBegin[k])
            continue;
        const int x = XFromValueX(a, area), y = YFromValueY(qv::SaturateCast<int>(RowValue(d, k)), area);
        if (volume && m_pBars[d].close < m_pBars[d].open) {
            dc->SelectObject(&pen1);
            dc->SelectObject(&brush1);
        } else {
            dc->SelectObject(volume ? &pen0 : &penK);
            dc->SelectStockObject(NULL_BRUSH);
        }
        // Rectangle leaves out its right and bottom edges, hence the added pixels: with half at 3
        // it covers x - 3 to x + 3. The smaller y comes first, so negative values hang below the
        // zero line.
        dc->Rectangle(x - half, std::min(y, y0), x + half + 1, std::max(y, y0) + 1);
    }
    dc->SelectObject(oldPen);
    dc->SelectObject(oldBrush);
}

void CATTFigure::Draw3DRect(CDC* dc, RECT* area, AXISPARAM* axis, int k)
{
    const int w = int(m_axis.dPitch / 3);
    const int y0 = YFromValueY(0, area);
    const Span span = PaintedSpan(dc, area, m_axis, axis);
    for (int a = span.from; a <= span.to; ++a) {
        const int d = GetDataIdxOfAxisTime(a);
        if (d < 0 || d < m_property.nBegin[k])
            continue;
        const double v = RowValue(d, k);
        // Negative values take colour 0 in place of the line's own colour.
        const COLORREF c = v >= 0 ? m_property.crColor[k < 20 ? k : 0] : m_property.crColor[0];
        const int x = XFromValueX(a, area), y = YFromValueY(qv::SaturateCast<int>(v), area);
        // At a pitch below 3 there is no room for a bar with depth, so a single pixel column is
        // drawn.
        if (w > 0)
            CCommonFun::DrawBar(dc, c, CPoint(x - w, std::max(y, y0)), 2 * w + 1, std::abs(y - y0), 0, 1);
        else
            FillBetween(dc, x, x, y, y0, c);
    }
}

void CATTFigure::DrawStickOnLine(CDC* dc, RECT* area, AXISPARAM* axis, int k, int baseLine)
{
    // Half the pitch to each side, wider than the third used elsewhere: at a pitch of 9 the bar is
    // 9 pixels wide and meets its neighbours.
    const int w = int(m_axis.dPitch / 2);
    const Span span = PaintedSpan(dc, area, m_axis, axis);
    for (int a = span.from; a <= span.to; ++a) {
        const int d = GetDataIdxOfAxisTime(a);
        if (d < 0 || d < m_property.nBegin[k])
            continue;
        const double base = RowValue(d, baseLine), v = RowValue(d, k);
        const COLORREF c = v >= 0 ? 0x0000FF : 0x00FFFF;
        const int x = XFromValueX(a, area);
        // The value is an offset from the base line, not a level of its own. A base of 500 with a
        // value of -20 gives a yellow bar from 500 down to 480, and a positive value gives a red
        // one above the base.
        const int y1 = YFromValueY(qv::SaturateCast<int>(base), area),
                  y2 = YFromValueY(qv::SaturateCast<int>(base + v), area);
        if (w > 0)
            CCommonFun::DrawBar(dc, c, CPoint(x - w, std::max(y1, y2)), 2 * w + 1, std::abs(y2 - y1), 0, 1);
        else
            FillBetween(dc, x, x, y1, y2, c);
    }
}

void CATTFigure::DrawVerticalLine(CChartViewBase* pane, CDC* dc, RECT* area, AXISPARAM* axis, int k)
{
    CATTFigure* price = OverlayPriceFigure();
    PaneBackground bk(dc, pane);
    // XOR tints what is already on the pane instead of covering it. These pens change a colour
    // channel by 30 at most, so lines and candles below stay readable.
    const int oldRop = dc->SetROP2(R2_XORPEN);
    CPen upPen(m_property.byPenStyle[k], m_property.byWidth[k], 0x0F1E0F);
    CPen downPen(m_property.byPenStyle[k], m_property.byWidth[k], 0x0F0F1E);
    CPen* old = dc->GetCurrentPen();
    const Span span = PaintedSpan(dc, area, m_axis, axis);
    for (int a = span.from; a <= span.to; ++a) {
        const int d = GetDataIdxOfAxisTime(a);
        if (d < 0 || d < m_property.nBegin[k] || d >= m_property.nEnd[k])
            continue;
        const double v1 = RowValue(d, 1), v2 = RowValue(d, 2);
        if (v1 < kOverlayFloor || v2 < kOverlayFloor)
            continue;
        auto Y = [&](double v) {
            return price ? price->YFromValueY(qv::SaturateCast<int>(v), area)
                         : YFromValueY(qv::SaturateCast<int>(v), area);
        };
        const int y1 = Y(v1), y2 = Y(v2);
        dc->SelectObject(y2 < y1 ? &upPen : &downPen);
        VLine(dc, XFromValueX(a, area), y2, y1);
    }
    dc->SelectObject(old);
    dc->SetROP2(oldRop);
}

namespace {

// A 15-pixel arrow of one-pixel columns: a shaft 3 wide and a head 9 wide and 5 tall whose
// columns shorten away from the centre. `tip` is the pixel row of its point.
void DrawArrow(CDC* dc, int x, int tip, bool upward, COLORREF colour)
{
    // The centre column has 15 pixels and its two neighbours have 14, each starting one pixel
    // further from the tip, so the shaft ends level. The columns at 2, 3 and 4 have 3, 2 and 1
    // pixels and form the head.
    for (int c = -4; c <= 4; ++c) {
        const int head = 5 - std::abs(c); // pixels of this column in the head
        const int len = std::abs(c) <= 1 ? 15 - std::abs(c) : head;
        // An upward arrow hangs below its tip. A downward one stands above it, so its start is
        // counted back from the column's last pixel, tip - |c|.
        const int from = upward ? tip + std::abs(c) : tip - std::abs(c) - len + 1;
        dc->FillSolidRect(x + c, from, 1, len, colour);
    }
}

} // namespace

void CATTFigure::DrawExchangeArrow(CChartViewBase* pane, CDC* dc, RECT* area, AXISPARAM* axis, int k)
{
    if (k != 18 && k != 19)
        return;
    CATTFigure* price = OverlayPriceFigure();
    PaneBackground bk(dc, pane);
    const Span span = PaintedSpan(dc, area, m_axis, axis);
    for (int a = span.from; a <= span.to; ++a) {
        const int d = GetDataIdxOfAxisTime(a);
        if (d < 0 || d < m_property.nBegin[k] || d >= m_property.nEnd[k])
            continue;
        const double buy = RowValue(d, 18), sell = RowValue(d, 19);
        // Equal values mean no trade mark at this bar. Otherwise the larger of the two decides the
        // side.
        if (buy == sell)
            continue;
        const bool isBuy = sell < buy;
        if (isBuy != (k == 18))
            continue;
        const int v = qv::SaturateCast<int>(RowValue(d, k));
        const int y = price ? price->YFromValueY(v, area) : YFromValueY(v, area);
        const int x = XFromValueX(a, area);
        if (isBuy)
            DrawArrow(dc, x, y, true, m_property.crColor[18]);
        else
            DrawArrow(dc, x, y - 1, false, m_property.crColor[19]);
    }
}

void CATTFigure::DrawMike(CDC* dc, RECT* area, AXISPARAM*, int)
{
    // Draws a table for the bar at the cursor instead of marks along the time axis, so scrolling
    // alone does not change its place.
    const int d = GetDataIdxOfAxisTime(m_nCurAxisIndex);
    const int aw = area->right - area->left, ah = area->bottom - area->top;
    const int left = area->left + aw / 6, right = area->right - aw / 6;
    const int top = area->top + ah / 8, bottom = area->bottom - ah / 8;
    // Below this size a row would be under 2 pixels high, and nothing is drawn.
    if (right - left < 8 || bottom - top < 6)
        return;
    const int width = right - left, rowH = (bottom - top) / 3;
    // The label column takes one seventh of the width and the value columns two sevenths each.
    // From 100 to 500 the borders are at 100, 157, 271, 385 and 500.
    const int colX[5] = {left, left + width / 7, left + width * 3 / 7, left + width * 5 / 7, right};
    dc->FillSolidRect(left, top, width, bottom - top, 0);
    CPen grid(PS_SOLID, 1, 0x403FFF);
    Selected<CPen> sel(dc, &grid);
    for (int r = 0; r <= 3; ++r) {
        dc->MoveTo(left, top + r * rowH);
        dc->LineTo(right, top + r * rowH);
    }
    for (int c = 0; c < 5; ++c)
        VLine(dc, colX[c], top, top + 3 * rowH);

    // Labels in the size that fits "项目" in the first cell, brought to the usual sizes.
    CFont* fitted = nullptr;
    CRect headCell(colX[0], top, colX[1], top + rowH);
    int size = CCommonFun::CreateMatchFont(dc, &fitted, headCell, u"宋体", u"项目", false, false);
    // Rounds the fitted size down to a usual one, so 22 becomes 16 and 19 becomes 14. Sizes below
    // 13 stay as they are.
    size = size >= 24 ? 18 : size >= 20 ? 16 : size >= 16 ? 14 : size >= 13 ? 12 : size;
    CFont label;
    label.CreateFont(size, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"宋体");
    // A price of four integer digits and its two decimals must fit where it is drawn: sized to
    // "8888" alone, prices from 10.00 up were cut at the left.
    CFont* number = nullptr;
    CRect valueCell(colX[1], top, colX[2] - (colX[2] - colX[1]) / 6, top + rowH);
    CCommonFun::CreateMatchFont(dc, &number, valueCell, u"Arial", u"8888.88", false, false);
    // Only the size was needed from this font; the labels use their own.
    delete fitted;
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    const COLORREF oldText = dc->SetTextColor(0x00FFFF);
    CFont* oldFont = dc->SelectObject(&label);
    const char16_t* heads[3][4] = {{u"项目", u"初级", u"中级", u"强力"}, {u"压力", nullptr}, {u"支撑", nullptr}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            if (heads[r][c]) {
                RECT cell {colX[c], top + r * rowH, colX[c + 1], top + (r + 1) * rowH};
                dc->DrawText(CString(heads[r][c]), &cell, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
            }
    // If the cursor is on no bar, the table keeps its labels and the value cells stay empty.
    if (d >= 0) {
        dc->SelectObject(number);
        const int scale = m_property.nScale > 0 ? m_property.nScale : 1;
        // The number of decimals follows from the scale: 100 gives 2, 1000 gives 3 and 1 gives
        // none. Rounding is needed because the logarithm may fall just short of the whole number.
        const int decimals = std::max(0, int(std::lround(std::log10(double(scale)))));
        for (int r = 1; r <= 2; ++r) {
            for (int c = 1; c <= 3; ++c) {
                const int line = r == 1 ? 1 + c : 4 + c;
                const double v = RowValue(d, line) / scale;
                // White stays for the first bar, which has no previous close to compare with, and
                // for bars before the line's first value.
                COLORREF colour = 0xFFFFFF;
                if (d > 0 && d < m_nBarCount && d >= m_property.nBegin[line])
                    colour = CCommonFun::GetColor(v - m_pBars[d - 1].close / double(scale));
                dc->SetTextColor(colour);
                const int cw = colX[c + 1] - colX[c];
                // The margin of a sixth matches the cell the number font was fitted to; without it
                // on both sides the digits could be cut.
                CRect cell(colX[c], top + r * rowH, colX[c + 1] - cw / 6, top + (r + 1) * rowH);
                CCommonFun::DrawNumber(dc, number, number, cell, cell.Height(), 0, true, v, short(decimals), false,
                                       false, false, false, nullptr);
            }
        }
        const bool resistance = (RowValue(d, 2) + RowValue(d, 5)) / 2 <= m_pBars[d].close;
        const int row = resistance ? 1 : 2;
        CPen white(PS_SOLID, 1, 0xFFFFFF);
        dc->SelectObject(&white);
        CGdiObject* oldBrush = dc->SelectStockObject(NULL_BRUSH);
        dc->Rectangle(left, top + row * rowH, right + 1, top + (row + 1) * rowH + 1);
        dc->SelectObject(oldBrush);
        // The white pen ends with this block, so the grid pen has to be back in the device context
        // before that.
        dc->SelectObject(&grid);
    }
    // The number font may still be selected, and it must be out of the device context before it is
    // deleted.
    dc->SelectObject(oldFont);
    delete number;
    dc->SetTextColor(oldText);
    dc->SetBkMode(oldMode);
}

void CATTFigure::DrawHitSign(CChartViewBase*, CDC* dc, RECT* area, AXISPARAM* axis, int k)
{
    const BYTE style = m_property.byStyle[k];
    // A white pen and brush under XOR invert the pixels, so a mark shows on any background and
    // drawing it again at the same place removes it.
    const int oldRop = dc->SetROP2(R2_XORPEN);
    CPen pen(PS_SOLID, 1, 0xFFFFFF);
    CBrush brush(0xFFFFFF);
    Selected<CPen> sp(dc, &pen);
    Selected<CBrush> sb(dc, &brush);
    auto square = [&](int x, int y) { dc->Rectangle(x - 3, y - 3, x + 3, y + 3); };
    if (style == 16) {
        CATTFigure* price = OverlayPriceFigure();
        for (int a = axis->nFirstVisible; a <= axis->nLastVisible; ++a) {
            const int d = GetDataIdxOfAxisTime(a);
            if (d < 0)
                continue;
            const double buy = RowValue(d, 18), sell = RowValue(d, 19);
            if (buy == sell)
                continue;
            const bool isBuy = sell < buy;
            const int v = qv::SaturateCast<int>(RowValue(d, isBuy ? 18 : 19));
            const int y = price ? price->YFromValueY(v, area) : YFromValueY(v, area);
            // The mark sits 15 pixels from the value, at the far end of the arrow's shaft, and
            // leaves the tip readable.
            square(XFromValueX(a, area), isBuy ? y + 15 : y - 15);
        }
        dc->SetROP2(oldRop);
        return;
    }
    const bool dotFamily = style == 5 || style == 6 || style == 11 || style == 12;
    const bool candle = style == 2 || style == 8 || style == 10;
    // Styles outside these groups get no marks. The drawing mode is put back by hand on every way
    // out, since Selected restores only the pen and the brush.
    if (!(dotFamily || candle || style == 3 || style == 4 || style == 7)) {
        dc->SetROP2(oldRop);
        return;
    }
    const double pitch = m_axis.dPitch > 0 ? m_axis.dPitch : 1.0;
    // Spaces the marks about 60 pixels apart: a pitch of 9 and a step of 1 give every 6th bar, or
    // 54 pixels. With a pitch above 60 the result would be 0 and the loop would not advance, hence
    // the minimum of 1.
    const int s = std::max(1, int(60.0 / pitch * m_axis.nStep));
    CATTFigure* price = style == 3 ? OverlayPriceFigure() : nullptr;
    // Counting from the first bar and not the first visible one keeps the marks on the same bars
    // while the chart scrolls.
    for (int d = 0; d < m_nBarCount; d += s) {
        const int a = GetTimeAxisIdxOfData(d);
        if (a < 0)
            continue;
        const int x = XFromValueX(a, area);
        if (x > area->right)
            break;
        if (x < area->left)
            continue;
        // The mark must lie on what was drawn: the first row's level for a base line, the close
        // for a close line, the middle of the body for price bars, and otherwise the line's own
        // value.
        double v;
        if (style == 4)
            v = RowValue(0, k);
        else if (style == 7)
            v = RowValue(d, 3);
        else if (candle)
            v = (RowValue(d, 0) + RowValue(d, 3)) / 2;
        else
            v = RowValue(d, k);
        const int y =
            price ? price->YFromValueY(qv::SaturateCast<int>(v), area) : YFromValueY(qv::SaturateCast<int>(v), area);
        square(x, y);
    }
    dc->SetROP2(oldRop);
}
