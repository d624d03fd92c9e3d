/*
 * Lists the market alerts kept by a shared service in columns of time, security name and alert
 * kind, filled downwards before moving right. No alert is stored here: painting, hit testing and
 * scrolling ask the service for the list each time and index it from m_nTop, the first alert on
 * view. Activating the tab jumps to the end of the list and fills the scroll bar, whose messages
 * come back as selection steps or a row to show. A timer empties the list once the quote date
 * moves forward. A double click hands the alert's security to the keyboard dispatcher.
 */
#include "quotaris/quotes/StockPMJKWnd.h"

#include <algorithm>

#include "listora/MemDC.h"
#include "listora/Scrollbar2.h"
#include "quotaris/quotes/PanelCommon.h"
#include "quotaris/services/KeyboardDispatch.h"
#include "quotaris/services/MarketAlerts.h"
#include "quotaris/services/UnitServices.h"
#include "tickvault/CommonFun.h"
#include "tickvault/QuoteMng.h"

#ifndef WM_UNITCOMMAND
#define WM_UNITCOMMAND (WM_USER + 129)
#endif

IMPLEMENT_DYNCREATE(CStockPMJKWnd, CWnd)

BEGIN_MESSAGE_MAP(CStockPMJKWnd, CWnd)
ON_WM_CREATE()
ON_WM_PAINT()
ON_WM_SIZE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONDBLCLK()
ON_WM_KEYDOWN()
ON_WM_MOUSEWHEEL()
ON_WM_KILLFOCUS()
ON_WM_TIMER()
ON_MESSAGE(WM_LAYERSCROLLBAR, &CStockPMJKWnd::OnLayerScrollBar)
ON_MESSAGE(WM_TABACTIVATE, &CStockPMJKWnd::OnTabActivate)
ON_MESSAGE(WM_UNITCOMMAND, &CStockPMJKWnd::OnUnitCommand)
ON_MESSAGE(WM_VSCROLLBAR2, &CStockPMJKWnd::OnScrollBar2)
END_MESSAGE_MAP()

namespace {

// The index is the bit number in an alert's kinds, so the order is fixed. Even entries are the
// rising or buying side and odd ones the falling or selling side, which the constructor's colours
// rely on; the tip code also picks out entries 2 to 5 by number.
const char16_t* const kKindNames[26] = {
    u"封涨停板", u"封跌停板", u"打开涨停板", u"打开跌停板", u"组合大买单", u"组合大卖单", u"大单买入",
    u"大单卖出", u"拉升",     u"跳水",       u"持续拉升",   u"持续跳水",   u"顶级买单",   u"顶级卖单",
    u"封涨停板", u"封跌停板", u"打开涨停板", u"打开跌停板", u"组合大买单", u"组合大卖单", u"超大买单",
    u"超大卖单", u"大单买入", u"大单卖出",   u"新大买单",   u"新大卖单"};
const int kRowHeight = 16;
enum
{
    TIMER_NEWDAY = 1
};

// Division rounded up, for turning alerts into rows: 7 alerts in 2 columns need 4 rows. A divisor
// of zero or less gives 0.
int DivUp(int a, int b) { return b > 0 ? (a + b - 1) / b : 0; }

} // namespace

CStockPMJKWnd::CStockPMJKWnd()
{
    for (int i = 0; i < 26; ++i) {
        m_arKinds.Add(kKindNames[i]);
        m_arColours.Add(CCommonFun::GetColor(i % 2 == 0 ? 1 : -1));
    }
}

CStockPMJKWnd::~CStockPMJKWnd()
{
    // The window must go while the object is still of this class; in the base destructor the
    // handlers and overrides here could no longer be reached.
    if (m_hWnd)
        DestroyWindow();
}

int CStockPMJKWnd::Alerts() const
{
    int count = 0;
    UnitServices().MarketAlerts(count);
    return count;
}

// The result points into the service's list and is not a copy. Any index outside the list gives
// null, so callers can pass a slot from SlotAt unchecked and test the pointer.
const ALERTITEM* CStockPMJKWnd::Alert(int i) const
{
    int count = 0;
    const ALERTITEM* alerts = UnitServices().MarketAlerts(count);
    return i >= 0 && i < count ? &alerts[(size_t)i] : nullptr;
}

