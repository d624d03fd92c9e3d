/*
 * Registers four constant menu tables on the given module under ids 340 to 343. Each table is
 * flat: its first row is the titled popup, the later rows are that popup's commands, and the count
 * passed includes the title row.
 */
#include <iterator>

#include "platform/Menu.h"
#include "platform/Resources.h"
#include "quotaris/services/CommandIds.h"

// The drop-down menus of the main function bar: its pool, point and red-zone tabs, each a popup of
// the frame's pool and monitor commands.
namespace {

// MF_END closes a menu level: the popup is alone at the top, and the last command ends its list,
// so a command appended after it must take the flag over.
const QvMenuItem kPointsMenu[] = {
    {MF_POPUP | MF_END, 0, u"买卖点"},
    {MF_STRING, ID_B_POINTS_TODAY, u"今日出现B点"},
    {MF_STRING, ID_S_POINTS_TODAY, u"今日出现S点"},
    {MF_STRING, ID_B_POINTS_YESTERDAY, u"昨日出现B点"},
    {MF_STRING | MF_END, ID_S_POINTS_YESTERDAY, u"昨日出现S点"},
};

const QvMenuItem kPoolsMenu[] = {
    {MF_POPUP | MF_END, 0, u"股票池"},
    {MF_STRING, ID_POOL_MAIN_FORCE, u"主力股票池"},
    {MF_STRING, ID_POOL_SHORT_TERM, u"短线股票池"},
    {MF_STRING | MF_END, ID_POOL_STRONG, u"强势股"},
};

const QvMenuItem kRedZoneMenu[] = {
    {MF_POPUP | MF_END, 0, u"红区股"},
    {MF_STRING, ID_POOL_BAND_RED, u"波段红区股票"},
    {MF_STRING | MF_END, ID_POOL_SHORT_RED, u"短线红区股票"},
};

// Reuses two command ids of kPointsMenu, so either menu issues the same commands.
const QvMenuItem kTodayPointsMenu[] = {
    {MF_POPUP | MF_END, 0, u"今日BS点"},
    {MF_STRING, ID_B_POINTS_TODAY, u"今日出现B点"},
    {MF_STRING | MF_END, ID_S_POINTS_TODAY, u"今日出现S点"},
};

} // namespace

void QuotarisAddTabsResources(HINSTANCE module)
{
    QvAddMenuResource(module, 340, kPointsMenu, std::size(kPointsMenu));
    QvAddMenuResource(module, 341, kPoolsMenu, std::size(kPoolsMenu));
    QvAddMenuResource(module, 342, kRedZoneMenu, std::size(kRedZoneMenu));
    QvAddMenuResource(module, 343, kTodayPointsMenu, std::size(kTodayPointsMenu));
}
