// The K-line unit's trade signals: the maker's trade-advice system over the current pane's bars,
// its trade marks on the price chart, the ex-rights marks, the next-day hint text and the
// built-in trading systems' commands.
#include <algorithm>
#include <climits>

#include "grafmint/ATTFigure.h"
#include "indicalc/TechAnalysis.h"
#include "platform/Crt.h"
#include "platform/Log.h"
#include "platform/Saturate.h"
#include "quotaris/analysis/ATTLineView.h"
#include "quotaris/analysis/KLineWnd.h"
#include "quotaris/drawtools/FigureSignalMarks.h"
#include "quotaris/drawtools/FigureTradeArrow.h"
#include "quotaris/services/CommandIds.h"
#include "quotaris/services/UnitServices.h"
#include "quotaris/services/UnitCommands.h"
#include "tickvault/CommonFun.h"
#include "tickvault/QuoteMng.h"
#include "tickvault/TickvaultContext.h"

namespace {

// Removes and deletes the pane's marks of one kind. Indexes the pane keeps into its tools are
// dropped, since the marks before them go.
void RemoveMarks(CATTLineView* pane, int kind)
{
    bool removed = false;
    // Walking down from the end keeps the indexes still to be visited valid, because RemoveAt
    // shifts only the elements behind i.
    for (INT_PTR i = pane->m_arrDrawFigures.GetSize() - 1; i >= 0; --i) {
        CBaseFigure* f = pane->m_arrDrawFigures[i];
        if (f && f->m_nKind == kind) {
            pane->m_arrDrawFigures.RemoveAt(i);
            delete f;
            removed = true;
        }
    }
    // When nothing of this kind was there, the kept indexes still point at the same tools and stay
    // as they are.
    if (removed) {
        pane->m_nSkipDrawFigure = -1;
        pane->m_nEditFigure = -1;
    }
}

// Adds a mark to the pane's tools in a neutral state. From then on the pane's list holds the
// pointer, and RemoveMarks is what deletes it here.
void AppendMark(CATTLineView* pane, CBaseFigure* mark)
{
    mark->m_byActiveNode = 255;
    mark->m_bSelected = 0;
    mark->m_bHighlighted = 0;
    pane->m_arrDrawFigures.Add(mark);
}

// Turns a row's nPosition into the remark shown with its arrow: 3 says the stop-loss was moved, 4
// the take-profit, 5 both. Other values give an empty text.
const char16_t* NoteText(int note)
{
    switch (note) {
    case 3: return u"注释: 止损价被动态调整过";
    case 4: return u"注释: 止赢价被动态调整过";
    case 5: return u"注释: 止损价和止赢价被动态调整过";
    default: return u"";
    }
}

// The calculator takes its own array type; the unit's table is the chart library's.
template <class To, class From> void CopyRows(To& to, const From& from)
{
    // The size is set first so that the element assignments have slots to write to. An empty
    // source therefore empties the target too.
    to.SetSize(from.GetSize());
    for (INT_PTR i = 0; i < from.GetSize(); ++i)
        to[i] = from[i];
}

} // namespace

// Fills m_arrSignals anew from the current pane's bars and returns true even without a pane or
// bars. With showMarks false only the table changes, which is what ShowNextDayHint needs.
bool CKLineWnd::RunSignals(bool showMarks)
{
    CATTLineView* p = GetCurView();
    if (!p)
        return true;
    const CStringA code(p->m_strCode);
    const WORD market = WORD(p->m_nMarket);
    m_arrSignals.RemoveAll();
    CArray<_SIG_TABLE> rows;
    // Without bars the calculator is not called: rows stays empty, the table ends up empty, and
    // PlaceTradeMarks then only removes the old marks.
    if (p->m_pBars && p->m_nBarCount > 0)
        m_pCalc->MountVLMAdvSys(rows, p->m_nDataKind == 9, code, market, p->m_nDataKind, p->m_nPeriod, p->m_nRangeMode,
                                p->m_nSpanUnit, p->m_nSpan, p->m_nRangeBegin, p->m_nRangeEnd, p->m_nRangeEnd, 0,
                                p->m_nBarCount, p->m_pBars, p->m_nDataKind == 8, CCommonFun::IsST(market, p->m_strCode),
                                CCommonFun::IsZhiShu(market, p->m_strCode), p->m_nPeriod == 1,
                                UnitServices().SignalVariant() != 0);
    CopyRows(m_arrSignals, rows);
    if (showMarks) {
        PlaceTradeMarks();
        if (p->GetSafeHwnd())
            p->Invalidate(FALSE);
    }
    return true;
}

