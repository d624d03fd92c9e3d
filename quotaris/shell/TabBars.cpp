// The tab bars with tables and actions of their own: the single-stock page tabs, the chart
// function buttons with the monitor and screening tabs, the bottom market bar and the main
// function bar.
#include <cstring>

#include "platform/Conversions.h"
#include "platform/Log.h"
#include "platform/Menu.h"
#include "platform/MessageBox.h"
#include "quotaris/services/CommandIds.h"
#include "quotaris/services/Broadcast.h"
#include "quotaris/shell/MainFrame.h"
#include "quotaris/shell/QuotarisApp.h"
#include "quotaris/shell/TabUnits.h"

#include "panehost/PanehostView.h"
#include "quotaris/services/UnitCommands.h"
#include "tickvault/QuoteMng.h"

namespace {

const DWORD kWhite = 0xFFFFFF;

CMainFrame* MainFrame() { return DYNAMIC_DOWNCAST(CMainFrame, AfxGetMainWnd()); }

// Addresses a tab by page id, or by key when pageId is -1; CTotalTabWndUnit::ProcessCommand does
// the matching. At most 31 characters of the name are copied. The record lives on this stack
// frame, so its address is good only until the broadcast returns.
void SelectTab(int pageId, LPCWSTR name, bool select)
{
    UNIT_SELECTTAB rec;
    rec.nMode = 1;
    rec.nPageId = pageId;
    for (int i = 0; i < 31 && name[i]; ++i)
        rec.szName[i] = name[i];
    rec.bSelect = select;
    BroadcastUnitCommand(UCMD_SELECTTAB, (LPARAM)&rec);
}

struct ListByTitle
{
    const char16_t* title;
    int id;
};

// The Shanghai and Shenzhen tabs of the bottom bar show the category their title names.
const ListByTitle kShanghai[] = {{u"上证全部", 36}, {u"上证ST股", 10}, {u"上证债券", 6}, {u"上证基金", 4},
                                 {u"上证B 股", 3},  {u"上证A 股", 2},  {u"上证指数", 1}};
const ListByTitle kShenzhen[] = {{u"深证全部", 35}, {u"深证ST股", 22}, {u"深证债券", 17}, {u"深证基金", 15},
                                 {u"深证B 股", 14}, {u"深证A 股", 13}, {u"深证指数", 12}, {u"深证中小板", 38}};

// The comparison is exact, including the blank inside titles such as "上证B 股". "深证中小板" gives 38
// from kShenzhen; a title without a row gives -1, which the caller has to test.
template <size_t N> int ListIdOf(const ListByTitle (&table)[N], const CString& title)
{
    for (const ListByTitle& row : table)
        if (title == row.title)
            return row.id;
    return -1;
}

struct Category
{
    const char16_t* key;
    int id;
};
const Category kCategories[] = {{u"CYB", 41},  {u"ZXB", 38}, {u"HSAG", 25}, {u"HSBG", 26},
                                {u"HSQZ", 28}, {u"JJ", 27},  {u"ZQ", 29},   {u"KZZ", 30}};

} // namespace

// ---- CGGFXTab ----

IMPLEMENT_DYNCREATE(CGGFXTab, CTotalTabWndUnit)

GUID CGGFXTab::GetGUID() { return {0x1E508887, 0xE92D, 0x45DD, {0x8E, 0x05, 0x97, 0xE4, 0x60, 0xFE, 0x33, 0xEC}}; }

// Types other than 3 and 4 leave the strip empty. The first two tabs must stay intraday, then
// K-line: ProcessCommand swaps them by the indexes 0 and 1. The keys in the second argument have
// to match the rows in OnTabClick, while the titles carry line breaks to run downwards.
int CGGFXTab::BuildTabs()
{
    PrepareStrip(1, 0);
    if (m_nType != 3 && m_nType != 4)
        return TRUE;
    AddTab(u" \n分\n时\n走\n势", u"分时走势", nullptr, 0, 7055, 7056);
    AddTab(u" \n技\n术\n分\n析", u"技术分析", nullptr, 0, 7055, 7056);
    AddTab(u" \n基\n本\n资\n料", u"基本资料", nullptr, 0, 7055, 7056);
    AddTab(u" \n分\n价\n成\n交", u"分价成交", nullptr, 0, 7055, 7056);
    AddTab(u" \n成\n交\n明\n细", u"逐笔明细", nullptr, 0, 7059, 7056);
    return TRUE;
}

