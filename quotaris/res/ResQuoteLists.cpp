// The quote lists' menus and dialog templates: the list's three right-button menus, the intraday
// chart's two (their commands are the chart's; the multi-stock grid sets 176), the board picker
// (174), the favourite-folder editor (206) and its name dialog (207).
#include <iterator>

#include "platform/Controls.h"
#include "platform/Dialog.h"
#include "platform/ListCtrl.h"
#include "platform/Menu.h"
#include "platform/Resources.h"
#include "platform/TreeCtrl.h"
#include "quotaris/quotes/BanKuaiEditDlg.h"
#include "quotaris/services/CommandIds.h"

namespace {

// 181: lists of securities. Its first item becomes the folders' popup when it shows.
const QvMenuItem kListMenu[] = {
    {MF_POPUP | MF_END, 0, u"列表右键菜单"},
    {MF_STRING, ID_LIST_ADDFAVORITE, u"加入自选股"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, ID_LIST_OPENANALYSIS, u"进入个股分析"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, ID_LIST_PAGEUP, u"上一页   "},
    {MF_STRING, ID_LIST_PAGEDOWN, u"下一页"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING | MF_END, ID_LIST_MULTISTOCK, u"多股同列"},
};

// 191: favourite folders.
const QvMenuItem kFavoriteListMenu[] = {
    {MF_POPUP | MF_END, 0, u"自选股右键菜单"},
    {MF_STRING, ID_LIST_REMOVEFAVORITE, u"从自选股中删除"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, ID_LIST_OPENANALYSIS, u"进入个股分析"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, ID_LIST_PAGEUP, u"上一页"},
    {MF_STRING, ID_LIST_PAGEDOWN, u"下一页"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING | MF_END, ID_LIST_MULTISTOCK, u"多股同列"},
};

// 198: the boards of one board type.
const QvMenuItem kBoardListMenu[] = {
    {MF_POPUP | MF_END, 0, u"板块右键菜单"},
    {MF_STRING, ID_LIST_OPENANALYSIS, u"进入个股分析"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, ID_LIST_PAGEUP, u"上一页   "},
    {MF_STRING, ID_LIST_PAGEDOWN, u"下一页"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING | MF_END, ID_LIST_MULTISTOCK, u"多股同列"},
};

// 177: the intraday chart. "加入自选股" is filled with the folders by the main frame.
const QvMenuItem kIntradayMenu[] = {
    {MF_POPUP | MF_END, 0, u"分时图右键菜单"},           {MF_POPUP, 0, u"加入自选股"},
    {MF_STRING | MF_END, ID_FAVORITE_FIRST, u"自选股"},  {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, ID_RT_OVERLAY, u"叠加大盘指数"},         {MF_STRING, ID_RT_RATIO, u"显示量比指标"},
    {MF_STRING, ID_RT_FORCE, u"显示买卖强弱"},           {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, ID_REFRESH_DATA, u"刷新数据      F11"},  {MF_STRING, ID_RT_HISTORY, u"历史走势      F5"},
    {MF_STRING, ID_RT_F10, u"个股资料      F10"},        {MF_STRING, ID_RT_F1, u"成交明细      F1"},
    {MF_STRING | MF_END, ID_RT_F2, u"分价成交      F2"},
};

// 176: a cell of the multi-stock grid.
const QvMenuItem kMultiStockMenu[] = {
    {MF_POPUP | MF_END, 0, u"多股同列右键菜单"},
    {MF_POPUP, 0, u"加入自选股"},
    {MF_STRING | MF_END, ID_FAVORITE_FIRST, u"自选股"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, ID_RT_HISTORY, u"历史走势      F5"},
    {MF_STRING, ID_RT_F10, u"个股资料      F10"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, ID_MULTI_2X1, u"2 x 1"},
    {MF_STRING, ID_MULTI_1X2, u"1 x 2"},
    {MF_STRING, ID_MULTI_2X2, u"2 x 2"},
    {MF_STRING, ID_MULTI_3X2, u"3 x 2"},
    {MF_STRING, ID_MULTI_2X3, u"2 x 3"},
    {MF_STRING, ID_MULTI_3X3, u"3 x 3"},
    {MF_STRING, ID_MULTI_4X3, u"4 x 3"},
    {MF_STRING, ID_MULTI_3X4, u"3 x 4"},
    {MF_STRING, ID_MULTI_4X4, u"4 x 4"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING | MF_END, ID_RT_BOARD, u"选择所在板块"},
};

// Shared by the three dialogs below. DS_SETFONT announces the face and point size that the
// templates carry, and DS_CENTER places the window, which is why their x and y stay 0.
constexpr DWORD kModal = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
// Also the base of the edits and the list box below, not of buttons alone. A button with no
// further style is a plain push button, since BS_PUSHBUTTON is 0.
constexpr DWORD kButton = WS_VISIBLE | WS_TABSTOP;

// TVS_SHOWSELALWAYS keeps the chosen board marked when the focus moves from the tree to a button.
// The margins are even: the tree spans 7 to 157 of 164 units, and the buttons run from 20 to 144,
// leaving 20 on either side.
const QvDialogItem kPickerItems[] = {
    {1026, u"SysTreeView32", u"", 7, 7, 150, 200,
     WS_VISIBLE | WS_TABSTOP | WS_BORDER | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS, 0,
     nullptr},
    {IDOK, u"Button", u"确定", 20, 214, 50, 14, kButton | WS_GROUP | BS_DEFPUSHBUTTON, 0, nullptr},
    {IDCANCEL, u"Button", u"取消", 94, 214, 50, 14, kButton, 0, nullptr},
};
// The item count is taken from the array, so a control added above is counted without an edit
// here. The same holds for the other templates.
const QvDialogTemplate kPicker = {
    kModal, 0, 0, 0, 164, 236, u"请选择板块", u"宋体", 9, kPickerItems, UINT(std::size(kPickerItems))};

// Three columns of 120 units start at 5, 130 and 255 with gaps of 5, which leaves a margin of 5 in
// the width of 380; widening one means moving those to its right. The order of the items is also
// the tab order. Items numbered 0xFFFF share that id and so cannot be looked up one by one.
// IDC_MOVE_UP and IDC_MOVE_DOWN lack WS_VISIBLE and are disabled, so they stay unseen unless code
// shows and enables them.
const QvDialogItem kEditorItems[] = {
    {0xFFFF, u"Button", u"编辑文件夹:", 5, 4, 120, 226, WS_VISIBLE | BS_GROUPBOX, 0, nullptr},
    {1026, u"SysTreeView32", u"", 10, 16, 110, 170,
     WS_VISIBLE | WS_TABSTOP | WS_BORDER | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS, 0, nullptr},
    {IDC_NEW_FOLDER, u"Button", u"新建文件夹", 10, 192, 52, 14, kButton, 0, nullptr},
    {IDC_DELETE_FOLDER, u"Button", u"删除文件夹", 68, 192, 52, 14, kButton, 0, nullptr},
    {IDC_RENAME_FOLDER, u"Button", u"修改文件夹", 10, 210, 52, 14, kButton, 0, nullptr},
    {0xFFFF, u"Button", u"编辑自选股:", 130, 4, 120, 226, WS_VISIBLE | BS_GROUPBOX, 0, nullptr},
    {1054, u"SysListView32", u"", 135, 16, 110, 170,
     WS_VISIBLE | WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SINGLESEL | LVS_SHOWSELALWAYS, 0,
     nullptr},
    {IDC_REMOVE_MEMBER, u"Button", u"删除", 135, 192, 52, 14, kButton, 0, nullptr},
    {IDC_CLEAR_MEMBERS, u"Button", u"清空", 193, 192, 52, 14, kButton, 0, nullptr},
    {IDC_MOVE_UP, u"Button", u"上移", 135, 210, 52, 14, WS_TABSTOP | WS_DISABLED, 0, nullptr},
    {IDC_MOVE_DOWN, u"Button", u"下移", 193, 210, 52, 14, WS_TABSTOP | WS_DISABLED, 0, nullptr},
    {0xFFFF, u"Button", u"输入股票代码:", 255, 4, 120, 226, WS_VISIBLE | BS_GROUPBOX, 0, nullptr},
    {1057, u"Edit", u"", 260, 16, 110, 13, kButton | WS_BORDER | ES_AUTOHSCROLL | ES_UPPERCASE, 0, nullptr},
    {1056, u"ListBox", u"", 260, 34, 110, 152, kButton | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_SORT, 0, nullptr},
    {IDC_ADD_MEMBER, u"Button", u"添加", 260, 192, 52, 14, kButton, 0, nullptr},
    {IDOK, u"Button", u"确定", 260, 236, 52, 14, kButton | WS_GROUP | BS_DEFPUSHBUTTON, 0, nullptr},
    {IDCANCEL, u"Button", u"取消", 318, 236, 52, 14, kButton, 0, nullptr},
};
// Styles that its code has to reckon with: ES_UPPERCASE turns typed letters in 1057 into capitals,
// LBS_SORT orders strings added to 1056, so a row's index need not follow the order of adding, and
// LBS_NOTIFY is what makes that list report selections and double clicks. List 1054 is in report
// view with its header hidden, yet it still needs a column before rows can show.
const QvDialogTemplate kEditor = {
    kModal, 0, 0, 0, 380, 256, u"设置自选股", u"宋体", 9, kEditorItems, UINT(std::size(kEditorItems))};

// ES_AUTOHSCROLL lets the name grow beyond the visible 110 units; the template itself sets no
// limit on its length and does not stop an empty one.
const QvDialogItem kNameItems[] = {
    {0xFFFF, u"Static", u"板块名称：", 10, 12, 44, 10, WS_VISIBLE, 0, nullptr},
    {1068, u"Edit", u"", 56, 10, 110, 13, kButton | WS_BORDER | ES_AUTOHSCROLL, 0, nullptr},
    {IDOK, u"Button", u"确定", 40, 34, 50, 14, kButton | WS_GROUP | BS_DEFPUSHBUTTON, 0, nullptr},
    {IDCANCEL, u"Button", u"取消", 100, 34, 50, 14, kButton, 0, nullptr},
};
// OK is the default button, so Enter in the single-line edit confirms the name.
const QvDialogTemplate kName = {
    kModal, 0, 0, 0, 180, 56, u"请输入板块名称", u"宋体", 9, kNameItems, UINT(std::size(kNameItems))};

} // namespace

