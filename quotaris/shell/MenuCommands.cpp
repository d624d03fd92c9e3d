/*
 * Turns menu ids into page openings, tab selections and list broadcasts. RunMenuCommand looks an
 * id up in the constant tables first, then in the id ranges, then in a switch, and hands it to a
 * handler that usually opens a page, picks a tab and says what to show. The handlers look the id
 * up again in the same tables, so a new row needs no further code. Work that needs a real main
 * window goes through virtual methods whose versions here mostly just log.
 */
#include "quotaris/shell/MenuCommands.h"

#include <cstring>

#include "platform/Conversions.h"
#include "platform/Log.h"
#include "platform/MessageBox.h"
#include "quotaris/services/CommandIds.h"
#include "quotaris/services/Broadcast.h"
#include "quotaris/services/BuiltInSettings.h"
#include "quotaris/shell/QuotarisApp.h"
#include "quotaris/services/UnitCommands.h"
#include "tickvault/CommonFun.h"
#include "tickvault/QuoteMng.h"
#include "tickvault/TickvaultContext.h"

namespace {

// One quote category: the tab to pick and the list to show on it. A page of -1 leaves the tab to
// be found by its name, as SelectTabByKey does.
struct Category
{
    UINT id;
    int page;
    const char16_t* name;
    int list;
    // Field 7 sorts by code and field 0 is the one the rise and fall rankings use. An order of
    // true puts the highest first, false the lowest.
    int sortField;
    bool order;
};

const Category kCategories[] = {
    {ID_QUOTES_SH_A, 2, u"上证A 股", 2, 7, false},
    {ID_QUOTES_SH_B, 2, u"上证B 股", 3, 7, false},
    {ID_QUOTES_SZ_A, 3, u"深证A 股", 13, 7, false},
    {ID_QUOTES_SZ_B, 3, u"深证B 股", 14, 7, false},
    {ID_QUOTES_SME, -1, u"ZXB", 38, 7, false},
    {ID_QUOTES_SH_WARRANTS, 2, u"上证权证", 5, 0, true},
    {ID_QUOTES_SZ_WARRANTS, 3, u"深证权证", 16, 0, true},
};

// Ties a menu id to one index, given as market and code, because the same digits could mean
// another security in the other market.
struct IndexCommand
{
    UINT id;
    int market;
    const char16_t* code;
};

const IndexCommand kIndexes[] = {
    {ID_INDEX_SH180, MARKET_WORD_SH, u"000010"},        {ID_INDEX_SH_COMPOSITE, MARKET_WORD_SH, u"000001"},
    {ID_INDEX_SH_A, MARKET_WORD_SH, u"000002"},         {ID_INDEX_SH_B, MARKET_WORD_SH, u"000003"},
    {ID_INDEX_SH_FUNDS, MARKET_WORD_SH, u"000011"},     {ID_INDEX_SZ_COMPOSITE, MARKET_WORD_SZ, u"399106"},
    {ID_INDEX_SZ_COMPONENT, MARKET_WORD_SZ, u"399001"}, {ID_INDEX_SZ_A, MARKET_WORD_SZ, u"399107"},
    {ID_INDEX_SZ_B, MARKET_WORD_SZ, u"399108"},         {ID_INDEX_SZ_FUNDS, MARKET_WORD_SZ, u"399305"},
};

// The page name doubles as the layout choice: OnMultiStock opens the page under this exact text,
// so it has to match the page's own name.
struct MultiStock
{
    UINT id;
    const char16_t* page;
};

const MultiStock kMultiStocks[] = {
    {ID_MULTI_2X1, u"2x1股同列"}, {ID_MULTI_1X2, u"1x2股同列"}, {ID_MULTI_2X2, u"2x2股同列"},
    {ID_MULTI_3X2, u"3x2股同列"}, {ID_MULTI_2X3, u"2x3股同列"}, {ID_MULTI_3X3, u"3x3股同列"},
    {ID_MULTI_4X3, u"4x3股同列"}, {ID_MULTI_3X4, u"3x4股同列"}, {ID_MULTI_4X4, u"4x4股同列"},
};

// A pool command with its tab and the number under which its board record is looked up. The record
// can be absent, for example before the lists are loaded, and OnPoolPage has to cope with that.
struct Pool
{
    UINT id;
    const char16_t* tab;
    int board;
};

const Pool kPools[] = {
    {ID_POOL_MAIN_FORCE, u"主力股票池", 200}, {ID_POOL_SHORT_TERM, u"短线股票池", 201},
    {ID_POOL_BAND_RED, u"波段红区股票", 211}, {ID_POOL_SHORT_RED, u"短线红区股票", 212},
    {ID_POOL_STRONG, u"短线强势股", 210},     {ID_MAIN_FORCE_WATCH, u"主力监测", 142},
};

// A help page stored under the work path in Data\html. The file is a bare name; RunMenuCommand
// builds the full path, and tag, cx and cy go to ShowLocalPage unchanged.
struct LocalPage
{
    UINT id;
    const char16_t* file;
    const char16_t* title;
    int tag, cx, cy;
};

const LocalPage kLocalPages[] = {
    {ID_HELP_FAQ, u"cjwt.html", u"常见问题", 1, 763, 700},
    {ID_PAGE_VIP_FEATURES, u"hxgn.html", u"VIP功能", 1, 763, 700},
    {ID_PAGE_SELF_PURCHASE, u"zzgm.html", u"自助购买", 1, 763, 700},
    {ID_PAGE_PRICES, u"wmjg.html", u"我们的价格", 1, 763, 700},
    {ID_PAGE_QUESTIONS, u"nwwd.html", u"你问我答", 1, 763, 700},
    {ID_PAGE_ONLINE_SALES, u"qq.html", u"在线销售", 0, 332, 240},
};

// The ranking rows: the six category rows of ID_RANK_FIRST to ID_RANK_LAST.
struct RankCategory
{
    int page;
    const char16_t* name;
    int list;
    // The order inside a row does not matter, since OnClassifyQuote tests membership and takes the
    // sort from the id itself. That is why the Shanghai bond row can list its amplitude id last.
    UINT ids[7];
};

const RankCategory kRankCategories[] = {
    {2,
     u"上证A 股",
     2,
     {ID_RANK_RISE_SH_A, ID_RANK_FALL_SH_A, ID_RANK_AMPLITUDE_SH_A, ID_RANK_VOLUME_SH_A, ID_RANK_AMOUNT_SH_A,
      ID_RANK_TURNOVER_SH_A, ID_RANK_PE_SH_A}},
    {2,
     u"上证B 股",
     3,
     {ID_RANK_RISE_SH_B, ID_RANK_FALL_SH_B, ID_RANK_AMPLITUDE_SH_B, ID_RANK_VOLUME_SH_B, ID_RANK_AMOUNT_SH_B,
      ID_RANK_TURNOVER_SH_B, ID_RANK_PE_SH_B}},
    {3,
     u"深证A 股",
     13,
     {ID_RANK_RISE_SZ_A, ID_RANK_FALL_SZ_A, ID_RANK_AMPLITUDE_SZ_A, ID_RANK_VOLUME_SZ_A, ID_RANK_AMOUNT_SZ_A,
      ID_RANK_TURNOVER_SZ_A, ID_RANK_PE_SZ_A}},
    {3,
     u"深证B 股",
     14,
     {ID_RANK_RISE_SZ_B, ID_RANK_FALL_SZ_B, ID_RANK_AMPLITUDE_SZ_B, ID_RANK_VOLUME_SZ_B, ID_RANK_AMOUNT_SZ_B,
      ID_RANK_TURNOVER_SZ_B, ID_RANK_PE_SZ_B}},
    {2,
     u"上证债券",
     6,
     {ID_RANK_RISE_SH_BONDS, ID_RANK_FALL_SH_BONDS, ID_RANK_VOLUME_SH_BONDS, ID_RANK_AMOUNT_SH_BONDS,
      ID_RANK_TURNOVER_SH_BONDS, ID_RANK_PE_SH_BONDS, ID_RANK_AMPLITUDE_SH_BONDS}},
    {3,
     u"深证债券",
     17,
     {ID_RANK_RISE_SZ_BONDS, ID_RANK_FALL_SZ_BONDS, ID_RANK_AMPLITUDE_SZ_BONDS, ID_RANK_VOLUME_SZ_BONDS,
      ID_RANK_AMOUNT_SZ_BONDS, ID_RANK_TURNOVER_SZ_BONDS, ID_RANK_PE_SZ_BONDS}},
};

// Copies at most 31 characters and then a terminator, so the fixed field stays terminated. A
// 40-character name keeps its first 31 and gets the zero at out[31]; a 4-character name gets it at
// out[4].
void CopyName(WCHAR (&out)[32], const CString& name)
{
    const int n = name.GetLength() < 31 ? name.GetLength() : 31;
    std::memcpy(out, (LPCWSTR)name, (size_t)n * sizeof(WCHAR));
    out[n] = 0;
}

} // namespace