// Rearranges the page from one table row per tab: shows or hides S7 and S6, places the row's unit
// where S6 stands, swaps the indicator bar, and tells the detail tabs which title page 101 should
// carry.
int CGGFXTab::OnTabClick(CStockListTabItem* tab)
{
    // unit goes into S6's place; bar, if set, replaces oldBar; indexTitle is the new name for the
    // detail tab with page id 101; deactivate is set for the three rows that show no chart.
    struct Row
    {
        const char16_t* key;
        bool showS7, showS6;
        const char16_t* unit;
        const char16_t* bar;
        const char16_t* oldBar;
        const char16_t* indexTitle;
        bool deactivate;
    };
    static const Row kRows[] = {
        {u"基本资料", false, false, u"F10", nullptr, nullptr, u"走势", true},
        {u"技术分析", false, true, u"DAYLINE", u"K_TAB_BAR", u"RT_TAB_BAR", u"走势", false},
        {u"分时走势", true, true, u"RTLINE", u"RT_TAB_BAR", u"K_TAB_BAR", u"指数", false},
        {u"分价成交", false, false, u"FenJia", nullptr, nullptr, u"走势", true},
        {u"逐笔明细", false, false, u"MingXi", nullptr, nullptr, u"走势", true},
    };
    const Row* row = nullptr;
    for (const Row& r : kRows)
        if (tab->m_strCaption == r.key)
            row = &r;
    // A key without a row leaves the page as it is.
    if (!row)
        return 0;
    CBaseUnitWnd* s7 = FindBaseUnitWnd(u"S7", true);
    CBaseUnitWnd* s6 = FindBaseUnitWnd(u"S6", true);
    if (s7)
        row->showS7 ? s7->Show(DV_BOTTOM) : s7->Hide(DV_BOTTOM);
    if (s6)
        row->showS6 ? s6->Show(DV_TOP) : s6->Hide(DV_TOP);
    (void)FindBaseUnitWnd(u"BOARD_WND");
    // The intraday chart comes after the detail tabs are told which index tab to show.
    const bool unitFirst = CString(row->key) != u"分时走势";
    if (unitFirst)
        PlaceUnit(row->unit, s6);
    // PlaceUnit does nothing when the old bar isn't found, so a missing bar needs no test here.
    // For "技术分析", K_TAB_BAR takes the place of RT_TAB_BAR.
    if (row->bar)
        PlaceUnit(row->bar, FindBaseUnitWnd(CString(row->oldBar)));
    // With bSelect false the detail strip renames its page 101 tab but selects it again only if it
    // is already the current one, so a user reading another detail tab stays there.
    SelectTab(101, row->indexTitle, false);
    if (!unitFirst) {
        PlaceUnit(row->unit, FindBaseUnitWnd(u"S6", true));
    }
    if (row->deactivate)
        TabFrameActions().DeactivateMain();
    // The unit the tab shows takes the keys (paging, arrows, F10) on the page the user is on;
    // left with the title unit they went nowhere until a click.
    CMainFrame* frame = MainFrame();
    // Looked up again because PlaceUnit may have put another window in S6, which makes the pointer
    // fetched above the replaced one. The focus moves only when this page's frame is the active
    // MDI child, so a tab change on a background page doesn't take the keys.
    CBaseUnitWnd* shown = FindBaseUnitWnd(u"S6", true);
    if (frame && shown && shown->m_hWnd && shown->IsWindowVisible() && frame->MDIGetActive() &&
        frame->MDIGetActive() == GetParentFrame())
        shown->SetFocus();
    return 0;
}

// The toggle is a mode 1 record with page id -1 and an empty name. From intraday it selects index
// 1, and from any other tab, such as "基本资料", index 0. The base then gets the same record, finds no
// tab with an empty key and returns 0.
LRESULT CGGFXTab::ProcessCommand(UINT id, LPARAM param)
{
    if (id == UCMD_SELECTTAB && param) {
        const auto* rec = reinterpret_cast<const UNIT_SELECTTAB*>(param);
        // The page toggle ("05"): intraday and K-line charts swap.
        if (rec->nMode == 1 && rec->nPageId == -1 && rec->szName[0] == 0 && m_wndTab.GetItemCount() >= 2)
            m_wndTab.SetSelectedTab(SelectedKey() == u"分时走势" ? 1 : 0, true);
    }
    return CTotalTabWndUnit::ProcessCommand(id, param);
}

