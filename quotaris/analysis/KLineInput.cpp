// The K-line unit's input: the mouse over its panes (cross-hair, time-axis drag, range
// selection, auto-scroll), its keys, the typing of a text note and PgUp/PgDn through the list.
#include <algorithm>
#include <cstring>

#include "grafmint/BaseFigure.h"
#include "platform/Input.h"
#include "platform/Menu.h"
#include "platform/Messages.h"
#include "platform/Threads.h"
#include "quotaris/analysis/ATTLineView.h"
#include "quotaris/analysis/KLineEnv.h"
#include "quotaris/analysis/KLineWnd.h"
#include "quotaris/drawtools/FigureText.h"
#include "quotaris/services/CommandIds.h"
#include "quotaris/services/Broadcast.h"
#include "quotaris/services/KeyboardDispatch.h"
#include "quotaris/services/UnitCommands.h"
#include "tickvault/CommonFun.h"
#include "tickvault/QuoteMng.h"
#include "tickvault/RecvDataEngine.h"

namespace {
// The last range announced by a selection drag, program-wide.
int g_nLastLater = 0, g_nLastEarlier = 0;

// Goes through screen coordinates, so both windows must have a handle; pt is a copy and the
// caller's point stays as it was.
CPoint ToPane(CWnd* from, CWnd* to, CPoint pt)
{
    from->ClientToScreen(&pt);
    to->ScreenToClient(&pt);
    return pt;
}

// Auto-scroll's 20 ms timer (101) runs only while there is a speed to scroll at or a pointer
// beside the unit to watch: idle, it would wake the GUI thread fifty times a second for nothing.
void RunScrollTimer(CKLineWnd* unit, bool wasRunning)
{
    // wasRunning has to be sampled before the caller changes m_nAutoScroll or m_bWatchBeside;
    // taken afterwards it would equal running, and the timer would neither start nor stop.
    const bool running = unit->m_nAutoScroll != 0 || unit->m_bWatchBeside;
    if (running && !wasRunning)
        unit->SetTimer(101, 20, nullptr);
    else if (!running && wasRunning)
        unit->KillTimer(101);
}

// The sign of speed is the direction, positive to the right, and its size the pause in
// milliseconds between steps as OnTimer reads it; 0 stops the scrolling.
void SetAutoScroll(CKLineWnd* unit, int speed)
{
    const bool was = unit->m_nAutoScroll != 0 || unit->m_bWatchBeside;
    unit->m_nAutoScroll = speed;
    RunScrollTimer(unit, was);
}

// Held beside the unit, within its height, the cursor scrolls towards its side; elsewhere not.
int BesideSpeed(const CRect& client, CPoint point)
{
    // Meant for a point outside the client area: within its height, anything not left of the unit
    // must then be to its right.
    return point.y >= client.top && point.y < client.bottom ? (point.x >= client.left ? 5 : -5) : 0;
}
} // namespace

// The pointer left a row pane. In cursor mode, once it stands beside the unit no window of the
// unit hears of its moves (the unit holds the mouse only while a button is down), so the unit
// watches where the pointer is until it comes back to a pane, a button goes down or the cursor
// mode ends.
void CKLineWnd::WatchPointerBeside()
{
    if (m_nCursorMode != 1 || m_bButtonDown || m_bWatchBeside || !GetSafeHwnd())
        return;
    m_bWatchBeside = true;
    RunScrollTimer(this, m_nAutoScroll != 0);
    CheckPointerBeside();
}

void CKLineWnd::CheckPointerBeside()
{
    CPoint pt;
    GetCursorPos(&pt);
    const HWND under = ::WindowFromPoint(pt);
    bool overPane = false;
    for (INT_PTR i = 0; i < m_arrPanes.GetSize() && !overPane; ++i)
        overPane = under != 0 && m_arrPanes[i]->GetSafeHwnd() == under;
    // The watch ends here, with both the flag and the speed cleared before RunScrollTimer, so that
    // the timer stops as well.
    if (m_nCursorMode != 1 || m_bButtonDown || overPane || !IsWindowVisible()) {
        const bool was = m_nAutoScroll != 0 || m_bWatchBeside;
        m_bWatchBeside = false;
        m_nAutoScroll = 0;
        RunScrollTimer(this, was);
        return;
    }
    CRect client;
    GetClientRect(&client);
    ScreenToClient(&pt);
    // Inside the unit but over no pane the speed is 0, yet the watch goes on: the pointer may
    // still leave to a side.
    SetAutoScroll(this, client.PtInRect(pt) ? 0 : BesideSpeed(client, pt));
}

