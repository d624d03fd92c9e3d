// How the intraday chart answers the user: cursor mode with the cross-hair and the value popup,
// PageUp/PageDown through the frame's current list, the page keys, the context menu and the
// multi-stock grid commands.
#include <algorithm>
#include <cstring>
#include <ctime>

#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Menu.h"
#include "platform/MessageBox.h"
#include "platform/Resources.h"
#include "quotaris/analysis/DetailWnd.h"
#include "quotaris/quotes/BanKuaiSelDlg.h"
#include "quotaris/quotes/ChartMath.h"
#include "quotaris/quotes/RtLineWnd.h"
#include "quotaris/services/CommandIds.h"
#include "quotaris/services/Broadcast.h"
#include "quotaris/services/KeyboardDispatch.h"
#include "quotaris/services/UnitServices.h"
#include "quotaris/services/UnitCommands.h"
#include "tickvault/CommonFun.h"
#include "tickvault/QuoteMng.h"
#include "tickvault/RecvDataEngine.h"

// Turns mouse, key and menu input into cursor moves, security changes and commands for the main
// frame. A click or an arrow key starts cursor mode; from then on a handler sets m_nCursorMinute
// and m_nCursorY, UpdateDetailPopup fills the value popup for that minute, and the cross-hair is
// drawn again. The page keys walk the list held by the frame in m_nListKind and m_nListParam,
// showing a security on each press and committing it on release. Helper objects are offered page
// keys and double-clicks first through ProcessHelperMessage, and a result above zero means the
// input was taken.
BEGIN_MESSAGE_MAP(CRtLineWnd, CBaseUnitWnd)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_DESTROY()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_RBUTTONDOWN()
ON_WM_LBUTTONDBLCLK()
ON_WM_KEYDOWN()
ON_WM_KEYUP()
ON_WM_SYSKEYDOWN()
ON_WM_TIMER()
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

namespace {

// Both numbers are agreed with a receiver: HM_DBLCLICK goes through ProcessHelperMessage,
// WM_CHANGESTYLE to the parent window. Changing a value here alone breaks that link.
enum
{
    HM_DBLCLICK = 515,
    WM_CHANGESTYLE = 1154,
};

// One last mouse position for every intraday unit: a move to it is no move.
CPoint g_lastMouse(-1, -1);

// Yields null when there is no main window or when it does not implement CKeyboardDispatch, so
// callers test the result before use.
CKeyboardDispatch* Dispatcher() { return dynamic_cast<CKeyboardDispatch*>(AfxGetMainWnd()); }

} // namespace

int CRtLineWnd::OnCreate(LPCREATESTRUCT cs)
{
    if (CBaseUnitWnd::OnCreate(cs) == -1)
        return -1;
    // A locked unit must not take activation when clicked. The mouse handlers follow the same rule
    // by skipping SetFocus when m_bLocked is set.
    if (m_bLocked)
        ModifyStyleEx(0, WS_EX_NOACTIVATE);
    RecalcLayout();
    return 0;
}

void CRtLineWnd::OnSize(UINT type, int cx, int cy)
{
    CBaseUnitWnd::OnSize(type, cx, cy);
    // A minimised window reports a size of 0 by 0; the last usable layout is kept in that case.
    if (cx > 0 && cy > 0)
        RecalcLayout();
}

void CRtLineWnd::OnDestroy()
{
    // Pending requests are cancelled while the window still exists, before the base class finishes
    // the teardown.
    CancelRequest(m_nReqStanding, true);
    CancelRequest(m_nReqOverlay, true);
    CancelRequest(m_nReqRefresh, false);
    CancelRequest(m_nReqOverlayRefresh, false);
    DeleteFonts();
    CBaseUnitWnd::OnDestroy();
}

BOOL CRtLineWnd::OnEraseBkgnd(CDC*)
{
    return TRUE; // the memory picture covers every pixel
}

void CRtLineWnd::OnTimer(UINT_PTR) {}

// ---------------------------------------------------------------------------------------------
// The value popup

