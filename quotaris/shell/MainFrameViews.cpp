// The main frame's commands that switch the K-line unit's views, open the favourite-folder and
// board lists, the home page, and the page dispatcher that pages and start-up call by number.
#include <cstring>

#include "grafmint/ATTFigure.h"
#include "grafmint/ChartViewBase.h"
#include "panehost/BaseUnitWnd.h"
#include "platform/Conversions.h"
#include "quotaris/quotes/BanKuaiEditDlg.h"
#include "quotaris/quotes/BanKuaiSelDlg.h"
#include "platform/Log.h"
#include "platform/MessageBox.h"
#include "quotaris/services/CommandIds.h"
#include "quotaris/services/Broadcast.h"
#include "quotaris/analysis/KLineViews.h"
#include "quotaris/shell/MainFrame.h"

#include "quotaris/quotes/BanKuaiEditDlg.h"
#include "quotaris/quotes/BanKuaiSelDlg.h"
#include "quotaris/shell/QuotarisApp.h"
#include "quotaris/services/UnitCommands.h"
#include "tickvault/BoardRecords.h"
#include "tickvault/CommonFun.h"
#include "tickvault/Profile.h"

namespace {

const char16_t kStockPage[] = u"个股分析";
const char16_t kChartTab[] = u"技术分析";
const char16_t kListPage[] = u"分类报价";

// The names of the stock categories a list may be picked by.
struct CategoryName
{
    int id;
    const char16_t* name;
};

// The ids have gaps, so the table is searched by id and never indexed. The ids in kCategoryRows
// further down are the same numbering: 36 is 上证全部股票 in both, and a change here has to be carried
// over there.
const CategoryName kCategoryNames[] = {
    {1, u"上证指数"},      {2, u"上证A 股"},    {3, u"上证B 股"},  {4, u"上证基金"},  {5, u"上证权证"},
    {6, u"上证债券"},      {10, u"上证ST股"},   {12, u"深证指数"}, {13, u"深证A 股"}, {14, u"深证B 股"},
    {15, u"深证基金"},     {16, u"深证权证"},   {17, u"深证债券"}, {22, u"深证ST股"}, {25, u"沪深A股"},
    {26, u"沪深B股"},      {27, u"基金"},       {28, u"沪深权证"}, {29, u"债券"},     {35, u"深证全部股票"},
    {36, u"上证全部股票"}, {38, u"中小企业板"}, {41, u"创业板"},
};

// Null means the id is not in the table (7, for example, falls in the gap between 6 and 10);
// OnMoreBoards then stops before it touches the tabs or the list.
const char16_t* CategoryNameOf(int id)
{
    for (const CategoryName& c : kCategoryNames)
        if (c.id == id)
            return c.name;
    return nullptr;
}

// The pane must not be null; both callers test it first. Empty slots in the figure array are
// allowed and skipped.
bool PaneShows(CChartViewBase* pane, DWORD att)
{
    for (INT_PTR i = 0; i < pane->m_arrFigures.GetSize(); ++i)
        if (pane->m_arrFigures[i] != nullptr && pane->m_arrFigures[i]->GetATT() == att)
            return true;
    return false;
}

// Takes out and deletes the figures the predicate names (the pane owns them).
template <class Pred> void RemoveFigures(CChartViewBase* pane, Pred remove)
{
    // Runs from the end because RemoveAt moves the later entries down: going upwards, the entry
    // after a removed one would be passed over.
    for (INT_PTR i = pane->m_arrFigures.GetSize() - 1; i >= 0; --i) {
        CATTFigure* f = pane->m_arrFigures[i];
        // An empty slot is taken out whatever the predicate says; the delete below does nothing
        // for it.
        if (f != nullptr && !remove(f->GetATT()))
            continue;
        pane->m_arrFigures.RemoveAt(i);
        delete f;
    }
}

// Lists sent with only a kind and an id: pools by change ratio, highest first; others by code.
void ListOrder(int kind, int& field, bool& order)
{
    // Example: kind 7 gives field 0 with order true, the same pair as page 4001; kind 0 gives
    // field 7 with order false, as in kCategoryRows.
    field = kind == 7 ? 0 : 7;
    order = kind == 7;
}

} // namespace