void CKLineWnd::OnTimer(UINT_PTR id)
{
    if (id == 101) {
        // This may end the watch and clear the speed, so the speed is tested after it.
        if (m_bWatchBeside)
            CheckPointerBeside();
        if (m_nAutoScroll == 0) {
            if (!m_bWatchBeside)
                KillTimer(101);
            return;
        }
        const DWORD now = GetTickCount();
        const DWORD period = DWORD(m_nAutoScroll > 0 ? m_nAutoScroll : -m_nAutoScroll);
        // The unsigned difference survives the wrap of the tick count: from 0xFFFFFFF0 to 0x10 it
        // is 32. At a speed of 5 or -5 the 20 ms timer is the slower of the two, so a tick
        // normally moves one bar.
        if (now - m_dwLastScroll > period) {
            if (m_nAutoScroll > 0)
                MoveAllRight(1);
            else
                MoveAllLeft(1);
            // Taken again after the move, so the pause counts from its end and a slow move is not
            // followed at once by the next step.
            m_dwLastScroll = GetTickCount();
        }
    } else if (id == 102) {
        if (m_pNote && m_pNote->pPane)
            m_pNote->pPane->Invalidate(FALSE);
    } else if (id == 111) {
        MoveAllLeft(1);
    } else if (id == 112) {
        MoveAllRight(1);
    }
}

