/*
 * Describes two dialogs as constant data and registers them on the given module under ids 284 and
 * 185. Each template points to its own item array and takes the item count from std::size, so
 * adding a row needs no second edit. Registration passes the templates by address; they and their
 * arrays have static storage, so those pointers stay valid while the program runs.
 */
#include <iterator>

#include "platform/Controls.h"
#include "platform/Dialog.h"
#include "platform/Resources.h"
#include "platform/Static.h"
#include "quotaris/shell/PHDownloadDlg.h"

namespace {

// The information dialog: a unit fills it when it opens; Enter does nothing, Escape hides it.
const QvDialogItem kStockInfoItems[] = {
    {IDOK, u"Button", u"", 0, 0, 0, 0, 0, 0, nullptr},
    {IDCANCEL, u"Button", u"", 0, 0, 0, 0, 0, 0, nullptr},
};
// Both buttons lack WS_VISIBLE and have zero size, so nothing of them shows; they are there to
// carry IDOK and IDCANCEL, the ids the dialog keyboard handling uses for Enter and Escape. The 400
// by 300 size is in dialog units, which scale with the font named here.
const QvDialogTemplate kStockInfo = {WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT,
                                     0,
                                     0,
                                     0,
                                     400,
                                     300,
                                     u"信息",
                                     u"宋体",
                                     9,
                                     kStockInfoItems,
                                     UINT(std::size(kStockInfoItems))};

// The after-hours download: six tasks, incremental or full bars, a progress bar and its text,
// the log.
const QvDialogItem kPHDownloadItems[] = {
    {0xFFFF, u"Button", u"下载内容", 7, 5, 276, 58, WS_VISIBLE | BS_GROUPBOX, 0, nullptr},
    {1032, u"Button", u"财务指标", 15, 17, 80, 10, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, nullptr},
    {1033, u"Button", u"除权除息数据", 100, 17, 80, 10, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, nullptr},
    {1035, u"Button", u"板块列表", 190, 17, 80, 10, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, nullptr},
    {1039, u"Button", u"当日盘口数据", 15, 32, 80, 10, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, nullptr},
    {IDC_PHXZ_DAY_BARS, u"Button", u"日K线数据", 100, 32, 80, 10, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0,
     nullptr},
    {IDC_PHXZ_MINUTE_BARS, u"Button", u"分钟K线数据", 190, 32, 80, 10, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0,
     nullptr},
    {IDC_PHXZ_INCREMENTAL, u"Button", u"增量下载", 100, 47, 60, 10,
     WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON | WS_DISABLED, 0, nullptr},
    {IDC_PHXZ_FULL, u"Button", u"重新下载", 190, 47, 60, 10, WS_VISIBLE | BS_AUTORADIOBUTTON | WS_DISABLED, 0, nullptr},
    {1036, u"msctls_progress32", u"", 7, 70, 276, 10, WS_VISIBLE | WS_BORDER, 0, nullptr},
    {1037, u"Static", u"", 7, 84, 276, 10, WS_VISIBLE | SS_NOPREFIX, 0, nullptr},
    {1038, u"Edit", u"", 7, 98, 276, 90,
     WS_VISIBLE | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, 0, nullptr},
    {IDOK, u"Button", u"开始下载", 160, 194, 58, 14, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, nullptr},
    {IDCANCEL, u"Button", u"关闭", 225, 194, 58, 14, WS_VISIBLE | WS_TABSTOP, 0, nullptr},
};
// The group box, progress bar, text and log span 7 to 283 (7 + 276), leaving 7 units at the right
// of the 290 wide dialog; the close button ends there too (225 + 58). WS_GROUP on the incremental
// radio button starts a group that the full one joins by not having the flag, so checking one
// clears the other. Both start disabled and need enabling before the user can choose.
const QvDialogTemplate kPHDownload = {WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
                                      0,
                                      0,
                                      0,
                                      290,
                                      214,
                                      u"盘后数据下载",
                                      u"宋体",
                                      9,
                                      kPHDownloadItems,
                                      UINT(std::size(kPHDownloadItems))};

} // namespace

// The menus, string tables and dialog templates of the shell/ part named Web.
void QuotarisAddWebResources(HINSTANCE module)
{
    QvAddDialogTemplate(module, 284, &kStockInfo);
    QvAddDialogTemplate(module, 185, &kPHDownload);
}
