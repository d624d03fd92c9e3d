// The dialog templates of the signals part of analysis/: screening progress, pool settings, B/S
// conditions, fund-flow settings, range statistics and the indicator insertion dialog; in dialog
// units of 9-point 宋体.
#include <iterator>

#include "platform/Controls.h"
#include "platform/Dialog.h"
#include "platform/ListCtrl.h"
#include "platform/Resources.h"
#include "platform/Static.h"

namespace {

// Frame of the captioned dialogs below. DS_CENTER does the placing, so their x and y are 0, and
// DS_SETFONT goes with the face and size given in each template.
constexpr DWORD kModal = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
// BS_AUTOCHECKBOX flips its own mark on a click, so dialog code has to read the state but not to
// toggle it.
constexpr DWORD kCheck = WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;
// ES_AUTOHSCROLL lets text run past the width of the box. In a multi-line edit the same flag turns
// word wrapping off, which matters where this constant is combined with ES_MULTILINE.
constexpr DWORD kEdit = WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
// CBS_DROPDOWNLIST allows choosing but no typing. The height given to such a box includes the
// opened list, hence values such as 60 or 80 in rows that are far lower. CBS_SORT is absent, so
// the choices keep the order in which they are added.
constexpr DWORD kDrop = WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL;

// 214: the screening's progress, without a caption.
const QvDialogItem kXgItems[] = {
    {1083, u"Static", u"正在进行选股操作，请稍候...", 10, 8, 220, 10, WS_VISIBLE, 0, nullptr},
    {1081, u"msctls_progress32", u"", 10, 22, 220, 10, WS_VISIBLE | WS_BORDER, 0, nullptr},
    {1082, u"Static", u"完成: %00, 预计时间: 00分00秒", 10, 38, 160, 10, WS_VISIBLE, 0, nullptr},
    {IDCANCEL, u"Button", u"取消", 180, 35, 50, 14, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, nullptr},
};
// Without caption and system menu there is no close box, so the one button is the visible way out.
// Its id is IDCANCEL, the command Esc sends as well, and as the default button it also answers
// Enter: both keys cancel the screening.
const QvDialogTemplate kXg = {WS_POPUP | WS_BORDER | DS_SETFONT | DS_CENTER,
                              0,
                              0,
                              0,
                              240,
                              56,
                              u"",
                              u"宋体",
                              9,
                              kXgItems,
                              UINT(std::size(kXgItems))};

// 300: the stock-pool settings.
const QvDialogItem kPoolItems[] = {
    {0xFFFF, u"Static", u"B点前天数:", 10, 10, 50, 10, WS_VISIBLE, 0, nullptr},
    {1127, u"Edit", u"3", 64, 8, 30, 13, kEdit | ES_NUMBER, 0, nullptr},
    {1134, u"Button", u"QS Range", 10, 28, 50, 10, kCheck, 0, nullptr},
    {1135, u"Edit", u"1", 64, 26, 30, 13, kEdit, 0, nullptr},
    {0xFFFF, u"Static", u"-", 98, 28, 6, 10, WS_VISIBLE, 0, nullptr},
    {1136, u"Edit", u"100", 106, 26, 30, 13, kEdit, 0, nullptr},
    {1131, u"Button", u"MainQSValue:", 10, 46, 60, 10, kCheck, 0, nullptr},
    {1129, u"Edit", u"0", 74, 44, 30, 13, kEdit, 0, nullptr},
    {1137, u"Button", u"用区间", 110, 46, 40, 10, kCheck, 0, nullptr},
    {1133, u"Button", u"SubQSValue:", 10, 64, 60, 10, kCheck, 0, nullptr},
    {1130, u"Edit", u"0", 74, 62, 30, 13, kEdit, 0, nullptr},
    {1138, u"Button", u"用区间", 110, 64, 40, 10, kCheck, 0, nullptr},
    {0xFFFF, u"Static", u"Sub/Main:", 10, 82, 50, 10, WS_VISIBLE, 0, nullptr},
    {1128, u"ComboBox", nullptr, 64, 80, 60, 60, kDrop, 0, u"不比较\n>=\n>"},
    {1141, u"Button", u"生命线向上", 10, 100, 70, 10, kCheck, 0, nullptr},
    {1144, u"Button", u"使用短线密码", 90, 100, 70, 10, kCheck, 0, nullptr},
    {1145, u"Button", u"仅用当日B点", 10, 114, 70, 10, kCheck, 0, nullptr},
    {1146, u"Button", u"检查机构资金流", 90, 114, 70, 10, kCheck, 0, nullptr},
    {IDOK, u"Button", u"确定", 40, 134, 50, 14, WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 0, nullptr},
    {IDCANCEL, u"Button", u"取消", 100, 134, 50, 14, WS_VISIBLE | WS_TABSTOP, 0, nullptr},
};
// The day count 1127 has ES_NUMBER and takes typed digits only, while the value boxes use plain
// kEdit and so let a sign, a decimal point or other text through to whoever reads them. 1135 and
// 1136 are the two ends of one range and start as 1 and 100. The choices of 1128 are separated by
// newlines and count from 0: 不比较 is 0, ">=" is 1 and ">" is 2, so reordering them changes what an
// index means.
const QvDialogTemplate kPool = {
    kModal, 0, 0, 0, 180, 156, u"股票池设置", u"宋体", 9, kPoolItems, UINT(std::size(kPoolItems))};

// 294: the B/S screening conditions.
const QvDialogItem kBsItems[] = {
    {0xFFFF, u"Button", u"时间范围", 7, 5, 236, 48, WS_VISIBLE | BS_GROUPBOX, 0, nullptr},
    {1122, u"Button", u"最近交易天数", 14, 18, 64, 10, WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 0,
     nullptr},
    {1124, u"Edit", u"1", 80, 16, 30, 13, kEdit | ES_NUMBER, 0, nullptr},
    {0xFFFF, u"Static", u"(天)", 114, 18, 20, 10, WS_VISIBLE, 0, nullptr},
    {1123, u"Button", u"从", 14, 36, 20, 10, WS_VISIBLE | BS_AUTORADIOBUTTON, 0, nullptr},
    {1120, u"SysDateTimePick32", u"", 36, 34, 80, 13, WS_VISIBLE | WS_TABSTOP, 0, nullptr},
    {0xFFFF, u"Static", u"到", 120, 36, 12, 10, WS_VISIBLE, 0, nullptr},
    {1121, u"SysDateTimePick32", u"", 134, 34, 80, 13, WS_VISIBLE | WS_TABSTOP, 0, nullptr},
    {0xFFFF, u"Button", u"条件设置", 7, 58, 236, 96, WS_VISIBLE | BS_GROUPBOX, 0, nullptr},
    {0xFFFF, u"Static", u"在此期间：", 14, 70, 50, 10, WS_VISIBLE, 0, nullptr},
    {1114, u"Button", u"在此期间", 14, 84, 50, 10, kCheck, 0, nullptr},
    {0xFFFF, u"Static", u"B点", 66, 84, 16, 10, WS_VISIBLE, 0, nullptr},
    {1116, u"ComboBox", nullptr, 84, 82, 60, 80, kDrop, 0, u"发出\n未发出\n出现\n未出现\n处于\n不处于"},
    {1119, u"ComboBox", nullptr, 150, 82, 50, 60, kDrop, 0, u"之前\n之后"},
    {1115, u"Button", u"在此期间", 14, 100, 50, 10, kCheck, 0, nullptr},
    {0xFFFF, u"Static", u"S点", 66, 100, 16, 10, WS_VISIBLE, 0, nullptr},
    {1117, u"ComboBox", nullptr, 84, 98, 60, 80, kDrop, 0, u"发出\n未发出\n出现\n未出现\n处于\n不处于"},
    {1118, u"Button", u"B点先出现", 14, 116, 60, 10, kCheck, 0, nullptr},
    {1125, u"Button", u"S点先出现", 84, 116, 60, 10, kCheck, 0, nullptr},
    {1141, u"Button", u"Kavor生命线", 14, 134, 60, 10, kCheck, 0, nullptr},
    {1126, u"ComboBox", nullptr, 84, 132, 60, 60, kDrop, 0, u"向下趋势\n震荡趋势\n向上趋势"},
    {1113, u"Static", u"", 7, 158, 236, 32, WS_VISIBLE, 0, nullptr},
    {IDOK, u"Button", u"确定", 70, 194, 50, 14, WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 0, nullptr},
    {IDCANCEL, u"Button", u"取消", 130, 194, 50, 14, WS_VISIBLE | WS_TABSTOP, 0, nullptr},
};
// The radio buttons 1122 and 1123 exclude each other because 1122 opens a group with WS_GROUP and
// no item between them opens another; a WS_GROUP added there would let both be set. Combo boxes
// 1116 and 1117 hold the same six choices as pairs of a statement and its negation: 发出 is 0 and
// 未发出 1, 处于 is 4 and 不处于 5. 1118 and 1125 are check boxes, so the template alone does not make
// them exclusive.
const QvDialogTemplate kBs = {
    kModal, 0, 0, 0, 250, 214, u"B/S选股条件", u"宋体", 9, kBsItems, UINT(std::size(kBsItems))};

// 326: the fund-flow monitor's settings.
const QvDialogItem kZjlItems[] = {
    {0xFFFF, u"Button", u"机构资金流监测", 7, 5, 176, 72, WS_VISIBLE | BS_GROUPBOX, 0, nullptr},
    {1141, u"Button", u"流入", 16, 20, 50, 10, kCheck, 0, nullptr},
    {1153, u"Button", u"流出", 90, 20, 50, 10, kCheck, 0, nullptr},
    {1035, u"Button", u"沪深A股", 16, 38, 50, 10, WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 0, nullptr},
    {1154, u"Button", u"自选股", 90, 38, 50, 10, WS_VISIBLE | BS_AUTORADIOBUTTON, 0, nullptr},
    {1155, u"Button", u"在列表中显示主力", 16, 56, 90, 10, kCheck | WS_GROUP, 0, nullptr},
    {1045, u"Button", u"添加监测对象", 110, 54, 66, 14, WS_VISIBLE | WS_TABSTOP, 0, nullptr},
    {IDOK, u"Button", u"确定", 40, 84, 50, 14, WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 0, nullptr},
    {IDCANCEL, u"Button", u"取消", 100, 84, 50, 14, WS_VISIBLE | WS_TABSTOP, 0, nullptr},
};
// 流入 and 流出 are independent check boxes, whereas 沪深A股 and 自选股 form a radio group, opened by
// WS_GROUP on 1035 and ended by WS_GROUP on 1155. Id 1141 means 流入 here, 生命线向上 in the stock-pool
// dialog and Kavor生命线 in the B/S dialog, so code for one dialog cannot be carried over by id.
const QvDialogTemplate kZjl = {
    kModal, 0, 0, 0, 190, 106, u"资金流监测设置", u"宋体", 9, kZjlItems, UINT(std::size(kZjlItems))};

// 183: the range statistics.
const QvDialogItem kRangeItems[] = {
    {0xFFFF, u"Static", u"开始日期：", 10, 10, 44, 10, WS_VISIBLE, 0, nullptr},
    {1045, u"Button", u"<", 56, 8, 12, 12, WS_VISIBLE | WS_TABSTOP | BS_NOTIFY, 0, nullptr},
    {1031, u"Static", u"", 70, 10, 50, 10, WS_VISIBLE, 0, nullptr},
    {1047, u"Button", u">", 122, 8, 12, 12, WS_VISIBLE | WS_TABSTOP, 0, nullptr},
    {0xFFFF, u"Static", u"结束日期：", 150, 10, 44, 10, WS_VISIBLE, 0, nullptr},
    {1048, u"Button", u"<", 196, 8, 12, 12, WS_VISIBLE | WS_TABSTOP, 0, nullptr},
    {1032, u"Static", u"", 210, 10, 50, 10, WS_VISIBLE, 0, nullptr},
    {1049, u"Button", u">", 262, 8, 12, 12, WS_VISIBLE | WS_TABSTOP, 0, nullptr},
    {0xFFFF, u"Static", u"K线个数：", 10, 28, 44, 10, WS_VISIBLE, 0, nullptr},
    {1035, u"Static", u"", 56, 28, 60, 10, WS_VISIBLE, 0, nullptr},
    {0xFFFF, u"Static", u"最低价：", 120, 28, 36, 10, WS_VISIBLE, 0, nullptr},
    {1036, u"Static", u"", 158, 28, 40, 10, WS_VISIBLE, 0, nullptr},
    {0xFFFF, u"Static", u"最高价：", 200, 28, 36, 10, WS_VISIBLE, 0, nullptr},
    {1037, u"Static", u"", 238, 28, 40, 10, WS_VISIBLE, 0, nullptr},
    {0xFFFF, u"Static", u"均价：", 10, 44, 44, 10, WS_VISIBLE, 0, nullptr},
    {1038, u"Static", u"", 56, 44, 60, 10, WS_VISIBLE, 0, nullptr},
    {0xFFFF, u"Static", u"总手：", 120, 44, 36, 10, WS_VISIBLE, 0, nullptr},
    {1039, u"Static", u"", 158, 44, 40, 10, WS_VISIBLE, 0, nullptr},
    {0xFFFF, u"Static", u"总金额：", 200, 44, 36, 10, WS_VISIBLE, 0, nullptr},
    {1040, u"Static", u"", 238, 44, 44, 10, WS_VISIBLE, 0, nullptr},
    {0xFFFF, u"Static", u"换手率：", 10, 60, 44, 10, WS_VISIBLE, 0, nullptr},
    {1041, u"Static", u"", 56, 60, 60, 10, WS_VISIBLE, 0, nullptr},
    {0xFFFF, u"Static", u"振幅：", 120, 60, 36, 10, WS_VISIBLE, 0, nullptr},
    {1042, u"Static", u"", 158, 60, 40, 10, WS_VISIBLE, 0, nullptr},
    {0xFFFF, u"Static", u"涨幅：", 200, 60, 36, 10, WS_VISIBLE, 0, nullptr},
    {1043, u"Static", u"", 238, 60, 40, 10, WS_VISIBLE, 0, nullptr},
    {0xFFFF, u"Static", u"同期大盘涨幅：", 10, 76, 60, 10, WS_VISIBLE, 0, nullptr},
    {1044, u"Static", u"", 72, 76, 60, 10, WS_VISIBLE, 0, nullptr},
    {0xFFFF, u"Static", u"区域交易提示明细：", 10, 94, 100, 10, WS_VISIBLE, 0, nullptr},
    {1112, u"SysListView32", u"", 10, 106, 270, 90, WS_VISIBLE | WS_BORDER | LVS_REPORT | LVS_SINGLESEL, 0, nullptr},
    {1046, u"Static", u"", 10, 200, 270, 10, WS_VISIBLE, 0, nullptr},
    {IDOK, u"Button", u"确定", 120, 214, 50, 14, WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 0, nullptr},
};
// The ids do not follow the layout. 1045 and 1047 step the start date shown in 1031, 1048 and 1049
// the end date in 1032, but 1046 is the text line under the list. The other values are empty
// statics to the right of their 0xFFFF labels. There is no cancel button, yet Esc and the close
// box still send IDCANCEL.
const QvDialogTemplate kRange = {
    kModal, 0, 0, 0, 290, 236, u"区域统计", u"宋体", 9, kRangeItems, UINT(std::size(kRangeItems))};

// 186: the indicators to insert, with the user's own note of the selected one.
const QvDialogItem kInsertItems[] = {
    {1034, u"Static", u"", 10, 8, 200, 10, WS_VISIBLE, 0, nullptr},
    {1033, u"SysListView32", u"", 10, 20, 200, 140,
     WS_VISIBLE | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS, 0, nullptr},
    {1113, u"Button", u"我的注释(%s)", 218, 4, 130, 156, WS_VISIBLE | BS_GROUPBOX, 0, nullptr},
    {1126, u"Static", u"我的注释(%s):", 224, 16, 118, 10, 0, 0, nullptr},
    {1018, u"Edit", u"", 224, 18, 118, 136,
     WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL, 0, nullptr},
    {IDOK, u"Button", u"确定", 110, 166, 50, 14, WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 0, nullptr},
    {IDCANCEL, u"Button", u"取消", 170, 166, 50, 14, WS_VISIBLE | WS_TABSTOP, 0, nullptr},
};
// The %s in the captions of 1113 and 1126 appears as it stands until code sets the text. 1126 is
// created hidden, as its style is 0, and its place overlaps the edit. In the note edit 1018,
// ES_WANTRETURN makes Enter start a new line instead of pressing OK, and lines wrap because
// ES_AUTOHSCROLL is left out.
const QvDialogTemplate kInsert = {
    kModal, 0, 0, 0, 356, 188, u"技术分析指标", u"宋体", 9, kInsertItems, UINT(std::size(kInsertItems))};

// 165, 166, 167: the pages of the indicator settings sheet.
constexpr DWORD kPage = WS_CHILD | WS_CAPTION | DS_SETFONT;
// A mnemonic on a static passes the focus to the next control in item order: Alt+P reaches list
// 1009 and Alt+S box 1010 just because each follows its label directly. An item put between them
// would break the shortcut. LBS_NOTIFY is needed for the list to report that another line was
// selected.
const QvDialogItem kAttColorItems[] = {
    {0xFFFF, u"Static", u"技术分析线:(&P)", 8, 8, 90, 10, WS_VISIBLE, 0, nullptr},
    {1009, u"ListBox", u"", 8, 20, 96, 100, WS_VISIBLE | WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY, 0, nullptr},
    {0xFFFF, u"Static", u"选择颜色:(&S)", 114, 8, 90, 10, WS_VISIBLE, 0, nullptr},
    {1010, u"ComboBoxEx32", u"", 114, 20, 110, 120, WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL, 0,
     nullptr},
    {0xFFFF, u"Static", u"线条种类:", 114, 40, 90, 10, WS_VISIBLE, 0, nullptr},
    {1012, u"ComboBoxEx32", u"", 114, 52, 110, 90, WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL, 0, nullptr},
    {0xFFFF, u"Static", u"线条粗细:", 114, 72, 90, 10, WS_VISIBLE, 0, nullptr},
    {1013, u"ComboBoxEx32", u"", 114, 84, 110, 100, WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL, 0,
     nullptr},
    {1011, u"Button", u"设置为缺省(&D)", 114, 108, 100, 10, kCheck, 0, nullptr},
};
// The three pages have the same size, 234 by 130, so switching tabs does not call for another
// sheet size. They hold no OK or Cancel, since a property sheet supplies these itself, and it uses
// the title of a page as the label of its tab.
const QvDialogTemplate kAttColor = {
    kPage, 0, 0, 0, 234, 130, u"颜色", u"宋体", 9, kAttColorItems, UINT(std::size(kAttColorItems))};

// The ids 1113 and 1018 match the note box and note edit of the insertion dialog, and the edit has
// the same styles: Enter adds a line and long lines wrap.
const QvDialogItem kAttNoteItems[] = {
    {1113, u"Button", u"我的注释(%s)", 6, 4, 222, 122, WS_VISIBLE | BS_GROUPBOX, 0, nullptr},
    {1018, u"Edit", u"", 12, 16, 210, 104,
     WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL, 0, nullptr},
};
const QvDialogTemplate kAttNote = {
    kPage, 0, 0, 0, 234, 130, u"注释", u"宋体", 9, kAttNoteItems, UINT(std::size(kAttNoteItems))};

// The label with &M must stay right before edit 1014, which Alt+M is meant to reach. The edit has
// no ES_NUMBER, so decimals can be typed, but so can text that is not a number. LVS_SHOWSELALWAYS
// keeps the selected row marked while the focus is in the edit.
const QvDialogItem kAttParamItems[] = {
    {1015, u"SysListView32", u"", 8, 8, 218, 84,
     WS_VISIBLE | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS, 0, nullptr},
    {0xFFFF, u"Static", u"调整参数:(&M)", 8, 100, 56, 10, WS_VISIBLE, 0, nullptr},
    {1014, u"Edit", u"", 66, 98, 50, 13, kEdit, 0, nullptr},
    {1011, u"Button", u"设置为缺省(&D)", 130, 100, 90, 10, kCheck, 0, nullptr},
};
// Check box 1011 has the same id and caption as on the colour page. The two are separate controls
// on separate pages, each with its own state.
const QvDialogTemplate kAttParam = {
    kPage, 0, 0, 0, 234, 130, u"参数", u"宋体", 9, kAttParamItems, UINT(std::size(kAttParamItems))};

// 164, 168, 169: the indicator group dialogs.
const QvDialogItem kRenameGroupItems[] = {
    {0xFFFF, u"Static", u"名称:", 10, 10, 30, 10, WS_VISIBLE, 0, nullptr},
    {1021, u"Edit", u"", 44, 8, 150, 13, kEdit, 0, nullptr},
    {0xFFFF, u"Static", u"注释:", 10, 28, 30, 10, WS_VISIBLE, 0, nullptr},
    {1018, u"Edit", u"", 44, 26, 150, 40, kEdit | ES_MULTILINE | ES_AUTOVSCROLL, 0, nullptr},
    {IDOK, u"Button", u"确定", 50, 74, 50, 14, WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 0, nullptr},
    {IDCANCEL, u"Button", u"取消", 110, 74, 50, 14, WS_VISIBLE | WS_TABSTOP, 0, nullptr},
};
// The note edit is multi-line but built on kEdit, so long lines scroll sideways instead of
// wrapping. It also lacks ES_WANTRETURN: Enter presses the default button, and a line break takes
// Ctrl+Enter.
const QvDialogTemplate kRenameGroup = {
    kModal, 0, 0, 0, 204, 96, u"重命名技术指标组", u"宋体", 9, kRenameGroupItems, UINT(std::size(kRenameGroupItems))};

// Name and note use 1021 and 1018 as in the rename dialog, but the note is a single line here.
const QvDialogItem kSaveGroupItems[] = {
    {0xFFFF, u"Static", u"名称:", 8, 10, 30, 10, WS_VISIBLE, 0, nullptr},
    {1021, u"Edit", u"", 40, 8, 120, 13, kEdit, 0, nullptr},
    {0xFFFF, u"Static", u"注释:", 8, 28, 30, 10, WS_VISIBLE, 0, nullptr},
    {1018, u"Edit", u"", 40, 26, 120, 13, kEdit, 0, nullptr},
    {1017, u"SysListView32", u"", 170, 8, 110, 96, WS_VISIBLE | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL, 0,
     nullptr},
    {1016, u"SysListView32", u"", 8, 46, 156, 58, WS_VISIBLE | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL, 0,
     nullptr},
    {1022, u"Button", u"自动插入到新建的图表分析窗口中(&D)", 8, 110, 180, 10, kCheck, 0, nullptr},
    {IDOK, u"Button", u"确定", 170, 126, 50, 14, WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 0, nullptr},
    {IDCANCEL, u"Button", u"取消", 230, 126, 50, 14, WS_VISIBLE | WS_TABSTOP, 0, nullptr},
};
// Both lists start without columns or rows; in report view nothing shows until columns have been
// inserted. The right-hand list ends at 280 and the buttons end there too, which leaves 8 units of
// the 288.
const QvDialogTemplate kSaveGroup = {
    kModal, 0, 0, 0, 288, 148, u"保存一组技术指标", u"宋体", 9, kSaveGroupItems, UINT(std::size(kSaveGroupItems))};

// ES_READONLY on 1018 bars typing but still allows selecting and copying. List 1017 has no
// WS_TABSTOP, so Tab passes it by, unlike its namesake in the save dialog. Combo box 1019 comes
// without choices and is empty until code fills it.
const QvDialogItem kManageGroupItems[] = {
    {1016, u"SysListView32", u"", 8, 8, 180, 96,
     WS_VISIBLE | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS, 0, nullptr},
    {1017, u"SysListView32", u"", 196, 8, 90, 96, WS_VISIBLE | WS_BORDER | LVS_REPORT | LVS_SINGLESEL, 0, nullptr},
    {0xFFFF, u"Static", u"注释:", 8, 112, 30, 10, WS_VISIBLE, 0, nullptr},
    {1018, u"Edit", u"", 40, 110, 148, 13, kEdit | ES_READONLY, 0, nullptr},
    {0xFFFF, u"Static", u"默认:", 8, 130, 30, 10, WS_VISIBLE, 0, nullptr},
    {1019, u"ComboBox", nullptr, 40, 128, 148, 80, kDrop, 0, nullptr},
    {1023, u"Button", u"删除(&E)", 196, 108, 44, 14, WS_VISIBLE | WS_TABSTOP, 0, nullptr},
    {1024, u"Button", u"重命名(&R)", 244, 108, 44, 14, WS_VISIBLE | WS_TABSTOP, 0, nullptr},
    {IDOK, u"Button", u"确定", 180, 148, 50, 14, WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 0, nullptr},
    {IDCANCEL, u"Button", u"取消", 238, 148, 50, 14, WS_VISIBLE | WS_TABSTOP, 0, nullptr},
};
// 1023 and 1024 have access keys, Alt+E and Alt+R, so another control here needs a different
// letter.
const QvDialogTemplate kManageGroup = {
    kModal, 0, 0, 0, 296, 170, u"管理技术指标组", u"宋体", 9, kManageGroupItems, UINT(std::size(kManageGroupItems))};

} // namespace