CString ProductWebSite() { return CQuotarisApp::GetSetting(u"ProductSite", builtin::kProductSite); }

CString SupportMailbox() { return CQuotarisApp::GetSetting(u"SupportMailbox", u"support@velmar.example"); }

CString HotlineNumber() { return CQuotarisApp::GetSetting(u"Hotline", u"400-000-0000"); }

void CMenuCommands::ShowCategory(int pageId, LPCWSTR name, int list, int sortField, bool order)
{
    // The page comes first, because the tab and list commands that follow are meant for the units
    // on that page.
    OpenNamedPage(u"分类报价");
    SelectTab(pageId, name, true);
    ShowList(LISTKIND_SYSTEM, list, sortField, order);
}

// With no page id (-1) the tab is found by its key text, and the false flag differs from the true
// that ShowCategory passes.
void CMenuCommands::SelectTabByKey(LPCWSTR key) { SelectTab(-1, key, false); }

void CMenuCommands::NewsChannel(LPCWSTR page, int channel)
{
    OpenNamedPage(page);
    // The broadcast carries the address of this local, so a receiver has to read the channel
    // during the call and must not keep the pointer.
    int record = channel;
    BroadcastUnitCommand(UCMD_NEWSCHANNEL, (LPARAM)&record);
}

// Shows the list of a table row through ShowCategory. The growth board is handled apart because it
// is not in the table and needs another order of steps.
void CMenuCommands::OnCategoryQuote(UINT id)
{
    if (id == ID_QUOTES_CHINEXT) {
        // The growth board shows its list before the tab is picked.
        OpenNamedPage(u"分类报价");
        ShowList(LISTKIND_SYSTEM, 41, 7, false);
        SelectTabByKey(u"CYB");
        return;
    }
    for (const Category& c : kCategories)
        if (c.id == id)
            ShowCategory(c.page, c.name, c.list, c.sortField, c.order);
}