// ---- CKLineFunctionTab ----

IMPLEMENT_DYNCREATE(CKLineFunctionTab, CTotalTabWndUnit)

GUID CKLineFunctionTab::GetGUID()
{
    return {0xFD128671, 0xBCF0, 0x4488, {0x84, 0x11, 0xD2, 0x26, 0x19, 0x1C, 0x44, 0x53}};
}

// The TYPE parameter picks the set: 1 for functions of the intraday chart, 2 for the K-line chart,
// 7 for the monitor lists and 8 for screening. Other values leave the strip empty.
int CKLineFunctionTab::BuildTabs()
{
    const bool buttons = m_nType == 1 || m_nType == 2 || m_nType == 8;
    PrepareStrip(0, buttons ? 1 : 0);
    CBaseUnitWnd* rt = FindBaseUnitWnd(u"RTLINE");
    CBaseUnitWnd* day = FindBaseUnitWnd(u"DAYLINE");
    // Taken once, while the strip is built; without a DAYLINE unit the tabs get a null window.
    CWnd* pane = day ? TabFrameActions().DayPane(day) : nullptr;
    // The key "BTN" ties this untitled button to two places: OnTabClick hides or shows the right
    // neighbour, and CStockListTabVLM::BtnStateCommand sets its pressed state.
    auto addButton = [this] { m_wndTab.Add3(u"", u"BTN", nullptr, 0, kWhite, 0, 7058, 7057, 0); };
    switch (m_nType) {
    case 1:
        AddTab(u"叠加大盘", u"DJDP", rt, 0, 7012, 7010);
        AddTab(u"买卖强弱", u"MMLD", rt, 0, 7012, 7010);
        AddTab(u"量比指标", u"LBZB", rt, 0, 7012, 7010);
        AddTab(u"Kavor数据", u"QSFX", pane, 275, 7012, 7010);
        AddTab(u"数据刷新", u"REFRESH_RT", rt, 0, 7012, 7010);
        addButton();
        break;
    case 2:
        AddTab(u"除权类型", u"CQ", pane, 272, 7012, 7010);
        AddTab(u"周期切换", u"ZQ", pane, 270, 7012, 7010);
        AddTab(u"常用指标", u"CYZB", pane, 277, 7012, 7010);
        AddTab(u"画面组合", u"ZH", pane, 271, 7012, 7010);
        AddTab(u"Kavor数据", u"QSFX", pane, 275, 7012, 7010);
        m_wndTab.Add2(u"区域统计", u"QYTJ", pane, kWhite, 0, 7012, 7010, 7012, 0);
        AddTab(u"数据刷新", u"REFRESH_DL", rt, 0, 7012, 7010);
        addButton();
        break;
    case 7: {
        // Each pair is the title shown and the key that OnTabClick tests. They can differ: "最新B点"
        // is handled as "今日B点", so changing a title is harmless but changing a key needs the
        // matching branch changed too.
        static const char16_t* const kMonitor[][2] = {
            {u"全景监测", u"全景监测"},       {u"最新B点", u"今日B点"},       {u"最新S点", u"今日S点"},
            {u"主力股票池", u"主力股票池"},   {u"短线股票池", u"短线股票池"}, {u"波段红区股", u"波段红区股票"},
            {u"短线红区股", u"短线红区股票"}, {u"短线强势股", u"短线强势股"}};
        for (const auto& row : kMonitor)
            AddTab(row[0], row[1], nullptr, 0, 7011, 7014);
        break;
    }
    case 8:
        // Menu id 1 on "结果保存" stands for a menu that OnTabClick builds at the click. Its window is
        // null here and is filled in by BindScreeningList.
        AddTab(u"开始选股", u"开始选股", nullptr, 0, 7012, 7010);
        AddTab(u"结果保存", u"结果保存", nullptr, 1, 7012, 7010);
        AddTab(u"设置自选股", u"设置自选股", nullptr, 0, 7012, 7010);
        BindScreeningList();
        break;
    default: break;
    }
    return TRUE;
}