CKLineViews* CMainFrame::KLineViews() { return KLineUnitViews(); }

bool CMainFrame::RunBoardPicker(int& kind, int& id)
{
    // The constructor takes the id before the kind, the reverse of this method's own parameters.
    // Both are plain integers, so the compiler would not notice a swap.
    CBanKuaiSelDlg dlg(m_nListParam, m_nListKind, this);
    // On Cancel the caller's kind and id are left as they were.
    if (dlg.DoModal() != IDOK)
        return false;
    kind = dlg.m_nListKind;
    id = dlg.m_nListId;
    return true;
}

bool CMainFrame::RunFavoritesEditor()
{
    CBanKuaiEditDlg dlg(this);
    return dlg.DoModal() == IDOK;
}

// ---- the K-line unit's views ----

void CMainFrame::OnOverlay(UINT id)
{
    // Any id other than ID_BAND_SIGNALS means the short overlay. OnUpdateOverlay uses the same
    // mapping, so the check mark follows the command only while the two lines agree.
    const KLineView view = id == ID_BAND_SIGNALS ? KLINE_BAND_OVERLAY : KLINE_SHORT_OVERLAY;
    // The user's choice of an overlay is what turns the overlays' flag on: nothing a user can
    // reach sends ID_NEXTDAY_HINT to the frame (the chart's own menu keeps that id for its next-day hint).
    m_bOverlayFlag = true;
    CKLineViews* views = KLineViews();
    CBaseUnitWnd* unit = views != nullptr ? views->FindUnit(KLINE_ANALYSIS_PAGES) : nullptr;
    if (unit != nullptr) {
        SelectTab(-1, kChartTab, false);
        views->ShowView(unit, view);
        return;
    }
    // No unit is there yet, so keyboard command 39 is run for the current stock with the overlay's
    // own code. The unit is then looked up a second time, since the first result was null; if
    // there is still none, only the flag has changed.
    ExecuteKeyboardCommand(39, m_nCurMarket, m_strCurCode, view == KLINE_BAND_OVERLAY ? u"PDMM" : u"DXMM");
    unit = views != nullptr ? views->FindUnit(KLINE_ANALYSIS_PAGES) : nullptr;
    if (unit != nullptr)
        views->ShowView(unit, view);
}

void CMainFrame::OnUpdateOverlay(CCmdUI* ui)
{
    const KLineView view = ui->m_nID == ID_BAND_SIGNALS ? KLINE_BAND_OVERLAY : KLINE_SHORT_OVERLAY;
    CKLineViews* views = KLineViews();
    CBaseUnitWnd* unit = views != nullptr ? views->FindUnit(KLINE_ANALYSIS_PAGES) : nullptr;
    // The mark needs the unit, the flag and the shown view together, so switching the flag off
    // clears it even while the view is up.
    ui->SetCheck(unit != nullptr && m_bOverlayFlag && views->IsViewShown(unit, view) ? 1 : 0);
}

void CMainFrame::OnOverlayFlag() { m_bOverlayFlag = !m_bOverlayFlag; }

void CMainFrame::OnUpdateOverlayFlag(CCmdUI* ui) { ui->SetCheck(m_bOverlayFlag ? 1 : 0); }

namespace {

// The life line on the unit's current pane: switched off when shown (when allowed), else every
// figure but the K-line itself gives way to it. The pane lays out its figures again either way,
// so no axis keeps pointing at a deleted figure.
void ApplyLifeLine(CKLineViews* views, CBaseUnitWnd* unit, bool allowOff)
{
    // Worked example: a pane with figures 10, 21 and 33 keeps 10 and gains 45. Run again with
    // allowOff, 45 goes and 10 stays alone; 21 and 33 were deleted and do not come back. With
    // allowOff false the second run changes nothing.
    CChartViewBase* pane = views->GetCurView(unit);
    if (pane == nullptr)
        return;
    if (PaneShows(pane, 45)) {
        if (!allowOff)
            return;
        RemoveFigures(pane, [](DWORD att) { return att == 45; });
    } else {
        RemoveFigures(pane, [](DWORD att) { return att != 10; });
        pane->AddAnalysisTechnique((DWORD)45);
    }
    // Must follow the removal and the adding, so that the layout is worked out from the final set
    // of figures, and come before the repaint that draws it.
    views->RelayoutPane(unit, pane);
    if (::IsWindow(pane->GetSafeHwnd()))
        pane->Invalidate();
}

} // namespace

