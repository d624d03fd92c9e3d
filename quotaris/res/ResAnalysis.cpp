/*
 * Registers the menus, tool prompts and cross cursor used around the K-line chart. The menus are
 * flat tables in which an entry with MF_POPUP opens a level and the first later entry with MF_END,
 * nested levels apart, closes it, so the order of the rows is the structure.
 * QuotarisAddAnalysisResources hands the tables to the platform layer under numeric ids. Five
 * further menus have no table of their own: PaneMenuPart cuts them out of the pane menu, so an
 * edit to that table changes the context menu and the drop-down together.
 */
#include <iterator>
#include <string_view>
#include <vector>

#include "platform/Menu.h"
#include "platform/Resources.h"
#include "quotaris/services/CommandIds.h"

namespace {

// "矩形选择菜单": the context menu of a range selection on the K-line unit.
const QvMenuItem kSelectionMenu[] = {
    {MF_POPUP | MF_END, 0, u"矩形选择菜单"},
    {MF_STRING, ID_ZOOM_SELECTION, u"区域放大"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING | MF_END, ID_RANGE_STATS, u"区域统计"},
};

// "MenuCav": the context menu of a K-line pane. 32860 gives way to the favourite folders.
const QvMenuItem kPaneMenu[] = {
    {MF_POPUP | MF_END, 0, u"MenuCav"},
    {MF_STRING, ID_ADD_FAVORITE, u"加入自选股"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_POPUP, 0, u"周期        F8"},
    {MF_STRING, ID_PERIOD_MIN5, u"5分钟"},
    {MF_STRING, ID_PERIOD_MIN15, u"15分钟"},
    {MF_STRING, ID_PERIOD_MIN30, u"30分钟"},
    {MF_STRING, ID_PERIOD_MIN60, u"60分钟"},
    {MF_STRING, ID_PERIOD_MIN120, u"120分钟"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, ID_PERIOD_DAY, u"日线"},
    {MF_STRING, ID_PERIOD_WEEK, u"周线"},
    {MF_STRING, ID_PERIOD_MONTH, u"月线"},
    {MF_STRING, ID_PERIOD_QUARTER, u"季线"},
    {MF_STRING | MF_END, ID_PERIOD_YEAR, u"年线"},
    {MF_POPUP, 0, u"除权类型"},
    {MF_STRING, ID_EXRIGHTS_NONE, u"不复权"},
    {MF_STRING, ID_EXRIGHTS_DOWN, u"下复权"},
    {MF_STRING | MF_END, ID_EXRIGHTS_UP, u"上复权"},
    {MF_POPUP, 0, u"画面组合"},
    {MF_STRING, ID_LAYOUT_1, u"1画面"},
    {MF_STRING, ID_LAYOUT_2, u"2画面"},
    {MF_STRING, ID_LAYOUT_3, u"3画面"},
    {MF_STRING, ID_LAYOUT_4, u"4画面"},
    {MF_STRING, ID_LAYOUT_5, u"5画面"},
    {MF_STRING, ID_LAYOUT_6, u"6画面"},
    {MF_STRING | MF_END, ID_LAYOUT_7, u"7画面"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_POPUP, 0, u"Kavor数据"},
    {MF_STRING, ID_PANE_LIFE_LINE, u"主图显示Kavor生命线"},
    {MF_POPUP, 0, u"加载Kavor密码"},
    {MF_STRING, ID_BAND_SIGNALS, u"波段密码"},
    {MF_STRING | MF_END, ID_SHORT_SIGNALS, u"短线密码"},
    {MF_STRING, ID_NEXTDAY_HINT, u"加载Kavor明日提示"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, ID_PANE_CHIP_RADAR, u"筹码雷达"},
    {MF_STRING, ID_PANE_FUND_FLOW, u"即时资金流分析"},
    {MF_STRING, ID_PANE_ENERGY, u"能量分析"},
    {MF_STRING, ID_PANE_BREAKOUT, u"向上突破信号"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_POPUP | MF_END, 0, u"经典交易系统"},
    {MF_STRING, ID_TRADESYS_BIAS, u"BIAS乖离率交易系统"},
    {MF_STRING, ID_TRADESYS_BOLL, u"BOLLIN布林带交易系统"},
    {MF_STRING, ID_TRADESYS_CCI, u"CCI交易系统"},
    {MF_STRING, ID_TRADESYS_DMI, u"DMI趋向交易系统"},
    {MF_STRING, ID_TRADESYS_KD, u"KD随机指标交易系统"},
    {MF_STRING, ID_TRADESYS_KDJ, u"KDJ交易系统"},
    {MF_STRING, ID_TRADESYS_MA, u"MA均线交易系统"},
    {MF_STRING, ID_TRADESYS_MACD, u"MACD交易系统"},
    {MF_STRING, ID_TRADESYS_MTM, u"MTM动力指标交易系统"},
    {MF_STRING, ID_TRADESYS_PSY, u"PSY心理线交易系统"},
    {MF_STRING, ID_TRADESYS_ROC, u"ROC变动速率交易系统"},
    {MF_STRING, ID_TRADESYS_RSI, u"RSI相对强弱交易系统"},
    {MF_STRING | MF_END, ID_TRADESYS_VR, u"VR容量交易系统"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_POPUP, 0, u"主图线型"},
    {MF_STRING, ID_STYLE_CANDLE, u"蜡烛线"},
    {MF_STRING, ID_STYLE_OHLC, u"美国线"},
    {MF_STRING | MF_END, ID_STYLE_CLOSE, u"收盘线"},
    {MF_POPUP, 0, u"主图坐标"},
    {MF_STRING, ID_AXIS_NORMAL, u"普通坐标"},
    {MF_STRING, ID_AXIS_LOG, u"对数坐标"},
    {MF_STRING | MF_END, ID_AXIS_PERCENT, u"百分比坐标"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, ID_REFRESH_DATA, u"刷新数据   F11"},
    {MF_STRING, ID_STAT_RANGE, u"区间统计"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, ID_DRAW_TOOLS, u"绘图工具"},
    {MF_POPUP, 0, u"添加技术指标"},
    {MF_STRING, ID_VOLUME_ROW, u"显示成交量"},
    {MF_STRING, ID_ALL_INDICATORS, u"所有技术指标..."},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, ID_INDICATOR_ARBR, u"ARBR"},
    {MF_STRING, ID_INDICATOR_BIAS, u"BIAS"},
    {MF_STRING, ID_INDICATOR_CCI, u"CCI"},
    {MF_STRING, ID_INDICATOR_CR, u"CR"},
    {MF_STRING, ID_INDICATOR_DMI, u"DMI"},
    {MF_STRING, ID_INDICATOR_KD, u"KD"},
    {MF_STRING, ID_INDICATOR_KDJ, u"KDJ"},
    {MF_STRING, ID_INDICATOR_MACD, u"MACD"},
    {MF_STRING, ID_INDICATOR_OBV, u"OBV"},
    {MF_STRING, ID_INDICATOR_PSY, u"PSY"},
    {MF_STRING, ID_INDICATOR_RSI, u"RSI"},
    {MF_STRING, ID_INDICATOR_WR, u"WR"},
    {MF_STRING, ID_INDICATOR_DMA, u"DMA"},
    {MF_STRING | MF_END, ID_INDICATOR_BOLL, u"BOLL"},
    {MF_STRING, ID_EDIT_PARAMS, u"设置\"%s\"参数"},
    {MF_STRING, ID_DELETE_INDICATOR, u"删除\"%s\"指标"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, ID_QUOTE_PAGE, u"实时行情   F5"},
    {MF_STRING | MF_END, ID_COMPANY_INFO, u"个股资料   F10"},
};

