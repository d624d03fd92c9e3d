// The pane's context menu (173) and the commands it sends to the pane: row layouts, the maker's
// views and trading systems, the main-chart style and scale, indicators, favourites and the jumps
// to the quote page and the company information. Most act on the K-line unit or its current pane.
#include "grafmint/ATTFigure.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Menu.h"
#include "platform/MessageBox.h"
#include "platform/Messages.h"
#include "quotaris/analysis/ATTLineView.h"
#include "quotaris/analysis/ATTNames.h"
#include "quotaris/analysis/InsertTechDlg.h"
#include "quotaris/analysis/KLineEnv.h"
#include "quotaris/analysis/KLineWnd.h"
#include "quotaris/analysis/SetATTDlg.h"
#include "quotaris/services/CommandIds.h"
#include "quotaris/services/KeyboardDispatch.h"
#include "quotaris/services/MainFrameQuotes.h"
#include "quotaris/services/UnitServices.h"
#include "quotaris/services/UnitCommands.h"
#include "tickvault/QuoteMng.h"

namespace {

// Codes of the indicator commands ID_INDICATOR_FIRST to ID_INDICATOR_LAST.
const DWORD kIndicatorCodes[] = {19, 16, 25, 18, 17, 31, 14, 12, 29, 23, 13, 15, 20, 6};

// The main-chart style of a command, -1 for others.
int StyleOf(UINT id)
{
    // Codes 3 and 4 are returned like the rest, but OnUpdateMenuCommand sets check marks only for
    // 0 to 2.
    switch (id) {
    case ID_STYLE_CANDLE: return 0;
    case ID_STYLE_OHLC: return 2;
    case ID_STYLE_CLOSE: return 1;
    case ID_STYLE_3: return 3;
    case ID_STYLE_4: return 4;
    default: return -1;
    }
}

// Callers test for >= 0 because 0 is a valid mode. No command here gives mode 2, the fixed-range
// scale, so choosing one of these three always leaves that scale and its mouse panning.
int AxisModeOf(UINT id) { return id == ID_AXIS_NORMAL ? 0 : id == ID_AXIS_LOG ? 1 : id == ID_AXIS_PERCENT ? 3 : -1; }

// The indicator a command shows; 0 for none.
DWORD IndicatorOf(UINT id)
{
    // The id range must not grow beyond the 14 entries of the table. ID_INDICATOR_FIRST + 2, for
    // example, reads entry 2 and gives 25.
    if (id >= ID_INDICATOR_FIRST && id <= ID_INDICATOR_LAST)
        return kIndicatorCodes[id - ID_INDICATOR_FIRST];
    // These codes are the command id less a fixed offset, so the ids must stay in the order of the
    // codes.
    if (id >= ID_TRADESYS_FIRST && id <= ID_TRADESYS_LAST)
        return id - TRADESYS_CODE_OFFSET;
    if (id == ID_PANE_BREAKOUT)
        return 73;
    // OnMenuCommand takes 0 as "not an indicator command", so a code of 0 could not be offered
    // through this function.
    return 0;
}

// The frame may route its commands back to the focused pane: a command sent on is not taken again.
void SendFrameCommand(UINT id)
{
    // SendMessage returns only when the frame has handled the command, so the flag is set exactly
    // for the nested calls. A command routed back to a pane meets it and stops instead of going
    // round without end. The flag is static, so it holds for all panes together.
    static bool sending = false;
    CWnd* frame = kline::Frame().wnd;
    if (sending || !frame || !frame->GetSafeHwnd())
        return;
    sending = true;
    frame->SendMessage(WM_COMMAND, id, 0);
    sending = false;
}

// One switch for all panes. It starts off, the menu toggles it, and OnMouseMove reads it through
// NextDayHintMode.
bool g_bNextDayHint = false;

} // namespace

bool& CATTLineView::NextDayHintMode() { return g_bNextDayHint; }

void CATTLineView::OnRButtonDown(UINT, CPoint)
{
    // Selections are cleared on the press, so the release can select the indicator under the
    // pointer afresh before the menu opens.
    if (CKLineWnd* unit = Unit())
        unit->ClearSelections();
    Default();
}