void CKLineWnd::OnMouseMove(UINT flags, CPoint point)
{
    if (m_bSkipMove)
        return;
    m_ptCursorPrev = m_ptCursor;
    GetCursorPos(&m_ptCursor);
    const int rows = GetRowCount();
    CATTLineView* lastPane = Pane(std::max(0, rows - 1));
    if (!(flags & MK_LBUTTON)) {
        ::SetCursor(::LoadCursor(0, IDC_ARROW));
        if (lastPane && lastPane->GetSafeHwnd()) {
            CPoint p = ToPane(this, lastPane, point);
            CRect rc;
            lastPane->GetClientRect(&rc);
            if (rc.PtInRect(p) && p.y > lastPane->m_nAreaBottom)
                ::SetCursor(::LoadCursor(0, IDC_SIZEWE));
        }
    } else if (lastPane && lastPane->m_bMouseState[1]) {
        ::SetCursor(::LoadCursor(0, IDC_SIZEWE));
        // One pixel is one bar, counted from the press: pressed at x 300 with bar 100 first, a
        // pointer at x 280 asks for 100 - 300 + 280 = 80. Measuring from the press and not from
        // the last move means a skipped move leaves no error behind.
        ScrollAllTo(m_nPressFirst - m_ptPress.x + point.x);
    }
    CRect client;
    GetClientRect(&client);
    CATTLineView* cur = GetCurView();
    if (m_nCursorMode == 1) {
        // While a button is down the unit holds the mouse, so a pointer outside still moves the
        // cross-hair instead of starting the auto-scroll.
        if (!client.PtInRect(point) && !m_bButtonDown) {
            SetAutoScroll(this, BesideSpeed(client, point));
        } else {
            // The cross-hair follows the bar under the mouse in every row, as an XOR overlay.
            for (int i = 0; i < rows; ++i)
                if (CATTLineView* p = Pane(i))
                    p->MoveCrossHair(this, point);
            if (kline::Shared().nDetailShown == 1) {
                kline::ShowDetail(true);
                if (cur)
                    cur->FeedDetailWnd();
                SetAutoScroll(this, 0);
            }
            if (cur)
                cur->BroadcastSelectedDate();
        }
        if (cur && cur->m_nSelectedBar >= 0) {
            const AXISPARAM& a = cur->AxisParam();
            // The record lives on this stack frame, so its pointer is good for receivers during
            // the call alone.
            UNIT_CURSORBAR rec {cur->m_nCursorX, cur->m_nSelectedBar, a.nFirstVisible, a.nLastVisible};
            BroadcastUnitCommand(UCMD_CURSORBAR, LPARAM(&rec));
        }
    }
    if (!m_bSelectMode || !m_bButtonDown)
        return;
    for (int i = 0; i < rows; ++i) {
        CATTLineView* p = Pane(i);
        if (!p || !p->GetSafeHwnd() || (m_hPressPane && p->GetSafeHwnd() != m_hPressPane))
            continue;
        const CRect area(p->m_nAreaLeft, p->m_nAreaTop, p->m_nAreaRight, p->m_nAreaBottom);
        CPoint c = ToPane(this, p, point);
        CPoint s = ToPane(this, p, m_ptPress);
        if (!area.PtInRect(s))
            continue;
        // Both ends snap to the x of a bar, so the rectangle runs from bar to bar; the area's
        // bottom is exclusive, hence the - 1 in the clamp.
        c.x = p->BarToX(p->IndexFromPoint(c));
        c.y = std::clamp(int(c.y), int(area.top), int(area.bottom) - 1);
        s.x = p->BarToX(p->IndexFromPoint(s));
        s.y = std::clamp(int(s.y), int(area.top), int(area.bottom) - 1);
        CRect sel(std::min(c.x, s.x), std::min(c.y, s.y), std::max(c.x, s.x), std::max(c.y, s.y));
        // Both ends on one bar or at one height give no area, and the last rectangle stays as it
        // is.
        if (sel.IsRectEmpty())
            continue;
        // The old rectangle drawn again in XOR goes away; then the new one.
        EraseRangeSelection();
        {
            CClientDC dc(p);
            p->DrawXorRect(&dc, c.x, c.y, s.x, s.y);
        }
        // Stored after the erase, which needs the old corners and the old pane. The corners keep
        // the order of the drag, pointer first and press point second, so readers must sort them.
        m_rcSelect[0] = c.x;
        m_rcSelect[1] = c.y;
        m_rcSelect[2] = s.x;
        m_rcSelect[3] = s.y;
        m_pRangePane = p;
        m_bRangeSelect = true;
        // a is the left and therefore earlier bar, b the right and later one, whichever way the
        // drag went.
        const int a = p->IndexFromPoint(CPoint(std::min(c.x, s.x), 0));
        const int b = p->IndexFromPoint(CPoint(std::max(c.x, s.x), 0));
        if (a < 0 || b < 0 || a >= p->m_nBarCount || b >= p->m_nBarCount || !p->m_pBars)
            continue;
        if (CCommonFun::GetStockType(WORD(p->m_nMarket), p->m_strCode) == 1)
            continue;
        UNIT_SELECTDATE rec;
        rec.bRightToLeft = c.x < s.x ? 1 : 0;
        const CStringA code(p->m_strCode.Left(8));
        rec.SetCode(code.GetString(), code.GetLength());
        rec.nMarket = p->m_nMarket;
        const UNIKDATA& later = p->m_pBars[b];
        const UNIKDATA& earlier = p->m_pBars[a];
        const int32_t l[5] = {later.date / 10000, later.date / 100 % 100, later.date % 100, later.time / 10000,
                              later.time / 100 % 100};
        const int32_t e[5] = {earlier.date / 10000, earlier.date / 100 % 100, earlier.date % 100, earlier.time / 10000,
                              earlier.time / 100 % 100};
        rec.SetEnds(l, e);
        rec.nPeriodType = p->m_nDataKind;
        rec.nPeriod = p->m_nPeriod;
        // Moves that leave both dates as last announced send nothing, which keeps a drag from
        // flooding the other units.
        if (later.date != g_nLastLater || earlier.date != g_nLastEarlier) {
            g_nLastLater = later.date;
            g_nLastEarlier = earlier.date;
            BroadcastUnitCommand(UCMD_SELECTDATE, LPARAM(&rec));
        }
    }
}

// The range selection on the screen, drawn once more in XOR, is gone; the state stays.
void CKLineWnd::EraseRangeSelection()
{
    // Drawing in XOR is a toggle, so one call must match one drawn rectangle; a second call would
    // bring it back. m_bRangeSelect tells whether there is one to take away.
    if (!m_bSelectMode || !m_bRangeSelect || !m_pRangePane || !m_pRangePane->GetSafeHwnd())
        return;
    CClientDC dc(m_pRangePane);
    m_pRangePane->DrawXorRect(&dc, m_rcSelect[0], m_rcSelect[1], m_rcSelect[2], m_rcSelect[3]);
}

