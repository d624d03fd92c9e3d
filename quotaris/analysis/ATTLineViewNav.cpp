// The chart pane's navigation: scrolling by bars, ranges, zoom, the keyboard cursor and the
// conversions between bars, pixels and values.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "grafmint/BaseFigure.h"
#include "grafmint/FigureMath.h"
#include "platform/Input.h"
#include "quotaris/analysis/ATTLineView.h"
#include "quotaris/analysis/KLineEnv.h"
#include "quotaris/analysis/KLineWnd.h"
#include "quotaris/services/Broadcast.h"
#include "quotaris/services/KeyboardDispatch.h"
#include "tickvault/QuoteMng.h"
#include "tickvault/RecvDataEngine.h"
#include <ctime>

namespace {
// SetFirstVisibleBar's program-wide toggle: a scroll before the oldest bar asks once.
bool g_bAskedMore = false;

// The common tail of the scrolling methods. Callers change the axis first; this then re-pins the
// crosshair, redoes the layout and repaints, in that order, so the paint sees the new positions.
void AfterScroll(CATTLineView* pane)
{
    AXISPARAM& a = pane->AxisParam();
    if (pane->m_nSelectedBar >= 0 && pane->m_nSelectedBar < a.nBarCount && pane->m_bCrossShown)
        pane->m_nCursorX = pane->BarToX(pane->m_nSelectedBar);
    if (!pane->GetSafeHwnd())
        return;
    CRect client;
    pane->GetClientRect(&client);
    pane->CalcWindowRect(&client);
    pane->Invalidate(FALSE);
    if (!pane->m_bDeferScrollPaint)
        pane->UpdateWindow();
}
} // namespace

// Scrolls towards older bars and keeps the number of slots, bars plus blanks. Blanks right of the
// newest bar are used up first: with 100 bars, first 50, last 99 and 2 blanks, MoveLeft(5) gives
// 45 to 96 without blanks, 52 slots both times.
void CATTLineView::MoveLeft(int n)
{
    AXISPARAM& a = AxisParam();
    if (a.nFirstVisible == 0 || n <= 0)
        return;
    const int width = a.nLastVisible - a.nFirstVisible;
    a.nFirstVisible = std::max(a.nFirstVisible - n, 0);
    a.nLastVisible = a.nBlankBars - n > 0 ? a.nBarCount - 1 : a.nFirstVisible + a.nBlankBars + width;
    // When the first bar stops at 0 the sum can pass the data: of 100 bars, first 2, last 99, 3
    // blanks and n = 5 give 0 + 3 + 97 = 100, cut to 99.
    a.nLastVisible = std::min(a.nLastVisible, a.nBarCount - 1);
    if (a.nBlankBars > 0)
        a.nBlankBars = std::max(a.nBlankBars - n, 0);
    AfterScroll(this);
}

void CATTLineView::MoveRight(int n)
{
    AXISPARAM& a = AxisParam();
    if (a.nBlankBars >= 3 || n <= 0)
        return;
    if (a.nLastVisible + n < a.nBarCount) {
        a.nFirstVisible += n;
        a.nLastVisible += n;
    } else {
        // S is one less than the slots shown, taken before anything changes. With 100 bars, first
        // 50, last 98, no blanks and n = 5, S is 48, the blanks are min(4, 3) = 3, and first
        // becomes 99 - 48 + 3 = 54: still 49 slots.
        const int S = a.nLastVisible - a.nFirstVisible + a.nBlankBars;
        a.nBlankBars =
            a.nBlankBars > 0 ? std::min(a.nBlankBars + n, 3) : std::min(n + a.nLastVisible - a.nBarCount + 1, 3);
        a.nLastVisible = a.nBarCount - 1;
        a.nFirstVisible = std::max(0, a.nLastVisible - S + a.nBlankBars);
    }
    AfterScroll(this);
}

// Inside the data the pitch is changed to fit the range: 600 pixels for bars 10 to 59 give 12
// each. A last at or past the bar count keeps the pitch instead and moves the window to the newest
// bar, without reading first.
void CATTLineView::SetShowRange(int first, int last)
{
    AXISPARAM& a = AxisParam();
    if (last < a.nBarCount) {
        // An empty range would divide by zero: nothing changes.
        if (last <= first || first < 0)
            return;
        a.nFirstVisible = first;
        a.nLastVisible = last;
        a.nBlankBars = 0;
        // The range's own bars fill the width, so the first bar asked for is the first shown.
        a.dPitch = double(m_nAreaRight - m_nAreaLeft) / double(last - first + 1);
        AfterScroll(this);
        return;
    }
    const int n = last - a.nBarCount;
    const int S = a.nLastVisible - a.nFirstVisible + a.nBlankBars;
    a.nBlankBars = a.nBlankBars > 0 ? std::min(a.nBlankBars + n, 3) : std::min(n + a.nLastVisible - a.nBarCount + 1, 3);
    a.nBlankBars = std::max(a.nBlankBars, 0);
    a.nLastVisible = a.nBarCount - 1;
    a.nFirstVisible = std::max(0, a.nLastVisible - S + a.nBlankBars);
    AfterScroll(this);
}