// Marks the page's stock list as holding screening results and makes it the window of the "结果保存"
// tab. If the list isn't there yet, nothing changes; OnStyleChange and the click on that tab try
// again, and repeating the call does no more than set the same values.
void CKLineFunctionTab::BindScreeningList()
{
    if (m_nType != 8)
        return;
    // Through the view the unit lives in: while the page is made its frame has no active
    // document yet.
    CBaseUnitWnd* list = FindBaseUnitWnd(u"StockList");
    // The second lookup runs only when the first found nothing and the parent is a view with a
    // document.
    if (auto* view = DYNAMIC_DOWNCAST(CPanehostView, GetParent()); !list && view && view->GetDocument())
        list = view->GetDocument()->GetBaseUnitWnd(u"StockList");
    if (!list)
        return;
    TabFrameActions().MarkScreeningList(list);
    for (int i = 0; i < m_wndTab.GetItemCount(); ++i)
        if (m_wndTab.GetItem(i)->m_strCaption == u"结果保存")
            m_wndTab.GetItem(i)->m_pWnd = list;
}

void CKLineFunctionTab::OnStyleChange(bool shown)
{
    CTotalTabWndUnit::OnStyleChange(shown);
    if (shown)
        BindScreeningList();
}

// Requests a pool only when the stored record is older than the quote date. With m_nQuoteDate at
// 10, a board whose extra is 9 is requested with date 9, and one at 10 isn't requested. A board
// not held yet is requested with date 0. Replies are meant for this window, where OnEngineData
// shows the board.
void CKLineFunctionTab::RefreshPool(int id, int type)
{
    CQuoteMng* mng = TabFrameActions().QuoteMng();
    BANKUAIDATA* board = mng ? mng->FindBkRecord(id) : nullptr;
    if (board && board->extra >= theApp.m_nQuoteDate)
        return;
    TabFrameActions().RequestPool(type, id, board ? board->extra : 0, m_hWnd);
}

// Asks before recalculating only when the pool already exists; a first calculation starts without
// a question. The list is shown in every case, so refusing the question, or failing the
// precondition, still brings up whatever the pool holds.
void CKLineFunctionTab::YesterdayPoints(int pool, int mode)
{
    CQuoteMng* mng = TabFrameActions().QuoteMng();
    bool run = true;
    if (mng && mng->FindBkRecord(pool))
        run = AfxMessageBox(u"当前操作已经计算过，您要重新计算吗？", MB_OKCANCEL) == IDOK;
    if (run && TabFrameActions().CheckCalcPrecondition())
        TabFrameActions().RunScreening(mode, nullptr);
    BroadcastShowList(LISTKIND_BOARD, pool, 0, true);
}

// Lets the user pick a list and shows it. Cancelling falls back to system list 25, sorted by field
// 7, and leaves the frame's remembered list alone.
void CKLineFunctionTab::PanoramaMonitor()
{
    int kind = 0, id = 0;
    if (!TabFrameActions().PickBoard(-1, -1, nullptr, kind, id)) {
        BroadcastShowList(LISTKIND_SYSTEM, 25, 7, false);
        return;
    }
    // Keeps the main frame's current list in step with the choice, before the broadcast reaches
    // the units.
    if (CMainFrame* frame = MainFrame(); frame && (frame->m_nListKind != kind || frame->m_nListParam != id)) {
        frame->m_nListKind = kind;
        frame->m_nListParam = id;
    }
    // The picker's kinds are 0 for a system list, 1 to 3 for a board and 9 for a favourites list;
    // StartScreening reads them the same way.
    if (kind == 0) {
        BroadcastShowList(LISTKIND_SYSTEM, id, 0, true);
    } else if (kind >= 1 && kind <= 3) {
        CQuoteMng* mng = TabFrameActions().QuoteMng();
        // The board is fetched again by id, so one that the quote manager doesn't hold shows
        // nothing.
        if (BANKUAIDATA* board = mng ? mng->FindBkRecord(id) : nullptr)
            BroadcastShowList(kind, board->id, 0, true);
    } else if (kind == 9) {
        BroadcastShowList(LISTKIND_FAVORITE, id, 0, true);
    }
}