// The lowest set bit wins when an alert carries several: kinds of 0x14 has bits 2 and 4 and yields
// 2. With none of the 26 bits set the result is -1, which must not be used as an index.
int CStockPMJKWnd::KindOf(const ALERTITEM& alert)
{
    for (int bit = 0; bit < 26; ++bit)
        if (alert.kinds & (1u << bit))
            return bit;
    return -1;
}

// Turns a client point into an alert index, which may lie past the end of the list. With m_nTop
// 10, 20 rows and two columns 100 wide, the point (150, 35) is column 150 / 101 = 1 and row 35 /
// 16 = 2, so slot 10 + 20 + 2 = 32. Negative coordinates count as 0.
int CStockPMJKWnd::SlotAt(CPoint pt) const
{
    const int column = m_nColWidth > 0 ? std::min(m_nColumns - 1, std::max(0, pt.x / (m_nColWidth + 1))) : 0;
    const int row = std::max(0, pt.y / kRowHeight);
    return m_nTop + column * m_nRows + row;
}

int CStockPMJKWnd::OnCreate(LPCREATESTRUCT cs)
{
    if (CWnd::OnCreate(cs) == -1)
        return -1;
    m_tip.Create(this);
    SetTimer(TIMER_NEWDAY, 10000, nullptr);
    if (m_pScroll != nullptr)
        UpdateScrollBar();
    return 0;
}

LRESULT CStockPMJKWnd::OnLayerScrollBar(WPARAM wParam, LPARAM)
{
    m_pScroll = reinterpret_cast<CVerticalScrollbar2*>(wParam);
    if (m_pScroll != nullptr)
        m_pScroll->SetTarget(this);
    return 0;
}

// Puts the last full page on view: 100 alerts in 2 columns of 20 rows start at 60. A list shorter
// than a page starts at 0.
void CStockPMJKWnd::ViewToEnd() { m_nTop = std::max(0, Alerts() - m_nRows * m_nColumns); }

LRESULT CStockPMJKWnd::OnTabActivate(WPARAM wParam, LPARAM)
{
    m_bShown = wParam != 0;
    if (m_bShown) {
        // Both this flag and the new top must be set before UpdateScrollBar, which shows an empty
        // bar while the flag is 0 and places the thumb from m_nTop.
        m_bDataShown = 1;
        ViewToEnd();
        UpdateScrollBar();
        Invalidate(FALSE);
    }
    return 0;
}

LRESULT CStockPMJKWnd::OnUnitCommand(WPARAM wParam, LPARAM)
{
    if (wParam == 18)
        return 1;
    if (wParam == 32 && m_bShown) {
        OnTabActivate(1, 0);
        return 1;
    }
    return 0;
}

LRESULT CStockPMJKWnd::OnScrollBar2(WPARAM wParam, LPARAM lParam)
{
    if (wParam == 5)
        SelectNext();
    else if (wParam == 4)
        SelectPrev();
    else if (wParam == 6)
        ScrollToRow((int)lParam);
    return 0;
}

void CStockPMJKWnd::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    CRect rc;
    GetClientRect(&rc);
    m_nRows = std::max(0, (rc.Height() - 2) / kRowHeight);
    // One pixel per column is kept for the dividing line and one more for the edge: a width of 203
    // with 2 columns gives 100 each.
    m_nColWidth = (rc.Width() - m_nColumns - 1) / m_nColumns;
    if (m_pScroll != nullptr)
        UpdateScrollBar();
}

// m_nTop counts alerts but the bar counts rows of m_nColumns alerts, hence the division; a top of
// 41 in 2 columns is row 21.
void CStockPMJKWnd::SetThumb()
{
    if (m_pScroll != nullptr && m_pScroll->m_hWnd)
        m_pScroll->UpdateThumbPosition(DivUp(m_nTop, m_nColumns));
}