// Templates are passed by address. They and their item arrays are namespace-scope constants, so
// the pointers stay valid for the whole run; a template built in a local variable would not give
// that.
void QuotarisAddQuoteListsResources(HINSTANCE module)
{
    // The three list menus share the ID_LIST_ commands for opening, paging and the multi-stock
    // view, and differ in the favourites entry: add in 181, remove in 191, none in 198.
    QvAddMenuResource(module, 181, kListMenu, std::size(kListMenu));
    QvAddMenuResource(module, 191, kFavoriteListMenu, std::size(kFavoriteListMenu));
    QvAddMenuResource(module, 198, kBoardListMenu, std::size(kBoardListMenu));
    // In this menu and the next the favourites popup holds one entry, ID_FAVORITE_FIRST. A popup
    // needs at least one entry to carry its MF_END; without it the following rows would be read as
    // part of the popup.
    QvAddMenuResource(module, 177, kIntradayMenu, std::size(kIntradayMenu));
    QvAddMenuResource(module, 176, kMultiStockMenu, std::size(kMultiStockMenu));
    // Tree id 1026 occurs in both the picker and the folder editor. Control ids need to be unique
    // within one dialog, not across dialogs.
    QvAddDialogTemplate(module, 174, &kPicker);
    QvAddDialogTemplate(module, 206, &kEditor);
    QvAddDialogTemplate(module, 207, &kName);
}