// Opens the market analysis page on one index. ID_INDEX_SZ_COMPONENT, for example, broadcasts code
// 399001 with the Shenzhen market word. An id outside the table changes nothing.
void CMenuCommands::OnIndexPage(UINT id)
{
    for (const IndexCommand& c : kIndexes) {
        if (c.id != id)
            continue;
        // The chosen index is stored before the page opens, so code that runs during the opening
        // already finds the new market and code.
        m_nIndexMarket = c.market;
        m_strIndexCode = c.code;
        m_bIndexPage = 1;
        OpenPageTab(u"大盘分析", u"分时走势");
        BroadcastSetStock(m_strIndexCode, m_nIndexMarket);
        return;
    }
}

void CMenuCommands::OnMultiStock(UINT id)
{
    for (const MultiStock& m : kMultiStocks)
        if (m.id == id) {
            OpenNamedPage(m.page);
            SelectTabByKey(u"多股同列");
        }
}

// Works in two steps: the id's group gives the sort field and direction, then the table row
// holding the id gives the tab and list. ID_RANK_FALL_SZ_B, for example, gives field 0 with order
// false, then list 14 on page 3.
void CMenuCommands::OnClassifyQuote(UINT id)
{
    // The sort follows from the menu group of the id (ID_RANK_AMPLITUDE_SH_BONDS sits at the end).
    int field = -1;
    bool order = true;
    // The tests rely on the ids being grouped by measure in ascending order, with the Shenzhen
    // bond id closing a group. Changing the order of these tests, or of the ids, would give wrong
    // sorts.
    if (id <= ID_RANK_RISE_SZ_BONDS)
        field = 0;
    else if (id <= ID_RANK_FALL_SZ_BONDS) {
        field = 0;
        order = false;
    } else if (id <= ID_RANK_AMPLITUDE_SZ_BONDS || id == ID_RANK_AMPLITUDE_SH_BONDS)
        field = 2;
    else if (id <= ID_RANK_VOLUME_SZ_BONDS)
        field = 3;
    else if (id <= ID_RANK_AMOUNT_SZ_BONDS)
        field = 4;
    else if (id <= ID_RANK_TURNOVER_SZ_BONDS && id != ID_RANK_UNUSED)
        field = 6;
    else if (id >= ID_RANK_PE_SH_A && id <= ID_RANK_PE_SZ_BONDS)
        field = 5;
    // An id that fits no group leaves the current page alone, though RunMenuCommand still reports
    // it as handled.
    if (field < 0)
        return;
    for (const RankCategory& c : kRankCategories)
        for (UINT member : c.ids)
            if (member == id) {
                OpenNamedPage(u"分类报价");
                SelectTab(c.page, c.name, true);
                ShowList(LISTKIND_SYSTEM, c.list, field, order);
                return;
            }
}

