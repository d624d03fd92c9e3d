/*
 * Holds two context menus as flat entry tables and registers them for the intraday views. Nesting
 * is given by order alone: MF_POPUP opens a level and MF_END marks the last entry of one.
 */
#include "platform/Menu.h"
#include "platform/Resources.h"
#include "quotaris/services/CommandIds.h"

// The menus of the intraday chart: 177 its context menu, 176 the one of the multi-stock grids.
namespace {

// The MF_END on ID_FAVORITE_FIRST closes the 加入自选股 popup, so the separator after it is back on the
// top level, which ID_RT_F2 ends.
const QvMenuItem kRtLineMenu[] = {
    {MF_POPUP | MF_END, 0, u"分时图右键菜单"},
    {MF_STRING, ID_RT_OVERLAY, u"叠加大盘指数"},
    {MF_STRING, ID_RT_RATIO, u"显示量比指标"},
    {MF_STRING, ID_RT_FORCE, u"显示买卖强弱"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_POPUP, 0, u"加入自选股"},
    {MF_STRING | MF_END, ID_FAVORITE_FIRST, u"自选股"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, ID_REFRESH_DATA, u"刷新数据      F11"},
    {MF_STRING, ID_RT_HISTORY, u"历史走势      F5"},
    {MF_STRING, ID_RT_F10, u"个股资料      F10"},
    {MF_STRING, ID_RT_F1, u"成交明细      F1"},
    {MF_STRING | MF_END, ID_RT_F2, u"分价成交      F2"},
};

// The two MF_END entries in a row at the bottom are both needed: the first ends the popup, the
// second the menu itself.
const QvMenuItem kMultiMenu[] = {
    {MF_POPUP | MF_END, 0, u"多股同列右键菜单"},
    {MF_STRING, ID_MULTI_2X2, u"2 x 2"},
    {MF_STRING, ID_MULTI_3X3, u"3 x 3"},
    {MF_STRING, ID_MULTI_2X1, u"2 x 1"},
    {MF_STRING, ID_MULTI_1X2, u"1 x 2"},
    {MF_STRING, ID_MULTI_3X2, u"3 x 2"},
    {MF_STRING, ID_MULTI_2X3, u"2 x 3"},
    {MF_STRING, ID_MULTI_4X3, u"4 x 3"},
    {MF_STRING, ID_MULTI_3X4, u"3 x 4"},
    {MF_STRING, ID_MULTI_4X4, u"4 x 4"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, ID_RT_BOARD, u"选择所在板块"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_POPUP, 0, u"加入自选股"},
    {MF_STRING | MF_END, ID_FAVORITE_FIRST, u"自选股"},
    {MF_STRING | MF_END, ID_REFRESH_DATA, u"刷新数据      F11"},
};

} // namespace

void QuotarisAddIntradayResources(HINSTANCE module)
{
    // The count covers the header row too, 13 entries here.
    QvAddMenuResource(module, 177, kRtLineMenu, sizeof(kRtLineMenu) / sizeof(kRtLineMenu[0]));
    QvAddMenuResource(module, 176, kMultiMenu, sizeof(kMultiMenu) / sizeof(kMultiMenu[0]));
}