// Runs only while no bar is selected. With 200 bars, span 50 and bars 100 to 149 shown, n is 53
// and MoveRight ends at 153 to 199 plus 3 blanks.
void CATTLineView::MoveToEnd()
{
    if (m_nSelectedBar != -1)
        return;
    AXISPARAM& a = AxisParam();
    const int n = a.nBarCount - a.nScrollSpan - a.nFirstVisible + 3;
    if (n > 0)
        MoveRight(n);
}

bool CATTLineView::SetFirstVisibleBar(int first)
{
    AXISPARAM& a = AxisParam();
    const int K = a.nScrollSpan + a.nBlankBars;
    // Needs the old first bar, so it must run before the assignment below. With 200 bars, span 50,
    // no blanks and first 153, the window passes the count by 3: blanks become 3 and last is 153 -
    // 3 + 50 - 1 = 199.
    if (a.nBlankBars == 0 && first + a.nScrollSpan > a.nBarCount)
        a.nBlankBars = first + a.nScrollSpan - a.nBarCount;
    else
        a.nBlankBars = std::clamp(a.nBlankBars + first - a.nFirstVisible, 0, 3);
    a.nFirstVisible = first;
    a.nLastVisible = first - a.nBlankBars + K - 1;
    if (CKLineWnd* unit = Unit(); unit && unit->GetSafeHwnd())
        unit->SetScrollPos(SB_HORZ, first, TRUE);
    AfterScroll(this);
    bool result = false;
    // The next call clears the toggle whatever its first, and returns false; two calls with -1 in
    // a row therefore give true, then false.
    if (g_bAskedMore) {
        g_bAskedMore = false;
    } else if (first < 0) {
        g_bAskedMore = true;
        result = true;
    }
    // m_bNeedMore is tested here and set with the request, so the pane sends no second one while
    // the flag stands.
    if (result && !m_bNeedMore && kline::Connected() && m_nBarCount > 0 && m_nDataKind == 8 && m_pBars) {
        m_bNeedMore = 1;
        // Older minute bars: from a month before the oldest one held.
        struct tm tm
        {};
        tm.tm_year = m_pBars[0].date / 10000 - 1900;
        tm.tm_mon = m_pBars[0].date / 100 % 100 - 1;
        // The day may become zero or negative; mktime carries it into the earlier month. 20240315
        // gives day -15 of March, which is 14 February 2024.
        tm.tm_mday = m_pBars[0].date % 100 - 30;
        tm.tm_hour = 12;
        tm.tm_isdst = -1;
        const time_t t = mktime(&tm);
        struct tm from
        {};
        localtime_r(&t, &from);
        _ReqDataMsg m;
        m.nType = REQTYPE_KLINE;
        m.nKind = REQKIND_ONCE;
        m.hWnd = GetSafeHwnd();
        m.stock.market = uint16_t(m_nMarket);
        QUOTEREC rec {};
        if (CQuoteMng* quotes = kline::Quotes(); quotes && quotes->GetRecord(WORD(m_nMarket), m_strCode, rec, false))
            m.stock.index = rec.index;
        m.nTimeOut = 60;
        m.SetByte(24, 1);
        m.SetInt(28, (from.tm_year + 1900) * 10000 + (from.tm_mon + 1) * 100 + from.tm_mday);
        m.SetInt(32, kline::TradeDate());
        kline::Request(&m);
    }
    return result;
}