// The menus, string tables and dialog templates of the analysis/ part named Signals.
void QuotarisAddSignalsResources(HINSTANCE module)
{
    // The pairing of id and template exists here alone, as a template does not contain its own
    // number. The pointers refer to constants at namespace scope and stay valid for the whole run.
    QvAddDialogTemplate(module, 214, &kXg);
    QvAddDialogTemplate(module, 300, &kPool);
    QvAddDialogTemplate(module, 294, &kBs);
    QvAddDialogTemplate(module, 326, &kZjl);
    QvAddDialogTemplate(module, 183, &kRange);
    QvAddDialogTemplate(module, 186, &kInsert);
    // The next three are child pages for a sheet, built with kPage instead of kModal: they have no
    // frame or buttons to stand as dialogs of their own.
    QvAddDialogTemplate(module, 165, &kAttColor);
    QvAddDialogTemplate(module, 166, &kAttNote);
    QvAddDialogTemplate(module, 167, &kAttParam);
    // The group dialogs are not numbered in one run: 164 is the rename dialog, while 165 to 167
    // between it and 168 belong to the settings pages.
    QvAddDialogTemplate(module, 164, &kRenameGroup);
    QvAddDialogTemplate(module, 168, &kSaveGroup);
    QvAddDialogTemplate(module, 169, &kManageGroup);
}
