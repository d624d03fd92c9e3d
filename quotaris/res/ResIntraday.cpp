#include "platform/Menu.h"
#include "platform/Resources.h"

// The menus of the intraday chart: 177 its context menu, 176 the one of the multi-stock grids.
namespace {

const QvMenuItem kRtLineMenu[] = {
    {MF_POPUP | MF_END, 0, u"分时图右键菜单"},
    {MF_STRING, 32912, u"叠加大盘指数"},
    {MF_STRING, 32913, u"显示量比指标"},
    {MF_STRING, 32925, u"显示买卖强弱"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_POPUP, 0, u"加入自选股"},
    {MF_STRING | MF_END, 3001, u"自选股"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, 33273, u"刷新数据      F11"},
    {MF_STRING, 32918, u"历史走势      F5"},
    {MF_STRING, 32919, u"个股资料      F10"},
    {MF_STRING, 32922, u"成交明细      F1"},
    {MF_STRING | MF_END, 32923, u"分价成交      F2"},
};

const QvMenuItem kMultiMenu[] = {
    {MF_POPUP | MF_END, 0, u"多股同列右键菜单"},
    {MF_STRING, 32901, u"2 x 2"},
    {MF_STRING, 32902, u"3 x 3"},
    {MF_STRING, 33478, u"2 x 1"},
    {MF_STRING, 33479, u"1 x 2"},
    {MF_STRING, 33480, u"3 x 2"},
    {MF_STRING, 33481, u"2 x 3"},
    {MF_STRING, 33482, u"4 x 3"},
    {MF_STRING, 33483, u"3 x 4"},
    {MF_STRING, 33484, u"4 x 4"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, 32903, u"选择所在板块"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_POPUP, 0, u"加入自选股"},
    {MF_STRING | MF_END, 3001, u"自选股"},
    {MF_STRING | MF_END, 33273, u"刷新数据      F11"},
};

}  // namespace

void QuotarisAddIntradayResources(HINSTANCE module)
{
    QvAddMenuResource(module, 177, kRtLineMenu, sizeof(kRtLineMenu) / sizeof(kRtLineMenu[0]));
    QvAddMenuResource(module, 176, kMultiMenu, sizeof(kMultiMenu) / sizeof(kMultiMenu[0]));
}