// Checks that a calculation is possible before asking for anything, then lets the user pick the
// range, turns it into a stock list and screens that. Each early return leaves the shown list as
// it was.
void CKLineFunctionTab::StartScreening()
{
    CTabFrameActions& actions = TabFrameActions();
    if (!actions.CheckCalcPrecondition())
        return;
    int kind = 0, id = 0;
    if (!actions.PickBoard(0, 37, u"请设置选股范围", kind, id))
        return;
    CQuoteMng* mng = actions.QuoteMng();
    if (!mng)
        return;
    // Has to be declared out here: for boards, stocks points to this array, and RunScreening hands
    // the pointer on to a modal dialog. For system and favourites lists the pointer comes straight
    // from the quote manager.
    CArray<stockDefine> boardStocks;
    const CArray<stockDefine>* stocks = nullptr;
    if (kind == 0) {
        stocks = mng->GetSysStockList(id);
    } else if (kind >= 1 && kind <= 3) {
        BANKUAIDATA* board = mng->FindBkRecord(id);
        if (!board) {
            AfxMessageBox(u"所选板块无效！");
            return;
        }
        for (int i = 0; i < board->members.GetSize(); ++i)
            boardStocks.Add(board->members[i]);
        stocks = &boardStocks;
    } else if (kind == 9) {
        stocks = mng->GetFavoriteList(id);
    } else {
        return;
    }
    // False means that the conditions dialog was cancelled, so board 202 is not brought up over
    // the current list.
    if (actions.RunScreening(6, stocks))
        BroadcastShowList(LISTKIND_BOARD, 202, 0, true);
}

// Dispatches on the tab's key, not its title. Chart functions go to the unit found on the page and
// are dropped if it is missing; list keys ask for newer data where needed and then broadcast which
// list to show.
int CKLineFunctionTab::OnTabClick(CStockListTabItem* tab)
{
    const CString key = tab->m_strCaption;
    CTabFrameActions& actions = TabFrameActions();
    if (key == u"BTN") {
        HideShow(DV_RIGHT);
    } else if (key == u"QYTJ") {
        if (CBaseUnitWnd* day = FindBaseUnitWnd(u"DAYLINE"))
            actions.ChartFunction(day, key);
    } else if (key == u"DJDP" || key == u"MMLD" || key == u"LBZB" || key == u"REFRESH_RT") {
        if (CBaseUnitWnd* rt = FindBaseUnitWnd(u"RTLINE"))
            actions.ChartFunction(rt, key);
    } else if (key == u"REFRESH_DL") {
        if (CBaseUnitWnd* day = FindBaseUnitWnd(u"DAYLINE"))
            actions.ChartFunction(day, key);
    } else if (key == u"ENTER_POOL") {
        actions.RunCommand(ID_POOL_MAIN_FORCE);
    } else if (key == u"ENTER_FLBJ") {
        OpenPanehost(u"分类报价");
    } else if (key == u"ENTER_HOME") {
        actions.RunCommand(ID_HOME_PAGE);
    } else if (key == u"主力监测") {
        CQuoteMng* mng = actions.QuoteMng();
        BANKUAIDATA* board = mng ? mng->FindBkRecord(142) : nullptr;
        if (board && board->type == 7)
            ShowPool(142);
    } else if (key == u"主力股票池" || key == u"短线股票池") {
        int pool = key == u"主力股票池" ? 200 : 201;
        // What is already held is shown at once. When newer pool data arrives, OnEngineData
        // broadcasts the board again, so the user doesn't face an unchanged page while waiting.
        RefreshPool(pool, 19);
        ShowPool(pool);
    } else if (key == u"短线强势股") {
        RefreshPool(210, 19);
        ShowPool(210);
    } else if (key == u"波段红区股票" || key == u"短线红区股票") {
        int pool = key == u"波段红区股票" ? 211 : 212;
        RefreshPool(pool, 19);
        ShowPool(pool);
    } else if (key == u"今日B点" || key == u"今日S点") {
        bool buy = key == u"今日B点";
        // The overlay choice from the system settings decides which pair is used: 208 and 209 when
        // m_bQVMMDefault is set, 203 and 204 otherwise. A click on "今日B点" with the flag set thus
        // asks for 208.
        int pool = theApp.m_bQVMMDefault ? (buy ? 208 : 209) : (buy ? 203 : 204);
        RefreshPool(pool, 20);
        // Unlike ShowPool, a plain broadcast leaves m_nListKind and m_nListParam of the main frame
        // as they are.
        BroadcastShowList(LISTKIND_BOARD, pool, 0, true);
    } else if (key == u"继续持股" || key == u"短线继续持股") {
        int pool = key == u"继续持股" ? 213 : 214;
        RefreshPool(pool, 20);
        BroadcastShowList(LISTKIND_BOARD, pool, 0, true);
    } else if (key == u"昨日B点" || key == u"昨日S点") {
        bool buy = key == u"昨日B点";
        YesterdayPoints(buy ? 205 : 206, buy ? 4 : 5);
    } else if (key == u"全景监测") {
        PanoramaMonitor();
    } else if (key == u"开始选股") {
        StartScreening();
    } else if (key == u"设置自选股") {
        actions.RunCommand(ID_EDIT_FAVORITES);
    } else if (key == u"结果保存") {
        // Binding comes before the menu because PopupAtTab uses the tab's window as the menu's
        // owner. Without the list bound, the chosen command would go to the main window instead.
        BindScreeningList();
        if (tab->m_nMenuID == 1) {
            CMenu popup;
            popup.CreatePopupMenu();
            if (CQuoteMng* mng = actions.QuoteMng())
                mng->GetFavoriteMenu(popup.m_hMenu, ID_FAVORITE_FIRST);
            PopupAtTab(tab, &popup);
        }
    }
    return 0;
}