void CRtLineWnd::UpdateDetailPopup()
{
    CDetailWnd* popup = CDetailWnd::GetProgramPopup();
    const int i = m_nCursorMinute;
    // The minute must lie inside both the filled part of the series and the fixed slot count,
    // because it indexes m_series, m_cumVolume and m_average below. The popup keeps its former
    // contents otherwise.
    if (popup == nullptr || popup->GetSafeHwnd() == 0 || i < 0 || i >= m_nCount || i >= RTLINE_SLOTS)
        return;
    DETAIL_DATA d;
    std::memset(&d, 0, sizeof(d));
    CopyDetailField(d.szName, 8, m_quote.name, sizeof(m_quote.name));
    CopyDetailField(d.szCode, 6, m_quote.code, sizeof(m_quote.code));
    d.nMarket = m_nMarket;
    d.nDecimals = m_bIndex ? 2 : CCommonFun::GetDecimal((unsigned short)m_nMarket, m_strStock);
    // The date comes from the quote's time, while hour and minute are worked out from the slot
    // below. Without a quote time the date fields stay zero from the memset.
    if (m_quote.time > 0) {
        const time_t t = m_quote.time;
        struct tm tm;
        if (localtime_r(&t, &tm) != nullptr) {
            d.nYear = tm.tm_year + 1900;
            d.nMonth = tm.tm_mon + 1;
            d.nDay = tm.tm_mday;
        }
    }
    // Converts a slot to minutes after midnight, jumping over the midday break. For Hong Kong,
    // slot 150 gives 750, or 12:30, and slot 151 gives 870, or 14:30. Elsewhere slot 120 gives
    // 690, or 11:30, and slot 121 gives 780, or 13:00.
    int minutes;
    if (m_nMarket == MARKET_HK)
        minutes = i <= 150 ? 600 + i : 870 + (i - 151);
    else
        minutes = i <= 120 ? 570 + i : 780 + (i - 121);
    d.nHour = minutes / 60;
    d.nMinute = minutes % 60;
    if (m_bOverlay) {
        // The overlay series may hold fewer minutes than the main one; a minute it has not reached
        // shows zero instead of reading past its filled part.
        d.dIndex = i < m_nOverlayCount ? m_overlay[i].price : 0;
        d.dIndexPrevClose = m_indexQuote.prevClose;
    }
    const double prev = m_quote.prevClose;
    d.dPrevClose = prev;
    d.dPrice = m_series[i].price;
    d.dAmount = m_series[i].amount;
    d.dVolume = m_cumVolume[i];
    // Percent change against the previous close: 10.50 against 10.00 gives 5. A previous close of
    // 0.01 or less gives 0, which also avoids dividing by zero.
    d.dChangeRatio = prev > 0.01 ? (m_series[i].price - prev) * 100 / prev : 0;
    d.dPointVolume = m_series[i].volume;
    if (m_bIndex)
        d.dAverage = m_series[i].volume > 0 ? m_series[i].amount / m_series[i].volume : 0;
    else
        d.dAverage = m_average[i];
    if (!m_bIndex)
        if (CQuoteMng* mng = QuoteSource())
            if (KEYFINANCEDATA* fin = mng->GetFinRecord(m_strStock, m_nMarket)) {
                float shares;
                // The field is copied bytewise because offset 56 is reached through a byte
                // pointer; memcpy needs neither alignment nor a matching type. The offset depends
                // on the layout of KEYFINANCEDATA and must move with it.
                std::memcpy(&shares, reinterpret_cast<const BYTE*>(fin) + 56, 4);
                // Without a share count there is no turnover.
                d.dTurnover = shares > 0 ? m_series[i].volume * 100.0 * 100.0 / (shares * 1000.0) : 0;
            }
    const int type = CCommonFun::GetStockType((unsigned short)m_nMarket, m_strStock);
    const int mode =
        type == STOCKTYPE_SH_INDEX || type == STOCKTYPE_SZ_INDEX ? DETAIL_MODE_MINUTE_INDEX : DETAIL_MODE_MINUTE;
    popup->SetDetailData(mode, &d, m_bOverlay);
}