void CMenuCommands::OnRankingPage(UINT id)
{
    // Indexed by the distance of the id from ID_COMPOSITE_RANK_SH_A, so the entries must stay in
    // id order: the first id shows list 2, the third list 13. There is no bounds check here; the
    // range test in RunMenuCommand is what keeps the index valid.
    static const int lists[10] = {2, 3, 13, 14, 6, 17, 4, 15, 38, 41};
    OpenNamedPage(u"综合排名");
    // The ranking page starts sorted by code, lowest first.
    ShowList(LISTKIND_SYSTEM, lists[id - ID_COMPOSITE_RANK_SH_A], 7, false);
}

// The menu id encodes the board number as an offset from BOARD_MENU_FIRST, so id 2035 looks up
// board 35. Without a quote manager or a matching record nothing is opened.
void CMenuCommands::OnBoardMenu(UINT id)
{
    CQuoteMng* mng = CTickvaultContext::GetQuoteMng();
    BANKUAIDATA* bk = mng != nullptr ? mng->FindBkRecord((int)id - BOARD_MENU_FIRST) : nullptr;
    if (bk == nullptr)
        return;
    if (bk->type < 1 || bk->type > 3) {
        // Pools and other server lists have their own pages.
        QvLog("board menu: board %d is of type %d, not a region, industry or concept board", bk->id, bk->type);
        return;
    }
    UNIT_SELECTTAB tab;
    tab.nMode = 0;
    tab.nPageId = -1;
    // The name is a fixed byte array that may fill its field with no terminator, so strnlen limits
    // the read to the field's size before the text is widened.
    CopyName(tab.szName, CString(CStringA(bk->name, (int)strnlen(bk->name, sizeof(bk->name)))));
    tab.bSelect = false;
    BroadcastUnitCommand(UCMD_SELECTTAB, (LPARAM)&tab);
    // Boards start sorted by code, lowest first.
    ShowList(bk->type, bk->id, 7, false);
}

// Opens the monitoring page even when the board record is missing, and adds the tab and the list
// as far as the data allows.
void CMenuCommands::OnPoolPage(UINT id)
{
    for (const Pool& p : kPools) {
        if (p.id != id)
            continue;
        CQuoteMng* mng = CTickvaultContext::GetQuoteMng();
        BANKUAIDATA* bk = mng != nullptr ? mng->FindBkRecord(p.board) : nullptr;
        OpenNamedPage(u"Kavor监测");
        // The main force watch tab is picked just when its board exists; the other pools get their
        // tab regardless.
        if (id != ID_MAIN_FORCE_WATCH || bk != nullptr)
            SelectTabByKey(p.tab);
        // Other board types keep the tab but get no list. The kind and number are stored before
        // ShowList, so they already describe the new list when it is broadcast.
        if (bk != nullptr && bk->type == 7) {
            m_nListKind = 7;
            m_nListParam = bk->id;
            ShowList(LISTKIND_BOARD, bk->id, 0, true);
        }
        return;
    }
}