void CKLineWnd::OnLButtonDown(UINT, CPoint point)
{
    if (!m_bSelectMode) {
        SetCursorMode(1);
        kline::Shared().nDetailShown = 1;
    }
    // Erased before the state is cleared, since the erase reads the corners, the pane and the
    // flag.
    EraseRangeSelection();
    m_bRangeSelect = false;
    m_pRangePane = nullptr;
    memset(m_rcSelect, 0, sizeof m_rcSelect);
    m_ptPress = point;
    m_nPressFirst = GetCurView() ? GetCurView()->AxisParam().nFirstVisible : 0;
    GetCursorPos(&m_ptCursor);
    m_bButtonDown = true;
    // Keeps the moves coming when the drag leaves the unit; OnLButtonUp releases it.
    SetCapture();
    m_hPressPane = 0;
    for (int i = 0; i < GetRowCount(); ++i) {
        CATTLineView* p = Pane(i);
        if (!p || !p->GetSafeHwnd())
            continue;
        CRect rc;
        p->GetClientRect(&rc);
        const CPoint pp = ToPane(this, p, point);
        if (rc.PtInRect(pp)) {
            m_hPressPane = p->GetSafeHwnd();
            m_pSelView = p;
            // A press on the time-axis band of the last row drags the time axis.
            p->m_bMouseState[1] = i == GetRowCount() - 1 && pp.y > p->m_nAreaBottom;
        }
    }
    if (kline::Shared().nDetailShown == 1) {
        kline::ShowDetail(true);
        if (CATTLineView* cur = GetCurView()) {
            cur->FeedDetailWnd();
            cur->BroadcastSelectedDate();
        }
    }
}

void CKLineWnd::OnLButtonUp(UINT, CPoint)
{
    ::SetCursor(::LoadCursor(0, IDC_ARROW));
    ReleaseCapture();
    // The drag state is cleared before the menu opens, because TrackPopupMenu runs a message loop
    // of its own and mouse moves handled meanwhile must not continue the drag.
    m_bButtonDown = false;
    m_hPressPane = 0;
    SetAutoScroll(this, 0);
    for (INT_PTR i = 0; i < m_arrPanes.GetSize(); ++i)
        m_arrPanes[i]->m_bMouseState[1] = 0;
    if (m_bSelectMode && m_bRangeSelect) {
        CMenu menu;
        if (menu.LoadMenu(IDR_KLINE_SELECTION_MENU))
            if (CMenu* popup = menu.GetSubMenu(0)) {
                CPoint pt;
                GetCursorPos(&pt);
                popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, pt.x, pt.y, this);
            }
    }
}

void CKLineWnd::OnLButtonDblClk(UINT, CPoint point)
{
    CATTLineView* cur = GetCurView();
    if (!cur)
        return;
    if (m_nCursorMode == 1) {
        if (CKeyboardDispatch* frame = kline::MainFrame())
            frame->ExecuteKeyboardCommand(m_bBkChart ? 39 : 17, cur->m_nMarket, cur->m_strCode, nullptr);
        return;
    }
    m_bSelectMode = true;
    SetCursorMode(1);
    kline::Shared().nDetailShown = 1;
    kline::ShowDetail(true);
    const AXISPARAM& a = cur->AxisParam();
    // A click beside the visible bars picks the nearest visible one. The inner max keeps the upper
    // bound from falling below the lower when no bar is visible, which std::clamp does not allow.
    const int bar = std::clamp(cur->IndexFromPoint(ToPane(this, cur, point)), a.nFirstVisible,
                               std::max(a.nFirstVisible, a.nLastVisible));
    cur->m_nSelectedBar = bar;
    cur->FeedDetailWnd();
    cur->BuildTitle();
    cur->m_nCursorX = cur->BarToX(bar);
    for (int i = 0; i < GetRowCount(); ++i)
        if (CATTLineView* p = Pane(i))
            p->Invalidate(FALSE);
}

void CKLineWnd::KeysToPanes(UINT key, UINT repeat, UINT flags)
{
    for (INT_PTR i = 0; i < m_arrPanes.GetSize(); ++i)
        m_arrPanes[i]->OnUnitKeyDown(key, repeat, flags);
    // The qualified call reaches the base class directly; a plain OnKeyDown would come back to
    // this unit's own handler.
    CDayLineBase::OnKeyDown(key, repeat, flags);
}

