// What the pane tells about its bars beside the chart: the hover text of the unit's tip window,
// the selected date broadcast to the other units, and the exchange mark with its fund-flow text.
#include <algorithm>
#include <cstring>

#include "grafmint/ATTFigure.h"
#include "grafmint/DayLineBase.h"
#include "quotaris/analysis/ATTLineView.h"
#include "quotaris/analysis/KLineWnd.h"
#include "quotaris/drawtools/FigureCommon.h"
#include "quotaris/drawtools/FigureSignalMarks.h"
#include "quotaris/services/Broadcast.h"
#include "tickvault/CommonFun.h"

namespace {

// The last broadcast of a selected date, for the whole program: the same date in the same period
// is not told twice.
struct LastSelectedDate
{
    int date = -1, type = -1, length = -1;
} g_lastBroadcast;

// Splits the packed numbers: date 20240315 and time 143000 become 2024, 3, 15, 14, 30, and the
// seconds are dropped. A null bar leaves f untouched, so callers zero it first.
void PutDateParts(int32_t (&f)[5], const UNIKDATA* bar)
{
    if (bar) {
        f[0] = bar->date / 10000;
        f[1] = bar->date / 100 % 100;
        f[2] = bar->date % 100;
        f[3] = bar->time / 10000;
        f[4] = bar->time / 100 % 100;
    }
}

} // namespace

// Joins the security's name and each figure's own tip into one text. False is returned only when y
// lies outside the client height; x is not tested here.
bool CATTLineView::GetHoverText(int x, int y, CString& text)
{
    text = u" ";
    CRect client;
    if (GetSafeHwnd())
        GetClientRect(&client);
    if (y < client.top || y >= client.bottom)
        return false;
    const AXISPARAM& a = AxisParam();
    int axisIndex = IndexFromPoint(CPoint(x, y));
    // An index past the window is pulled to its edge, for instance 105 to 99 when 40 to 99 are
    // visible. A negative one goes on to the figures unchanged.
    if (axisIndex >= 0 && a.nLastVisible >= a.nFirstVisible)
        axisIndex = std::clamp(axisIndex, a.nFirstVisible, a.nLastVisible);
    if (a.nBarCount <= 0 && axisIndex < 0)
        return true;
    WCHAR name[64] = {};
    GetSecurityName(name, m_strCode, WORD(m_nMarket));
    text.Format(u" %s\n", name);
    for (INT_PTR i = 0; i < m_arrFigures.GetSize(); ++i) {
        CATTFigure* f = m_arrFigures[i];
        CString part;
        if (f->GetATT() == 43) {
            WCHAR other[64] = {};
            GetSecurityName(other, ComparisonCode(f), WORD(f->m_cmp.wMarket));
            part.Format(u" %s  [对比]\n", other);
            text += part;
        }
        if (i == 0) {
            part.Empty();
            f->GetFirst2LineTip(axisIndex, part);
            text += part;
        }
        part.Empty();
        f->GetTipMsg(axisIndex, part);
        text += part;
    }
    return true;
}

// Broadcast 35 for the single selected bar: the later end is the bar, the earlier the bar before.
void CATTLineView::BroadcastSelectedDate()
{
    if (CCommonFun::GetStockType(WORD(m_nMarket), m_strCode) == 1)
        return;
    UNIT_SELECTDATE rec;
    const CStringA code(m_strCode.Left(8));
    rec.SetCode(code.GetString(), code.GetLength());
    rec.nMarket = m_nMarket;
    int date = 0;
    if (m_nSelectedBar >= 0 && m_nSelectedBar < m_nBarCount && m_pBars) {
        if (MapAxisToBar(m_nSelectedBar) < 0)
            return;
        const UNIKDATA& later = m_pBars[m_nSelectedBar];
        // Zeros stand for the earlier end when bar 0 is selected and has no bar before it.
        int32_t l[5] = {}, e[5] = {};
        PutDateParts(l, &later);
        PutDateParts(e, m_nSelectedBar > 0 ? &m_pBars[m_nSelectedBar - 1] : nullptr);
        rec.SetEnds(l, e);
        date = later.date;
    }
    const int32_t type = m_nDataKind, length = m_nPeriod;
    rec.nPeriodType = type;
    rec.nPeriod = length;
    if (date == g_lastBroadcast.date && type == g_lastBroadcast.type && length == g_lastBroadcast.length)
        return;
    // Stored before the broadcast, so a receiver that leads back here with the same date and
    // period is stopped by the test above.
    g_lastBroadcast = {date, type, length};
    BroadcastUnitCommand(UCMD_SELECTDATE, LPARAM(&rec));
}