void CMenuCommands::OnChangePassword()
{
    // The address carries the session token: it is handed over, never logged.
    CString address;
    address.Format(u"http://%s/stock/profile/password.jsp?params=%s", (LPCWSTR)theApp.m_strHttpHost,
                   (LPCWSTR)theApp.m_strSessionParams);
    ShowLocalPage(address, u"修改用户密码", 0, 800, 700);
}

// The path is left unnamed and out of the log line because OnChangePassword passes an address here
// that holds session parameters.
void CMenuCommands::ShowLocalPage(const CString&, const CString& title, int, int, int)
{
    // The main frame shows the page in its information dialog; without a frame there is none.
    QvLog("menu: no information dialog for \"%s\"", QvToUtf8(title).c_str());
}

void CMenuCommands::BrowseHome(const CString& address) { CCommonFun::BrowseHome(address); }

void CMenuCommands::StartSystemTool(int tool)
{
    // The main frame starts the tool; without a frame nothing can.
    QvLog("menu: no frame to start system tool %d", tool);
}

void CMenuCommands::RunTradeProgram() { QvLog("menu: no frame to run the trading program"); }

bool CMenuCommands::ToggleDrawingTools()
{
    // The main frame owns the bar.
    QvLog("menu: no frame holds a drawing-tools bar");
    return false;
}

// The -1 lets a caller tell an item without a check mark from one that is unchecked, which is 0.
int CMenuCommands::MenuCheckState(UINT id) const
{
    switch (id) {
    case ID_FAVORITES_BS_ALERT: return theApp.m_bBSAlert ? 1 : 0;
    case ID_MIN_TO_TRAY: return theApp.m_bMinToTray ? 1 : 0;
    case ID_SHOW_DRAWTOOLS: return DrawingToolsShown() ? 1 : 0;
    default: return -1;
    }
}

