#include <iterator>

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
    for (const auto& p : kToolPrompts)
        QvAddStringResource(module, p.id, p.text);
    // The chart's cross cursor is drawn as a PNG among the program's bitmaps.
    size_t size = 0;
    if (const void* png = QvFindResource(module, RT_BITMAP, 284, &size, nullptr))
        QvAddCursorResource(module, 284, static_cast<const unsigned char*>(png), size, 16, 16);
}
