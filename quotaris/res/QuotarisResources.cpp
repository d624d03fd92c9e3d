#include "quotaris/res/QuotarisResources.h"

#include <iterator>

#include "platform/Menu.h"
#include "platform/KitBars.h"
#include "platform/Resources.h"
#include "quotaris/shell/LogonDlg.h"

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
    {MF_STRING, 32772, u"用户登录服务器"},
    {MF_STRING, 33120, u"用户登出服务器"},
    {MF_STRING, 33501, u"显示行情数据引擎"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, 33109, u"系统设置"},
    {MF_STRING, 33110, u"盘后数据下载"},
    {MF_STRING, 33112, u"用户信息"},
    {MF_STRING, 33271, u"修改密码"},
    {MF_STRING, 33530, u"最小化到系统托盘"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING | MF_END, 33119, u"退出"},
    {MF_POPUP, 0, u"基本分析"},
    {MF_STRING, 33470, u"首页"},
    {MF_POPUP | MF_END, 0, u"大盘分析"},
    {MF_STRING, 33174, u"上证180指数"},
    {MF_STRING, 33175, u"上证走势"},
    {MF_STRING, 33182, u"上证A股指数"},
    {MF_STRING, 33287, u"上证B股指数"},
    {MF_STRING, 33177, u"上证基金指数"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, 33181, u"深证综指"},
    {MF_STRING, 33180, u"深证走势"},
    {MF_STRING, 33190, u"深证A股指数"},
    {MF_STRING, 33289, u"深证B股指数"},
    {MF_STRING | MF_END, 33183, u"深证基金指数"},
    {MF_POPUP, 0, u"板块报价"},
    {MF_STRING, 33127, u"上证A股"},
    {MF_STRING, 33128, u"上证B股"},
    {MF_STRING, 33129, u"深证A股"},
    {MF_STRING, 33130, u"深证B股"},
    {MF_STRING, 33131, u"中小企业板"},
    {MF_STRING, 33506, u"创业板"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, 33133, u"上证权证"},
    {MF_STRING, 33152, u"深证权证"},
    {MF_STRING, 33134, u"上证债券"},
    {MF_STRING, 33135, u"深证债券"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, 33249, u"设置自选股"},
    {MF_STRING | MF_END, 33505, u"查看更多板块..."},
    {MF_POPUP, 0, u"个股分析"},
    {MF_STRING, 33185, u"分时走势图"},
    {MF_STRING, 33186, u"技术分析图"},
    {MF_STRING, 33187, u"成交明细"},
    {MF_STRING, 33188, u"分价成交表"},
    {MF_STRING, 33189, u"F10基本资料"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_POPUP, 0, u"分析周期"},
    {MF_STRING, 32827, u"5分钟"},
    {MF_STRING, 32828, u"15分钟"},
    {MF_STRING, 32829, u"30分钟"},
    {MF_STRING, 32830, u"60分钟"},
    {MF_STRING, 32851, u"120分钟"},
    {MF_STRING, 32831, u"日线"},
    {MF_STRING, 32832, u"周线"},
    {MF_STRING, 32833, u"月线"},
    {MF_STRING, 32834, u"季线"},
    {MF_STRING | MF_END, 32835, u"年线"},
    {MF_POPUP, 0, u"除权处理"},
    {MF_STRING, 32843, u"不复权"},
    {MF_STRING, 32927, u"上复权"},
    {MF_STRING | MF_END, 32844, u"下复权"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_POPUP, 0, u"Kavor密码"},
    {MF_STRING, 33121, u"波段密码"},
    {MF_STRING | MF_END, 33122, u"短线密码"},
    {MF_STRING, 33123, u"Kavor生命线"},
    {MF_STRING, 33311, u"筹码雷达"},
    {MF_STRING, 33419, u"即时资金流分析"},
    {MF_STRING, 33584, u"能量分析"},
    {MF_STRING | MF_END, 33614, u"向上突破信号"},
    {MF_POPUP, 0, u"多股同列"},
    {MF_STRING, 33478, u"2 x 1"},
    {MF_STRING, 33479, u"1 x 2"},
    {MF_STRING, 32901, u"2 x 2"},
    {MF_STRING, 33480, u"3 x 2"},
    {MF_STRING, 33481, u"2 x 3"},
    {MF_STRING, 32902, u"3 x 3"},
    {MF_STRING, 33482, u"4 x 3"},
    {MF_STRING, 33483, u"3 x 4"},
    {MF_STRING | MF_END, 33484, u"4 x 4"},
    {MF_POPUP, 0, u"统计排行"},
    {MF_POPUP, 0, u"涨幅排行"},
    {MF_STRING, 33191, u"上证A股"},
    {MF_STRING, 33192, u"上证B股"},
    {MF_STRING, 33193, u"深证A股"},
    {MF_STRING, 33194, u"深证B股"},
    {MF_STRING, 33195, u"上证债券"},
    {MF_STRING | MF_END, 33196, u"深证债券"},
    {MF_POPUP, 0, u"跌幅排行"},
    {MF_STRING, 33197, u"上证A股"},
    {MF_STRING, 33198, u"上证B股"},
    {MF_STRING, 33199, u"深证A股"},
    {MF_STRING, 33200, u"深证B股"},
    {MF_STRING, 33201, u"上证债券"},
    {MF_STRING | MF_END, 33202, u"深证债券"},
    {MF_POPUP, 0, u"振幅排行"},
    {MF_STRING, 33203, u"上证A股"},
    {MF_STRING, 33204, u"上证B股"},
    {MF_STRING, 33205, u"深证A股"},
    {MF_STRING, 33206, u"深证B股"},
    {MF_STRING, 33233, u"上证债券"},
    {MF_STRING | MF_END, 33207, u"深证债券"},
    {MF_POPUP, 0, u"成交量排行"},
    {MF_STRING, 33208, u"上证A股"},
    {MF_STRING, 33209, u"上证B股"},
    {MF_STRING, 33210, u"深证A股"},
    {MF_STRING, 33211, u"深证B股"},
    {MF_STRING, 33212, u"上证债券"},
    {MF_STRING | MF_END, 33213, u"深证债券"},
    {MF_POPUP, 0, u"成交金额排行"},
    {MF_STRING, 33214, u"上证A股"},
    {MF_STRING, 33215, u"上证B股"},
    {MF_STRING, 33216, u"深证A股"},
    {MF_STRING, 33217, u"深证B股"},
    {MF_STRING, 33218, u"上证债券"},
    {MF_STRING | MF_END, 33219, u"深证债券"},
    {MF_POPUP, 0, u"换手率排行"},
    {MF_STRING, 33220, u"上证A股"},
    {MF_STRING, 33221, u"上证B股"},
    {MF_STRING, 33222, u"深证A股"},
    {MF_STRING, 33223, u"深证B股"},
    {MF_STRING, 33225, u"上证债券"},
    {MF_STRING | MF_END, 33226, u"深证债券"},
    {MF_POPUP | MF_END, 0, u"市盈率排行"},
    {MF_STRING, 33227, u"上证A股"},
    {MF_STRING, 33228, u"上证B股"},
    {MF_STRING, 33229, u"深证A股"},
    {MF_STRING, 33230, u"深证B股"},
    {MF_STRING, 33231, u"上证债券"},
    {MF_STRING | MF_END, 33232, u"深证债券"},
    {MF_POPUP, 0, u"综合排名"},
    {MF_STRING, 33234, u"上证A股"},
    {MF_STRING, 33235, u"上证B股"},
    {MF_STRING, 33236, u"深证A股"},
    {MF_STRING, 33237, u"深证B股"},
    {MF_STRING, 33238, u"上证债券"},
    {MF_STRING, 33239, u"深证债券"},
    {MF_STRING, 33240, u"上证基金"},
    {MF_STRING, 33241, u"深证基金"},
    {MF_STRING, 33242, u"中小企业板"},
    {MF_STRING | MF_END, 33243, u"创业板"},
    {MF_POPUP, 0, u"Kavor监测"},
    {MF_STRING, 33278, u"Kavor全景监测"},
    {MF_STRING, 33524, u"今日出现B点"},
    {MF_STRING, 33525, u"今日出现S点"},
    {MF_STRING, 33297, u"自选股B/S监测预警"},
    {MF_STRING, 33582, u"查看机构资金预警"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, 33516, u"主力股票池"},
    {MF_STRING, 33517, u"短线股票池"},
    {MF_STRING, 33550, u"波段红区股票"},
    {MF_STRING, 33551, u"短线红区股票"},
    {MF_STRING | MF_END, 33608, u"强势股"},
    {MF_POPUP, 0, u"Kavor数据"},
    {MF_STRING, 33125, u"加载Kavor明日提示"},
    {MF_STRING | MF_END, 33519, u"KavorB/S选股"},
    {MF_POPUP, 0, u"公告"},
    {MF_STRING, 33502, u"上交所公告"},
    {MF_STRING | MF_END, 33504, u"深交所公告"},
    {MF_POPUP, 0, u"委托"},
    {MF_STRING, 33147, u"运行委托程序"},
    {MF_STRING | MF_END, 33148, u"设置委托程序"},
    {MF_POPUP, 0, u"工具"},
    {MF_STRING, 33114, u"资源管理器"},
    {MF_STRING, 33115, u"计算器"},
    {MF_STRING, 33116, u"记事本"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING | MF_END, 33247, u"显示绘图工具"},
    {MF_POPUP | MF_END, 0, u"帮助"},
    {MF_STRING, 32867, u"帮助说明书"},
    {MF_STRING, 33508, u"快捷键一览"},
    {MF_STRING, 33117, u"常见问题"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, 33547, u"产品官网"},
    {MF_STRING, 33145, u"服务信箱"},
    {MF_STRING | MF_END, 33144, u"关于..."},
};