// ---- CStockBarTab ----

IMPLEMENT_DYNCREATE(CStockBarTab, CTotalTabWndUnit)

GUID CStockBarTab::GetGUID() { return {0xB45EAFA0, 0xC461, 0x4FFB, {0xB2, 0x10, 0xC3, 0xCB, 0x83, 0xD7, 0x31, 0xFD}}; }

// Tabs with menu id 1 get a menu built in OnTabClick. The last argument, where given, is the page
// id by which a UCMD_SELECTTAB record can rename or select the tab: 1, 2, 3 and 11 here.
int CStockBarTab::BuildTabs()
{
    PrepareStrip(0, 0);
    // The skin fills the strip from the end of the tabs on: the tabs start at the left edge, as
    // centred they would lie under it.
    m_wndTab.SetStyle(1, 2, 0, 0);
    m_wndTab.SetBKBmpID(7011);
    // The list and the multi-stock chart stay out of the strip: in tab mode the strip takes a tab's
    // window as its page and moves it over itself. Their menus' commands go to the main window,
    // whose command map shows the lists.
    CWnd* list = nullptr;
    CWnd* multi = nullptr;
    AddTab(u"自选股", u"ZXG", nullptr, 1, 7011, 7014, 1);
    AddTab(u"上证指数", u"SH", list, 188, 7011, 7014, 2);
    AddTab(u"深证指数", u"SZ", list, 189, 7011, 7014, 3);
    AddTab(u"创业板", u"CYB", list, 0, 7011, 7014);
    AddTab(u"中小板", u"ZXB", list, 0, 7011, 7014);
    AddTab(u"沪深A股", u"HSAG", list, 0, 7011, 7014);
    AddTab(u"沪深B股", u"HSBG", list, 0, 7011, 7014);
    AddTab(u"沪深权证", u"HSQZ", list, 0, 7011, 7014);
    AddTab(u"板块", u"BK", nullptr, 1, 7011, 7014, 11);
    AddTab(u"基金", u"JJ", list, 0, 7011, 7014);
    AddTab(u"债券", u"ZQ", list, 0, 7011, 7014);
    AddTab(u"多股同列", u"多股同列", multi, 176, 7011, 7014);
    // Menu 283 has no items: the ranking tab has no arrow.
    AddTab(u"综合排名", u"ZHPM", nullptr, 0, 7011, 7014);
    return TRUE;
}

// The base calls this with a tab's key when a record addresses the tab by page id. HandleStyle
// uses the remembered key to mark the right tab when the quotation page comes up.
void CStockBarTab::SetActiveTabName(CString key) { m_strActiveTab = key; }

// "分类报价" serves many tabs, so it needs the remembered key; the other two pages have one fixed tab
// each. Other page names leave the strip alone.
void CStockBarTab::HandleStyle(CString frameName)
{
    CString name;
    if (frameName == u"分类报价")
        name = m_strActiveTab;
    else if (frameName == u"多股同列")
        name = u"多股同列";
    else if (frameName == u"综合排名")
        name = u"ZHPM";
    else
        return;
    SelectTab(-1, name, true);
}

