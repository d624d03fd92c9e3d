/*
 * Registers the program's built-in resources under one module handle: menus, strings, dialog
 * templates, images and a toolbar. The menus are flat tables in which nesting is expressed by
 * flags alone, so the order of the rows is part of their meaning. QuotarisRegisterResources is the
 * single entry point; it obtains the module handle, adds the tables kept here and then passes the
 * handle to one registering function for each other group of resources. It has to run before
 * anything loads a menu, string or dialog by its number.
 */
#include "quotaris/res/QuotarisResources.h"

#include <iterator>

#include "platform/Menu.h"
#include "platform/KitBars.h"
#include "platform/Resources.h"
#include "quotaris/services/CommandIds.h"
#include "quotaris/shell/LogonDlg.h"

// These functions are declared here by hand instead of through a header, so a changed signature
// has to be changed here as well; a mismatch shows up only when the program is linked.
// QuotarisAddDialogs is the one that registers the templates of QuotarisDialogs.cpp. Each takes
// the module handle, so none can run before that handle exists.
void QuotarisAddDialogs(HINSTANCE module);
void QuotarisAddPngResources(HINSTANCE module);
void QuotarisAddQuoteListsResources(HINSTANCE module);
void QuotarisAddIntradayResources(HINSTANCE module);
void QuotarisAddPanelResources(HINSTANCE module);
void QuotarisAddWebResources(HINSTANCE module);
void QuotarisAddFrameResources(HINSTANCE module);
void QuotarisAddAnalysisResources(HINSTANCE module);
void QuotarisAddSignalsResources(HINSTANCE module);
void QuotarisAddTabsResources(HINSTANCE module);