// The board-quote menu: its first item becomes the favourite folders' popup.
const QvMenuItem kBoardMenu[] = {
    {MF_POPUP | MF_END, 0, u"板块报价"},
    {MF_STRING, 3001, u"我的自选股"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, 33127, u"上证A股"},
    {MF_STRING, 33128, u"上证B股"},
    {MF_STRING, 33129, u"深证A股"},
    {MF_STRING, 33130, u"深证B股"},
    {MF_STRING, 33131, u"中小企业板"},
    {MF_STRING, 33506, u"创业板"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, 33133, u"上证权证"},
    {MF_STRING, 33152, u"深证权证"},
    {MF_STRING, 33134, u"上证债券"},
    {MF_STRING, 33135, u"深证债券"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, 33249, u"设置自选股"},
    {MF_STRING | MF_END, 33505, u"查看更多板块..."},
};

// The stock bar's drop-downs of its Shanghai and Shenzhen tabs: the quote list's fixed lists.
const QvMenuItem kShanghaiMenu[] = {
    {MF_POPUP | MF_END, 0, u"沪证指数"},
    {MF_STRING, 33017, u"上证指数"},
    {MF_STRING, 33018, u"上证A股"},
    {MF_STRING, 33019, u"上证B股"},
    {MF_STRING, 33020, u"上证基金"},
    {MF_STRING, 33044, u"上证权证"},
    {MF_STRING, 33021, u"上证债券"},
    {MF_STRING, 33022, u"上证ST股"},
    {MF_STRING | MF_END, 33024, u"上证全部股票"},
};
const QvMenuItem kShenzhenMenu[] = {
    {MF_POPUP | MF_END, 0, u"深证指数"},
    {MF_STRING, 33010, u"深证指数"},
    {MF_STRING, 33011, u"深证A股"},
    {MF_STRING, 33012, u"深证B股"},
    {MF_STRING, 33013, u"深证基金"},
    {MF_STRING, 33045, u"深证权证"},
    {MF_STRING, 33014, u"深证债券"},
    {MF_STRING, 33015, u"深证ST股"},
    {MF_STRING, 33016, u"深证全部股票"},
    {MF_STRING | MF_END, 33030, u"深证中小企业板"},
};

}  // namespace

