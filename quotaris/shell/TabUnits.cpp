// The tab-bar units' base: the strip, the TYPE parameter, UCMD_SELECTTAB, the detail tabs beside
// the charts and the frame actions the bars use; the registration of the six classes.
#include "quotaris/shell/TabUnits.h"

#include "platform/Conversions.h"
#include "platform/Log.h"
#include "platform/Menu.h"
#include "quotaris/analysis/ATTLineView.h"
#include "quotaris/analysis/KLineWnd.h"
#include "quotaris/analysis/ScreeningDialogs.h"
#include "quotaris/quotes/BanKuaiSelDlg.h"
#include "quotaris/quotes/StockListWnd.h"
#include "quotaris/quotes/RtLineWnd.h"
#include "quotaris/services/CommandIds.h"
#include "quotaris/services/Broadcast.h"
#include "quotaris/shell/MainFrame.h"
#include "quotaris/shell/QuotarisApp.h"
#include "quotaris/services/UnitCommands.h"
#include "quotaris/shell/UnitRegistry.h"
#include "tickvault/CommonFun.h"
#include "tickvault/QuoteMng.h"
#include "tickvault/RecvDataEngine.h"

// The tab-bar units, by registration slot.
CBaseUnitWnd* NewTabUnit(int slot)
{
    // Each call makes a new object of the class for that slot; an unknown slot gives null, which
    // the caller has to expect.
    switch (slot) {
    case kSlotTotalTabWndUnit: return new CTotalTabWndUnit;
    case kSlotTotalTabWndUnitKLine: return new CTotalTabWndUnitKLine;
    case kSlotGGFXTab: return new CGGFXTab;
    case kSlotKLineFunctionTab: return new CKLineFunctionTab;
    case kSlotStockBarTab: return new CStockBarTab;
    case kSlotStockCoreTab: return new CStockCoreTab;
    default: return nullptr;
    }
}

// ---- frame actions ----

namespace {

// Null when there is no main window or it isn't a CMainFrame, so callers test the result.
CMainFrame* MainFrame() { return DYNAMIC_DOWNCAST(CMainFrame, AfxGetMainWnd()); }

std::string UnitName(CBaseUnitWnd* unit)
{
    CBaseUnitInfo* info = unit ? unit->GetBaseUnitInfo() : nullptr;
    return info ? QvToUtf8(info->m_strName) : std::string("(none)");
}

CTabFrameActions g_defaultActions;
// Replaces the default actions while set. The pointer is not owned: the object has to outlive its
// use, and setting null brings the defaults back.
CTabFrameActions* g_actions = nullptr;

} // namespace

void SetTabFrameActions(CTabFrameActions* actions) { g_actions = actions; }

CTabFrameActions& TabFrameActions() { return g_actions ? *g_actions : g_defaultActions; }

// SendMessage returns only after the handler has run, which callers rely on when they read state
// changed by the command. Without a main window nothing happens.
void CTabFrameActions::RunCommand(UINT id)
{
    if (CWnd* main = AfxGetMainWnd())
        main->SendMessage(WM_COMMAND, id, 0);
}

void CTabFrameActions::OpenPageTab(LPCWSTR page, LPCWSTR tab)
{
    if (CMainFrame* frame = MainFrame())
        frame->OpenPageTab(page, tab);
}

void CTabFrameActions::OpenPageByNumber(int number)
{
    // The rows of the page dispatcher that the bars reach.
    auto openWithTab = [](LPCWSTR key, LPCWSTR page) {
        UNIT_SELECTTAB rec;
        rec.nMode = 1;
        rec.nPageId = -1;
        for (int i = 0; i < 31 && key[i]; ++i)
            rec.szName[i] = key[i];
        rec.bSelect = false;
        BroadcastUnitCommand(UCMD_SELECTTAB, (LPARAM)&rec);
        if (CMainFrame* frame = MainFrame())
            frame->OnPanehostOpen(page);
    };
    switch (number) {
    case 5001: RunCommand(ID_FAVORITE_FIRST); break;
    case 5003: openWithTab(u"ZHPM", u"综合排名"); break;
    case 5004: openWithTab(u"多股同列", u"多股同列"); break;
    case 5005: RunCommand(ID_KAVOR_PANORAMA); break;
    default: QvLog("tab bar: page number %d is not one the bars open", number); break;
    }
}