void CKLineWnd::ClearSignals(bool redraw)
{
    ClearSignalMarks();
    if (redraw)
        if (CATTLineView* p = GetCurView(); p && p->GetSafeHwnd()) {
            p->Invalidate(FALSE);
            p->UpdateWindow();
        }
}

// Drops the table and the kind 11 marks together, since the marks are drawn from the table. It
// neither repaints nor touches m_bSignalMarks, so callers can clear first and then decide by that
// flag whether to run again.
void CKLineWnd::ClearSignalMarks()
{
    m_arrSignals.RemoveAll();
    if (CATTLineView* p = GetCurView())
        RemoveMarks(p, 11);
    m_pCalc->ClearTechData();
}

void CKLineWnd::PlaceTradeMarks()
{
    CATTLineView* p = GetCurView();
    if (!p)
        return;
    // The old marks go before the checks below, so a second run does not double them and an empty
    // table leaves none behind.
    RemoveMarks(p, 11);
    CATTFigure* kline = p->GetKLine();
    if (!kline || m_arrSignals.GetSize() == 0)
        return;
    // Pointer and count come from the same source, the figure's own bars or else the pane's, so
    // the range check on bar fits the array it guards.
    const UNIKDATA* bars = kline->m_pBars ? kline->m_pBars : p->m_pBars;
    const int count = kline->m_pBars ? kline->m_nBarCount : p->m_nBarCount;
    if (!bars || count <= 0)
        return;
    int prevAxis = -1;
    bool prevBelow = false;
    for (INT_PTR i = 0; i < m_arrSignals.GetSize(); ++i) {
        const _SIG_TABLE& r = m_arrSignals[i];
        if (r.nKind != 0 && r.nKind != 1 && r.nKind != 2)
            continue;
        // A row is found by its time, first on the shared axis and then in the bars. The two
        // indexes can differ, because comparison figures add points of their own to the axis.
        const int axis = p->FindXAxisIdxByTime(r.nDate, r.nTime);
        const int bar = kline->GetDataIdxOfAxisTime(axis);
        // A signal off the bars (a row of other bars) gets no mark.
        if (bar < 0 || bar >= count)
            continue;
        const UNIKDATA& b = bars[bar];
        // An opening row leaves profit at 0, and a closing row leaves takeProfit and stopLoss at
        // 0.
        int image, profit = 0, takeProfit = 0, stopLoss = 0;
        LONG value;
        bool below;
        BYTE side, action;
        if (r.nKind == 0 || r.nKind == 1) {
            below = r.nKind == 0;
            image = below ? 0 : 6;
            side = below ? 1 : 2;
            action = 3;
            value = below ? b.low : b.high;
            // A second arrow on the same side of the same bar is moved 1000 price units outwards,
            // so the two don't cover each other: with a low of 25000 it stands at 24000.
            if (prevAxis == axis && prevBelow == below)
                value += below ? -1000 : 1000;
            takeProfit = r.nPrice1;
            stopLoss = r.nPrice2;
        } else {
            // The opening row carries the closed trade's number; kinds 3 and 4 open nothing.
            INT_PTR open = i - 1;
            // The search runs backwards from the closing row, so the nearest earlier opening with
            // the same trade number wins. A close without one gets no mark, as its direction and
            // profit would be unknown.
            while (open >= 0 && !(m_arrSignals[open].nTrade == r.nTrade &&
                                  (m_arrSignals[open].nKind == 0 || m_arrSignals[open].nKind == 1)))
                --open;
            if (open < 0)
                continue;
            const _SIG_TABLE& o = m_arrSignals[open];
            // A close is the mirror of its opening: a long closes above the bar's high with side
            // 2, a short below the low with side 1. The action value 4 tells it from an opening's
            // 3.
            const bool isLong = o.nKind == 0;
            below = !isLong;
            image = isLong ? 4 : 2;
            side = isLong ? 2 : 1;
            action = 4;
            value = isLong ? b.high : b.low;
            // In 64 bits, so that no pair of prices overflows.
            const long long pl = isLong ? ((long long)r.nPrice - o.nPrice) / 100 * 100 : (long long)o.nPrice - r.nPrice;
            // The difference is turned round for a short so that a gain is positive both ways:
            // opened at 12000 and closed at 11500, a short gives 500.
            profit = qv::SaturateCast<int>(pl);
        }
        const _VALUE_INDEX_CTRL_POINT point {value, axis, 1, r.nDate, r.nTime};
        auto* mark = new CFigureTradeArrow(point, image, BYTE(below), r.nTrade, takeProfit, stopLoss, profit, side,
                                           action, r.nPrice, r.nDate, r.nTime, kline, p, NoteText(r.nPosition));
        AppendMark(p, mark);
        // Updated only once a mark is placed, so rows skipped above don't count as neighbours for
        // the shift.
        prevAxis = axis;
        prevBelow = below;
    }
}

