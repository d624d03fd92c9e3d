#include <iterator>
#include <string_view>
#include <vector>

#include "platform/Menu.h"
#include "platform/Resources.h"

namespace {

// "矩形选择菜单": the context menu of a range selection on the K-line unit.
const QvMenuItem kSelectionMenu[] = {
    {MF_POPUP | MF_END, 0, u"矩形选择菜单"},
    {MF_STRING, 32955, u"区域放大"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING | MF_END, 32956, u"区域统计"},
};

// "MenuCav": the context menu of a K-line pane. 32860 gives way to the favourite folders.
const QvMenuItem kPaneMenu[] = {
    {MF_POPUP | MF_END, 0, u"MenuCav"},
    {MF_STRING, 32860, u"加入自选股"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_POPUP, 0, u"周期        F8"},
    {MF_STRING, 32827, u"5分钟"},
    {MF_STRING, 32828, u"15分钟"},
    {MF_STRING, 32829, u"30分钟"},
    {MF_STRING, 32830, u"60分钟"},
    {MF_STRING, 32851, u"120分钟"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, 32831, u"日线"},
    {MF_STRING, 32832, u"周线"},
    {MF_STRING, 32833, u"月线"},
    {MF_STRING, 32834, u"季线"},
    {MF_STRING | MF_END, 32835, u"年线"},
    {MF_POPUP, 0, u"除权类型"},
    {MF_STRING, 32843, u"不复权"},
    {MF_STRING, 32844, u"下复权"},
    {MF_STRING | MF_END, 32927, u"上复权"},
    {MF_POPUP, 0, u"画面组合"},
    {MF_STRING, 32836, u"1画面"},
    {MF_STRING, 32837, u"2画面"},
    {MF_STRING, 32838, u"3画面"},
    {MF_STRING, 32839, u"4画面"},
    {MF_STRING, 32840, u"5画面"},
    {MF_STRING, 32841, u"6画面"},
    {MF_STRING | MF_END, 32842, u"7画面"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_POPUP, 0, u"Kavor数据"},
    {MF_STRING, 33051, u"主图显示Kavor生命线"},
    {MF_POPUP, 0, u"加载Kavor密码"},
    {MF_STRING, 33121, u"波段密码"},
    {MF_STRING | MF_END, 33122, u"短线密码"},
    {MF_STRING, 32930, u"加载Kavor明日提示"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, 33498, u"筹码雷达"},
    {MF_STRING, 33499, u"即时资金流分析"},
    {MF_STRING, 33585, u"能量分析"},
    {MF_STRING, 33615, u"向上突破信号"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_POPUP | MF_END, 0, u"经典交易系统"},
    {MF_STRING, 33568, u"BIAS乖离率交易系统"},
    {MF_STRING, 33569, u"BOLLIN布林带交易系统"},
    {MF_STRING, 33570, u"CCI交易系统"},
    {MF_STRING, 33571, u"DMI趋向交易系统"},
    {MF_STRING, 33572, u"KD随机指标交易系统"},
    {MF_STRING, 33573, u"KDJ交易系统"},
    {MF_STRING, 33574, u"MA均线交易系统"},
    {MF_STRING, 33575, u"MACD交易系统"},
    {MF_STRING, 33576, u"MTM动力指标交易系统"},
    {MF_STRING, 33577, u"PSY心理线交易系统"},
    {MF_STRING, 33578, u"ROC变动速率交易系统"},
    {MF_STRING, 33579, u"RSI相对强弱交易系统"},
    {MF_STRING | MF_END, 33580, u"VR容量交易系统"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_POPUP, 0, u"主图线型"},
    {MF_STRING, 32845, u"蜡烛线"},
    {MF_STRING, 32846, u"美国线"},
    {MF_STRING | MF_END, 32847, u"收盘线"},
    {MF_POPUP, 0, u"主图坐标"},
    {MF_STRING, 32852, u"普通坐标"},
    {MF_STRING, 32853, u"对数坐标"},
    {MF_STRING | MF_END, 33320, u"百分比坐标"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, 33273, u"刷新数据   F11"},
    {MF_STRING, 33492, u"区间统计"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, 33491, u"绘图工具"},
    {MF_POPUP, 0, u"添加技术指标"},
    {MF_STRING, 33510, u"显示成交量"},
    {MF_STRING, 32959, u"所有技术指标..."},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, 33454, u"ARBR"},
    {MF_STRING, 33455, u"BIAS"},
    {MF_STRING, 33456, u"CCI"},
    {MF_STRING, 33457, u"CR"},
    {MF_STRING, 33458, u"DMI"},
    {MF_STRING, 33459, u"KD"},
    {MF_STRING, 33460, u"KDJ"},
    {MF_STRING, 33461, u"MACD"},
    {MF_STRING, 33462, u"OBV"},
    {MF_STRING, 33463, u"PSY"},
    {MF_STRING, 33464, u"RSI"},
    {MF_STRING, 33465, u"WR"},
    {MF_STRING, 33466, u"DMA"},
    {MF_STRING | MF_END, 33467, u"BOLL"},
    {MF_STRING, 26, u"设置\"%s\"参数"},
    {MF_STRING, 27, u"删除\"%s\"指标"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, 32863, u"实时行情   F5"},
    {MF_STRING | MF_END, 33495, u"个股资料   F10"},
};