void CATTLineView::OnRButtonUp(UINT, CPoint pt)
{
    CKLineWnd* unit = Unit();
    // In cursor mode the right button ends the mode and opens no menu. The selected date is
    // broadcast first, before the mode and the detail display are switched off.
    if (unit && unit->m_nCursorMode == 1) {
        BroadcastSelectedDate();
        unit->SetCursorMode(0);
        kline::Shared().nDetailShown = 0;
        kline::ShowDetail(false);
        unit->RedrawCursorAll();
        Invalidate(FALSE);
        return;
    }
    CATTFigure* target = nullptr;
    if (m_arrFigures.GetSize() > 0) {
        // Passing -1 leaves no indicator out of the test. A hit becomes the selection and is
        // painted at once, so it is visible before the menu opens. On a miss the menu texts are
        // made for the first indicator, and with no indicators target stays null.
        const int hit = HitIndicator(pt, -1);
        if (hit >= 0) {
            m_nSelFigure = hit;
            Invalidate(TRUE);
            UpdateWindow();
        }
        target = m_arrFigures[hit >= 0 ? hit : 0];
    }
    CMenu menu;
    CMenu* popup = PrepareContextMenu(menu, target);
    if (!popup)
        return;
    UpdateMenuItems(popup);
    CPoint screen = pt;
    ClientToScreen(&screen);
    // The handle is kept only while TrackPopupMenu runs, which is until the menu closes. The
    // choice reaches this pane as a WM_COMMAND message, since no flag asks for it as a return
    // value.
    m_hContextMenu = popup->GetSafeHmenu();
    popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, this);
    m_hContextMenu = 0;
    // Destroying the loaded menu also destroys its submenus, including the favourites folder menu
    // that PrepareContextMenu attached.
    menu.DestroyMenu();
}

// The popup returned is part of `menu`, so the caller must keep `menu` alive while using it and
// destroy only `menu`. Null means that there is nothing to show.
CMenu* CATTLineView::PrepareContextMenu(CMenu& menu, CATTFigure* target)
{
    if (!menu.LoadMenu(173)) {
        QvLog("kline: menu 173 is missing");
        return nullptr;
    }
    CMenu* popup = menu.GetSubMenu(0);
    if (!popup)
        return nullptr;
    // The folder entries are numbered from ID_FAVORITE_FIRST, and OnFavoriteCommand subtracts the
    // same base: ID_FAVORITE_FIRST + 3 means folder index 3.
    HMENU folders = ::CreatePopupMenu();
    if (CQuoteMng* quotes = kline::Quotes())
        quotes->GetFavoriteMenu(folders, ID_FAVORITE_FIRST);
    // With MF_POPUP the plain item turns into a submenu and the popup takes over the folder menu.
    // If the change fails, nobody owns the folder menu and it has to be destroyed here.
    if (!popup->ModifyMenu(ID_ADD_FAVORITE, MF_BYCOMMAND | MF_POPUP, UINT_PTR(folders), u"加入自选股"))
        ::DestroyMenu(folders);
    const DWORD code = target ? target->GetATT() : 0;
    // Without a target, or for codes 10 and 45, both items are taken out. Otherwise their texts
    // name the indicator while the ids stay the same, so the command handling is unaffected.
    if (!target || code == 10 || code == 45) {
        popup->DeleteMenu(ID_EDIT_PARAMS, MF_BYCOMMAND);
        popup->DeleteMenu(ID_DELETE_INDICATOR, MF_BYCOMMAND);
    } else {
        CString text;
        text.Format(u"设置\"%s\"参数", GetATTShortName(code));
        popup->ModifyMenu(ID_EDIT_PARAMS, MF_BYCOMMAND | MF_STRING, ID_EDIT_PARAMS, text);
        text.Format(u"删除\"%s\"指标", GetATTShortName(code));
        popup->ModifyMenu(ID_DELETE_INDICATOR, MF_BYCOMMAND | MF_STRING, ID_DELETE_INDICATOR, text);
    }
    return popup;
}

