// The drawing tools' property pages, in dialog units of 9-point 宋体.
#include <iterator>
#include <vector>

#include "platform/Controls.h"
#include "platform/Dialog.h"
#include "platform/Resources.h"
#include "quotaris/drawtools/DrawtoolsResources.h"

void DrawtoolsAddPngResources(HINSTANCE module);

namespace {

// DS_SETFONT makes the font name and size in the template count; without it the system font would
// set the size of the dialog units.
constexpr DWORD kPage = WS_CHILD | WS_CAPTION | DS_SETFONT;
constexpr DWORD kCheck = WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;
constexpr DWORD kEdit = WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
constexpr DWORD kComboEx = WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
constexpr DWORD kGroup = WS_VISIBLE | BS_GROUPBOX;

// Shared by all pages under the same id, 1011. Its position is a placeholder that At replaces. It
// must stay above the item arrays, which copy it while they are initialised in order of
// definition.
const QvDialogItem kDefaultBox = {1011, u"Button", u"设置为缺省(&D)", 0, 0, 80, 10, kCheck, 0, nullptr};

// The item is passed by value, so the shared original keeps its zero position.
QvDialogItem At(QvDialogItem item, short x, short y)
{
    item.x = x;
    item.y = y;
    return item;
}

// Twelve level rows (check box and edit box) in two columns, then the page's switches.
std::vector<QvDialogItem> LevelRows(UINT firstCheck, const char16_t* checkText)
{
    std::vector<QvDialogItem> v;
    // The group box must stay the first item, because the pages set its caption, and one also its
    // id, through items[0].
    v.push_back({0xFFFF, u"Button", u"", 7, 5, 206, 104, kGroup, 0, nullptr});
    for (int k = 0; k < 12; ++k) {
        // Rows 0 to 5 fill the left column and 6 to 11 the right. Row 7 gets x = 114 and y = 20 +
        // 14 = 34, with its edit box at 156, 33.
        const short x = short(k < 6 ? 16 : 114), y = short(20 + (k % 6) * 14);
        // Check boxes and edit boxes take alternating ids, so a range of 24 is used. From 1054,
        // row 0 has 1054 and 1055 and row 11 has 1076 and 1077; the page's other ids have to stay
        // outside that range.
        v.push_back({firstCheck + 2 * k, u"Button", checkText, x, y, 40, 10, kCheck, 0, nullptr});
        v.push_back({firstCheck + 2 * k + 1, u"Edit", u"", short(x + 42), short(y - 1), 44, 12, kEdit, 0, nullptr});
    }
    return v;
}

// Keeps the items beside the template that points into them, so that both live equally long.
struct Page
{
    std::vector<QvDialogItem> items;
    QvDialogTemplate tmpl {};
};

Page& MakePage(Page& p, const char16_t* caption, short cx, short cy)
{
    // Stores the address and count of the items as they are now. Call it when the list is
    // complete: a later push_back could move the buffer and would not be counted. The caption is
    // kept as a pointer too, which suits the literals passed here.
    p.tmpl = {kPage, 0, 0, 0, cx, cy, caption, u"宋体", 9, p.items.data(), UINT(p.items.size())};
    return p;
}

// Global, because the addresses of their templates are handed to the resource registry. They are
// empty until BuildLevelPages has run.
Page g_arc, g_gann, g_srfan, g_support;

const QvDialogItem kArrowItems[] = {
    {0xFFFF, u"Static", u"箭头颜色:", 10, 12, 40, 10, WS_VISIBLE, 0, nullptr},
    {IDC_FIGURE_COLOUR, u"ComboBoxEx32", u"", 54, 10, 90, 120, kComboEx, 0, nullptr},
    At(kDefaultBox, 10, 34),
};
const QvDialogTemplate kArrow = {
    kPage, 0, 0, 0, 180, 60, u"指示箭头参数配置", u"宋体", 9, kArrowItems, UINT(std::size(kArrowItems))};

const QvDialogItem kSingleLineItems[] = {
    {0xFFFF, u"Button", u"直线延伸方向", 7, 7, 166, 36, kGroup, 0, nullptr},
    {1098, u"Button", u"向左", 20, 22, 50, 10, kCheck, 0, nullptr},
    {1099, u"Button", u"向右", 90, 22, 50, 10, kCheck, 0, nullptr},
    At(kDefaultBox, 10, 52),
};
const QvDialogTemplate kSingleLine = {
    kPage, 0, 0, 0, 180, 72, u"趋势线参数配置", u"宋体", 9, kSingleLineItems, UINT(std::size(kSingleLineItems))};

const QvDialogItem kStyleItems[] = {
    {0xFFFF, u"Static", u"线条种类：", 10, 12, 44, 10, WS_VISIBLE, 0, nullptr},
    {IDC_FIGURE_PENSTYLE, u"ComboBoxEx32", u"", 58, 10, 100, 120, kComboEx, 0, nullptr},
    {0xFFFF, u"Static", u"线条颜色：", 10, 32, 44, 10, WS_VISIBLE, 0, nullptr},
    {IDC_FIGURE_COLOUR, u"ComboBoxEx32", u"", 58, 30, 100, 160, kComboEx, 0, nullptr},
    {0xFFFF, u"Static", u"线条粗细：", 10, 52, 44, 10, WS_VISIBLE, 0, nullptr},
    {IDC_FIGURE_PENWIDTH, u"ComboBoxEx32", u"", 58, 50, 100, 120, kComboEx, 0, nullptr},
    At(kDefaultBox, 10, 76),
};
const QvDialogTemplate kStyle = {
    kPage, 0, 0, 0, 180, 96, u"基本线条配置框", u"宋体", 9, kStyleItems, UINT(std::size(kStyleItems))};

const QvDialogItem kTextItems[] = {
    {0xFFFF, u"Static", u"文字颜色：", 10, 12, 44, 10, WS_VISIBLE, 0, nullptr},
    {1163, u"ComboBoxEx32", u"", 58, 10, 100, 160, kComboEx, 0, nullptr},
    {0xFFFF, u"Static", u"文字大小：", 10, 32, 44, 10, WS_VISIBLE, 0, nullptr},
    {1164, u"ComboBoxEx32", u"", 58, 30, 100, 120, kComboEx, 0, nullptr},
    At(kDefaultBox, 10, 56),
};
const QvDialogTemplate kText = {
    kPage, 0, 0, 0, 180, 76, u"文字参数配置", u"宋体", 9, kTextItems, UINT(std::size(kTextItems))};

// Has to run exactly once. The pages based on LevelRows are assigned afresh, but the list of
// g_gann is only appended to, so a second run would double its controls.
void BuildLevelPages()
{
    g_arc.items = LevelRows(1054, u"");
    g_arc.items[0].text = u"在这里输入需要显示的百分比";
    g_arc.items.push_back({1160, u"Button", u"显示圆心线", 10, 114, 90, 10, kCheck, 0, nullptr});
    g_arc.items.push_back({1079, u"Button", u"显示完整的圆或者椭圆", 10, 128, 110, 10, kCheck, 0, nullptr});
    g_arc.items.push_back({1080, u"Button", u"画圆/画椭圆", 124, 114, 80, 10, kCheck, 0, nullptr});
    g_arc.items.push_back(At(kDefaultBox, 10, 144));
    MakePage(g_arc, u"阻力圆参数配置框", 220, 162);

    g_support.items = LevelRows(1134, u"");
    g_support.items[0].text = u"在这里输入需要显示的百分比";
    // Id 1160 is also used on the arc page for another switch. Ids need to be unique only within
    // one page, so code handling them must know which page it is on.
    g_support.items.push_back({1160, u"Button", u"显示线段", 10, 114, 60, 10, kCheck, 0, nullptr});
    g_support.items.push_back({1161, u"Button", u"线段左延伸", 76, 114, 60, 10, kCheck, 0, nullptr});
    g_support.items.push_back({1162, u"Button", u"线段右延伸", 142, 114, 60, 10, kCheck, 0, nullptr});
    g_support.items.push_back(At(kDefaultBox, 10, 132));
    MakePage(g_support, u"支持线参数配置框", 220, 150);

    g_srfan.items = LevelRows(1101, u"选中1");
    // Unlike the other level pages, this one gives its group box a real id, so that it can be
    // addressed at run time.
    g_srfan.items[0].id = 1100;
    g_srfan.items[0].text = u"线百分比";
    // The order of this table is the order of the items and therefore the Tab order, row by row;
    // that is why 1130 stands before 1128.
    const struct
    {
        UINT id;
        const char16_t* text;
        short x, y;
    } switches[] = {{1125, u"分割时间轴", 10, 114}, {1126, u"分割价格轴", 76, 114}, {1127, u"显示方形区域", 142, 114},
                    {1130, u"显示对角线", 10, 128}, {1128, u"隐藏时间", 76, 128},   {1129, u"隐藏价格", 142, 128}};
    for (const auto& s : switches)
        g_srfan.items.push_back({s.id, u"Button", s.text, s.x, s.y, 64, 10, kCheck, 0, nullptr});
    g_srfan.items.push_back(At(kDefaultBox, 10, 146));
    MakePage(g_srfan, u"速度阻力扇参数配置框", 220, 164);

    g_gann.items.push_back({0xFFFF, u"Button", u"江恩角度线", 7, 5, 206, 56, kGroup, 0, nullptr});
    const struct
    {
        UINT id;
        const char16_t* text;
    } lines[] = {{1084, u"1) 8x1"}, {1085, u"2) 2x1"}, {1086, u"3) 1x3"}, {1087, u"4) 4x1"}, {1088, u"5) 1x1"},
                 {1089, u"6) 1x4"}, {1090, u"7) 3x1"}, {1091, u"8) 1x2"}, {1092, u"9) 1x8"}};
    // Fills three columns from top to bottom: i = 4 gives column 1 and row 1, so x = 80 and y =
    // 31.
    for (int i = 0; i < 9; ++i)
        g_gann.items.push_back({lines[i].id, u"Button", lines[i].text, short(16 + (i / 3) * 64),
                                short(18 + (i % 3) * 13), 56, 10, kCheck, 0, nullptr});
    g_gann.items.push_back({0xFFFF, u"Button", u"方向", 7, 66, 206, 28, kGroup, 0, nullptr});
    // WS_GROUP opens the radio group, and the three buttons after it must follow directly without
    // that style. The label behind them carries WS_GROUP again and closes the group, so that
    // choosing one direction clears only the other three.
    g_gann.items.push_back({IDC_GANN_UP_LEFT, u"Button", u"左上", 16, 78, 44, 10,
                            WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 0, nullptr});
    g_gann.items.push_back(
        {IDC_GANN_UP_RIGHT, u"Button", u"右上", 64, 78, 44, 10, WS_VISIBLE | BS_AUTORADIOBUTTON, 0, nullptr});
    g_gann.items.push_back(
        {IDC_GANN_DOWN_LEFT, u"Button", u"左下", 112, 78, 44, 10, WS_VISIBLE | BS_AUTORADIOBUTTON, 0, nullptr});
    g_gann.items.push_back(
        {IDC_GANN_DOWN_RIGHT, u"Button", u"右下", 160, 78, 44, 10, WS_VISIBLE | BS_AUTORADIOBUTTON, 0, nullptr});
    g_gann.items.push_back({1097, u"Static", u"横纵轴单位比例", 10, 102, 64, 10, WS_VISIBLE | WS_GROUP, 0, nullptr});
    g_gann.items.push_back({1166, u"Edit", u"", 78, 100, 50, 12, kEdit, 0, nullptr});
    g_gann.items.push_back(At(kDefaultBox, 10, 120));
    MakePage(g_gann, u"江恩角度线配置参数框", 220, 138);
}

} // namespace