void CMainFrame::OnLifeLine()
{
    CKLineViews* views = KLineViews();
    CBaseUnitWnd* unit = views != nullptr ? views->FindUnit(KLINE_STOCK_PAGE) : nullptr;
    if (unit == nullptr) {
        // Without a unit there is no pane to toggle: the keyboard command with SMX takes over and
        // nothing is switched off on this path.
        ExecuteKeyboardCommand(39, m_nCurMarket, m_strCurCode, u"SMX");
        return;
    }
    SelectTab(-1, kChartTab, false);
    ApplyLifeLine(views, unit, true);
}

// Unlike OnLifeLine this may be called repeatedly: a life line already shown stays, and the chart
// tab is not selected.
void CMainFrame::ShowLifeLine()
{
    CKLineViews* views = KLineViews();
    CBaseUnitWnd* unit = views != nullptr ? views->FindUnit(KLINE_STOCK_PAGE) : nullptr;
    if (unit == nullptr) {
        ExecuteKeyboardCommand(39, m_nCurMarket, m_strCurCode, u"SMX");
        return;
    }
    ApplyLifeLine(views, unit, false);
}

void CMainFrame::OnUpdateLifeLine(CCmdUI* ui)
{
    CKLineViews* views = KLineViews();
    CBaseUnitWnd* unit = views != nullptr ? views->FindUnit(KLINE_ANALYSIS_PAGES) : nullptr;
    // The unit was obtained through views, so a unit that is not null proves that views is not
    // null either. The handlers here rely on this when they test only the unit.
    CChartViewBase* pane = unit != nullptr ? views->GetCurView(unit) : nullptr;
    ui->SetCheck(pane != nullptr && PaneShows(pane, 45) ? 1 : 0);
}

namespace {

KLineView ViewOfCommand(UINT id)
{
    // Any id but the two named gives KLINE_ENERGY, so a new view command needs its own case here
    // before it is routed to OnKLineView. The check marks use this mapping too.
    return id == ID_CHIP_RADAR ? KLINE_CHIP_RADAR : id == ID_FUND_FLOW ? KLINE_FUND_FLOW : KLINE_ENERGY;
}

} // namespace

void CMainFrame::OnKLineView(UINT id)
{
    const KLineView view = ViewOfCommand(id);
    if (view == KLINE_CHIP_RADAR) {
        const unsigned short market = (unsigned short)m_nCurMarket;
        // A current stock that passes none of the three tests is replaced before the page opens.
        // The replacement is written to the frame's own current stock, so it stays in force for
        // later commands as well.
        if (!CCommonFun::IsAGu(market, m_strCurCode) && !CCommonFun::IsBGu(market, m_strCurCode) &&
            !CCommonFun::IsQuanZheng(market, m_strCurCode)) {
            m_strCurCode = u"600000";
            m_nCurMarket = MARKET_WORD_SH;
        }
    }
    OpenPageTab(kStockPage, kChartTab);
    CKLineViews* views = KLineViews();
    // Looked up only after OpenPageTab, because the unit sought is the one on the page just
    // opened.
    CBaseUnitWnd* unit = views != nullptr ? views->FindUnit(KLINE_STOCK_PAGE_NAMED) : nullptr;
    if (unit == nullptr) {
        QvLog("main frame: no K-line unit on the page for view command %u", id);
        return;
    }
    // The command carries the address of a local variable, so the unit has to copy what it needs
    // before the call returns. The same holds for the two structures in OnBreakout.
    UNIT_SETPERIOD period {9, 1};
    unit->ProcessCommand(UCMD_SETPERIOD, (LPARAM)&period);
    views->ShowView(unit, view);
}