// Changes only the pitch; the caller lays out and repaints. Steps are 0.1 below 1 and 2 above it:
// zooming in takes 0.5 to 0.6, 5 to 7 and 99 to 100, zooming out takes 5 to 3 and 2 to 1.
void CATTLineView::Zoom(bool out)
{
    AXISPARAM& a = AxisParam();
    // The pitch at which the bars and two spare slots fill the width, and the floor for the 0.1
    // steps out. m_bFitAll compares it with the pitch before this step.
    const double fit = double(m_nAreaRight - m_nAreaLeft) / (a.nBarCount + 2.0);
    m_bFitAll = fit >= a.dPitch;
    double p = a.dPitch;
    if (out && p <= 1) {
        p = std::max(fit, p - 0.1);
    } else if (!out && p < 1) {
        p = p + 0.1 >= 1 ? 1 : p + 0.1;
    } else if (out) {
        p -= 1;
        p = p > 1 ? p - 1 : 1;
    } else {
        p += 1;
        p = p < 100 ? p + 1 : 100;
    }
    // Keep the tenths exact so the steps read as the table says.
    a.dPitch = p == fit ? p : std::round(p * 10) / 10;
    if (a.dPitch <= 0)
        a.dPitch = 0.1;
}

void CATTLineView::CopyViewSettings(CATTLineView* from)
{
    if (!from || from == this)
        return;
    m_nDataState = from->m_nDataState;
    m_nCursorMode = from->m_nCursorMode;
    m_nCursorIndex = from->m_nCursorIndex;
    m_nCursorX = from->m_nCursorX;
    m_nRangeBegin = from->m_nRangeBegin;
    m_nRangeEnd = from->m_nRangeEnd;
    m_nDataKind = from->m_nDataKind;
    m_nPeriod = from->m_nPeriod;
    m_strCode = from->m_strCode;
    m_nMarket = from->m_nMarket;
    m_bKeptFlag = from->m_bKeptFlag;
    m_bOption = from->m_bOption;
    m_bLeftAxis = from->m_bLeftAxis;
    m_bRightAxis = from->m_bRightAxis;
    m_nRangeMode = from->m_nRangeMode;
    m_nSpanUnit = from->m_nSpanUnit;
    m_nSpan = from->m_nSpan;
    m_nMaxBars = from->m_nMaxBars;
    m_bRelative = from->m_bRelative;
    m_nRelativeBar = from->m_nRelativeBar;
    m_crBack = from->m_crBack;
    m_crTitleBack = from->m_crTitleBack;
    m_crAxisLabelBack = from->m_crAxisLabelBack;
    // Both panes now refer to the same bars, so the count and the capacity have to travel with the
    // pointer.
    m_pBars = from->m_pBars;
    m_nBarCount = from->m_nBarCount;
    m_nBarCapacity = from->m_nBarCapacity;
}

void CATTLineView::CopyAxis(CATTLineView* from)
{
    if (!from)
        return;
    if (from != this) {
        const AXISPARAM src = from->AxisParam();
        AXISPARAM& dst = AxisParam();
        // The vertical scale stays the pane's own.
        const int maxY = dst.nMaxY, minY = dst.nMinY, mode = dst.nMode, upper = dst.nUpper, lower = dst.nLower;
        const float scale = dst.fYScale;
        dst = src;
        dst.nMaxY = maxY;
        dst.nMinY = minY;
        dst.fYScale = scale;
        dst.nMode = mode;
        dst.nUpper = upper;
        dst.nLower = lower;
    }
    if (GetSafeHwnd()) {
        CRect client;
        GetClientRect(&client);
        CalcWindowRect(&client);
    }
}

// Moves the chart from the state BeginRangeDrag saved. Offsets are measured from that start and
// not from the last mouse position, so rounding does not add up. With pitch 8, 40 pixels to the
// right give h = -5, five bars older.
void CATTLineView::DragPan(int x, int y)
{
    if (m_nPanUpper == kUnsetMin && m_nPanLower == kUnsetMax)
        return;
    AXISPARAM& a = AxisParam();
    const double pitch = a.dPitch > 0 ? a.dPitch : 1;
    int h = qv::SaturateCast<int>((m_nPanX - x) / pitch);
    // Stops at bar 0, because SetShowRange ignores a range with a negative first.
    h = std::max(h, -m_nPanFirst);
    const int height = std::max(1, m_nAreaBottom - m_nAreaTop);
    // Units per pixel times the vertical move: a range of 1000 over 500 pixels, dragged 50 down,
    // gives +100. Both limits get the same d, so their distance stays until one is held at 0.
    const int d = qv::SaturateCast<int>((double(a.nUpper) - double(a.nLower)) * (y - m_nPanY) / height);
    SetFixedRange(std::max(qv::SaturateCast<int>(double(m_nPanUpper) + d), 0),
                  std::max(qv::SaturateCast<int>(double(m_nPanLower) + d), 0));
    SetShowRange(m_nPanFirst + h, m_nPanLast + h);
}