// The initialiser of the static runs on the first call only, and the language guards it against
// concurrent first calls, so calling this repeatedly registers nothing twice.
void DrawtoolsAddResources()
{
    static const bool done = [] {
        HINSTANCE module = QvRegisterResourceModule("quotaris_drawtools", false);
        // Must come before the templates are added: until then the four built pages have zeroed
        // templates without any controls.
        BuildLevelPages();
        QvAddDialogTemplate(module, IDD_FIGURE_ARC, &g_arc.tmpl);
        QvAddDialogTemplate(module, IDD_FIGURE_ARROW, &kArrow);
        QvAddDialogTemplate(module, IDD_FIGURE_GANNFAN, &g_gann.tmpl);
        QvAddDialogTemplate(module, IDD_FIGURE_SINGLELINE, &kSingleLine);
        QvAddDialogTemplate(module, IDD_FIGURE_SRFAN, &g_srfan.tmpl);
        QvAddDialogTemplate(module, IDD_FIGURE_STYLE, &kStyle);
        QvAddDialogTemplate(module, IDD_FIGURE_SUPPORTLINE, &g_support.tmpl);
        QvAddDialogTemplate(module, IDD_FIGURE_TEXT, &kText);
        DrawtoolsAddPngResources(module);
        return true;
    }();
    (void)done;
}