void CTabFrameActions::ShowChipRadar(int) { RunCommand(ID_CHIP_RADAR); }

bool CTabFrameActions::CheckCalcPrecondition()
{
    // The frame's check: logon dialog, engine window, the close of trading, the day's data.
    CMainFrame* frame = MainFrame();
    if (!frame) {
        QvLog("tab bar: no main window to check the calculation's precondition");
        return false;
    }
    return frame->CheckCalcPrecondition();
}

// Only tells the main window's handlers that it has become inactive; sending the message doesn't
// change which window is really active.
void CTabFrameActions::DeactivateMain()
{
    if (CWnd* main = AfxGetMainWnd())
        main->SendMessage(WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), 0);
}

void CTabFrameActions::PopupMenu(CMenu* popup, CPoint at, CWnd* owner)
{
    if (popup && popup->m_hMenu)
        popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x, at.y, owner);
}

// Sends a single request for one board. The board id goes at offset 24 and the date the caller
// already holds at 28, with 0 meaning that it has none. Without an engine the request is logged
// and dropped.
void CTabFrameActions::RequestPool(int type, int boardId, int date, HWND requester)
{
    CRecvDataEngine* engine = CRecvDataEngine::Instance(nullptr, nullptr);
    if (!engine) {
        QvLog("tab bar: no data engine for pool %d", boardId);
        return;
    }
    _ReqDataMsg msg;
    msg.nType = type;
    msg.nKind = REQKIND_ONCE;
    msg.hWnd = requester;
    msg.SetInt(24, boardId);
    msg.SetInt(28, date);
    engine->Request(&msg, nullptr, true);
}

namespace {

// The board picker under the caller's title (the dialog names itself when it opens).
class CTitledBoardPicker : public CBanKuaiSelDlg
{
public:
    CTitledBoardPicker(int id, int kind, LPCWSTR title) : CBanKuaiSelDlg(id, kind, AfxGetMainWnd()), m_title(title) {}
    BOOL OnInitDialog() override
    {
        const BOOL result = CBanKuaiSelDlg::OnInitDialog();
        if (m_title)
            SetWindowText(m_title);
        return result;
    }

private:
    // Borrowed, not copied: the text has to stay valid until the dialog has opened. Null keeps the
    // dialog's own title.
    LPCWSTR m_title;
};

} // namespace

bool CTabFrameActions::PickBoard(int preKind, int preId, LPCWSTR title, int& kind, int& id)
{
    // The picker takes the id before the kind, the reverse of this method's order: PickBoard(0,
    // 37, ...) preselects id 37 of kind 0. After a cancel, kind and id are left untouched.
    CTitledBoardPicker dlg(preId, preKind, title);
    if (dlg.DoModal() != IDOK)
        return false;
    kind = dlg.m_nListKind;
    id = dlg.m_nListId;
    return true;
}

// Mode 6 asks for conditions first; other modes run without any. The result is false only when
// that first dialog is cancelled. How the screening dialog itself ended is not reported, so true
// doesn't mean that results exist.
bool CTabFrameActions::RunScreening(int mode, const CArray<stockDefine>* stocks)
{
    BS_CONDITION condition {};
    if (mode == 6) {
        // The conditions dialog keeps the user's choices for the program's run.
        // Made once, without a parent (the main window may be made again), and never freed.
        static CBSXGDlg* conditions = new CBSXGDlg(nullptr);
        if (conditions->DoModal() != IDOK)
            return false;
        conditions->BuildCondition(condition);
    }
    CQVxgDlg dlg(AfxGetMainWnd());
    dlg.m_nKind = mode;
    // Points to the local record, which stays alive because DoModal returns before this method
    // does.
    dlg.m_pCondition = mode == 6 ? &condition : nullptr;
    dlg.m_pStockList = stocks;
    dlg.DoModal();
    return true;
}