void CMainFrame::OnUpdateKLineView(CCmdUI* ui)
{
    CKLineViews* views = KLineViews();
    CBaseUnitWnd* unit = views != nullptr ? views->FindUnit(KLINE_STOCK_PAGE_NAMED) : nullptr;
    ui->SetCheck(unit != nullptr && views->IsViewShown(unit, ViewOfCommand(ui->m_nID)) ? 1 : 0);
}

void CMainFrame::ShowChipRadar(int mode)
{
    // Both modes open the same view.
    (void)mode;
    RunCommand(ID_CHIP_RADAR);
}

void CMainFrame::OnBreakout()
{
    OpenPageTab(kStockPage, kChartTab);
    CKLineViews* views = KLineViews();
    CBaseUnitWnd* unit = views != nullptr ? views->FindUnit(KLINE_STOCK_PAGE) : nullptr;
    if (unit == nullptr) {
        QvLog("main frame: no K-line unit on the page for the breakout signals");
        return;
    }
    UNIT_SHOWINDICATOR show {0, 73};
    unit->ProcessCommand(UCMD_SHOWINDICATOR, (LPARAM)&show);
    UNIT_SETSTOCK stock;
    stock.strCode = m_strCurCode;
    stock.nMarket = m_nCurMarket;
    unit->ProcessCommand(UCMD_SETSTOCK, (LPARAM)&stock);
}

// ---- prompts, pages and lists ----

void CMainFrame::OnFundAlert()
{
    // This is the prompt that OnAlertPrompt fills, so reopening it here shows the text it was last
    // given.
    if (m_alertPrompt.p != nullptr && ::IsWindow(m_alertPrompt.p->GetSafeHwnd())) {
        m_alertPrompt.p->ShowWindow(SW_SHOW);
        return;
    }
    delete m_alertPrompt.p; // its window is gone
    // The empty text matters: it makes CreateAlertPrompt return a hidden prompt for the frame to
    // own. With a text it would show a prompt that owns itself and return null. On failure null is
    // stored, so no deleted pointer remains.
    m_alertPrompt.p = CreateAlertPrompt(CString(), u"以上信息仅供参考，市场有风险，入市需谨慎!");
    if (m_alertPrompt.p != nullptr)
        m_alertPrompt.p->ShowWindow(SW_SHOW);
}

void CMainFrame::OnHomePage()
{
    OnPanehostOpen(u"首页");
    // The home page is one of the program's local pages; its "!COMMAND[n]" links come back
    // through the browser unit to the page dispatcher.
    const CString address =
        theApp.m_strAppDir + u"\\Data\\html\\" + CQuotarisApp::GetSetting(u"HomePage", u"home.html");
    // The page is opened before the broadcast so that its units can receive the address. The
    // pointer is to a local string and is good only during the call.
    BroadcastUnitCommand(UCMD_NAVIGATE, (LPARAM)(LPCWSTR)address);
    BroadcastUnitCommand(UCMD_SETFOCUS, 0);
}

void CMainFrame::OnEditFavorites()
{
    // The favourite folders form the first popup of this menu, so it is rebuilt after an OK;
    // Cancel leaves it alone.
    if (RunFavoritesEditor())
        InsertFavoriteMenuBar(&m_wndMenuBar);
}

void CMainFrame::OnFavoriteFolder(UINT id)
{
    // The first id of the range stands for the favourites page itself, and the others count
    // folders from it: ID_FAVORITE_FIRST + 3 opens folder 3. Folder 0 is therefore not reachable
    // by this command.
    if (id == ID_FAVORITE_FIRST) {
        ShowFavoritePage();
        return;
    }
    const int folder = (int)id - ID_FAVORITE_FIRST;
    _ZIDING_STOCK_LIST_* list = FindZiDingList(folder);
    // Tested before any page or tab changes, so a menu item whose folder is gone leaves the
    // display as it was.
    if (list == nullptr) {
        QvLog("main frame: favourite folder %d does not exist", folder);
        return;
    }
    OpenNamedPage(kListPage);
    SelectTab(1, CString(list->name), true);
    ShowList(LISTKIND_FAVORITE, folder, 0, true);
}