// The update rules of every item, run before the menu shows.
void CATTLineView::UpdateMenuItems(CMenu* popup)
{
    const int n = popup->GetMenuItemCount();
    for (int i = 0; i < n; ++i) {
        // An item that opens a submenu has no command of its own, so its entries are updated by
        // recursion instead.
        if (CMenu* sub = popup->GetSubMenu(i)) {
            UpdateMenuItems(sub);
            continue;
        }
        const UINT id = popup->GetMenuItemID(i);
        // Separators report 0 and items that open a submenu report -1; neither can be routed as a
        // command.
        if (id == 0 || id == UINT(-1))
            continue;
        // A new CCmdUI for each item keeps the state of one from leaking into the next. DoUpdate
        // routes the request through this pane's command handling, and FALSE leaves items without
        // an update handler enabled.
        CCmdUI ui;
        ui.m_nID = id;
        ui.m_nIndex = UINT(i);
        ui.m_nIndexMax = UINT(n);
        ui.m_pMenu = popup;
        ui.DoUpdate(this, FALSE);
    }
}

void CATTLineView::OnMenuCommand(UINT id)
{
    CKLineWnd* unit = Unit();
    // `cur` is never null: without a unit or a current pane the commands act on this pane.
    CATTLineView* cur = unit && unit->GetCurView() ? unit->GetCurView() : this;
    if (id >= ID_LAYOUT_1 && id <= ID_LAYOUT_7) {
        // The row count comes from the id, so the seven ids must be consecutive: ID_LAYOUT_1 gives
        // 1 and ID_LAYOUT_1 + 2 gives 3.
        if (unit)
            unit->SetSubRowCount(int(id - (ID_LAYOUT_1 - 1)));
        return;
    }
    if (const DWORD code = IndicatorOf(id)) {
        if (unit) {
            // The record lives on the stack and goes as a pointer in LPARAM, so ProcessCommand
            // must be finished with it when it returns.
            UNIT_SHOWINDICATOR rec;
            rec.nIndicator = int(code);
            unit->ProcessCommand(UCMD_SHOWINDICATOR, LPARAM(&rec));
        }
        return;
    }
    if (const int style = StyleOf(id); style >= 0) {
        // The style goes to the current pane, unless the unit's selected indicator has code 43;
        // then the pane that holds that indicator gets it.
        CATTLineView* owner = nullptr;
        CATTFigure* sel = unit ? unit->GetSelectedIndicator(&owner) : nullptr;
        CATTLineView* to = sel && owner && sel->GetATT() == 43 ? owner : cur;
        to->SendMessage(WM_PANE_SETMAINSTYLE, WPARAM(style), 0);
        return;
    }
    if (const int mode = AxisModeOf(id); mode >= 0) {
        cur->AxisParam().nMode = mode;
        SetFiguresData();
        // The scale chosen from a lower row shows at once in the row it belongs to.
        if (cur != this)
            cur->SetFiguresData();
        return;
    }
    switch (id) {
    case ID_PANE_LIFE_LINE:
        if (unit)
            unit->ToggleLifeLine();
        return;
    case ID_BAND_SIGNALS:
    case ID_SHORT_SIGNALS:
        // Variant 0 is the band signals and 1 the short signals. OnUpdateMenuCommand compares with
        // the same numbers, so both places must change together.
        if (unit)
            unit->ChooseSignalVariant(id == ID_BAND_SIGNALS ? 0 : 1);
        return;
    case ID_NEXTDAY_HINT: g_bNextDayHint = !g_bNextDayHint; return;
    case ID_PANE_CHIP_RADAR: SendFrameCommand(ID_CHIP_RADAR); return;
    case ID_PANE_FUND_FLOW: SendFrameCommand(ID_FUND_FLOW); return;
    case ID_PANE_ENERGY: SendFrameCommand(ID_ENERGY); return;
    case ID_STAT_RANGE:
        if (unit)
            unit->StatVisibleRange();
        return;
    case ID_DRAW_TOOLS: SendFrameCommand(ID_SHOW_DRAWTOOLS); return;
    case ID_VOLUME_ROW:
        if (unit)
            unit->ToggleVolumeRow();
        return;
    case ID_EDIT_PARAMS: EditIndicatorParams(); return;
    case ID_DELETE_INDICATOR: DeleteIndicator(); return;
    case ID_QUOTE_PAGE:
        if (CKeyboardDispatch* frame = kline::MainFrame())
            frame->ExecuteKeyboardCommand(17, m_nMarket, m_strCode, nullptr);
        return;
    case ID_COMPANY_INFO:
        // Sent as the F10 key, so the menu item and the keyboard take the same path in the unit.
        if (unit)
            unit->SendMessage(WM_KEYDOWN, VK_F10, 0);
        return;
    default:
        // ID_SAVE_GROUP, ID_MANAGE_GROUP, ID_NOP_1, ID_NOP_2, ID_TRACK_MOUSE: the pane takes them and does nothing.
        return;
    }
}