// The indicator-group commands.
// The items of the pane menu's popup `title`, as a menu of their own: the function bar's
// drop-downs over the K-line chart are these parts, sent to the pane.
std::vector<QvMenuItem> PaneMenuPart(const char16_t* title)
{
    // The copy gets a header of its own with MF_END set, because it is the only top-level popup of
    // the new menu. In the pane menu the same popup has siblings after it and carries no MF_END
    // there.
    std::vector<QvMenuItem> part {{MF_POPUP | MF_END, 0, title}};
    const size_t n = std::size(kPaneMenu);
    size_t i = 0;
    // The flag test has to come first: separators have a null text, and building a u16string_view
    // from null is undefined. The title must match character for character, the run of spaces in
    // "周期        F8" included. With no match i stops at n, the copying loop below does not run,
    // and the result is the header alone.
    while (i < n && !((kPaneMenu[i].flags & MF_POPUP) && std::u16string_view(kPaneMenu[i].text) == title))
        ++i;
    // Each nested popup remembers whether it also ends the level that holds it.
    std::vector<bool> levels;
    // Starts one past the matched popup, whose header is already in the result with its own flags.
    for (++i; i < n; ++i) {
        part.push_back(kPaneMenu[i]);
        if (kPaneMenu[i].flags & MF_POPUP) {
            // MF_END on a popup entry says that it is the last of its parent level, but that level
            // ends only after the popup's own items. The flag is therefore kept until the nested
            // level closes.
            levels.push_back((kPaneMenu[i].flags & MF_END) != 0);
            continue;
        }
        if (!(kPaneMenu[i].flags & MF_END))
            continue;
        // An MF_END item closes the innermost level, and goes on closing outward as long as the
        // popup just closed was itself the last of its level. In "Kavor数据", 短线密码 pops false for
        // 加载Kavor密码, so copying goes on with ID_NEXTDAY_HINT. Later VR容量交易系统 pops true for 经典交易系统,
        // the stack is empty and closes is still true, so the part ends there. For "周期        F8"
        // the stack is empty from the start and 年线 ends the part at 12 entries, header included.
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
    {MF_STRING, ID_SAVE_GROUP, u"保存指标组"},
    {MF_STRING | MF_END, ID_MANAGE_GROUP, u"管理指标组"},
};

// The drawing tools' prompts: status-bar text and tool tip.
const struct
{
    // The command id of the tool doubles as the id of its string, so a new tool needs a row here
    // under the same id as its command.
    UINT id;
    const char16_t* text;
} kToolPrompts[] = {
    {ID_TOOL_POINTER, u"请选定\n请选定"},
    {ID_TOOL_TREND_LINE, u"画趋势线\n画趋势线"},
    {ID_TOOL_HORIZONTAL_LINE, u"画水平线\n画水平线"},
    {ID_TOOL_GANN_FAN, u"画江恩角度线\n画江恩角度线"},
    {ID_TOOL_FIBONACCI, u"画菲波那契周期线\n画菲波那契周期线"},
    {ID_TOOL_SUPPORT_RESISTANCE, u"画支撑阻力线\n画支撑阻力线"},
    {ID_TOOL_SPEED_RESISTANCE, u"画阻力速度线\n画阻力速度线"},
    {ID_TOOL_ARC, u"画圆弧线\n画圆弧线"},
    {ID_TOOL_UP_ARROW, u"向上箭头\n向上箭头"},
    {ID_TOOL_DOWN_ARROW, u"向下箭头\n向下箭头"},
    {ID_TOOL_TEXT, u"画文字\n画文字"},
    {ID_TOOL_DELETEALL, u"删除所有图形\n删除所有图形"},
};

} // namespace