void CMainFrame::OnBondList(UINT id)
{
    ExecuteKeyboardCommand(16, 0, id == ID_QUOTES_SH_BONDS ? u"67" : u"68", nullptr);
}

void CMainFrame::OnMoreBoards()
{
    int kind = 0, id = 0;
    if (!RunBoardPicker(kind, id))
        return;
    // Remembered before the name lookups below, because RunBoardPicker hands these two members to
    // the dialog the next time it opens.
    if (kind != m_nListKind || id != m_nListParam) {
        m_nListKind = kind;
        m_nListParam = id;
    }
    OpenNamedPage(kListPage);
    int field = 7;
    bool order = false;
    ListOrder(kind, field, order);
    if (kind == 0) {
        const char16_t* name = CategoryNameOf(id);
        if (name == nullptr) {
            QvLog("main frame: the picked category %d has no name", id);
            return;
        }
        SelectTab(11, name, false);
        ShowList(LISTKIND_SYSTEM, id, field, order);
    } else if (kind >= 1 && kind <= 3) {
        BANKUAIDATA* bk = FindBkRecord(id);
        if (bk == nullptr)
            return;
        // The record's name is a fixed array that may be filled to its last byte without a
        // terminator; strnlen keeps the read inside it. The bytes are then converted to a wide
        // string.
        const CString name(CStringA(bk->name, (int)strnlen(bk->name, sizeof(bk->name))));
        SelectTab(11, name, false);
        ShowList(kind, bk->id, field, order);
    } else if (kind == 9) {
        _ZIDING_STOCK_LIST_* list = FindZiDingList(id);
        if (list == nullptr)
            return;
        SelectTab(1, CString(list->name), true);
        // Favourites do not use the order from ListOrder; field 0 with order true is the same as
        // in OnFavoriteFolder.
        ShowList(LISTKIND_FAVORITE, id, 0, true);
    }
}

void CMainFrame::OnMinToTray()
{
    // OnSysCommandMsg reads this flag at each minimising, so the change works at once. If the
    // profile cannot be opened, it lasts only for this run.
    theApp.m_bMinToTray = theApp.m_bMinToTray ? 0 : 1;
    CProfile profile;
    if (profile.Open(0, u"\\SysParam") == 0) {
        profile.Write(u"MinToTray", (int)theApp.m_bMinToTray);
        profile.Close();
    }
}

// ---- the calculations' precondition ----

bool CMainFrame::CheckCalcPrecondition()
{
    // The order matters: each test is meaningful only once the one before it has passed. After the
    // logon dialog or the engine window the answer is still false, so the user starts the
    // calculation again.
    if (!theApp.m_bLoggedOn) {
        AfxMessageBox(u"请先登录服务器，再使用本功能！");
        RunLogonDialog();
        return false;
    }
    if (!theApp.m_bConnected) {
        AfxMessageBox(u"请先连接行情服务器，再使用本功能！");
        OnShowEngine();
        return false;
    }
    // The limit itself is refused: 145900 fails and 145901 passes.
    if (theApp.m_nQuoteTime <= 145900) {
        AfxMessageBox(u"请于每日交易收盘后，使用本功能！");
        return false;
    }
    if (theApp.m_nPHXZLastDate != theApp.m_nQuoteDate) {
        if (AfxMessageBox(u"您还没有下载最新日K数据，在计算前，需要下载最新日K数据，您要继续吗？",
                          MB_YESNO | MB_ICONQUESTION) != IDYES)
            return false;
        // Modal, unlike the call in OnAfterHoursCommand, so the caller's calculation does not
        // begin while the download dialog is still open.
        StartAfterHoursDownload(0, TRUE, 0);
    }
    return true;
}

// ---- the page dispatcher ----