// The ranges are tested in the same order as in OnMenuCommand, and the state is read from the same
// pane the command would change. Without a unit, items that depend on it show no check mark.
void CATTLineView::OnUpdateMenuCommand(CCmdUI* ui)
{
    CKLineWnd* unit = Unit();
    CATTLineView* cur = unit && unit->GetCurView() ? unit->GetCurView() : this;
    const UINT id = ui->m_nID;
    if (id >= ID_LAYOUT_1 && id <= ID_LAYOUT_7) {
        ui->SetCheck(unit && unit->GetShownRowCount() == int(id - (ID_LAYOUT_1 - 1)));
        return;
    }
    if (id >= ID_TRADESYS_FIRST && id <= ID_TRADESYS_LAST) {
        ui->SetCheck(cur->FindAnalysisTechnique(IndicatorOf(id)));
        return;
    }
    if (const int style = StyleOf(id); style >= 0 && style <= 2) {
        ui->SetCheck(cur->m_nMainStyle == style);
        return;
    }
    if (const int mode = AxisModeOf(id); mode >= 0) {
        ui->SetCheck(cur->AxisParam().nMode == mode);
        return;
    }
    switch (id) {
    case ID_PANE_LIFE_LINE: ui->SetCheck(unit && unit->IsLifeLineShown()); return;
    case ID_BAND_SIGNALS:
    case ID_SHORT_SIGNALS:
        // With the signal marks off neither variant is checked, and ID_SIGNALS_OFF carries the
        // check mark instead.
        ui->SetCheck(unit && unit->m_bSignalMarks && UnitServices().SignalVariant() == (id == ID_BAND_SIGNALS ? 0 : 1));
        return;
    case ID_NEXTDAY_HINT: ui->SetCheck(g_bNextDayHint); return;
    case ID_PANE_ENERGY: {
        // The main frame's own rule for its command.
        CWnd* frame = kline::Frame().wnd;
        if (!frame)
            return;
        // The frame knows the command under its own id, so the id is swapped for the call and put
        // back afterwards. The frame's answer still lands on this item, because CCmdUI addresses a
        // menu item by its position.
        ui->m_nID = ID_ENERGY;
        frame->OnCmdMsg(ID_ENERGY, int(CN_UPDATE_COMMAND_UI), ui, nullptr);
        ui->m_nID = id;
        return;
    }
    case ID_VOLUME_ROW: ui->SetCheck(unit && unit->IsVolumeShown()); return;
    case ID_SAVE_GROUP:
        // Any one of the three flags greys the item; without a unit it stays enabled.
        ui->Enable(!unit || !(unit->m_bSpecial[0] || unit->m_bSpecial[1] || unit->m_bSpecial[2]));
        return;
    case ID_TRACK_MOUSE: ui->SetCheck(unit && unit->m_bTrackMouse); return;
    case ID_SIGNALS_OFF: ui->SetCheck(unit && !unit->m_bSignalMarks); return;
    default: return;
    }
}

void CATTLineView::OnFavoriteCommand(UINT id)
{
    // A result of 1 means that the folder already holds the code. Other results pass without a
    // message.
    if (UnitServices().AddFavorite(m_nMarket, m_strCode, int(id - ID_FAVORITE_FIRST), true) == 1)
        AfxMessageBox(u"该自选股文件夹中已经有此股票!");
}

void CATTLineView::SendRefreshKey()
{
    if (CWnd* unit = Unit(); unit && unit->GetSafeHwnd())
        unit->SendMessage(WM_KEYDOWN, VK_F11, 0);
}