// Opens the page a tab belongs to before broadcasting the list, so that the units there can
// receive it. Paths that reach the end remember the key for HandleStyle.
int CStockBarTab::OnTabClick(CStockListTabItem* tab)
{
    const CString key = tab->m_strCaption;
    CTabFrameActions& actions = TabFrameActions();
    CQuoteMng* mng = actions.QuoteMng();
    if (key == u"ZXG") {
        OpenPanehost(u"分类报价");
        if (tab->m_nMenuID == 1) {
            CMenu popup;
            popup.CreatePopupMenu();
            if (mng)
                mng->GetFavoriteMenu(popup.m_hMenu, ID_FAVORITE_FIRST);
            PopupAtTab(tab, &popup);
        }
        // The tab's current title, not its key, names the favourites list, since a record can
        // rename the tab. It is read after the menu has closed. Without a quote manager the id is
        // 0.
        BroadcastShowList(LISTKIND_FAVORITE, mng ? mng->GetFavoriteID(tab->m_strName) : 0, 0, true);
    } else if (key == u"SH" || key == u"SZ") {
        OpenPanehost(u"分类报价");
        // The title can be any row of the table after a rename: "上证指数" shows list 1 and "上证债券"
        // list 6, both under the key "SH".
        int id = key == u"SH" ? ListIdOf(kShanghai, tab->m_strName) : ListIdOf(kShenzhen, tab->m_strName);
        if (id < 0) {
            QvLog("bottom bar: the tab title %s names no list; nothing is shown", QvToUtf8(tab->m_strName).c_str());
        } else {
            BroadcastShowList(LISTKIND_SYSTEM, id, 7, false);
        }
    } else if (key == u"BK") {
        OpenPanehost(u"分类报价");
        if (tab->m_nMenuID == 1) {
            CMenu popup;
            popup.CreatePopupMenu();
            if (mng)
                mng->LoadBankuaiMenu(&popup, 2000, 12);
            // The board menu is one popup "板块" inside the menu the quote manager fills.
            CMenu* boards = popup.GetSubMenu(0);
            PopupAtTab(tab, boards ? boards : &popup);
        }
        // While the title is no board's name the click ends with -1. The page is open by then, but
        // m_strActiveTab keeps its former value.
        BANKUAIDATA* board = mng ? mng->FindBkRecord(tab->m_strName) : nullptr;
        if (!board)
            return -1;
        if (board->type >= 1 && board->type <= 3)
            BroadcastShowList(board->type, board->id, 7, false);
        else
            QvLog("bottom bar: board %d has type %d; nothing is shown", board->id, board->type);
    } else if (key == u"QJJC" || key == u"TJXG") {
        m_strActiveTab.Empty();
        return 0;
    } else if (key == u"多股同列") {
        // This page and the ranking page have fixed tabs in HandleStyle, so the remembered key is
        // cleared and the early return keeps it from being set below.
        m_strActiveTab.Empty();
        OpenPanehost(u"多股同列");
        return 0;
    } else if (key == u"ZHPM") {
        m_strActiveTab.Empty();
        OpenPanehost(u"综合排名");
        return 0;
    } else {
        // The remaining keys map to fixed system lists, for example "CYB" to 41. "ZXB" opens 38,
        // the same list as the Shenzhen title "深证中小板".
        for (const Category& c : kCategories) {
            if (key == c.key) {
                OpenPanehost(u"分类报价");
                BroadcastShowList(LISTKIND_SYSTEM, c.id, 7, false);
            }
        }
    }
    m_strActiveTab = key;
    return 0;
}

// ---- CStockCoreTab ----

IMPLEMENT_DYNCREATE(CStockCoreTab, CTotalTabWndUnit)

GUID CStockCoreTab::GetGUID() { return {0xFD57C003, 0x07BB, 0x456D, {0xB8, 0x8D, 0x38, 0x7B, 0xCB, 0xBD, 0xE8, 0xA0}}; }