// Selection and view each move by one alert in the same step, so the view can scroll even while
// the selection is well inside it. Nothing moves once the last alert is selected, or when the list
// is empty and the selection is -1.
void CStockPMJKWnd::SelectNext()
{
    const int n = Alerts();
    if (m_nSel == n - 1)
        return;
    if (m_nSel >= 0 && m_nSel < n)
        ++m_nSel;
    if (m_nTop < n - m_nRows) {
        ++m_nTop;
        SetThumb();
    }
    Invalidate(FALSE);
}

void CStockPMJKWnd::SelectPrev()
{
    if (m_nSel == 0)
        return;
    --m_nSel;
    if (m_nTop > 0) {
        --m_nTop;
        SetThumb();
    }
    Invalidate(FALSE);
}

void CStockPMJKWnd::ScrollToRow(int row)
{
    const int n = Alerts();
    if (row < 0 || row >= n)
        return;
    // Goes from bar rows back to alerts, held to the last full page. With 100 alerts in 2 columns
    // of 20 rows, row 45 means alert 90 but the top stays at 60, and SetThumb then puts the thumb
    // at row 30 to match.
    m_nTop = std::min(row * m_nColumns, std::max(0, n - m_nColumns * m_nRows));
    Invalidate(FALSE);
    SetThumb();
}

void CStockPMJKWnd::UpdateScrollBar()
{
    if (m_pScroll == nullptr || m_pScroll->m_hWnd == 0)
        return;
    CRect rc;
    GetClientRect(&rc);
    const int track = rc.Height() - 2 * m_pScroll->GetWidth();
    if (!m_bDataShown) {
        m_pScroll->SetThumbLength(track);
        m_pScroll->SetPageSize(0);
        m_pScroll->SetCount(0);
        return;
    }
    const int n = Alerts();
    const int rows = DivUp(n, m_nColumns);
    m_pScroll->SetCount(rows);
    if (n == 0)
        return;
    if (rows > m_nRows) {
        // The thumb takes the visible share of the track, but at least 10 pixels: with a track of
        // 300 and 20 visible rows, 60 rows give 100, while 1000 rows would give 6 and are raised
        // to 10.
        m_pScroll->SetThumbLength(std::max(10, rows > 0 ? track * m_nRows / rows : track));
        m_pScroll->SetPageSize(m_nRows);
    }
    SetThumb();
}

// The first call only records the date, since there is none to compare with. A later date clears
// the service's own list, so whoever else reads it loses the alerts too. An earlier date clears
// nothing but is still stored.
void CStockPMJKWnd::CheckNewDay()
{
    const int date = UnitServices().QuoteDate();
    if (m_nLastQuoteDate > 0 && m_nLastQuoteDate < date) {
        m_nTop = 0;
        // Cleared before UpdateScrollBar so that the bar is drawn empty; it stays so until the tab
        // is activated again.
        m_bDataShown = 0;
        UnitServices().ClearMarketAlerts();
        UpdateScrollBar();
        if (m_hWnd)
            Invalidate(FALSE);
    }
    m_nLastQuoteDate = date;
}

void CStockPMJKWnd::OnTimer(UINT_PTR id)
{
    if (id == TIMER_NEWDAY)
        CheckNewDay();
}