// The indicator-group commands.
// The items of the pane menu's popup `title`, as a menu of their own: the function bar's
// drop-downs over the K-line chart are these parts, sent to the pane.
std::vector<QvMenuItem> PaneMenuPart(const char16_t* title)
{
    std::vector<QvMenuItem> part{{MF_POPUP | MF_END, 0, title}};
    const size_t n = std::size(kPaneMenu);
    size_t i = 0;
    while (i < n && !((kPaneMenu[i].flags & MF_POPUP) && std::u16string_view(kPaneMenu[i].text) == title))
        ++i;
    // Each nested popup remembers whether it also ends the level that holds it.
    std::vector<bool> levels;
    for (++i; i < n; ++i) {
        part.push_back(kPaneMenu[i]);
        if (kPaneMenu[i].flags & MF_POPUP) {
            levels.push_back((kPaneMenu[i].flags & MF_END) != 0);
            continue;
        }
        if (!(kPaneMenu[i].flags & MF_END))
            continue;
        bool closes = true;
        while (closes && !levels.empty()) {
            closes = levels.back();
            levels.pop_back();
        }
        if (closes)
            break;
    }
    return part;
}

const QvMenuItem kGroupMenu[] = {
    {MF_POPUP | MF_END, 0, u"指标组"},
    {MF_STRING, 32856, u"保存指标组"},
    {MF_STRING | MF_END, 32857, u"管理指标组"},
};

// The drawing tools' prompts: status-bar text and tool tip.
const struct
{
    UINT id;
    const char16_t* text;
} kToolPrompts[] = {
    {32774, u"请选定\n请选定"},
    {32775, u"画趋势线\n画趋势线"},
    {32776, u"画水平线\n画水平线"},
    {32777, u"画江恩角度线\n画江恩角度线"},
    {32778, u"画菲波那契周期线\n画菲波那契周期线"},
    {32779, u"画支撑阻力线\n画支撑阻力线"},
    {32780, u"画阻力速度线\n画阻力速度线"},
    {32781, u"画圆弧线\n画圆弧线"},
    {32782, u"向上箭头\n向上箭头"},
    {32783, u"向下箭头\n向下箭头"},
    {32784, u"画文字\n画文字"},
    {32785, u"删除所有图形\n删除所有图形"},
};

} // namespace

// The menus, string tables and dialog templates of the analysis/ part named Analysis.
void QuotarisAddAnalysisResources(HINSTANCE module)
{
    QvAddMenuResource(module, 182, kSelectionMenu, std::size(kSelectionMenu));
    QvAddMenuResource(module, 173, kPaneMenu, std::size(kPaneMenu));
    QvAddMenuResource(module, 276, kGroupMenu, std::size(kGroupMenu));
    const struct
    {
        UINT id;
        const char16_t* title;
    } kFunctionBarMenus[] = {{270, u"周期        F8"}, {271, u"画面组合"}, {272, u"除权类型"},
                             {275, u"Kavor数据"},     {277, u"添加技术指标"}};
    for (const auto& m : kFunctionBarMenus) {
        const std::vector<QvMenuItem> part = PaneMenuPart(m.title);
        QvAddMenuResource(module, m.id, part.data(), part.size());
    }
    for (const auto& p : kToolPrompts)
        QvAddStringResource(module, p.id, p.text);
    // The chart's cross cursor is drawn as a PNG among the program's bitmaps.
    size_t size = 0;
    if (const void* png = QvFindResource(module, RT_BITMAP, 284, &size, nullptr))
        QvAddCursorResource(module, 284, static_cast<const unsigned char*>(png), size, 16, 16);
}