// The unit's real class decides which keys count, so "DJDP" sent to a K-line unit does nothing but
// reach the log line at the end. A K-line unit without a current pane ignores a refresh silently.
void CTabFrameActions::ChartFunction(CBaseUnitWnd* unit, const CString& key)
{
    if (auto* rt = dynamic_cast<CRtLineWnd*>(unit)) {
        if (key == u"DJDP")
            return rt->OnOverlayIndex();
        if (key == u"MMLD")
            return rt->OnShowBuySellForce();
        if (key == u"LBZB")
            return rt->OnShowVolumeRatio();
        if (key == u"REFRESH_RT")
            return rt->OnRefreshData();
    } else if (auto* kline = dynamic_cast<CKLineWnd*>(unit)) {
        if (key == u"QYTJ")
            return kline->StatVisibleRange();
        if (key == u"REFRESH_DL") {
            if (CATTLineView* pane = kline->GetCurView())
                pane->SendRefreshKey();
            return;
        }
    }
    QvLog("tab bar: chart function %s on %s is not one of the unit's", (const char*)CStringA(key),
          UnitName(unit).c_str());
}

CWnd* CTabFrameActions::DayPane(CBaseUnitWnd* unit)
{
    // The K-line unit's menus act on its current pane.
    if (auto* kline = dynamic_cast<CKLineWnd*>(unit))
        if (CATTLineView* pane = kline->GetCurView())
            return pane;
    // Reached when the unit is no K-line unit or has no current pane; a null unit comes back as
    // null.
    return unit;
}

void CTabFrameActions::MarkScreeningList(CBaseUnitWnd* list)
{
    if (auto* stocks = dynamic_cast<CStockListWnd*>(list))
        stocks->SetScreeningResult(true);
    else
        QvLog("tab bar: the unit %s is no stock list; no screening results are marked", UnitName(list).c_str());
}

// The main frame is itself the quote manager, so without a main frame this is null and callers
// have to check.
CQuoteMng* CTabFrameActions::QuoteMng() { return MainFrame(); }

// ---- the strip ----

void CStockListTabVLM::BtnStateCommand(CStockListTabItem* tab)
{
    if (tab && tab->m_strCaption == u"BTN" && m_pUnit)
        tab->m_nToggled = m_pUnit->GetHideShowState(DV_RIGHT) ? 0 : 1; // pressed while the neighbour shows
}

// ---- CTotalTabWndUnit ----

IMPLEMENT_DYNCREATE(CTotalTabWndUnit, CBaseUnitWnd)

BEGIN_MESSAGE_MAP(CTotalTabWndUnit, CBaseUnitWnd)
ON_WM_CREATE()
ON_WM_SIZE()
END_MESSAGE_MAP()

namespace {

const DWORD kWhite = 0xFFFFFF;

// The strip's callback. The cast holds because Init registers this function together with the unit
// itself.
int CallTabClick(CWnd* window, CStockListTabItem* tab)
{
    auto* unit = static_cast<CTotalTabWndUnit*>(window);
    return unit && tab ? unit->OnTabClick(tab) : 0;
}

} // namespace

CTotalTabWndUnit::CTotalTabWndUnit() : m_wndTab(this) {}

CTotalTabWndUnit::~CTotalTabWndUnit() = default;

GUID CTotalTabWndUnit::GetGUID()
{
    return {0xC71E65B2, 0xD55D, 0x42F8, {0xA1, 0xB9, 0xF4, 0xD4, 0x76, 0x04, 0xF9, 0xC2}};
}

int CTotalTabWndUnit::OnCreate(LPCREATESTRUCT cs)
{
    if (CBaseUnitWnd::OnCreate(cs) == -1)
        return -1;
    // The size is provisional; OnSize stretches the strip over the whole client area.
    m_wndTab.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 100), this, 110);
    return 0;
}

void CTotalTabWndUnit::OnSize(UINT type, int cx, int cy)
{
    CBaseUnitWnd::OnSize(type, cx, cy);
    // The guard covers a size message that comes before the strip's window exists.
    if (m_wndTab.m_hWnd)
        m_wndTab.MoveWindow(0, 0, cx, cy);
}