void CKLineWnd::PlaceSplitMarks()
{
    CATTLineView* p = GetCurView();
    if (!p)
        return;
    // Kind 12 marks are separate from the trade marks and ignore m_bSignalMarks. They are removed
    // before the checks, so a security without records shows none.
    RemoveMarks(p, 12);
    CATTFigure* kline = p->GetKLine();
    CQuoteMng* quotes = CTickvaultContext::GetQuoteMng();
    if (!kline || !quotes || p->m_strCode.IsEmpty())
        return;
    CArray<CQCXDATA> records;
    if (!quotes->GetCqcxData(p->m_strCode, p->m_nMarket, &records))
        return;
    for (INT_PTR i = 0; i < records.GetSize(); ++i) {
        const CQCXDATA& c = records[i];
        CString text, part;
        text.Format(u" %d/%02d/%02d\n", c.date / 10000, c.date / 100 % 100, c.date % 100);
        bool any = false;
        if (c.rightsRatio != 0) {
            // The record's figures are per share while the text quotes ten shares: a ratio of 0.3
            // prints as 3.0.
            part.Format(u"增发配股: 每10股配%.01f股,增发配股价格%.02f元\n", double(c.rightsRatio) * 10,
                        double(c.rightsPrice));
            text += part;
            any = true;
        }
        if (c.dividend > 0.001f) {
            part.Format(u"派息: 每10股派%.02f元(含税)\n", double(c.dividend) * 10);
            text += part;
            any = true;
        }
        if (c.bonusRatio > 0.001f) {
            part.Format(u"送股: 每10股送%.01f股\n", double(c.bonusRatio) * 10);
            text += part;
            any = true;
        }
        // A record with none of the three parts would show a bare date, so it gets no mark.
        if (!any)
            continue;
        const _VALUE_INDEX_CTRL_POINT point {0, p->FindXAxisIdxByTime(c.date, 0), 1, c.date, 0};
        auto* mark = new CFigureSplitSig(point, kline, p, text);
        mark->m_nDate = c.date;
        AppendMark(p, mark);
    }
}