// True means the id was recognised, not that something was shown: a board id without a record also
// returns true. The order matters if ids overlap, since a table row wins over a range and a range
// over the switch.
bool CMenuCommands::RunMenuCommand(UINT id)
{
    for (const Category& c : kCategories)
        if (c.id == id) {
            OnCategoryQuote(id);
            return true;
        }
    // Tested by itself because the growth board has no row in kCategories.
    if (id == ID_QUOTES_CHINEXT) {
        OnCategoryQuote(id);
        return true;
    }
    for (const IndexCommand& c : kIndexes)
        if (c.id == id) {
            OnIndexPage(id);
            return true;
        }
    for (const MultiStock& m : kMultiStocks)
        if (m.id == id) {
            OnMultiStock(id);
            return true;
        }
    for (const Pool& p : kPools)
        if (p.id == id) {
            OnPoolPage(id);
            return true;
        }
    for (const LocalPage& p : kLocalPages)
        if (p.id == id) {
            CString path;
            // The question page, for example, becomes Data\html\cjwt.html under the work path,
            // shown at 763 by 700.
            path.Format(u"%s\\Data\\html\\%s", (LPCWSTR)CQuoteMng::GetWorkPath(), (LPCWSTR)CString(p.file));
            ShowLocalPage(path, p.title, p.tag, p.cx, p.cy);
            return true;
        }
    // The upper bound is the Shanghai bond amplitude id, because it comes after the other ranking
    // ids.
    if (id >= ID_RANK_RISE_SH_A && id <= ID_RANK_AMPLITUDE_SH_BONDS) {
        OnClassifyQuote(id);
        return true;
    }
    // This test guards the unchecked table index in OnRankingPage; widening the range means adding
    // entries there.
    if (id >= ID_COMPOSITE_RANK_SH_A && id <= ID_COMPOSITE_RANK_CHINEXT) {
        OnRankingPage(id);
        return true;
    }
    // Both ends count, so board numbers 0 to 1000 can be reached.
    if (id >= BOARD_MENU_FIRST && id <= BOARD_MENU_LAST) {
        OnBoardMenu(id);
        return true;
    }
    switch (id) {
    case ID_SYSTOOL_EXPLORER:
    case ID_SYSTOOL_CALCULATOR:
    // The tool number is the offset from the explorer id, so explorer is 0 and the other two
    // follow from their ids.
    case ID_SYSTOOL_NOTEPAD: StartSystemTool((int)id - ID_SYSTOOL_EXPLORER); return true;
    case ID_PRODUCT_SITE: BrowseHome(ProductWebSite()); return true;
    // The file name is joined on directly, so the site setting has to end with a slash.
    case ID_PAGE_PRODUCT_SERIES: BrowseHome(ProductWebSite() + u"lxln.html#cpxl"); return true;
    case ID_SERVICE_MAILBOX: BrowseHome(u"mailto:" + SupportMailbox()); return true;
    case ID_SERVICE_HOTLINE_MENU:
        AfxMessageBox(u"软件技术服务热线 " + HotlineNumber() +
                      u"\n工作时间: 周一至周五早9:00到晚8:00，周六周日早9:00到晚6:00 !");
        return true;
    case ID_RUN_TRADE_PROGRAM: RunTradeProgram(); return true;
    case ID_LOAD_NEXTDAY_HINT: theApp.m_bNextDayHint = !theApp.m_bNextDayHint; return true;
    case ID_FAVORITES_BS_ALERT: theApp.m_bBSAlert = !theApp.m_bBSAlert; return true;
    case ID_SHOW_DRAWTOOLS: ToggleDrawingTools(); return true;
    case ID_CHANGE_PASSWORD: OnChangePassword(); return true;
    // 6001 and 6002 are the same channel numbers that the message window maps to the Shanghai and
    // Shenzhen markets.
    case ID_SH_ANNOUNCEMENTS: NewsChannel(u"新闻资讯", 6001); return true;
    case ID_SZ_ANNOUNCEMENTS: NewsChannel(u"新闻资讯", 6002); return true;
    case ID_STOCK_INTRADAY: OpenPageTab(u"个股分析", u"分时走势"); return true;
    case ID_STOCK_KLINE: OpenPageTab(u"个股分析", u"技术分析"); return true;
    case ID_STOCK_TICKS: OpenPageTab(u"个股分析", u"逐笔明细"); return true;
    case ID_STOCK_PRICE_VOLUME: OpenPageTab(u"个股分析", u"分价成交"); return true;
    case ID_STOCK_F10: OpenPageTab(u"个股分析", u"基本资料"); return true;
    case ID_KAVOR_PANORAMA:
        OpenNamedPage(u"Kavor监测");
        SelectTabByKey(u"全景监测");
        return true;
    case ID_B_POINTS_TODAY:
        OpenNamedPage(u"Kavor监测");
        SelectTabByKey(u"今日B点");
        return true;
    case ID_S_POINTS_TODAY:
        OpenNamedPage(u"Kavor监测");
        SelectTabByKey(u"今日S点");
        return true;
    case ID_B_POINTS_YESTERDAY:
        OpenNamedPage(u"Kavor监测");
        SelectTabByKey(u"昨日B点");
        return true;
    case ID_S_POINTS_YESTERDAY:
        OpenNamedPage(u"Kavor监测");
        SelectTabByKey(u"昨日S点");
        return true;
    case ID_BS_SCREENING:
        OpenNamedPage(u"KavorB/S选股");
        SelectTabByKey(u"开始选股");
        return true;
    case ID_PAGE_ONLINE_DELIVERY:
    case ID_PAGE_BETTER_LIFE: return true;
    case ID_HELP_ABOUT: RunCommand(ID_APP_ABOUT); return true;
    case ID_RETURN_TO_PREV_PAGE: ReturnToPrevPage(); return true;
    default: return false;
    }
}