// Nothing to paint, since the strip covers the unit.
void CTotalTabWndUnit::CustomDraw(CPaintDC*) {}

// Reads the type, hooks up the click callback and builds the tabs; the type has to be known before
// BuildTabs, which chooses its tabs by it.
BOOL CTotalTabWndUnit::Init(LPCWSTR param)
{
    CBaseUnitWnd::Init(param);
    // One digit after "TYPE=", and only when a ";" follows somewhere after it.
    m_nType = 6;
    int at = m_strParam.Find(u"TYPE=");
    // "TYPE=7;" gives 7 and "TYPE=12;" gives 1. "TYPE=7" without the semicolon and "TYPE=;" both
    // keep the default 6, the latter because the semicolon stands exactly at the digit's place.
    if (at >= 0 && m_strParam.Find(u';', at + 5) > at + 5)
        m_nType = m_strParam[at + 5] - u'0';
    // The two vectors go together by position, so a callback and its window have to be added in
    // pairs.
    m_wndTab.m_listeners.push_back(&CallTabClick);
    m_wndTab.m_listenerWnds.push_back(this);
    return BuildTabs();
}

void CTotalTabWndUnit::PrepareStrip(int side, int mode) { m_wndTab.SetStyle(1, 0, side, mode); }

int CTotalTabWndUnit::AddTab(LPCWSTR title, LPCWSTR key, CWnd* window, int menuId, int normalId, int pressedId,
                             int pageId)
{
    return m_wndTab.Add2(title, key, window, menuId, kWhite, 0, normalId, pressedId, pageId);
}

// Type 6 gets three detail tabs, type 5 only the first, and others none. Apart from "ZS", each key
// is the name of the unit that OnTabClick places. The page ids 100 to 102 are what SELECTTAB
// records refer to.
int CTotalTabWndUnit::BuildTabs()
{
    PrepareStrip(0, 0);
    if (m_nType == 6) {
        AddTab(u"明细", u"FENSHI", nullptr, 0, 7050, 7048, 100);
        AddTab(u"指数", u"ZS", nullptr, 0, 7049, 7047, 101);
        AddTab(u"主力", u"FLCJ", nullptr, 0, 7049, 7047, 102);
    } else if (m_nType == 5) {
        AddTab(u"明细", u"FENSHI", nullptr, 0, 7049, 7047, 100);
    }
    return TRUE;
}

int CTotalTabWndUnit::FindTabByPage(int pageId) const
{
    for (int i = 0; i < m_wndTab.GetItemCount(); ++i)
        if (m_wndTab.GetItem(i)->m_nAppData == pageId)
            return i;
    return -1;
}

// Matches the key without regard to case, never the visible title, which a rename can change.
// Returns the first match, or -1.
int CTotalTabWndUnit::FindTabByKey(const CString& key) const
{
    for (int i = 0; i < m_wndTab.GetItemCount(); ++i)
        if (m_wndTab.GetItem(i)->m_strCaption.CompareNoCase(key) == 0)
            return i;
    return -1;
}

// Gives an empty string when no tab is selected or the index is out of range.
CString CTotalTabWndUnit::SelectedKey() const
{
    int sel = m_wndTab.GetSelectedTabIndex();
    return sel >= 0 && sel < m_wndTab.GetItemCount() ? m_wndTab.GetItem(sel)->m_strCaption : CString();
}

void CTotalTabWndUnit::SetActiveTabName(CString) {}

