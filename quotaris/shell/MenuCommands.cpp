#include "quotaris/shell/MenuCommands.h"

#include <cstring>

#include "platform/Conversions.h"
#include "platform/Log.h"
#include "platform/MessageBox.h"
#include "quotaris/services/Broadcast.h"
#include "quotaris/services/BuiltInSettings.h"
#include "quotaris/shell/QuotarisApp.h"
#include "quotaris/services/UnitCommands.h"
#include "tickvault/CommonFun.h"
#include "tickvault/QuoteMng.h"
#include "tickvault/TickvaultContext.h"

namespace {

struct Category
{
    UINT id;
    int page;
    const char16_t* name;
    int list;
    int sortField;
    bool order;
};

const Category kCategories[] = {
    {33127, 2, u"上证A 股", 2, 7, false},  {33128, 2, u"上证B 股", 3, 7, false},
    {33129, 3, u"深证A 股", 13, 7, false}, {33130, 3, u"深证B 股", 14, 7, false},
    {33131, -1, u"ZXB", 38, 7, false},     {33133, 2, u"上证权证", 5, 0, true},
    {33152, 3, u"深证权证", 16, 0, true},
};

struct IndexCommand
{
    UINT id;
    int market;
    const char16_t* code;
};

const IndexCommand kIndexes[] = {
    {33174, MARKET_WORD_SH, u"000010"}, {33175, MARKET_WORD_SH, u"000001"}, {33182, MARKET_WORD_SH, u"000002"},
    {33287, MARKET_WORD_SH, u"000003"}, {33177, MARKET_WORD_SH, u"000011"}, {33181, MARKET_WORD_SZ, u"399106"},
    {33180, MARKET_WORD_SZ, u"399001"}, {33190, MARKET_WORD_SZ, u"399107"}, {33289, MARKET_WORD_SZ, u"399108"},
    {33183, MARKET_WORD_SZ, u"399305"},
};

struct MultiStock
{
    UINT id;
    const char16_t* page;
};

const MultiStock kMultiStocks[] = {
    {33478, u"2x1股同列"}, {33479, u"1x2股同列"}, {32901, u"2x2股同列"}, {33480, u"3x2股同列"}, {33481, u"2x3股同列"},
    {32902, u"3x3股同列"}, {33482, u"4x3股同列"}, {33483, u"3x4股同列"}, {33484, u"4x4股同列"},
};

struct Pool
{
    UINT id;
    const char16_t* tab;
    int board;
};

const Pool kPools[] = {
    {33516, u"主力股票池", 200},   {33517, u"短线股票池", 201}, {33550, u"波段红区股票", 211},
    {33551, u"短线红区股票", 212}, {33608, u"短线强势股", 210}, {33513, u"主力监测", 142},
};

struct LocalPage
{
    UINT id;
    const char16_t* file;
    const char16_t* title;
    int tag, cx, cy;
};

const LocalPage kLocalPages[] = {
    {33117, u"cjwt.html", u"常见问题", 1, 763, 700}, {33597, u"hxgn.html", u"VIP功能", 1, 763, 700},
    {33601, u"zzgm.html", u"自助购买", 1, 763, 700}, {33599, u"wmjg.html", u"我们的价格", 1, 763, 700},
    {33606, u"nwwd.html", u"你问我答", 1, 763, 700}, {33604, u"qq.html", u"在线销售", 0, 332, 240},
};

// The ranking rows: the six category rows of 33191-33233.
struct RankCategory
{
    int page;
    const char16_t* name;
    int list;
    UINT ids[7];
};

const RankCategory kRankCategories[] = {
    {2, u"上证A 股", 2, {33191, 33197, 33203, 33208, 33214, 33220, 33227}},
    {2, u"上证B 股", 3, {33192, 33198, 33204, 33209, 33215, 33221, 33228}},
    {3, u"深证A 股", 13, {33193, 33199, 33205, 33210, 33216, 33222, 33229}},
    {3, u"深证B 股", 14, {33194, 33200, 33206, 33211, 33217, 33223, 33230}},
    {2, u"上证债券", 6, {33195, 33201, 33212, 33218, 33225, 33231, 33233}},
    {3, u"深证债券", 17, {33196, 33202, 33207, 33213, 33219, 33226, 33232}},
};

void CopyName(WCHAR (&out)[32], const CString& name)
{
    const int n = name.GetLength() < 31 ? name.GetLength() : 31;
    std::memcpy(out, (LPCWSTR)name, (size_t)n * sizeof(WCHAR));
    out[n] = 0;
}

}  // namespace

CString ProductWebSite()
{
    return CQuotarisApp::GetSetting(u"ProductSite", builtin::kProductSite);
}

CString SupportMailbox()
{
    return CQuotarisApp::GetSetting(u"SupportMailbox", u"support@velmar.example");
}