void CKLineWnd::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
    // A note being typed is asked first, so its digits, spaces, Enter and Escape do not work as
    // chart commands.
    if (TypeNoteKey(key))
        return;
    CATTLineView* cur = GetCurView();
    CKeyboardDispatch* frame = kline::MainFrame();
    switch (key) {
    case VK_F5:
        if (frame && cur)
            frame->ExecuteKeyboardCommand(17, cur->m_nMarket, cur->m_strCode, nullptr);
        return;
    case VK_F10:
        kline::ShowDetail(false);
        // Command 32 gets no security in its arguments, so the frame's current one is set
        // beforehand.
        if (frame && cur) {
            frame->m_nCurMarket = cur->m_nMarket;
            frame->m_strCurCode = cur->m_strCode;
            frame->ExecuteKeyboardCommand(32, 0, u"10", nullptr);
        }
        return;
    case VK_RETURN:
        if (m_nCursorMode != 1 && frame && cur)
            frame->ExecuteKeyboardCommand(17, cur->m_nMarket, cur->m_strCode, nullptr);
        return;
    case VK_PRIOR:
    case VK_NEXT: NavigateList(key == VK_NEXT); return;
    case VK_SPACE:
        // Space goes both ways: with more than one figure the chart is stripped down, with one or
        // none technique 3 is added and the row heights are worked out again.
        if (cur && cur->m_arrFigures.GetSize() > 1) {
            StripToPriceChart();
        } else if (cur) {
            cur->AddAnalysisTechnique(3);
            cur->SetFiguresData();
            RecalcPaneHeights();
        }
        KeysToPanes(key, repeat, flags);
        return;
    case VK_ESCAPE:
        // Escape works in two stages: the first press leaves the cursor mode and drops the
        // selections, the next one goes back a page.
        if (m_nCursorMode == 1) {
            kline::Shared().nDetailShown = 0;
            kline::ShowDetail(false);
            SetCursorMode(0);
            m_bSelectMode = true;
            ClearSelections();
        } else if (frame) {
            frame->ReturnToPrevPage();
        }
        return;
    case 45:
    case 95:
    case 109:
    case 189: CycleSubIndicator(false); return;
    case 43:
    case 61:
    case 107:
    case 187: CycleSubIndicator(true); return;
    case VK_DELETE:
        // When an indicator was deleted the panes do not see the key, so that one press does not
        // act twice.
        if (DeleteSelectedIndicator()) {
            CDayLineBase::OnKeyDown(key, repeat, flags);
            return;
        }
        KeysToPanes(key, repeat, flags);
        return;
    default: KeysToPanes(key, repeat, flags); return;
    }
}

void CKLineWnd::OnKeyUp(UINT key, UINT repeat, UINT flags)
{
    // The release hands the security reached to the frame once, however many steps the held key
    // made. Clearing the code makes the next press start from the security shown.
    if (key == VK_PRIOR || key == VK_NEXT) {
        if (CKeyboardDispatch* frame = kline::MainFrame(); frame && !m_strNavCode.IsEmpty())
            frame->ExecuteKeyboardCommand(2, m_nNavMarket, m_strNavCode, nullptr);
        m_strNavCode.Empty();
        m_nNavMarket = 0;
        return;
    }
    for (INT_PTR i = 0; i < m_arrPanes.GetSize(); ++i)
        m_arrPanes[i]->OnUnitKeyUp(key, repeat, flags);
    Default();
}

void CKLineWnd::NavigateList(bool next)
{
    CATTLineView* cur = GetCurView();
    if (!cur)
        return;
    // The first step starts from the security shown; repeats of a held key go on from the one
    // reached last.
    if (m_strNavCode.IsEmpty()) {
        m_strNavCode = cur->m_strCode;
        m_nNavMarket = cur->m_nMarket;
    }
    CQuoteMng* quotes = kline::Quotes();
    if (!quotes)
        return;
    // The main frame's current list; without a frame the program's defined list.
    CKeyboardDispatch* frame = kline::MainFrame();
    const int kind = frame ? frame->m_nListKind : LISTKIND_DEFINED;
    const int param = frame ? frame->m_nListParam : 0;
    CString code;
    int market = 0;
    if (next)
        quotes->GetNextCode(0, m_strNavCode, m_nNavMarket, code, market, kind, param);
    else
        quotes->GetPrevCode(m_strNavCode, m_nNavMarket, code, market, kind, param);
    if (code.IsEmpty())
        return;
    UNIT_RESETSTOCK rec = UNIT_RESETSTOCK::Make(market, code);
    // Requests still pending are dropped before the new security asks for its own data, so fast
    // paging does not pile them up.
    if (CRecvDataEngine* engine = CRecvDataEngine::Instance(nullptr, nullptr))
        engine->ClearRequest();
    BroadcastUnitCommand(UCMD_RESETSTOCK, LPARAM(&rec));
    // The unit shows the reached security at once; the others hear of it on release.
    SetStock(code.Left(6), market);
    m_strNavCode = code.Left(6);
    m_nNavMarket = market;
}