// Handles two commands. UCMD_SETSTOCK goes on to OnStockChanged; UCMD_SELECTTAB finds a tab by
// page id or key, then renames or selects it depending on nMode. Other commands, and a null param,
// return 0.
LRESULT CTotalTabWndUnit::ProcessCommand(UINT id, LPARAM param)
{
    if (id == UCMD_SETSTOCK && param) {
        auto* rec = reinterpret_cast<UNIT_SETSTOCK*>(param);
        OnStockChanged(rec->strCode, (WORD)rec->nMarket);
        return 1;
    }
    if (id != UCMD_SELECTTAB || !param)
        return 0;
    const auto* rec = reinterpret_cast<const UNIT_SELECTTAB*>(param);
    // The name may fill all 32 characters without a terminator.
    int length = 0;
    while (length < 32 && rec->szName[length])
        ++length;
    CString name(rec->szName, length);
    // Mode 0 selects the page's tab if there is one, then gives the name to whichever tab is
    // selected, even when the page id matched nothing.
    if (rec->nMode == 0) {
        int index = FindTabByPage(rec->nPageId);
        if (index >= 0)
            m_wndTab.SetSelectedTab(index, true);
        int sel = m_wndTab.GetSelectedTabIndex();
        if (sel >= 0)
            m_wndTab.SendMessage(WM_TABRENAME, (WPARAM)(LPCWSTR)name, sel);
        return 1;
    }
    if (rec->nMode != 1)
        return 0;
    if (rec->nPageId >= 0) {
        int index = FindTabByPage(rec->nPageId);
        if (index < 0)
            return 0;
        CStockListTabItem* tab = m_wndTab.GetItem(index);
        // The rename comes before the selection because the click handler reads the title: a "ZS"
        // tab renamed to "走势" shows the security itself, not its index. An empty name keeps the
        // old title.
        if (!name.IsEmpty() && tab->m_strName != name)
            m_wndTab.SendMessage(WM_TABRENAME, (WPARAM)(LPCWSTR)name, index);
        // A tab that is already current is selected again even with bSelect false, so its content
        // follows the new title.
        if (rec->bSelect || m_wndTab.GetSelectedTabIndex() == index)
            m_wndTab.SetSelectedTab(index, true);
        SetActiveTabName(tab->m_strCaption);
        return 0;
    }
    if (rec->nPageId == -1) {
        int index = FindTabByKey(name);
        if (index < 0)
            return 0;
        // bSelect is inverted here: a record with it set, as CStockBarTab::HandleStyle sends,
        // passes false to the strip.
        m_wndTab.SetSelectedTab(index, !rec->bSelect);
        return 1;
    }
    return 0;
}

LRESULT CTotalTabWndUnit::OnEngineData(UINT type, LPARAM data)
{
    // Pool data arrived: the lParam names the board, no block is read.
    if (type != REQTYPE_POOLLIST && type != REQTYPE_BKLIST)
        return 0;
    CQuoteMng* mng = TabFrameActions().QuoteMng();
    BANKUAIDATA* board = mng ? mng->FindBkRecord((int)data) : nullptr;
    if (!board)
        return 0;
    // The frame's current list is changed to the board that arrived, whichever list was shown
    // before.
    if (CMainFrame* frame = MainFrame()) {
        frame->m_nListKind = board->type;
        frame->m_nListParam = board->id;
    }
    // Boards of type 7 are shown with sort field 0 and order true, others with field 7 and order
    // false.
    BroadcastShowList(board->type, board->id, board->type == 7 ? 0 : 7, board->type == 7);
    return 0;
}

void CTotalTabWndUnit::BroadcastShowList(int kind, int id, int sortField, bool order)
{
    UNIT_SHOWLIST rec;
    rec.nKind = kind;
    rec.nListId = id;
    rec.nSortField = sortField;
    rec.bOrder = order;
    BroadcastUnitCommand(UCMD_SHOWLIST, (LPARAM)&rec);
}

// Also records the pool as the main frame's current list, before the units are told.
void CTotalTabWndUnit::ShowPool(int id)
{
    if (CMainFrame* frame = MainFrame()) {
        frame->m_nListKind = 7;
        frame->m_nListParam = id;
    }
    BroadcastShowList(LISTKIND_BOARD, id, 0, true);
}