namespace {

// The main menu: what the frame's menu bar shows.
const QvMenuItem kMainMenu[] = {
    {MF_POPUP, 0, u"系统服务"},
    {MF_STRING, ID_USER_LOGON, u"用户登录服务器"},
    {MF_STRING, ID_USER_LOGOUT, u"用户登出服务器"},
    {MF_STRING, ID_SHOW_ENGINE, u"显示行情数据引擎"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, ID_SYSTEM_SETTINGS, u"系统设置"},
    {MF_STRING, ID_AFTERHOURS_DOWNLOAD, u"盘后数据下载"},
    {MF_STRING, ID_USER_INFO, u"用户信息"},
    {MF_STRING, ID_CHANGE_PASSWORD, u"修改密码"},
    {MF_STRING, ID_MIN_TO_TRAY, u"最小化到系统托盘"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING | MF_END, ID_APP_EXIT_MENU, u"退出"},
    {MF_POPUP, 0, u"基本分析"},
    {MF_STRING, ID_HOME_PAGE, u"首页"},
    {MF_POPUP | MF_END, 0, u"大盘分析"},
    {MF_STRING, ID_INDEX_SH180, u"上证180指数"},
    {MF_STRING, ID_INDEX_SH_COMPOSITE, u"上证走势"},
    {MF_STRING, ID_INDEX_SH_A, u"上证A股指数"},
    {MF_STRING, ID_INDEX_SH_B, u"上证B股指数"},
    {MF_STRING, ID_INDEX_SH_FUNDS, u"上证基金指数"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, ID_INDEX_SZ_COMPOSITE, u"深证综指"},
    {MF_STRING, ID_INDEX_SZ_COMPONENT, u"深证走势"},
    {MF_STRING, ID_INDEX_SZ_A, u"深证A股指数"},
    {MF_STRING, ID_INDEX_SZ_B, u"深证B股指数"},
    {MF_STRING | MF_END, ID_INDEX_SZ_FUNDS, u"深证基金指数"},
    {MF_POPUP, 0, u"板块报价"},
    {MF_STRING, ID_QUOTES_SH_A, u"上证A股"},
    {MF_STRING, ID_QUOTES_SH_B, u"上证B股"},
    {MF_STRING, ID_QUOTES_SZ_A, u"深证A股"},
    {MF_STRING, ID_QUOTES_SZ_B, u"深证B股"},
    {MF_STRING, ID_QUOTES_SME, u"中小企业板"},
    {MF_STRING, ID_QUOTES_CHINEXT, u"创业板"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, ID_QUOTES_SH_WARRANTS, u"上证权证"},
    {MF_STRING, ID_QUOTES_SZ_WARRANTS, u"深证权证"},
    {MF_STRING, ID_QUOTES_SH_BONDS, u"上证债券"},
    {MF_STRING, ID_QUOTES_SZ_BONDS, u"深证债券"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, ID_EDIT_FAVORITES, u"设置自选股"},
    {MF_STRING | MF_END, ID_MORE_BOARDS, u"查看更多板块..."},
    {MF_POPUP, 0, u"个股分析"},
    {MF_STRING, ID_STOCK_INTRADAY, u"分时走势图"},
    {MF_STRING, ID_STOCK_KLINE, u"技术分析图"},
    {MF_STRING, ID_STOCK_TICKS, u"成交明细"},
    {MF_STRING, ID_STOCK_PRICE_VOLUME, u"分价成交表"},
    {MF_STRING, ID_STOCK_F10, u"F10基本资料"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_POPUP, 0, u"分析周期"},
    {MF_STRING, ID_PERIOD_MIN5, u"5分钟"},
    {MF_STRING, ID_PERIOD_MIN15, u"15分钟"},
    {MF_STRING, ID_PERIOD_MIN30, u"30分钟"},
    {MF_STRING, ID_PERIOD_MIN60, u"60分钟"},
    {MF_STRING, ID_PERIOD_MIN120, u"120分钟"},
    {MF_STRING, ID_PERIOD_DAY, u"日线"},
    {MF_STRING, ID_PERIOD_WEEK, u"周线"},
    {MF_STRING, ID_PERIOD_MONTH, u"月线"},
    {MF_STRING, ID_PERIOD_QUARTER, u"季线"},
    {MF_STRING | MF_END, ID_PERIOD_YEAR, u"年线"},
    {MF_POPUP, 0, u"除权处理"},
    {MF_STRING, ID_EXRIGHTS_NONE, u"不复权"},
    {MF_STRING, ID_EXRIGHTS_UP, u"上复权"},
    {MF_STRING | MF_END, ID_EXRIGHTS_DOWN, u"下复权"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_POPUP, 0, u"Kavor密码"},
    {MF_STRING, ID_BAND_SIGNALS, u"波段密码"},
    {MF_STRING | MF_END, ID_SHORT_SIGNALS, u"短线密码"},
    {MF_STRING, ID_LIFE_LINE, u"Kavor生命线"},
    {MF_STRING, ID_CHIP_RADAR, u"筹码雷达"},
    {MF_STRING, ID_FUND_FLOW, u"即时资金流分析"},
    {MF_STRING, ID_ENERGY, u"能量分析"},
    {MF_STRING | MF_END, ID_BREAKOUT, u"向上突破信号"},
    {MF_POPUP, 0, u"多股同列"},
    {MF_STRING, ID_MULTI_2X1, u"2 x 1"},
    {MF_STRING, ID_MULTI_1X2, u"1 x 2"},
    {MF_STRING, ID_MULTI_2X2, u"2 x 2"},
    {MF_STRING, ID_MULTI_3X2, u"3 x 2"},
    {MF_STRING, ID_MULTI_2X3, u"2 x 3"},
    {MF_STRING, ID_MULTI_3X3, u"3 x 3"},
    {MF_STRING, ID_MULTI_4X3, u"4 x 3"},
    {MF_STRING, ID_MULTI_3X4, u"3 x 4"},
    {MF_STRING | MF_END, ID_MULTI_4X4, u"4 x 4"},
    {MF_POPUP, 0, u"统计排行"},
    {MF_POPUP, 0, u"涨幅排行"},
    {MF_STRING, ID_RANK_RISE_SH_A, u"上证A股"},
    {MF_STRING, ID_RANK_RISE_SH_B, u"上证B股"},
    {MF_STRING, ID_RANK_RISE_SZ_A, u"深证A股"},
    {MF_STRING, ID_RANK_RISE_SZ_B, u"深证B股"},
    {MF_STRING, ID_RANK_RISE_SH_BONDS, u"上证债券"},
    {MF_STRING | MF_END, ID_RANK_RISE_SZ_BONDS, u"深证债券"},
    {MF_POPUP, 0, u"跌幅排行"},
    {MF_STRING, ID_RANK_FALL_SH_A, u"上证A股"},
    {MF_STRING, ID_RANK_FALL_SH_B, u"上证B股"},
    {MF_STRING, ID_RANK_FALL_SZ_A, u"深证A股"},
    {MF_STRING, ID_RANK_FALL_SZ_B, u"深证B股"},
    {MF_STRING, ID_RANK_FALL_SH_BONDS, u"上证债券"},
    {MF_STRING | MF_END, ID_RANK_FALL_SZ_BONDS, u"深证债券"},
    {MF_POPUP, 0, u"振幅排行"},
    {MF_STRING, ID_RANK_AMPLITUDE_SH_A, u"上证A股"},
    {MF_STRING, ID_RANK_AMPLITUDE_SH_B, u"上证B股"},
    {MF_STRING, ID_RANK_AMPLITUDE_SZ_A, u"深证A股"},
    {MF_STRING, ID_RANK_AMPLITUDE_SZ_B, u"深证B股"},
    {MF_STRING, ID_RANK_AMPLITUDE_SH_BONDS, u"上证债券"},
    {MF_STRING | MF_END, ID_RANK_AMPLITUDE_SZ_BONDS, u"深证债券"},
    {MF_POPUP, 0, u"成交量排行"},
    {MF_STRING, ID_RANK_VOLUME_SH_A, u"上证A股"},
    {MF_STRING, ID_RANK_VOLUME_SH_B, u"上证B股"},
    {MF_STRING, ID_RANK_VOLUME_SZ_A, u"深证A股"},
    {MF_STRING, ID_RANK_VOLUME_SZ_B, u"深证B股"},
    {MF_STRING, ID_RANK_VOLUME_SH_BONDS, u"上证债券"},
    {MF_STRING | MF_END, ID_RANK_VOLUME_SZ_BONDS, u"深证债券"},
    {MF_POPUP, 0, u"成交金额排行"},
    {MF_STRING, ID_RANK_AMOUNT_SH_A, u"上证A股"},
    {MF_STRING, ID_RANK_AMOUNT_SH_B, u"上证B股"},
    {MF_STRING, ID_RANK_AMOUNT_SZ_A, u"深证A股"},
    {MF_STRING, ID_RANK_AMOUNT_SZ_B, u"深证B股"},
    {MF_STRING, ID_RANK_AMOUNT_SH_BONDS, u"上证债券"},
    {MF_STRING | MF_END, ID_RANK_AMOUNT_SZ_BONDS, u"深证债券"},
    {MF_POPUP, 0, u"换手率排行"},
    {MF_STRING, ID_RANK_TURNOVER_SH_A, u"上证A股"},
    {MF_STRING, ID_RANK_TURNOVER_SH_B, u"上证B股"},
    {MF_STRING, ID_RANK_TURNOVER_SZ_A, u"深证A股"},
    {MF_STRING, ID_RANK_TURNOVER_SZ_B, u"深证B股"},
    {MF_STRING, ID_RANK_TURNOVER_SH_BONDS, u"上证债券"},
    {MF_STRING | MF_END, ID_RANK_TURNOVER_SZ_BONDS, u"深证债券"},
    {MF_POPUP | MF_END, 0, u"市盈率排行"},
    {MF_STRING, ID_RANK_PE_SH_A, u"上证A股"},
    {MF_STRING, ID_RANK_PE_SH_B, u"上证B股"},
    {MF_STRING, ID_RANK_PE_SZ_A, u"深证A股"},
    {MF_STRING, ID_RANK_PE_SZ_B, u"深证B股"},
    {MF_STRING, ID_RANK_PE_SH_BONDS, u"上证债券"},
    {MF_STRING | MF_END, ID_RANK_PE_SZ_BONDS, u"深证债券"},
    {MF_POPUP, 0, u"综合排名"},
    {MF_STRING, ID_COMPOSITE_RANK_SH_A, u"上证A股"},
    {MF_STRING, ID_COMPOSITE_RANK_SH_B, u"上证B股"},
    {MF_STRING, ID_COMPOSITE_RANK_SZ_A, u"深证A股"},
    {MF_STRING, ID_COMPOSITE_RANK_SZ_B, u"深证B股"},
    {MF_STRING, ID_COMPOSITE_RANK_SH_BONDS, u"上证债券"},
    {MF_STRING, ID_COMPOSITE_RANK_SZ_BONDS, u"深证债券"},
    {MF_STRING, ID_COMPOSITE_RANK_SH_FUNDS, u"上证基金"},
    {MF_STRING, ID_COMPOSITE_RANK_SZ_FUNDS, u"深证基金"},
    {MF_STRING, ID_COMPOSITE_RANK_SME, u"中小企业板"},
    {MF_STRING | MF_END, ID_COMPOSITE_RANK_CHINEXT, u"创业板"},
    {MF_POPUP, 0, u"Kavor监测"},
    {MF_STRING, ID_KAVOR_PANORAMA, u"Kavor全景监测"},
    {MF_STRING, ID_B_POINTS_TODAY, u"今日出现B点"},
    {MF_STRING, ID_S_POINTS_TODAY, u"今日出现S点"},
    {MF_STRING, ID_FAVORITES_BS_ALERT, u"自选股B/S监测预警"},
    {MF_STRING, ID_FUND_ALERT, u"查看机构资金预警"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, ID_POOL_MAIN_FORCE, u"主力股票池"},
    {MF_STRING, ID_POOL_SHORT_TERM, u"短线股票池"},
    {MF_STRING, ID_POOL_BAND_RED, u"波段红区股票"},
    {MF_STRING, ID_POOL_SHORT_RED, u"短线红区股票"},
    {MF_STRING | MF_END, ID_POOL_STRONG, u"强势股"},
    {MF_POPUP, 0, u"Kavor数据"},
    {MF_STRING, ID_LOAD_NEXTDAY_HINT, u"加载Kavor明日提示"},
    {MF_STRING | MF_END, ID_BS_SCREENING, u"KavorB/S选股"},
    {MF_POPUP, 0, u"公告"},
    {MF_STRING, ID_SH_ANNOUNCEMENTS, u"上交所公告"},
    {MF_STRING | MF_END, ID_SZ_ANNOUNCEMENTS, u"深交所公告"},
    {MF_POPUP, 0, u"委托"},
    {MF_STRING, ID_RUN_TRADE_PROGRAM, u"运行委托程序"},
    {MF_STRING | MF_END, ID_SET_TRADE_PROGRAM, u"设置委托程序"},
    {MF_POPUP, 0, u"工具"},
    {MF_STRING, ID_SYSTOOL_EXPLORER, u"资源管理器"},
    {MF_STRING, ID_SYSTOOL_CALCULATOR, u"计算器"},
    {MF_STRING, ID_SYSTOOL_NOTEPAD, u"记事本"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING | MF_END, ID_SHOW_DRAWTOOLS, u"显示绘图工具"},
    {MF_POPUP | MF_END, 0, u"帮助"},
    {MF_STRING, ID_HELP_BOOK, u"帮助说明书"},
    {MF_STRING, ID_KEY_LIST, u"快捷键一览"},
    {MF_STRING, ID_HELP_FAQ, u"常见问题"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, ID_PRODUCT_SITE, u"产品官网"},
    {MF_STRING, ID_SERVICE_MAILBOX, u"服务信箱"},
    {MF_STRING | MF_END, ID_HELP_ABOUT, u"关于..."},
};

// The board-quote menu: its first item becomes the favourite folders' popup.
const QvMenuItem kBoardMenu[] = {
    {MF_POPUP | MF_END, 0, u"板块报价"},
    {MF_STRING, ID_FAVORITE_FIRST, u"我的自选股"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, ID_QUOTES_SH_A, u"上证A股"},
    {MF_STRING, ID_QUOTES_SH_B, u"上证B股"},
    {MF_STRING, ID_QUOTES_SZ_A, u"深证A股"},
    {MF_STRING, ID_QUOTES_SZ_B, u"深证B股"},
    {MF_STRING, ID_QUOTES_SME, u"中小企业板"},
    {MF_STRING, ID_QUOTES_CHINEXT, u"创业板"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, ID_QUOTES_SH_WARRANTS, u"上证权证"},
    {MF_STRING, ID_QUOTES_SZ_WARRANTS, u"深证权证"},
    {MF_STRING, ID_QUOTES_SH_BONDS, u"上证债券"},
    {MF_STRING, ID_QUOTES_SZ_BONDS, u"深证债券"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, ID_EDIT_FAVORITES, u"设置自选股"},
    {MF_STRING | MF_END, ID_MORE_BOARDS, u"查看更多板块..."},
};

// The stock bar's drop-downs of its Shanghai and Shenzhen tabs: the quote list's fixed lists.
const QvMenuItem kShanghaiMenu[] = {
    {MF_POPUP | MF_END, 0, u"沪证指数"},
    {MF_STRING, ID_LIST_SH_INDEXES, u"上证指数"},
    {MF_STRING, ID_LIST_SH_A, u"上证A股"},
    {MF_STRING, ID_LIST_SH_B, u"上证B股"},
    {MF_STRING, ID_LIST_SH_FUNDS, u"上证基金"},
    {MF_STRING, ID_LIST_SH_WARRANTS, u"上证权证"},
    {MF_STRING, ID_LIST_SH_BONDS, u"上证债券"},
    {MF_STRING, ID_LIST_SH_ST, u"上证ST股"},
    {MF_STRING | MF_END, ID_LIST_SH_ALL, u"上证全部股票"},
};
// Read the rows from left to right: two items share a source line, but the table is still one flat
// list. The first entry is the popup itself, and MF_END on it says that no other entry follows at
// its level. The items after it are its content, up to the one that carries MF_END. A new last
// item must take that flag over from the old one, or the popup would end too early or run past the
// table.
const QvMenuItem kShenzhenMenu[] = {
    {MF_POPUP | MF_END, 0, u"深证指数"},          {MF_STRING, ID_LIST_SZ_INDEXES, u"深证指数"},
    {MF_STRING, ID_LIST_SZ_A, u"深证A股"},        {MF_STRING, ID_LIST_SZ_B, u"深证B股"},
    {MF_STRING, ID_LIST_SZ_FUNDS, u"深证基金"},   {MF_STRING, ID_LIST_SZ_WARRANTS, u"深证权证"},
    {MF_STRING, ID_LIST_SZ_BONDS, u"深证债券"},   {MF_STRING, ID_LIST_SZ_ST, u"深证ST股"},
    {MF_STRING, ID_LIST_SZ_ALL, u"深证全部股票"}, {MF_STRING | MF_END, ID_LIST_SZ_SME, u"深证中小企业板"},
};

} // namespace