CString HotlineNumber()
{
    return CQuotarisApp::GetSetting(u"Hotline", u"400-000-0000");
}

void CMenuCommands::ShowCategory(int pageId, LPCWSTR name, int list, int sortField, bool order)
{
    OpenNamedPage(u"分类报价");
    SelectTab(pageId, name, true);
    ShowList(0, list, sortField, order);
}

void CMenuCommands::SelectTabByKey(LPCWSTR key)
{
    SelectTab(-1, key, false);
}

void CMenuCommands::NewsChannel(LPCWSTR page, int channel)
{
    OpenNamedPage(page);
    int record = channel;
    BroadcastUnitCommand(UCMD_NEWSCHANNEL, (LPARAM)&record);
}

void CMenuCommands::OnCategoryQuote(UINT id)
{
    if (id == 33506)
    {
        // The growth board shows its list before the tab is picked.
        OpenNamedPage(u"分类报价");
        ShowList(0, 41, 7, false);
        SelectTabByKey(u"CYB");
        return;
    }
    for (const Category& c : kCategories)
        if (c.id == id)
            ShowCategory(c.page, c.name, c.list, c.sortField, c.order);
}

void CMenuCommands::OnIndexPage(UINT id)
{
    for (const IndexCommand& c : kIndexes)
    {
        if (c.id != id)
            continue;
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
        if (m.id == id)
        {
            OpenNamedPage(m.page);
            SelectTabByKey(u"多股同列");
        }
}

void CMenuCommands::OnClassifyQuote(UINT id)
{
    // The sort follows from the menu group of the id (33233, amplitude, sits at the end).
    int field = -1;
    bool order = true;
    if (id <= 33196)
        field = 0;
    else if (id <= 33202)
    {
        field = 0;
        order = false;
    }
    else if (id <= 33207 || id == 33233)
        field = 2;
    else if (id <= 33213)
        field = 3;
    else if (id <= 33219)
        field = 4;
    else if (id <= 33226 && id != 33224)
        field = 6;
    else if (id >= 33227 && id <= 33232)
        field = 5;
    if (field < 0)
        return;
    for (const RankCategory& c : kRankCategories)
        for (UINT member : c.ids)
            if (member == id)
            {
                OpenNamedPage(u"分类报价");
                SelectTab(c.page, c.name, true);
                ShowList(0, c.list, field, order);
                return;
            }
}

void CMenuCommands::OnRankingPage(UINT id)
{
    static const int lists[10] = {2, 3, 13, 14, 6, 17, 4, 15, 38, 41};
    OpenNamedPage(u"综合排名");
    // The ranking page starts sorted by code, lowest first.
    ShowList(0, lists[id - 33234], 7, false);
}

void CMenuCommands::OnBoardMenu(UINT id)
{
    CQuoteMng* mng = CTickvaultContext::GetQuoteMng();
    BANKUAIDATA* bk = mng != nullptr ? mng->FindBkRecord((int)id - BOARD_MENU_FIRST) : nullptr;
    if (bk == nullptr)
        return;
    if (bk->type < 1 || bk->type > 3)
    {
        // Pools and other server lists have their own pages.
        QvLog("board menu: board %d is of type %d, not a region, industry or concept board", bk->id, bk->type);
        return;
    }
    UNIT_SELECTTAB tab;
    tab.nMode = 0;
    tab.nPageId = -1;
    CopyName(tab.szName, CString(CStringA(bk->name, (int)strnlen(bk->name, sizeof(bk->name)))));
    tab.bSelect = false;
    BroadcastUnitCommand(UCMD_SELECTTAB, (LPARAM)&tab);
    // Boards start sorted by code, lowest first.
    ShowList(bk->type, bk->id, 7, false);
}

void CMenuCommands::OnPoolPage(UINT id)
{
    for (const Pool& p : kPools)
    {
        if (p.id != id)
            continue;
        CQuoteMng* mng = CTickvaultContext::GetQuoteMng();
        BANKUAIDATA* bk = mng != nullptr ? mng->FindBkRecord(p.board) : nullptr;
        OpenNamedPage(u"Kavor监测");
        if (id != 33513 || bk != nullptr)
            SelectTabByKey(p.tab);
        if (bk != nullptr && bk->type == 7)
        {
            m_nListKind = 7;
            m_nListParam = bk->id;
            ShowList(7, bk->id, 0, true);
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

void CMenuCommands::ShowLocalPage(const CString&, const CString& title, int, int, int)
{
    // The main frame shows the page in its information dialog; without a frame there is none.
    QvLog("menu: no information dialog for \"%s\"", QvToUtf8(title).c_str());
}

void CMenuCommands::BrowseHome(const CString& address)
{
    CCommonFun::BrowseHome(address);
}

void CMenuCommands::StartSystemTool(int tool)
{
    // The main frame starts the tool; without a frame nothing can.
    QvLog("menu: no frame to start system tool %d", tool);
}

void CMenuCommands::RunTradeProgram()
{
    QvLog("menu: no frame to run the trading program");
}

bool CMenuCommands::ToggleDrawingTools()
{
    // The main frame owns the bar.
    QvLog("menu: no frame holds a drawing-tools bar");
    return false;
}

int CMenuCommands::MenuCheckState(UINT id) const
{
    switch (id)
    {
    case 33297:
        return theApp.m_bBSAlert ? 1 : 0;
    case 33530:
        return theApp.m_bMinToTray ? 1 : 0;
    case 33247:
        return DrawingToolsShown() ? 1 : 0;
    default:
        return -1;
    }
}

bool CMenuCommands::RunMenuCommand(UINT id)
{
    for (const Category& c : kCategories)
        if (c.id == id)
        {
            OnCategoryQuote(id);
            return true;
        }
    if (id == 33506)
    {
        OnCategoryQuote(id);
        return true;
    }
    for (const IndexCommand& c : kIndexes)
        if (c.id == id)
        {
            OnIndexPage(id);
            return true;
        }
    for (const MultiStock& m : kMultiStocks)
        if (m.id == id)
        {
            OnMultiStock(id);
            return true;
        }
    for (const Pool& p : kPools)
        if (p.id == id)
        {
            OnPoolPage(id);
            return true;
        }
    for (const LocalPage& p : kLocalPages)
        if (p.id == id)
        {
            CString path;
            path.Format(u"%s\\Data\\html\\%s", (LPCWSTR)CQuoteMng::GetWorkPath(), (LPCWSTR)CString(p.file));
            ShowLocalPage(path, p.title, p.tag, p.cx, p.cy);
            return true;
        }
    if (id >= 33191 && id <= 33233)
    {
        OnClassifyQuote(id);
        return true;
    }
    if (id >= 33234 && id <= 33243)
    {
        OnRankingPage(id);
        return true;
    }
    if (id >= BOARD_MENU_FIRST && id <= BOARD_MENU_LAST)
    {
        OnBoardMenu(id);
        return true;
    }
    switch (id)
    {
    case 33114:
    case 33115:
    case 33116:
        StartSystemTool((int)id - 33114);
        return true;
    case 33547:
        BrowseHome(ProductWebSite());
        return true;
    case 33598:
        BrowseHome(ProductWebSite() + u"lxln.html#cpxl");
        return true;
    case 33145:
        BrowseHome(u"mailto:" + SupportMailbox());
        return true;
    case 33146:
        AfxMessageBox(u"软件技术服务热线 " + HotlineNumber() +
                      u"\n工作时间: 周一至周五早9:00到晚8:00，周六周日早9:00到晚6:00 !");
        return true;
    case 33147:
        RunTradeProgram();
        return true;
    case 33125:
        theApp.m_bNextDayHint = !theApp.m_bNextDayHint;
        return true;
    case 33297:
        theApp.m_bBSAlert = !theApp.m_bBSAlert;
        return true;
    case 33247:
        ToggleDrawingTools();
        return true;
    case 33271:
        OnChangePassword();
        return true;
    case 33502:
        NewsChannel(u"新闻资讯", 6001);
        return true;
    case 33504:
        NewsChannel(u"新闻资讯", 6002);
        return true;
    case 33185:
        OpenPageTab(u"个股分析", u"分时走势");
        return true;
    case 33186:
        OpenPageTab(u"个股分析", u"技术分析");
        return true;
    case 33187:
        OpenPageTab(u"个股分析", u"逐笔明细");
        return true;
    case 33188:
        OpenPageTab(u"个股分析", u"分价成交");
        return true;
    case 33189:
        OpenPageTab(u"个股分析", u"基本资料");
        return true;
    case 33278:
        OpenNamedPage(u"Kavor监测");
        SelectTabByKey(u"全景监测");
        return true;
    case 33524:
        OpenNamedPage(u"Kavor监测");
        SelectTabByKey(u"今日B点");
        return true;
    case 33525:
        OpenNamedPage(u"Kavor监测");
        SelectTabByKey(u"今日S点");
        return true;
    case 33526:
        OpenNamedPage(u"Kavor监测");
        SelectTabByKey(u"昨日B点");
        return true;
    case 33527:
        OpenNamedPage(u"Kavor监测");
        SelectTabByKey(u"昨日S点");
        return true;
    case 33519:
        OpenNamedPage(u"KavorB/S选股");
        SelectTabByKey(u"开始选股");
        return true;
    case 33596:
    case 33600:
        return true;
    case 33144:
        RunCommand(57664);
        return true;
    case 33545:
        ReturnToPrevPage();
        return true;
    default:
        return false;
    }
}