// Returns the centre of the bar's slot: with left 50, pitch 8, first 100 and step 1, bar 103 lies
// at 50 + 4 + 24 = 78. Bars outside the window give an x outside the area.
int CATTLineView::BarToX(int index)
{
    const AXISPARAM& a = AxisParam();
    const double step = a.nStep > 0 ? a.nStep : 1;
    return qv::SaturateCast<int>(m_nAreaLeft + a.dPitch * 0.5 + a.dPitch * (index - a.nFirstVisible) / step);
}

// With left 50, pitch 8, first 100 and step 1, x = 74, the left edge of a slot, gives 100 + 24 / 8
// = 103. The result is not limited to existing bars.
int CATTLineView::XToBar(int x)
{
    const AXISPARAM& a = AxisParam();
    const double pitch = a.dPitch > 0 ? a.dPitch : 1;
    return qv::SaturateCast<int>(a.nFirstVisible + a.nStep * double(x - m_nAreaLeft) / pitch);
}

// The figure's own conversions: log and percent scales with a minimum at or below 0 fall back
// to the linear scale there, as the chart library rules.
int CATTLineView::ValueToY(int value, bool firstAxis)
{
    if (m_arrFigures.GetSize() == 0)
        return m_nAreaBottom;
    RECT area {m_nAreaLeft, m_nAreaTop, m_nAreaRight, m_nAreaBottom};
    return m_arrFigures[GetMainAxis(firstAxis)]->YFromValueY(value, &area);
}

int CATTLineView::YToValue(int y, bool firstAxis)
{
    if (m_arrFigures.GetSize() == 0)
        return 0;
    RECT area {m_nAreaLeft, m_nAreaTop, m_nAreaRight, m_nAreaBottom};
    return m_arrFigures[GetMainAxis(firstAxis)]->ValueYFromY(y, &area);
}

int CATTLineView::MapAxisToBar(int axisIndex)
{
    if (CATTFigure* k = GetKLine())
        return k->GetDataIdxOfAxisTime(axisIndex);
    return axisIndex >= 0 && axisIndex < m_nBarCount ? axisIndex : -1;
}

void CATTLineView::OnUnitKeyDown(UINT key, UINT, UINT)
{
    CKLineWnd* unit = Unit();
    // Holding a key speeds it up: from the tenth key-down without a release the step is 10, until
    // OnUnitKeyUp restores 1.
    if (++m_nKeyRepeat > 9)
        m_nKeyStep = 10;
    AXISPARAM& a = AxisParam();
    const bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    switch (key) {
    case VK_END:
        a.nLastVisible = a.nBarCount - 1;
        a.nBlankBars = 3;
        SetFiguresData();
        break;
    case VK_HOME:
        // Uses the blanks before they are cleared below, so their slots become bars: span 47 and 3
        // blanks show bars 0 to 49.
        a.nLastVisible = std::min(a.nScrollSpan + a.nBlankBars - 1, a.nBarCount - 1);
        a.nFirstVisible = 0;
        a.nBlankBars = 0;
        SetFiguresData();
        break;
    case VK_LEFT:
    case VK_RIGHT: {
        const bool left = key == VK_LEFT;
        if (ctrl) {
            if (left)
                MoveLeft(m_nKeyStep);
            else
                MoveRight(m_nKeyStep);
            break;
        }
        // The clamp further down needs an upper bound of at least 0, so an empty chart stops here.
        if (a.nBarCount <= 0)
            break;
        m_nCursorMode = 1;
        m_bCrossShown = true;
        if (unit) {
            unit->m_nCursorMode = 1;
            for (INT_PTR i = 0; i < unit->m_arrPanes.GetSize(); ++i)
                if (unit->m_arrPanes[i] != this)
                    unit->m_arrPanes[i]->m_bCrossShown = false;
        }
        kline::ShowDetail(true);
        int r = m_nSelectedBar;
        // A selection outside the window is first brought back to its edge. With step 1, going
        // left with first 40 and nothing selected runs -1, 41, 40; going right with 99 the last of
        // 100 bars runs 98, 99.
        if (left) {
            if (r < a.nFirstVisible)
                r = a.nFirstVisible + 1;
            else if (r > a.nLastVisible)
                r = a.nLastVisible;
            r = r < m_nKeyStep ? 0 : r - m_nKeyStep;
        } else {
            if (r < a.nFirstVisible || r > a.nLastVisible)
                r = std::min(a.nBarCount - 2, a.nLastVisible - 1);
            r = r < a.nBarCount - m_nKeyStep ? r + m_nKeyStep : a.nBarCount - 1;
        }
        r = std::clamp(r, 0, a.nBarCount - 1);
        m_nSelectedBar = r;
        FeedDetailWnd();
        BroadcastSelectedDate();
        BuildTitle();
        // Scrolling re-pins m_nCursorX through AfterScroll, since the cross is shown and the
        // selection already stored. Only the branch that does not scroll has to set it itself.
        if (left && r < a.nFirstVisible) {
            MoveLeft(m_nKeyStep);
        } else if (!left && r > a.nLastVisible) {
            MoveRight(m_nKeyStep);
        } else {
            // On reaching the oldest bar, -1 is the scroll before it that SetFirstVisibleBar can
            // turn into a request for more.
            if (left && r == 0 && unit)
                for (INT_PTR i = 0; i < unit->m_arrPanes.GetSize(); ++i)
                    unit->m_arrPanes[i]->SetFirstVisibleBar(-1);
            m_nCursorX = BarToX(r);
            Invalidate(FALSE);
        }
        if (IsMainPane() && r >= 0) {
            UNIT_CURSORBAR rec {m_nCursorX, r, a.nFirstVisible, a.nLastVisible};
            BroadcastUnitCommand(UCMD_CURSORBAR, LPARAM(&rec));
        }
        break;
    }
    case VK_UP:
    case VK_DOWN:
        Zoom(key == VK_DOWN);
        AfterScroll(this);
        break;
    case VK_DELETE: DeleteFigures(); break;
    case VK_F8: {
        int type = 0, length = 0;
        if ((!unit || IsMainPane()) && NextPeriod(type, length)) {
            if (unit)
                unit->ChangePeriod(type, length, true);
            else
                SendMessage(WM_PANE_SETPERIODSPAN, WPARAM(type), LPARAM(length));
        }
        break;
    }
    case VK_F6:
        // Every row hears the key: the main pane alone runs it.
        if (CKeyboardDispatch* frame = kline::MainFrame(); frame && (!unit || IsMainPane()))
            frame->ExecuteKeyboardCommand(32, 0, u"06", nullptr);
        break;
    case VK_F11:
        RemoveCachedFile();
        Reload(true, true);
        break;
    default: break;
    }
}