// Meant to be called once at start; later calls return without doing anything. Other registering
// functions get their turn from here, so a new group of resources needs a declaration above and a
// call below.
void QuotarisRegisterResources()
{
    // Kept across calls, so that no menu, string or dialog is registered twice. It is a plain bool
    // without a lock, so the first call must not run on two threads at once.
    static bool done = false;
    if (done)
        return;
    // Set before the work begins, so a call made from within one of the registering functions
    // returns at once instead of starting over.
    done = true;
    // Has to come first, since the handle it returns is passed to every registration below.
    const HINSTANCE module = QvRegisterResourceModule("quotaris", true);
    // In the table a popup's content follows it directly, and MF_END marks the last entry of a
    // level. In the second main popup the entry for market analysis carries both MF_POPUP and
    // MF_END: it is the last one of its parent, and its own items come next. The MF_END on the
    // last Shenzhen index then closes the inner popup, and the next row is again a main popup.
    // Dropping or misplacing one flag shifts the rows after it to another level.
    QvAddMenuResource(module, IDR_MAINFRAME, kMainMenu, std::size(kMainMenu));
    // Shares its command ids with the board popup of the main menu, such as ID_QUOTES_SH_A, so
    // both entries send the same command. The two tables are separate, though, and a board added
    // to one does not appear in the other.
    QvAddMenuResource(module, IDR_BOARDMENU, kBoardMenu, std::size(kBoardMenu));
    // This menu and the next have bare numbers as ids, which must match those used where the
    // drop-downs are loaded. Their items send ID_LIST commands, not the ID_QUOTES commands of the
    // board menus, though several captions are the same.
    QvAddMenuResource(module, 188, kShanghaiMenu, std::size(kShanghaiMenu));
    QvAddMenuResource(module, 189, kShenzhenMenu, std::size(kShenzhenMenu));
    // The same id as the main menu's; this works because menus and strings are separate kinds of
    // resources, each with its own numbers.
    QvAddStringResource(module, IDR_MAINFRAME, u"Velmar证券分析决策系统");
    QvAddStringResource(module, IDS_OLE_INIT_FAILED, u"OLE 初始化失败。请确认 OLE 库的版本是否正确。");
    QvAddStringResource(module, IDS_APP_INIT_FAILED, u"应用程序初始化失败");
    // The logon dialog's template is registered by a function of its own and is not among those
    // that QuotarisAddDialogs adds.
    RegisterLogonTemplate(module);
    QuotarisAddDialogs(module);
    QuotarisAddPngResources(module);
    // The drawing-tools bar: images of 16x15 (bitmap 139), the tools ID_TOOL_POINTER to ID_TOOL_DELETEALL.
    static const WORD kDrawTools[] = {1,
                                      16,
                                      15,
                                      12,
                                      ID_TOOL_POINTER,
                                      ID_TOOL_TREND_LINE,
                                      ID_TOOL_HORIZONTAL_LINE,
                                      ID_TOOL_GANN_FAN,
                                      ID_TOOL_FIBONACCI,
                                      ID_TOOL_SUPPORT_RESISTANCE,
                                      ID_TOOL_SPEED_RESISTANCE,
                                      ID_TOOL_ARC,
                                      ID_TOOL_UP_ARROW,
                                      ID_TOOL_DOWN_ARROW,
                                      ID_TOOL_TEXT,
                                      ID_TOOL_DELETEALL};
    // The words follow the layout of a Windows toolbar resource: version 1, image width 16, image
    // height 15, the number of items and then one command id for each. Twelve ids follow, so the
    // table holds 16 words. A new tool needs its id in the list and a higher fourth word; only the
    // total length passed here adjusts by itself. The order of the ids is also the order of the
    // images in the bitmap, so a tool put in the middle needs its image at the same place.
    QvAddToolBarResource(module, 139, kDrawTools, std::size(kDrawTools));
    // The remaining groups get the same module handle, so their resources end up beside those
    // added above, and a number must not be used twice for the same kind of resource across the
    // groups.
    QuotarisAddQuoteListsResources(module);
    QuotarisAddIntradayResources(module);
    QuotarisAddPanelResources(module);
    QuotarisAddWebResources(module);
    QuotarisAddFrameResources(module);
    QuotarisAddAnalysisResources(module);
    QuotarisAddSignalsResources(module);
    QuotarisAddTabsResources(module);
}
