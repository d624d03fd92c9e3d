// The updater's dialog templates, registered with the library's resource module at load.
#include "platform/Controls.h"
#include "platform/Dialog.h"

namespace {

// The texts of 1003 and 1005 are empty here and have to be set at run time. Rows run from x = 7 to
// 7 + 269 = 276, which leaves the same margin of 7 in the template's width of 283; the exit button
// ends there too, at 224 + 52.
const QvDialogItem kUpdateItems[] = {
    {1003, u"Static", u"", 7, 9, 269, 24, WS_VISIBLE, 0, nullptr},
    {1000, u"msctls_progress32", u"", 7, 37, 269, 10, WS_VISIBLE, 0, nullptr},
    {1005, u"Static", u"", 7, 53, 269, 14, WS_VISIBLE, 0, nullptr},
    {IDOK, u"Button", u"立刻升级", 127, 71, 52, 15, WS_VISIBLE | BS_DEFPUSHBUTTON | WS_TABSTOP, 0, nullptr},
    {IDCANCEL, u"Button", u"退出", 224, 71, 52, 15, WS_VISIBLE | WS_TABSTOP, 0, nullptr},
};

// Item 1006 has no text in the template, while 1007 carries its fixed sentence.
const QvDialogItem kAboutItems[] = {
    {1006, u"Static", u"", 40, 10, 180, 8, WS_VISIBLE, 0, nullptr},
    {1007, u"Static", u"自动下载、校验并安装程序的更新文件。", 40, 25, 180, 8, WS_VISIBLE, 0, nullptr},
    {IDOK, u"Button", u"确定", 214, 7, 50, 14, WS_VISIBLE | BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, 0, nullptr},
};

} // namespace

// A const at namespace scope is local to its file in C++, so extern is needed for others to link
// to it. The caption holds a "%s" that must be filled in before it is shown. The last number is
// the length of kUpdateItems and must change with it.
extern const QvDialogTemplate kPatchwellUpdateTemplate = {DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION |
                                                              WS_SYSMENU | WS_MINIMIZEBOX,
                                                          WS_EX_APPWINDOW,
                                                          0,
                                                          0,
                                                          283,
                                                          95,
                                                          u"%s--在线升级",
                                                          u"宋体",
                                                          9,
                                                          kUpdateItems,
                                                          5};
namespace {
// The number 1000 also names the progress bar of the update dialog; control numbers need to be
// unique only within one dialog. Edit and button both end at x = 313, as 7 + 306 and 261 + 52.
const QvDialogItem kLogItems[] = {
    {1000, u"Edit", u"", 7, 7, 306, 180, WS_VISIBLE | ES_MULTILINE | ES_READONLY | WS_VSCROLL | WS_TABSTOP, 0, nullptr},
    {IDOK, u"Button", u"确定", 261, 193, 52, 15, WS_VISIBLE | BS_DEFPUSHBUTTON | WS_TABSTOP, 0, nullptr},
};
} // namespace

// The button ends at 193 + 15 = 208, leaving 7 of the height of 215. The closing 2 is the length
// of kLogItems.
extern const QvDialogTemplate kPatchwellLogTemplate = {WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
                                                       0,
                                                       0,
                                                       0,
                                                       320,
                                                       215,
                                                       u"升级说明",
                                                       u"宋体",
                                                       9,
                                                       kLogItems,
                                                       2};
// The closing 3 must match the number of rows in kAboutItems.
extern const QvDialogTemplate kPatchwellAboutTemplate = {
    DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU,
    0,
    0,
    0,
    271,
    55,
    u"关于",
    u"宋体",
    9,
    kAboutItems,
    3};