void CATTLineView::EditIndicatorParams()
{
    if (m_arrFigures.GetSize() == 0)
        return;
    // Without a valid selection the first indicator is edited, whereas DeleteIndicator does
    // nothing in that case.
    const int index = m_nSelFigure >= 0 && m_nSelFigure < m_arrFigures.GetSize() ? m_nSelFigure : 0;
    CATTFigure* f = m_arrFigures[index];
    const DWORD code = f->GetATT();
    if (code == 10 || code == 43)
        return;
    // The sheet edits a temporary figure with copies of the settings, so Cancel leaves the shown
    // indicator and its saved settings untouched.
    CATTFigure temp(code, Unit());
    temp.m_property = f->m_property;
    temp.m_param = f->m_param;
    temp.m_bDefaultColor = f->m_bDefaultColor;
    temp.m_bDefaultParam = f->m_bDefaultParam;
    CSetATTDlg sheet(u"设置技术分析曲线", this);
    sheet.SetFigure(&temp);
    if (sheet.DoModal() != IDOK)
        return;
    SaveIndicatorNote(GetATTShortName(code), temp.m_strNote);
    // The edited values must be in the figure before SaveSettings and SaveParam run, or the old
    // ones would be saved. SetFiguresData comes last and works with the new parameters.
    f->m_property = temp.m_property;
    f->m_param = temp.m_param;
    f->m_bDefaultColor = temp.m_bDefaultColor;
    f->m_bDefaultParam = temp.m_bDefaultParam;
    f->SaveSettings();
    f->SaveParam();
    SetFiguresData();
}

void CATTLineView::DeleteIndicator()
{
    if (m_nSelFigure < 0 || m_nSelFigure >= m_arrFigures.GetSize())
        return;
    CATTFigure* f = m_arrFigures[m_nSelFigure];
    const DWORD code = f->GetATT();
    if (code == 10)
        return;
    CKLineWnd* unit = Unit();
    // The last indicator of a pane is not taken out alone: its whole row goes, provided another
    // row remains. After RemoveRow only the local `unit` is used, nothing of this pane.
    if (m_arrFigures.GetSize() == 1) {
        if (unit && unit->GetShownRowCount() > 1) {
            unit->RemoveRow(m_nRow);
            unit->RecalcPaneHeights();
        }
        return;
    }
    // The figure leaves the array before anything is recalculated, so no pane works with it any
    // more, and it is deleted only at the end. Removing code 43 also rebuilds the unit's time
    // axis, then shares the bars and refreshes all panes, in that order.
    m_arrFigures.RemoveAt(m_nSelFigure);
    m_nSelFigure = -1;
    if (code == 43 && unit) {
        unit->RebuildTimeAxis();
        unit->ShareBars();
        unit->RefreshAllPanes();
    } else {
        SetFiguresData();
    }
    delete f;
}

void CATTLineView::RemoveSelectedPriceChart()
{
    if (m_nSelFigure < 0 || m_nSelFigure >= m_arrFigures.GetSize())
        return;
    CATTFigure* f = m_arrFigures[m_nSelFigure];
    // This handles the code DeleteIndicator refuses, and only when the figure has a nonzero
    // parameter.
    if (f->GetATT() != 10 || !f->GetParam())
        return;
    CKLineWnd* unit = Unit();
    if (m_arrFigures.GetSize() == 1) {
        // The top row, row 0, is never removed here, nor is the only row shown; the user gets the
        // message instead.
        if (unit && m_nRow > 0 && unit->GetShownRowCount() > 1) {
            unit->RemoveRow(m_nRow);
            unit->RecalcPaneHeights();
        } else {
            AfxMessageBox(u"Cannot remove the last view in current frame window!");
        }
        return;
    }
    m_arrFigures.RemoveAt(m_nSelFigure);
    m_nSelFigure = -1;
    SetFiguresData();
    delete f;
}

bool CATTLineView::ShowListNeighbour(bool next)
{
    const UnitFrame parts = kline::Frame();
    CKeyboardDispatch* frame = parts.keys;
    if (!frame)
        return false;
    CString code;
    int market = 0;
    // The frame steps its list with the list parameter as the board type, as its own browsing does.
    if (next)
        parts.quotes->GetNextCode(frame->m_nListParam, m_strCode, m_nMarket, code, market, frame->m_nListKind,
                                  frame->m_nListParam);
    else
        parts.quotes->GetPrevCode(m_strCode, m_nMarket, code, market, frame->m_nListKind, frame->m_nListParam);
    // The code stays empty when the list has no neighbour to offer. False then tells the caller
    // that the frame was not asked to change anything.
    if (code.IsEmpty())
        return false;
    frame->ExecuteKeyboardCommand(2, market, code, nullptr);
    return true;
}