void CATTLineView::OnUnitKeyUp(UINT, UINT, UINT)
{
    m_nKeyStep = 1;
    m_nKeyRepeat = 0;
}

void CATTLineView::PageLeft() { MoveLeft(AxisParam().nScrollSpan); }

void CATTLineView::PageRight() { MoveRight(AxisParam().nScrollSpan); }

// The margin factor of the value range is 0 in this program: the range is taken as given.
void CATTLineView::SetValueRange(int maximum, int minimum)
{
    AXISPARAM& a = AxisParam();
    a.nMaxY = maximum;
    a.nMinY = minimum;
}

void CATTLineView::SetPeriodLength(int length) { m_nPeriod = length; }

void CATTLineView::SetPaneCursorMode(int mode) { m_nCursorMode = mode; }

// Finds the first bar on or after the date, which relies on the bars being in ascending order, and
// leaves up to 12 earlier bars before it: bar 40 scrolls to 28, bar 5 to 0. A date after the last
// bar returns false.
bool CATTLineView::ScrollToDate(int date)
{
    CKLineWnd* unit = Unit();
    if (!unit || !unit->IsCurView(this) || !m_pBars)
        return false;
    for (int i = 0; i < m_nBarCount; ++i)
        if (m_pBars[i].date >= date) {
            unit->ScrollAllTo(std::max(0, i - 12));
            return true;
        }
    return false;
}

void CATTLineView::ToggleSelectMode()
{
    CKLineWnd* unit = Unit();
    if (!unit)
        return;
    unit->m_bSelectMode = !unit->m_bSelectMode;
    ::SetCursor(::LoadCursorW(0, IDC_ARROW));
    // Entering the select mode ends the cursor mode and hides the detail window; leaving it does
    // not bring them back.
    if (unit->m_bSelectMode && unit->m_nCursorMode == 1) {
        unit->RedrawCursorAll();
        BroadcastSelectedDate();
        unit->SetCursorMode(0);
        kline::Shared().nDetailShown = 0;
        kline::ShowDetail(false);
    }
}

void CATTLineView::OnUpdateSelectMode(CCmdUI* ui)
{
    CKLineWnd* unit = Unit();
    ui->SetCheck(unit && unit->m_bSelectMode ? 1 : 0);
}