// A key for the note being typed: true when the note took it.
bool CKLineWnd::TypeNoteKey(UINT key)
{
    if (!m_pNote)
        return false;
    CString& text = m_pNote->strText;
    switch (key) {
    case VK_BACK: {
        // One character: a surrogate pair goes as one.
        const int n = text.GetLength();
        if (n > 0) {
            const bool pair = n >= 2 && text[n - 1] >= 0xDC00 && text[n - 1] <= 0xDFFF && text[n - 2] >= 0xD800 &&
                              text[n - 2] <= 0xDBFF;
            text.Truncate(n - (pair ? 2 : 1));
        }
        if (m_pNote->pPane)
            m_pNote->pPane->Invalidate(FALSE);
        return true;
    }
    // Taken without adding text, so the key does not reach the chart commands.
    case 229: return true;
    case VK_RETURN:
    case VK_ESCAPE:
        FinishTextNote();
        kline::Shared().nToolId = ID_TOOL_POINTER;
        kline::Shared().nDrawMode = 0;
        return true;
    default: break;
    }
    WCHAR c = 0;
    // For digits, letters and the space the key code is the character code too: 0x41 is 'A'. Shift
    // is not looked at, so letters are stored as capitals. Number pad keys are counted from their
    // zero key: pad 7 becomes '0' + 7.
    if (key == 0x20 || (key >= 0x30 && key <= 0x39) || (key >= 0x41 && key <= 0x5A))
        c = WCHAR(key);
    else if (key >= VK_NUMPAD0 && key <= VK_NUMPAD9)
        c = WCHAR(u'0' + (key - VK_NUMPAD0));
    // Any other key is refused and goes on to the unit, so F5 or the page keys still work while
    // typing.
    if (!c)
        return false;
    text += c;
    if (m_pNote->pPane)
        m_pNote->pPane->Invalidate(FALSE);
    return true;
}

bool CKLineWnd::FinishTextNote()
{
    if (!m_pNote)
        return false;
    KLINE_TEXTNOTE* note = m_pNote;
    // Cleared first, so whatever the rest calls finds no note in progress; the local pointer now
    // owns the record.
    m_pNote = nullptr;
    // The figure goes one of two ways: deleted when the note is empty or has no pane, otherwise
    // handed to the pane's drawn figures and from then on not deleted here.
    if (note->pFigure) {
        if (note->strText.IsEmpty() || !note->pPane) {
            delete note->pFigure;
        } else {
            // The typed text is the note's own from now on.
            static_cast<CFigureText*>(note->pFigure)->m_strText = note->strText;
            note->pFigure->IndexToDateTime();
            note->pFigure->m_bSelected = 0;
            note->pFigure->m_bHighlighted = 0;
            note->pPane->m_arrDrawFigures.Add(note->pFigure);
        }
    }
    if (note->pPane)
        note->pPane->Invalidate(FALSE);
    delete note;
    return true;
}

void CKLineWnd::ZoomToSelection()
{
    CATTLineView* cur = GetCurView();
    if (!cur)
        return;
    // The corners are in drag order, so left and right are sorted out first.
    const int x1 = std::min(m_rcSelect[0], m_rcSelect[2]), x2 = std::max(m_rcSelect[0], m_rcSelect[2]);
    CATTLineView* p = m_pRangePane ? m_pRangePane : cur;
    const int s = p->IndexFromPoint(CPoint(x1, 0));
    const int e = p->IndexFromPoint(CPoint(x2, 0));
    if (s < 0 || e < 0)
        return;
    // Dropped first: the panes repaint at once and must not draw it again.
    m_bRangeSelect = false;
    m_pRangePane = nullptr;
    memset(m_rcSelect, 0, sizeof m_rcSelect);
    // One bar of lead is shown before the selection: bars 20 to 50 give the range 19 to 50, and a
    // start at bar 0 stays at 0.
    for (INT_PTR i = 0; i < m_arrPanes.GetSize(); ++i)
        m_arrPanes[i]->SetShowRange(std::max(s - 1, 0), e);
    RedrawCursorAll();
}