void CStockPMJKWnd::OnPaint()
{
    CPaintDC paint(this);
    CRect clip, client;
    paint.GetClipBox(&clip);
    GetClientRect(&client);
    CRect hit;
    if (!hit.IntersectRect(&clip, &client))
        return;
    CMemDC mem(&paint, clip);
    CDC* dc = &mem;
    dc->FillSolidRect(&client, RGB(0, 0, 0));
    // Used when the shared frame pen has no handle. Being local, it must be deselected before it
    // goes out of scope, which restoring oldPen at the end ensures.
    CPen fallback(PS_SOLID, 1, RGB(132, 0, 0));
    CPen& framePen = UnitServices().FramePen();
    CPen* oldPen = dc->SelectObject(framePen.GetSafeHandle() != 0 ? &framePen : &fallback);
    dc->MoveTo(client.left, client.top);
    dc->LineTo(client.left, client.bottom - 1);
    dc->LineTo(client.right - 1, client.bottom - 1);
    // LineTo leaves out its end point, so the line aims one pixel above the top to include the top
    // pixel itself.
    dc->LineTo(client.right - 1, client.top - 1);
    dc->SetBkMode(TRANSPARENT);
    const int n = Alerts();
    CQuoteMng* mng = PanelQuotes();
    const bool focused = m_bFocus != 0;
    CFont* oldFont = dc->SelectObject(&CCommonFun::m_fnArialDigitHeigt14);
    for (int c = 0; c < m_nColumns && n > 0; ++c) {
        const int left = client.left + c * (m_nColWidth + 1);
        const int width = m_nColWidth + 1;
        if (m_nColumns > 1 && c > 0) {
            dc->MoveTo(client.left + c * client.Width() / m_nColumns, client.top);
            dc->LineTo(client.left + c * client.Width() / m_nColumns, client.bottom);
        }
        for (int r = 0; r < m_nRows; ++r) {
            const int i = m_nTop + c * m_nRows + r;
            if (i >= n)
                break;
            const int top = client.top + r * kRowHeight;
            if (focused && i == m_nSel) {
                CRect sel(left + 1, top + 1, left + width - 1, top + 15);
                dc->FillSolidRect(&sel, RGB(0, 0, 128));
                dc->DrawFocusRect(&sel);
            }
            const ALERTITEM& a = *Alert(i);
            const int kind = KindOf(a);
            // An alert with no known kind keeps its slot but is left blank, so that the drawn rows
            // still agree with SlotAt.
            if (kind < 0)
                continue;
            dc->SetTextColor(m_arColours[kind]);
            CString s;
            // The time is a decimal HHMMSS number: 93015 prints as 09:30:15.
            s.Format(u"%02d:%02d:%02d", a.time / 10000 % 100, a.time / 100 % 100, a.time % 100);
            CRect time(left, top, left + (int)(0.3 * width), top + kRowHeight);
            // Selected again for each row because the name and kind cells of the row before left
            // the word font in the context.
            dc->SelectObject(&CCommonFun::m_fnArialDigitHeigt14);
            dc->DrawText(s, &time, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
            QUOTEREC q = {};
            const CString code = PanelAnsiField(a.code, sizeof(a.code));
            CString name;
            // If no quote record is found the name stays empty, and the time and kind are still
            // drawn.
            if (mng != nullptr && mng->GetRecord((unsigned short)CCommonFun::GetMarket((char)a.market), code, q, false))
                name = PanelAnsiField(q.name, sizeof(q.name));
            CRect nameCell(left + (int)(0.3 * width), top, left + (int)(0.6 * width), top + kRowHeight);
            dc->SelectObject(&CCommonFun::m_fnWordHeight12);
            dc->DrawText(name, &nameCell, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
            CRect kindCell(left + (int)(0.6 * width), top, left + width, top + kRowHeight);
            dc->DrawText(m_arKinds[kind], &kindCell, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        }
    }
    dc->SelectObject(oldFont);
    dc->SelectObject(oldPen);
}

void CStockPMJKWnd::OnLButtonDown(UINT, CPoint pt)
{
    SetFocus();
    // Within this code only a click sets this flag, and losing the focus clears it. Both the
    // selection bar and the mouse tips depend on it.
    m_bFocus = 1;
    m_bSelVisible = 1;
    // Below the last alert the selection is the slot one past it, which nothing opens.
    m_nSel = std::min(Alerts(), SlotAt(pt));
    Invalidate(FALSE);
}

void CStockPMJKWnd::OnLButtonDblClk(UINT, CPoint pt)
{
    const ALERTITEM* a = Alert(SlotAt(pt));
    if (a == nullptr)
        return;
    if (CKeyboardDispatch* d = PanelDispatch())
        d->ExecuteKeyboardCommand(2, CCommonFun::GetMarket((char)a->market), PanelAnsiField(a->code, sizeof(a->code)),
                                  nullptr);
}

void CStockPMJKWnd::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
    const int n = Alerts();
    switch (key) {
    case VK_NEXT:
    case VK_DOWN: SelectNext(); break;
    case VK_PRIOR:
    case VK_UP: SelectPrev(); break;
    case VK_END:
        m_nTop = std::max(0, n - m_nRows);
        Invalidate(FALSE);
        SetThumb();
        break;
    case VK_HOME:
        m_nTop = 0;
        Invalidate(FALSE);
        SetThumb();
        break;
    case VK_LEFT:
    case VK_RIGHT:
        if (m_nColumns > 1) {
            // Moves one column sideways, and only within the visible page and the list. With top 0
            // and 2 columns of 20 rows, selection 5 goes right to 25; another step to 45 is
            // refused.
            const int moved = m_nSel + (key == VK_LEFT ? -m_nRows : m_nRows);
            if (moved >= m_nTop && moved < std::min(n, m_nTop + m_nRows * m_nColumns)) {
                m_nSel = moved;
                Invalidate(FALSE);
            }
        }
        break;
    default: break;
    }
    // Letters, digits and the listed function keys go on to the main window, so typing still
    // reaches it while this list has the focus. The lParam is rebuilt with the repeat count in the
    // low word and the flags in the high word.
    const bool passes = (key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z') ||
                        (key >= VK_NUMPAD0 && key <= VK_NUMPAD9) || key == VK_TAB || (key >= VK_F1 && key <= VK_F5) ||
                        key == VK_F10;
    if (passes)
        if (CWnd* main = AfxGetMainWnd(); main != nullptr && main->m_hWnd)
            main->SendMessage(WM_KEYDOWN, key, (LPARAM)((flags << 16) | (repeat & 0xFFFF)));
}

// One message moves one alert, however large the delta.
BOOL CStockPMJKWnd::OnMouseWheel(UINT, short delta, CPoint)
{
    if (delta <= 0)
        SelectNext();
    else
        SelectPrev();
    return TRUE;
}

void CStockPMJKWnd::OnKillFocus(CWnd* newWnd)
{
    CWnd::OnKillFocus(newWnd);
    m_bFocus = 0;
    m_bSelVisible = 0;
    Invalidate(FALSE);
}

// Prepares the tip for the alert under the mouse before the move is dispatched. It returns FALSE
// on every path, so no message is swallowed.
BOOL CStockPMJKWnd::PreTranslateMessage(MSG* msg)
{
    if (msg->message != WM_MOUSEMOVE) {
        m_tip.RelayEvent(msg, false);
        return FALSE;
    }
    const int n = Alerts();
    if (!m_bFocus || n == 0)
        return FALSE;
    // The casts to short keep the sign, as coordinates can be negative while the mouse is
    // captured; SlotAt then treats those as 0.
    const CPoint pt((short)(msg->lParam & 0xFFFF), (short)((msg->lParam >> 16) & 0xFFFF));
    const int slot = SlotAt(pt);
    m_tip.SetTipID(slot);
    const ALERTITEM* a = Alert(slot);
    const int kind = a != nullptr ? KindOf(*a) : -1;
    // Kinds 2 to 5, the opened limits and the combined large orders, get no tip, nor do empty
    // slots and alerts of unknown kind.
    if (a == nullptr || kind < 0 || (kind >= 2 && kind <= 5)) {
        m_tip.RelayEvent(msg, false);
        return FALSE;
    }
    CString name;
    QUOTEREC q = {};
    if (CQuoteMng* mng = PanelQuotes();
        mng != nullptr && mng->GetRecord((unsigned short)CCommonFun::GetMarket((char)a->market),
                                         PanelAnsiField(a->code, sizeof(a->code)), q, false))
        name = PanelAnsiField(q.name, sizeof(q.name));
    CString text;
    text.Format(u"%s %s %d手\n", (LPCWSTR)name, (LPCWSTR)m_arKinds[kind], a->volume);
    m_tip.SetTipText(text);
    m_tip.SetTextColor(m_arColours[kind]);
    // Relayed with true only here, after the text and colour have been set for this alert.
    m_tip.RelayEvent(msg, true);
    return FALSE;
}