int CStockCoreTab::BuildTabs()
{
    PrepareStrip(0, 0);
    AddTab(u"", u"", nullptr, 0, 7062, 7062);
    // Title and key differ in one row: "生命线" has the key "趋势线", which OnTabClick maps to
    // ID_LIFE_LINE. The third column is the menu id, with 0 for a tab that acts on the click
    // alone.
    static const struct
    {
        const char16_t* title;
        const char16_t* key;
        int menu;
    } kRows[] = {{u"股票池", u"股票池", 341},   {u"资金流", u"资金流", 0},     {u"筹码", u"筹码", 0},
                 {u"BS选股", u"BS选股", 0},     {u"强势股", u"强势股", 0},     {u"自选股监测", u"自选股监测", 0},
                 {u"机构能量", u"机构能量", 0}, {u"买卖点", u"买卖点", 340},   {u"生命线", u"趋势线", 0},
                 {u"明日提示", u"明日提示", 0}, {u"突破信号", u"突破信号", 0}, {u"今日BS点", u"今日BS点", 343},
                 {u"红区股", u"红区股", 342},   {u"自选股", u"自选股", 0}};
    for (const auto& row : kRows)
        AddTab(row.title, row.key, nullptr, row.menu, 7060, 7061);
    return TRUE;
}

void CStockCoreTab::SetActiveTabName(CString key) { m_strActiveTab = key; }

void CStockCoreTab::HandleStyle(CString) {}

// Swallows commands instead of passing them to the base, so broadcasts that select or rename tabs
// elsewhere don't touch this bar.
LRESULT CStockCoreTab::ProcessCommand(UINT, LPARAM) { return 0; }

// Tries the plain command table first, then the keys that need several steps. The four tabs with a
// menu, such as "股票池", have no branch in either, so their click does nothing here and returns 0.
int CStockCoreTab::OnTabClick(CStockListTabItem* tab)
{
    const CString key = tab->m_strCaption;
    CTabFrameActions& actions = TabFrameActions();
    static const struct
    {
        const char16_t* key;
        UINT command;
    } kCommands[] = {{u"趋势线", ID_LIFE_LINE},          {u"机构能量", ID_ENERGY},  {u"上证公告", ID_SH_ANNOUNCEMENTS},
                     {u"深证公告", ID_SZ_ANNOUNCEMENTS}, {u"快捷键", ID_KEY_LIST},  {u"使用帮助", ID_HELP_FAQ},
                     {u"波段业绩", ID_POOL_BAND_RED},    {u"资金流", ID_FUND_FLOW}, {u"BS选股", ID_BS_SCREENING},
                     {u"强势股", ID_POOL_STRONG}};
    for (const auto& row : kCommands) {
        if (key == row.key) {
            actions.RunCommand(row.command);
            return 0;
        }
    }
    if (key == u"明日提示") {
        actions.OpenPageTab(u"个股分析", u"技术分析");
        // The flag is set before the broadcast so that units reacting to it already see the new
        // value, and after the page is opened so that its units are there to react.
        theApp.m_bNextDayHint = 1;
        BroadcastUnitCommand(UCMD_NEXTDAYHINT, 0);
    } else if (key == u"主力成交") {
        OpenPanehost(u"个股分析");
        SelectTab(102, u"主力", true);
    } else if (key == u"经典指标") {
        actions.OpenPageTab(u"个股分析", u"技术分析");
    } else if (key == u"突破信号") {
        actions.OpenPageTab(u"个股分析", u"技术分析");
        UNIT_SHOWINDICATOR rec;
        rec.nReserved = 0;
        rec.nIndicator = 73;
        BroadcastUnitCommand(UCMD_SHOWINDICATOR, (LPARAM)&rec);
    } else if (key == u"板块报价") {
        OpenPanehost(u"分类报价");
        SelectTab(11, u"板块", true);
    } else if (key == u"短线业绩") {
        AfxMessageBox(u"尊敬的用户，本功能用于查看我们最近操盘成绩，仅供查看！");
        actions.RunCommand(ID_POOL_SHORT_RED);
    } else if (key == u"筹码") {
        actions.ShowChipRadar(1);
    } else if (key == u"全景监测") {
        actions.OpenPageByNumber(5005);
    } else if (key == u"自选股监测") {
        actions.RunCommand(ID_FAVORITES_BS_ALERT);
        // RunCommand sends the command and waits for it, so the flag read here is the state after
        // the command and the message matches it.
        AfxMessageBox(theApp.m_bBSAlert ? u"自选股B/S监测成功开启，下午2：30后报告自选股B/S发出情况！"
                                        : u"自选股B/S监测已关闭，再次点该快捷按钮可开启！");
    } else if (key == u"多股同列") {
        actions.OpenPageByNumber(5004);
    } else if (key == u"自选股") {
        actions.OpenPageByNumber(5001);
    } else if (key == u"综合排名") {
        actions.OpenPageByNumber(5003);
    }
    return 0;
}