// The menus, string tables and dialog templates of the analysis/ part named Analysis.
void QuotarisAddAnalysisResources(HINSTANCE module)
{
    QvAddMenuResource(module, 182, kSelectionMenu, std::size(kSelectionMenu));
    QvAddMenuResource(module, 173, kPaneMenu, std::size(kPaneMenu));
    QvAddMenuResource(module, 276, kGroupMenu, std::size(kGroupMenu));
    // Each title names a popup of the pane menu and must be changed together with it; a title that
    // no longer matches gives a menu without items.
    const struct
    {
        UINT id;
        const char16_t* title;
    } kFunctionBarMenus[] = {
        {270, u"周期        F8"}, {271, u"画面组合"}, {272, u"除权类型"}, {275, u"Kavor数据"}, {277, u"添加技术指标"}};
    for (const auto& m : kFunctionBarMenus) {
        // The entry array lives for one pass of the loop, while the texts its entries point to are
        // string literals that last as long as the program.
        const std::vector<QvMenuItem> part = PaneMenuPart(m.title);
        QvAddMenuResource(module, m.id, part.data(), part.size());
    }
    for (const auto& p : kToolPrompts)
        QvAddStringResource(module, p.id, p.text);
    // The chart's cross cursor is drawn as a PNG among the program's bitmaps.
    size_t size = 0;
    // The bitmap has to be findable by the time this runs: on a null result the cursor is skipped
    // without a message. The cursor takes the same number, 284, as the bitmap, which the differing
    // resource types allow.
    if (const void* png = QvFindResource(module, RT_BITMAP, 284, &size, nullptr))
        QvAddCursorResource(module, 284, static_cast<const unsigned char*>(png), size, 16, 16);
}