void QuotarisRegisterResources()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    const HINSTANCE module = QvRegisterResourceModule("quotaris", true);
    QvAddMenuResource(module, IDR_MAINFRAME, kMainMenu, std::size(kMainMenu));
    QvAddMenuResource(module, IDR_BOARDMENU, kBoardMenu, std::size(kBoardMenu));
    QvAddMenuResource(module, 188, kShanghaiMenu, std::size(kShanghaiMenu));
    QvAddMenuResource(module, 189, kShenzhenMenu, std::size(kShenzhenMenu));
    QvAddStringResource(module, IDR_MAINFRAME, u"Velmar证券分析决策系统");
    QvAddStringResource(module, IDS_OLE_INIT_FAILED, u"OLE 初始化失败。请确认 OLE 库的版本是否正确。");
    QvAddStringResource(module, IDS_APP_INIT_FAILED, u"应用程序初始化失败");
    RegisterLogonTemplate(module);
    QuotarisAddDialogs(module);
    QuotarisAddPngResources(module);
    // The drawing-tools bar: images of 16x15 (bitmap 139), the tools 32774-32785.
    static const WORD kDrawTools[] = {1, 16, 15, 12, 32774, 32775, 32776, 32777, 32778, 32779,
                                      32780, 32781, 32782, 32783, 32784, 32785};
    QvAddToolBarResource(module, 139, kDrawTools, std::size(kDrawTools));
    QuotarisAddQuoteListsResources(module);
    QuotarisAddIntradayResources(module);
    QuotarisAddPanelResources(module);
    QuotarisAddWebResources(module);
    QuotarisAddFrameResources(module);
    QuotarisAddAnalysisResources(module);
    QuotarisAddSignalsResources(module);
    QuotarisAddTabsResources(module);
}