namespace {

struct RankRow
{
    int number, field;
    bool order;
};

// Each row is an ordering of the one list 25, 沪深A股. 4001 and 4002 share field 0 and differ only in
// direction.
const RankRow kRankRows[] = {
    {4001, 0, true}, {4002, 0, false}, {4003, 3, true}, {4004, 4, true},
    {4005, 2, true}, {4006, 6, true},  {4007, 5, true}, {4008, 8, true},
};

struct CategoryRow
{
    int number, page;
    const char16_t* name;
    int list, field;
    bool order;
};

// Example: 3007 selects tab 上证基金 with 2 as SelectTab's first argument, then shows system list 4 by
// field 7 with order false.
const CategoryRow kCategoryRows[] = {
    {3001, 2, u"上证指数", 1, 7, false},      {3002, 3, u"深证指数", 12, 7, false},
    {3007, 2, u"上证基金", 4, 7, false},      {3008, 3, u"深证基金", 15, 7, false},
    {3013, 2, u"上证全部股票", 36, 7, false}, {3014, 3, u"深证全部股票", 35, 7, false},
};

struct CommandRow
{
    int number;
    UINT command;
};

const CommandRow kCommandRows[] = {
    {1001, ID_INDEX_SH_COMPOSITE}, {1002, ID_INDEX_SZ_COMPONENT}, {1003, ID_INDEX_SH180},
    {1004, ID_INDEX_SZ_COMPOSITE}, {1005, ID_INDEX_SH_A},         {1006, ID_INDEX_SZ_A},
    {2003, ID_LIFE_LINE},          {2004, ID_BAND_SIGNALS},       {2006, ID_FUND_FLOW},
    {3003, ID_QUOTES_SH_A},        {3004, ID_QUOTES_SZ_A},        {3005, ID_QUOTES_SH_B},
    {3006, ID_QUOTES_SZ_B},        {3009, ID_QUOTES_SH_BONDS},    {3010, ID_QUOTES_SZ_BONDS},
    {3011, ID_QUOTES_SME},         {3012, ID_QUOTES_CHINEXT},     {5002, ID_USER_INFO},
    {5005, ID_KAVOR_PANORAMA},     {5006, ID_RUN_TRADE_PROGRAM},
};

} // namespace

// The tables are searched before the switch, so a number added to a table would hide a case of the
// same number below. At present no number occurs twice.
void CMainFrame::OpenPageByNumber(int number)
{
    for (const CommandRow& r : kCommandRows)
        if (r.number == number) {
            RunCommand(r.command);
            return;
        }
    for (const CategoryRow& r : kCategoryRows)
        if (r.number == number) {
            OpenNamedPage(kListPage);
            SelectTab(r.page, r.name, true);
            ShowList(LISTKIND_SYSTEM, r.list, r.field, r.order);
            return;
        }
    for (const RankRow& r : kRankRows)
        if (r.number == number) {
            OpenNamedPage(kListPage);
            SelectTab(-1, u"HSAG", false);
            ShowList(LISTKIND_SYSTEM, 25, r.field, r.order);
            return;
        }
    switch (number) {
    case 2001:
    case 2002:
        OpenPageTab(kStockPage, number == 2001 ? u"分时走势" : kChartTab);
        // Sent after the page is open, so that the units on it take over the frame's current
        // stock.
        BroadcastSetStock(m_strCurCode, m_nCurMarket);
        break;
    case 2005: ShowChipRadar(0); break;
    case 5001: ShowFavoritePage(); break;
    case 5003:
        SelectTab(-1, u"ZHPM", false);
        OpenNamedPage(u"综合排名");
        break;
    case 5004:
        SelectTab(-1, u"多股同列", false);
        OpenNamedPage(u"多股同列");
        break;
    case 6001:
    case 6002:
    case 6003:
    case 6004: {
        OpenNamedPage(u"新闻资讯");
        // The page number itself is the channel. It travels by address, so a receiver must read it
        // during the broadcast.
        int channel = number;
        BroadcastUnitCommand(UCMD_NEWSCHANNEL, (LPARAM)&channel);
        break;
    }
    default: QvLog("page dispatcher: page %d is not one of the table", number); break;
    }
}