// The menu opens at the tab's lower right corner, converted to the screen coordinates that
// TrackPopupMenu needs. The owner receives the chosen command: the tab's own window if it exists,
// otherwise the main window.
void CTotalTabWndUnit::PopupAtTab(CStockListTabItem* tab, CMenu* popup)
{
    CPoint at(tab->m_nRight, tab->m_nBottom);
    m_wndTab.ClientToScreen(&at);
    CWnd* owner = tab->m_pWnd && tab->m_pWnd->m_hWnd ? tab->m_pWnd : AfxGetMainWnd();
    TabFrameActions().PopupMenu(popup, at, owner);
}

// The tab's title decides what the unit shows: "指数" the index belonging to the current security,
// "走势" the security itself. Another title sends nothing.
void CTotalTabWndUnit::ShowIndexByTitle(CBaseUnitWnd* index, const CString& title)
{
    CMainFrame* frame = MainFrame();
    if (!index || !frame)
        return;
    UNIT_SETSTOCK rec;
    rec.nMarket = frame->m_nCurMarket;
    if (title == u"指数")
        rec.strCode = CCommonFun::GetStockIndexCode((unsigned short)frame->m_nCurMarket, frame->m_strCurCode);
    else if (title == u"走势")
        rec.strCode = frame->m_strCurCode;
    else
        return;
    // Goes straight to this one unit, not out as a broadcast, so the rest of the page keeps its
    // security.
    index->OnProcessCommand(UCMD_SETSTOCK, (LPARAM)&rec);
}

// Refreshes the INDEX unit only while the "ZS" tab is the selected one; OnTabClick does the same
// when the user turns to that tab later.
void CTotalTabWndUnit::OnStockChanged(CString, WORD)
{
    // The index tab follows the main window's current security, not the record's.
    if (m_nType != 5 && m_nType != 6)
        return;
    int sel = m_wndTab.GetSelectedTabIndex();
    if (sel < 0 || SelectedKey() != u"ZS")
        return;
    if (CBaseUnitWnd* index = FindBaseUnitWnd(u"INDEX"))
        ShowIndexByTitle(index, m_wndTab.GetItem(sel)->m_strName);
}

// Swaps the chosen unit into S5. For "ZS" the INDEX unit first gets its security and is then
// placed, so it doesn't come up with the previous one; for other tabs the key is the unit's name.
int CTotalTabWndUnit::OnTabClick(CStockListTabItem* tab)
{
    if (tab->m_strCaption == u"ZS") {
        CBaseUnitWnd* index = FindBaseUnitWnd(u"INDEX");
        if (!index)
            return 0;
        ShowIndexByTitle(index, tab->m_strName);
        PlaceUnit(u"INDEX", FindBaseUnitWnd(u"S5", true));
        return 0;
    }
    PlaceUnit(tab->m_strCaption, FindBaseUnitWnd(u"S5", true));
    return 0;
}

bool CTotalTabWndUnit::PlaceUnit(const CString& name, CBaseUnitWnd* old)
{
    // Through the page's document, not its helper: the page's helper may leave the message to
    // its base or not be there at all. A unit the page lacks changes nothing.
    if (!old || !FindBaseUnitWnd(name))
        return false;
    return ReplaceBaseUnit(name, old);
}

// ---- CTotalTabWndUnitKLine ----

IMPLEMENT_DYNCREATE(CTotalTabWndUnitKLine, CTotalTabWndUnit)

GUID CTotalTabWndUnitKLine::GetGUID()
{
    return {0x27B766CD, 0x3E34, 0x40B8, {0xA9, 0x4B, 0x0A, 0xDC, 0x95, 0x24, 0x73, 0x55}};
}

// Keeps the page ids 100 to 102 of the base, so the same records reach these tabs. The middle key
// is "RTLINE" and not "ZS", so a click places that unit in S5 and OnStockChanged has nothing to do
// here.
int CTotalTabWndUnitKLine::BuildTabs()
{
    PrepareStrip(0, 0);
    AddTab(u"明细", u"FENSHI", nullptr, 0, 7012, 7010, 100);
    AddTab(u"走势", u"RTLINE", nullptr, 0, 7012, 7010, 101);
    AddTab(u"主力", u"FLCJ", nullptr, 0, 7049, 7047, 102);
    return TRUE;
}