// Hides the popup even when cursor mode was off, since hovering fills it too, but repaints only if
// the mode was on. The flag is cleared first because RDW_UPDATENOW paints before RedrawWindow
// returns.
void CRtLineWnd::LeaveCursorMode()
{
    const bool was = m_bCursorMode;
    m_bCursorMode = false;
    if (CDetailWnd* popup = CDetailWnd::GetProgramPopup(); popup != nullptr && popup->GetSafeHwnd() != 0) {
        popup->ShowWindow(SW_HIDE);
        popup->m_bShown = false;
    }
    if (was && m_hWnd != 0)
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

// Maps a point to a minute, taking a negative XToMinute result as no minute. Points left of the
// plot then go to minute 0 and points at or beyond its right edge to the last filled minute. In
// the remaining cases the old minute stays. The height is stored unclamped.
void CRtLineWnd::MoveCursorTo(CPoint point)
{
    const int m = XToMinute(point.x);
    if (m >= 0)
        m_nCursorMinute = m;
    else if (point.x >= m_rcPricePlot.right && m_nCount > 0)
        m_nCursorMinute = m_nCount - 1;
    else if (point.x < m_rcPricePlot.left)
        m_nCursorMinute = 0;
    m_nCursorY = point.y;
}

// ---------------------------------------------------------------------------------------------
// Mouse

void CRtLineWnd::OnLButtonDown(UINT, CPoint point)
{
    // The close box counts only while an extra pane is open. Such a click ends here, so it neither
    // notifies the parent nor starts cursor mode.
    if (m_nMode != RTLINE_MODE_PLAIN && m_rcClose.PtInRect(point)) {
        m_nMode = RTLINE_MODE_PLAIN;
        RecalcLayout();
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        return;
    }
    Notify(1, (LPARAM)this);
    if (!m_bLocked)
        SetFocus();
    if (m_bIndex && m_nMarket == MARKET_SH) {
        // The record lives on the stack, so its address is valid only for the duration of the
        // broadcast.
        UNIT_INDEXSELECT record;
        record.strCode = m_strStock;
        record.nMarket = m_nMarket;
        BroadcastUnitCommand(UCMD_INDEXSELECT, (LPARAM)&record);
    }
    // The height range runs from the top of the price area to the bottom of the volume area,
    // including whatever lies between; the width is that of the price plot. Right and bottom edges
    // are excluded, as in PtInRect.
    const bool inAreas = point.y >= m_rcPrice.top && point.y < m_rcVolume.bottom && point.x >= m_rcPricePlot.left &&
                         point.x < m_rcPricePlot.right;
    if (m_bCursorMode || !inAreas)
        return;
    MoveCursorTo(point);
    if (CDetailWnd* popup = CDetailWnd::GetProgramPopup(); popup != nullptr && popup->GetSafeHwnd() != 0) {
        CRect frame, mine;
        if (CWnd* main = AfxGetMainWnd())
            main->GetWindowRect(&frame);
        // Shrinking the frame by two pixels keeps a popup that merely touches its border from
        // counting as visible. With the frame's right edge at 1000 and the popup's left at 999,
        // the shrunken edge is 998, nothing overlaps, and the popup returns to its default place.
        frame.DeflateRect(2, 2);
        popup->GetWindowRect(&mine);
        CRect overlap;
        if (!overlap.IntersectRect(&frame, &mine))
            popup->SetWindowPos(nullptr, 850, 80, 70, 280, SWP_NOZORDER | SWP_NOACTIVATE);
        // Raised and shown without activation, so the keyboard focus stays where it was and the
        // arrow keys keep working.
        popup->SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        popup->m_bShown = true;
    }
    m_bTracking = true;
    UpdateDetailPopup();
    m_bCursorMode = true;
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CRtLineWnd::OnMouseMove(UINT, CPoint point)
{
    // Windows can send mouse-move messages although the pointer has not moved, for example when a
    // window appears beneath it. Dropping them avoids needless redrawing.
    if (point == g_lastMouse)
        return;
    g_lastMouse = point;
    if (m_bCursorMode && m_bTracking) {
        CClientDC dc(this);
        // The first call uses the old cursor position and the last one the new, so MoveCursorTo
        // has to stay between them.
        DrawCrossHair(&dc);
        MoveCursorTo(point);
        UpdateDetailPopup();
        dc.SetBkMode(TRANSPARENT);
        DrawValueLine(&dc);
        DrawCrossHair(&dc);
        return;
    }
    // Outside cursor mode only the first move gets further than this; while m_bTracking stays set,
    // later moves are ignored.
    if (m_bTracking)
        return;
    // The pointer is converted to the base class before it becomes an integer, so a receiver must
    // cast it back to CBaseUnitWnd*.
    BroadcastUnitCommand(UCMD_CLEARSELECT, (LPARAM) static_cast<CBaseUnitWnd*>(this));
    if (!m_bLocked)
        SetFocus();
    m_bTracking = true;
    MoveCursorTo(point);
    UpdateDetailPopup();
    CClientDC dc(this);
    dc.SetBkMode(TRANSPARENT);
    DrawValueLine(&dc);
    DrawCrossHair(&dc);
}

void CRtLineWnd::OnRButtonDown(UINT, CPoint point)
{
    // In cursor mode the right button just ends the mode; the menu needs another click.
    if (m_bCursorMode) {
        LeaveCursorMode();
        return;
    }
    if (m_bTitle)
        return;
    CMenu menu;
    if (!menu.LoadMenu(m_nMenuId)) {
        QvLog("intraday chart: menu %u is missing", m_nMenuId);
        return;
    }
    CMenu* popup = menu.GetSubMenu(0);
    if (popup == nullptr)
        return;
    for (int i = 0; i < popup->GetMenuItemCount(); ++i) {
        CString text;
        popup->GetMenuString(i, text, MF_BYPOSITION);
        CMenu* sub = popup->GetSubMenu(i);
        if (text == u"加入自选股" && sub != nullptr) {
            // The submenu's placeholder entries are removed before the favourite folders are
            // added. Their ids start at ID_FAVORITE_FIRST, which lets OnAddFavorite recover the
            // folder index by subtraction.
            while (sub->GetMenuItemCount() > 0)
                sub->DeleteMenu(0, MF_BYPOSITION);
            if (CQuoteMng* mng = QuoteSource())
                mng->GetFavoriteMenu(sub->GetSafeHmenu(), ID_FAVORITE_FIRST);
        }
    }
    popup->CheckMenuItem(ID_RT_OVERLAY, MF_BYCOMMAND | (m_bOverlay ? MF_CHECKED : MF_UNCHECKED));
    popup->CheckMenuItem(ID_RT_RATIO, MF_BYCOMMAND | (m_nMode == RTLINE_MODE_RATIO ? MF_CHECKED : MF_UNCHECKED));
    popup->CheckMenuItem(ID_RT_FORCE, MF_BYCOMMAND | (m_nMode == RTLINE_MODE_FORCE ? MF_CHECKED : MF_UNCHECKED));
    // TrackPopupMenu expects screen coordinates, while the mouse message gives client ones. The
    // choice comes back to this window through OnCommand.
    ClientToScreen(&point);
    popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, this);
}

void CRtLineWnd::OnLButtonDblClk(UINT, CPoint point)
{
    // The helper receives the point in the parent's coordinates. If it does not take the
    // double-click, an unlocked chart runs the same frame command as Enter and F5.
    CPoint inParent = point;
    MapWindowPoints(GetParent(), &inParent, 1);
    const LRESULT taken = ProcessHelperMessage(HM_DBLCLICK, 0, MAKELPARAM(inParent.x, inParent.y));
    if (taken <= 0 && !m_bLocked)
        RunFrameKeyCommand(39);
}

void CRtLineWnd::RunFrameKeyCommand(UINT type)
{
    if (CKeyboardDispatch* frame = Dispatcher())
        frame->ExecuteKeyboardCommand(type, m_nMarket, m_strStock, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Keys

void CRtLineWnd::StepCursor(int delta)
{
    if (m_nCount <= 0)
        return;
    // The first arrow key starts from the last filled minute and then still applies its step. With
    // 100 minutes, Left lands on 98, while Right is clamped back to 99. A height outside the plot
    // is replaced by its middle.
    if (!m_bCursorMode) {
        m_nCursorMinute = m_nCount - 1;
        UpdateDetailPopup();
        m_bCursorMode = true;
        m_bTracking = true;
        if (m_nCursorY < m_rcPricePlot.top || m_nCursorY >= m_rcPricePlot.bottom)
            m_nCursorY = (m_rcPricePlot.top + m_rcPricePlot.bottom) / 2;
        // The full repaint finishes before the step below, so the drawing that follows starts from
        // a picture of the starting minute.
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    }
    CClientDC dc(this);
    DrawCrossHair(&dc);
    m_nCursorMinute = std::clamp(m_nCursorMinute + delta, 0, m_nCount - 1);
    UpdateDetailPopup();
    dc.SetBkMode(TRANSPARENT);
    DrawValueLine(&dc);
    DrawCrossHair(&dc);
}

void CRtLineWnd::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
    switch (key) {
    case VK_RETURN:
    case VK_F5:
        if (!m_bLocked)
            RunFrameKeyCommand(39);
        break;
    case VK_ESCAPE:
        if (m_bCursorMode)
            LeaveCursorMode();
        else if (CKeyboardDispatch* frame = Dispatcher())
            frame->ReturnToPrevPage();
        // Escape returns without reaching the base class, unlike the other keys, which break out
        // of the switch and are passed on.
        return;
    case VK_PRIOR:
    case VK_NEXT:
        if (ProcessHelperMessage(WM_KEYDOWN, key, 0) <= 0)
            BrowseTo(key == VK_NEXT);
        break;
    case VK_LEFT:
    case VK_RIGHT: StepCursor(key == VK_LEFT ? -1 : 1); break;
    case VK_F6:
        if (CKeyboardDispatch* frame = Dispatcher())
            frame->ExecuteKeyboardCommand(32, 0, u"06", nullptr);
        break;
    case VK_F11: OnRefreshData(); break;
    default: break;
    }
    CBaseUnitWnd::OnKeyDown(key, repeat, flags);
}

void CRtLineWnd::OnKeyUp(UINT key, UINT repeat, UINT flags)
{
    // Ends a run of page keys. While the key is held, BrowseTo broadcasts one security after
    // another; the frame gets a single command for the last one on release. This happens even if
    // no step succeeded, because BrowseTo sets the code before looking for a neighbour.
    if ((key == VK_PRIOR || key == VK_NEXT) && !m_strBrowseCode.IsEmpty()) {
        const CString code = m_strBrowseCode;
        const int market = m_nBrowseMarket;
        // State is cleared before the command runs, which is why code and market are copied first;
        // the next page key then starts afresh from the chart's own security.
        m_strBrowseCode.Empty();
        m_nBrowseMarket = 0;
        if (CKeyboardDispatch* frame = Dispatcher())
            frame->ExecuteKeyboardCommand(2, market, code, nullptr);
        return;
    }
    Default();
    (void)repeat;
    (void)flags;
}

void CRtLineWnd::OnSysKeyDown(UINT key, UINT repeat, UINT flags)
{
    // Windows delivers F10 as a system key, and default handling would activate the menu bar. It
    // is passed to the main window as a plain key press instead.
    if (key == VK_F10) {
        if (CDetailWnd* popup = CDetailWnd::GetProgramPopup(); popup != nullptr && popup->GetSafeHwnd() != 0)
            popup->ShowWindow(SW_HIDE);
        // Rebuilds the message parameter with the flags in the high word and the repeat count in
        // the low: flags 0x44 and repeat 1 give 0x00440001.
        if (CWnd* main = AfxGetMainWnd())
            main->SendMessage(WM_KEYDOWN, VK_F10, (LPARAM)((flags << 16) | (repeat & 0xFFFF)));
        return;
    }
    Default();
}

void CRtLineWnd::BrowseTo(bool next)
{
    CQuoteMng* mng = QuoteSource();
    CKeyboardDispatch* frame = Dispatcher();
    if (mng == nullptr || frame == nullptr)
        return;
    // The first step starts from the chart's own security; later ones continue from the last one
    // browsed to.
    if (m_strBrowseCode.IsEmpty()) {
        m_strBrowseCode = m_strStock;
        m_nBrowseMarket = m_nMarket;
    }
    CString code;
    int market = 0;
    if (next)
        mng->GetNextCode(frame->m_nListParam, m_strBrowseCode, m_nBrowseMarket, code, market, frame->m_nListKind,
                         frame->m_nListParam);
    else
        mng->GetPrevCode(m_strBrowseCode, m_nBrowseMarket, code, market, frame->m_nListKind, frame->m_nListParam);
    // An empty list, or one whose neighbour is the same security, changes nothing.
    if (code.IsEmpty() || (code == m_strBrowseCode && market == m_nBrowseMarket))
        return;
    // Outstanding requests are dropped before the broadcast, so any that the reset itself makes
    // are not thrown away with them.
    if (CRecvDataEngine* engine = CRecvDataEngine::Instance(nullptr, nullptr))
        engine->ClearRequest();
    UNIT_RESETSTOCK record = UNIT_RESETSTOCK::Make(market, code);
    BroadcastUnitCommand(UCMD_RESETSTOCK, (LPARAM)&record);
    m_strBrowseCode = code;
    m_nBrowseMarket = market;
}

void CRtLineWnd::ShowNextStock() { BrowseTo(true); }

// ---------------------------------------------------------------------------------------------
// Menu commands

BOOL CRtLineWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    if (OnCommandRange(id))
        return TRUE;
    return CBaseUnitWnd::OnCommand(wParam, lParam);
}

// Returns TRUE for ids dealt with here, even when a locked chart or an absent frame means nothing
// is done; FALSE lets OnCommand pass the id to the base class.
BOOL CRtLineWnd::OnCommandRange(UINT id)
{
    if (id >= ID_FAVORITE_FIRST && id <= ID_FAVORITE_LAST) {
        OnAddFavorite(id);
        return TRUE;
    }
    switch (id) {
    case ID_RT_OVERLAY: OnOverlayIndex(); return TRUE;
    case ID_RT_RATIO: OnShowVolumeRatio(); return TRUE;
    case ID_RT_FORCE: OnShowBuySellForce(); return TRUE;
    case ID_REFRESH_DATA: OnRefreshData(); return TRUE;
    case ID_RT_HISTORY:
        if (!m_bLocked)
            RunFrameKeyCommand(39);
        return TRUE;
    case ID_RT_F10:
    case ID_RT_F1:
    case ID_RT_F2:
        if (CKeyboardDispatch* frame = Dispatcher())
            frame->HandleKeyDown(id == ID_RT_F10 ? VK_F10 : id == ID_RT_F1 ? VK_F1 : VK_F2, 1, 0);
        return TRUE;
    case ID_RT_BOARD: OnSelectBoard(); return TRUE;
    default: break;
    }
    if (id == ID_MULTI_2X2 || id == ID_MULTI_3X3 || (id >= ID_MULTI_2X1 && id <= ID_MULTI_4X4)) {
        OnChangeStyle(id);
        return TRUE;
    }
    return FALSE;
}

void CRtLineWnd::OnAddFavorite(UINT id)
{
    // The application says "full" itself (answer 2); only "already there" is told here.
    if (UnitServices().AddFavorite(m_nMarket, m_strStock, (int)(id - ID_FAVORITE_FIRST), true) == 1)
        AfxMessageBox(u"该自选股文件夹中已经有此股票!");
}

void CRtLineWnd::OnChangeStyle(UINT id)
{
    static const char16_t* const kStyles[] = {u"2x2股同列", u"3x3股同列", u"2x1股同列", u"1x2股同列", u"3x2股同列",
                                              u"2x3股同列", u"4x3股同列", u"3x4股同列", u"4x4股同列"};
    // The 2x2 and 3x3 ids have slots of their own; the rest must be consecutive from ID_MULTI_2X1
    // and in the table's order. ID_MULTI_2X1 + 2 gives slot 4, the 3x2 grid. A new style needs
    // both an id and a table entry in step.
    const int slot = id == ID_MULTI_2X2 ? 0 : id == ID_MULTI_3X3 ? 1 : 2 + (int)(id - ID_MULTI_2X1);
    // The style name goes as ANSI text, as the helper reads it.
    static CStringA name;
    name = CStringA(CString(kStyles[slot]));
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_CHANGESTYLE, (WPARAM)(LPCSTR)name, 0);
}

void CRtLineWnd::OnSelectBoard()
{
    // The picker starts from the frame's current list; the chosen one becomes the list that
    // PageUp and PageDown walk, and the chart steps to its next security at once.
    CBanKuaiSelDlg dlg(-1, -1, this);
    if (dlg.DoModal() != IDOK)
        return;
    // The new list is stored before paging is restarted, so the step that follows already uses it.
    // Cancelling the dialog leaves the old list in place.
    if (CKeyboardDispatch* frame = Dispatcher()) {
        frame->m_nListKind = dlg.m_nListKind;
        frame->m_nListParam = dlg.m_nListId;
    }
    ProcessHelperMessage(WM_HELPER_RESTARTPAGING, 0, 0);
    if (ProcessHelperMessage(WM_KEYDOWN, VK_NEXT, 0) <= 0)
        ShowNextStock();
}