// Returns 0 and leaves text alone when the bar is out of range or the table is empty, so
// RunSignals must have filled the table before.
int CKLineWnd::GetNextDayTips(int bar, CString& text)
{
    CATTLineView* p = GetCurView();
    if (!p || !p->m_pBars || bar < 0 || bar >= p->m_nBarCount || m_arrSignals.GetSize() == 0)
        return 0;
    const CStringA code(p->m_strCode);
    const WORD market = WORD(p->m_nMarket);
    int unused = 0;
    CArray<_SIG_TABLE> rows;
    // The calculator works on a converted copy, so m_arrSignals stays as RunSignals left it.
    CopyRows(rows, m_arrSignals);
    return m_pCalc->GetVLMTips(market, code, p->m_nPeriod == 1, p->m_nPeriod, p->m_pBars, p->m_nBarCount, rows, bar,
                               text, 0.0, unused, CCommonFun::IsST(market, p->m_strCode),
                               CCommonFun::IsZhiShu(market, p->m_strCode));
}

void CKLineWnd::ChooseSignalVariant(int variant)
{
    // Another variant loads and shows its marks; the same variant again toggles them. With variant
    // 0 shown, choosing 1 redraws with 1, and choosing 1 once more hides the marks. Both sides are
    // reduced to zero or non-zero before comparing.
    if ((variant != 0) != (UnitServices().SignalVariant() != 0)) {
        // Stored before the run, because RunSignals reads the variant back from the services.
        UnitServices().SetSignalVariant(BYTE(variant != 0));
        ClearSignals(true);
        RunSignals(true);
        m_bSignalMarks = true;
        return;
    }
    if (m_bSignalMarks)
        ClearSignals(true);
    else
        RunSignals(true);
    m_bSignalMarks = !m_bSignalMarks;
}

void CKLineWnd::OnBarsChanged()
{
    // The table belongs to the bars it ran on: emptied even while the marks are hidden, so the
    // next-day hint never reads another security's or period's signals.
    ClearSignalMarks();
    // With the marks hidden the table stays empty here, and ShowNextDayHint fills it when it is
    // needed.
    if (m_bSignalMarks)
        RunSignals(true);
    PlaceSplitMarks();
}

void CKLineWnd::OnQuoteForSignals()
{
    const DWORD now = GetTickCount();
    // Limits the rerun to once a minute. The unsigned difference stays right when the tick counter
    // wraps: 500 minus 4294967040 gives 756.
    if (now - m_dwLastSignalRun <= 60000)
        return;
    m_dwLastSignalRun = now;
    if (m_bSignalMarks) {
        ClearSignalMarks();
        RunSignals(true);
    }
}

void CKLineWnd::ShowNextDayHint()
{
    // A table already filled is used again; an empty one is computed without putting marks on the
    // chart.
    if (m_arrSignals.GetSize() == 0)
        RunSignals(false);
    if (CATTLineView* p = GetCurView())
        p->ShowLastBarHint();
}

void CKLineWnd::OnTradingSystem(UINT id)
{
    if (id < ID_TRADESYS_FIRST || id > ID_TRADESYS_LAST)
        return;
    UNIT_SHOWINDICATOR show;
    // The command id less the offset is the indicator number. It takes the same way as a broadcast
    // command, so the range check in ProcessCommand applies to it as well.
    show.nIndicator = int(id) - TRADESYS_CODE_OFFSET;
    ProcessCommand(UCMD_SHOWINDICATOR, LPARAM(&show));
}

void CKLineWnd::OnUpdateTradingSystem(CCmdUI* ui)
{
    CATTLineView* p = GetCurView();
    // Uses the same offset as OnTradingSystem, so the menu item is checked while the current pane
    // carries the indicator that item loads.
    ui->SetCheck(p && p->FindAnalysisTechnique(DWORD(int(ui->m_nID) - TRADESYS_CODE_OFFSET)) ? 1 : 0);
}