// Keeps at most one exchange mark: the old one is removed first, and a date of -1 does no more
// than that. With store false the three texts kept from an earlier call are used again.
void CATTLineView::PlaceExchangeMark(int date, const CString& caption, const CString& buy, const CString& sell,
                                     bool store)
{
    m_nExchDate = date;
    if (store) {
        m_strMarkTexts[0] = caption;
        m_strMarkTexts[1] = buy;
        m_strMarkTexts[2] = sell;
    }
    // Runs backwards, because RemoveAt shifts the later entries down and a forward loop would skip
    // one.
    for (INT_PTR i = m_arrDrawFigures.GetSize() - 1; i >= 0; --i)
        if (m_arrDrawFigures[i]->m_nKind == FIGURE_EXCHSIG) {
            delete m_arrDrawFigures[i];
            m_arrDrawFigures.RemoveAt(i);
        }
    m_nEditFigure = -1;
    if (GetSafeHwnd())
        Invalidate(FALSE);
    if (date == -1)
        return;
    CATTFigure* price = GetKLine();
    if (!price || !m_pDayLine || !m_pBars)
        return;
    const int index = FindXAxisIdxByTime(date, 0);
    const auto& axis = m_pDayLine->m_arrTimeAxis;
    // The slot found must carry exactly the date asked for; a date without a bar of its own gets
    // no mark.
    if (index < 0 || index >= axis.GetSize() || axis[index].date != date || index >= m_nBarCount)
        return;
    const int bar = price->GetDataIdxOfAxisTime(index);
    if (bar < 0 || bar >= m_nBarCount)
        return;
    CString text;
    text.Format(u"日期:%d/%02d/%02d\n%s\n买入:%s万\n卖出:%s万\n", date / 10000, date / 100 % 100, date % 100,
                m_strMarkTexts[0].GetString(), m_strMarkTexts[1].GetString(), m_strMarkTexts[2].GetString());
    // The height comes from the bar's high, found by the data index, while the horizontal place
    // uses the axis index; the two need not be equal.
    const _VALUE_INDEX_CTRL_POINT point {m_pBars[bar].high, index, 1, date, 0};
    CFigureExchSig* mark = new CFigureExchSig(point, price, this, text);
    mark->m_bSelected = 0;
    mark->m_byActiveNode = 255;
    mark->m_bHighlighted = 0;
    mark->m_nDrawMode = 0;
    mark->m_nDate = date;
    m_arrDrawFigures.Add(mark);
    m_bPlacing = m_bNodeMove = m_bFigureMove = false;
    // One visible window at a time towards the mark, until its bar shows.
    for (int guard = 0; guard < 10000; ++guard) {
        const AXISPARAM& a = AxisParam();
        const int page = std::max(1, a.nLastVisible - a.nFirstVisible + 1), before = a.nFirstVisible;
        if (index < a.nFirstVisible)
            MoveLeft(page);
        else if (index > a.nLastVisible)
            MoveRight(page);
        else
            break;
        // A move that leaves the first bar in place has reached its limit, so going on would only
        // repeat it. From 100 to 149, a mark at 20 takes two pages: 50 to 99, then 0 to 49.
        if (AxisParam().nFirstVisible == before)
            break;
    }
}
