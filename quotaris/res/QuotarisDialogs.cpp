// The program's dialog templates, in dialog units of 9-point 宋体.
#include <iterator>

#include "platform/Controls.h"
#include "platform/Dialog.h"
#include "platform/ListCtrl.h"
#include "platform/Static.h"
#include "platform/Resources.h"
#include "quotaris/services/CommandIds.h"
#include "quotaris/res/QuotarisResources.h"
#include "quotaris/shell/SpeedTestDlg.h"

namespace {

// DS_SETFONT makes the font name and size in a template count, and DS_CENTER places the window,
// which is why the templates that use this style can leave their position at 0, 0.
constexpr DWORD kModal = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;

// The loading window: no caption, sized to its picture when it opens.
const QvDialogItem kWelcomeItems[] = {
    {0xFFFF, u"Static", u"", 0, 0, 1, 1, WS_VISIBLE, 0, nullptr},
};
// Does without the shared style, so it has no caption, system menu, dialog frame or centring. Its
// only control is a placeholder of one unit by one. The item count comes from the array here as in
// the templates below, so an added control needs no second change.
const QvDialogTemplate kWelcome = {WS_POPUP | DS_SETFONT,         0, 0, 0, 266, 180, u"", u"宋体", 9, kWelcomeItems,
                                   UINT(std::size(kWelcomeItems))};

// The system settings.
const QvDialogItem kSysParamItems[] = {
    {1048, u"Button", u"在收盘", 10, 10, 40, 10, WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTOCHECKBOX, 0, nullptr},
    {1049, u"Edit", u"", 52, 8, 30, 13, WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL | ES_NUMBER, 0, nullptr},
    {0xFFFF, u"Static", u"分钟后(30~300分钟)", 86, 10, 80, 10, WS_VISIBLE, 0, nullptr},
    {0xFFFF, u"Static", u"自动做盘后数据下载操作", 22, 24, 140, 10, WS_VISIBLE, 0, nullptr},
    {1142, u"Button", u"断开后自动连接到服务器", 10, 40, 150, 10, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0,
     nullptr},
    {1143, u"Button", u"登录服务器前自动测速", 10, 55, 150, 10, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, nullptr},
    {0xFFFF, u"Button", u"默认信号", 7, 70, 166, 28, WS_VISIBLE | BS_GROUPBOX, 0, nullptr},
    {1147, u"Button", u"波段密码", 16, 82, 60, 10, WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 0, nullptr},
    {1148, u"Button", u"短线密码", 90, 82, 60, 10, WS_VISIBLE | BS_AUTORADIOBUTTON, 0, nullptr},
    {IDOK, u"Button", u"确定", 40, 106, 50, 14, WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 0, nullptr},
    {IDCANCEL, u"Button", u"取消", 100, 106, 50, 14, WS_VISIBLE | WS_TABSTOP, 0, nullptr},
};
// WS_GROUP on 1147 opens the radio pair and WS_GROUP on the OK button closes it; without the
// second, the buttons after the pair would belong to the same group. ES_NUMBER limits 1049 to
// digits, but the range of 30 to 300 stands only in the label text, so the template does not
// enforce it.
const QvDialogTemplate kSysParam = {
    kModal, 0, 0, 0, 180, 128, u"系统设置", u"宋体", 9, kSysParamItems, UINT(std::size(kSysParamItems))};

// The about box: the icon, the version and the release date.
const QvDialogItem kAboutItems[] = {
    {1050, u"Static", u"", 10, 10, 20, 20, WS_VISIBLE | SS_ICON, 0, nullptr},
    {1051, u"Static", u"", 40, 10, 190, 10, WS_VISIBLE | SS_NOPREFIX, 0, nullptr},
    {1111, u"Static", u"", 40, 26, 190, 10, WS_VISIBLE | SS_NOPREFIX, 0, nullptr},
    {IDOK, u"Button", u"确定", 180, 44, 50, 14, WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 0, nullptr},
};
// The three statics are empty here and need their content at run time. SS_NOPREFIX on the two text
// lines shows an ampersand as such instead of turning it into an underline.
const QvDialogTemplate kAbout = {
    kModal, 0, 0, 0, 240, 66, u"关于", u"宋体", 9, kAboutItems, UINT(std::size(kAboutItems))};

// The note on the automatic trading service.
const QvDialogItem kAutoExchangeItems[] = {
    {0xFFFF, u"Static",
     u"自动交易服务根据系统发出的买卖信号，按您事先设定的品种、数量和价格条件，"
     u"由您的证券账户自动下单。\n\n本服务需单独开通：请联系您的客户经理或拨打客服电话，"
     u"签署自动交易风险揭示书后即可使用。交易有风险，请谨慎设置。",
     10, 10, 220, 70, WS_VISIBLE, 0, nullptr},
    {IDOK, u"Button", u"确定", 95, 88, 50, 14, WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 0, nullptr},
};
// The adjacent literals join into one string, which the static wraps within its 220 by 70 units,
// so a longer text needs a taller item and dialog. The static lacks SS_NOPREFIX, so an ampersand
// in the text would be taken as a shortcut mark.
const QvDialogTemplate kAutoExchange = {
    kModal, 0, 0, 0, 240, 110, u"自动交易说明", u"宋体", 9, kAutoExchangeItems, UINT(std::size(kAutoExchangeItems))};

// The communication settings: the proxy above, the quote server below.
const QvDialogItem kComSettingItems[] = {
    {0xFFFF, u"Button", u"代理服务器", 7, 5, 246, 78, WS_VISIBLE | BS_GROUPBOX, 0, nullptr},
    {0xFFFF, u"Static", u"代理类型", 14, 19, 40, 10, WS_VISIBLE, 0, nullptr},
    {1142, u"ComboBox", nullptr, 56, 17, 90, 80, WS_VISIBLE | WS_TABSTOP | WS_GROUP | CBS_DROPDOWNLIST | WS_VSCROLL, 0,
     u"不使用代理\nHTTP 1.0/1.1\nSOCKS V4\nSOCKS V5"},
    {0xFFFF, u"Static", u"地址", 14, 37, 40, 10, WS_VISIBLE, 0, nullptr},
    {1168, u"Edit", u"", 56, 35, 110, 13, WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, nullptr},
    {0xFFFF, u"Static", u"端口", 172, 37, 20, 10, WS_VISIBLE, 0, nullptr},
    {1169, u"Edit", u"", 194, 35, 50, 13, WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL | ES_NUMBER, 0, nullptr},
    {1167, u"Button", u"帐户验证", 14, 53, 60, 10, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, nullptr},
    {1178, u"Static", u"帐户名", 14, 67, 30, 10, WS_VISIBLE, 0, nullptr},
    {1173, u"Edit", u"", 46, 65, 75, 13, WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, nullptr},
    {1179, u"Static", u"密码", 130, 67, 20, 10, WS_VISIBLE, 0, nullptr},
    {1174, u"Edit", u"", 152, 65, 92, 13, WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL | ES_PASSWORD, 0,
     nullptr},
    {0xFFFF, u"Button", u"行情服务器", 7, 88, 246, 64, WS_VISIBLE | BS_GROUPBOX, 0, nullptr},
    {0xFFFF, u"Static", u"服务器", 14, 102, 40, 10, WS_VISIBLE, 0, nullptr},
    {1150, u"ComboBox", nullptr, 56, 100, 140, 100, WS_VISIBLE | WS_TABSTOP | WS_GROUP | CBS_DROPDOWNLIST | WS_VSCROLL,
     0, nullptr},
    {1045, u"Button", u"主站测速", 200, 99, 46, 14, WS_VISIBLE | WS_TABSTOP, 0, nullptr},
    {0xFFFF, u"Static", u"地址", 14, 120, 40, 10, WS_VISIBLE, 0, nullptr},
    {1181, u"Edit", u"", 56, 118, 140, 13, WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL | ES_READONLY, 0,
     nullptr},
    {0xFFFF, u"Static", u"端口", 14, 137, 40, 10, WS_VISIBLE, 0, nullptr},
    {1183, u"Edit", u"", 56, 135, 50, 13, WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL | ES_NUMBER, 0, nullptr},
    {0xFFFF, u"Static", u"(默认:1818端口)", 110, 137, 80, 10, WS_VISIBLE, 0, nullptr},
    {IDOK, u"Button", u"确定", 140, 158, 50, 14, WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 0, nullptr},
    {IDCANCEL, u"Button", u"取消", 200, 158, 50, 14, WS_VISIBLE | WS_TABSTOP, 0, nullptr},
};
// The last field of the proxy combo box holds its entries, split at line breaks and not sorted, so
// their order fixes the selection index: 0 is no proxy and 3 is SOCKS V5. The server combo box has
// none and starts empty. The heights of 80 and 100 include the dropped-down list. Control numbers
// need to be unique only within one dialog: 1142 is a combo box here and a check box in the system
// settings.
const QvDialogTemplate kComSetting = {
    kModal, 0, 0, 0, 260, 178, u"通讯设置", u"宋体", 9, kComSettingItems, UINT(std::size(kComSettingItems))};

// The server speed test.
const QvDialogItem kSpeedTestItems[] = {
    {1167, u"SysListView32", u"", 7, 7, 266, 100, WS_VISIBLE | WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_SINGLESEL, 0,
     nullptr},
    {1151, u"Static", u"", 7, 112, 266, 10, WS_VISIBLE | SS_NOPREFIX, 0, nullptr},
    {1141, u"Button", u"登录服务器前自动测速", 7, 130, 100, 10, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, nullptr},
    {ID_SPEEDTEST_RESTART, u"Button", u"重新测速", 110, 127, 50, 14, WS_VISIBLE | WS_TABSTOP, 0, nullptr},
    {IDCANCEL, u"Button", u"取消自动选站", 165, 127, 56, 14, WS_VISIBLE | WS_TABSTOP, 0, nullptr},
    {IDC_SPEEDTEST_CLOSE, u"Button", u"关闭", 225, 127, 48, 14, WS_VISIBLE | WS_TABSTOP, 0, nullptr},
};
// IDCANCEL belongs to the button that cancels the automatic choice of server, while closing has an
// id of its own. The Esc key, which a dialog turns into IDCANCEL, therefore gives the same command
// as that button. The list is in report view with single selection, and its columns are not part
// of the template.
const QvDialogTemplate kSpeedTest = {
    kModal, 0, 0, 0, 280, 148, u"行情服务器选站测速", u"宋体", 9, kSpeedTestItems, UINT(std::size(kSpeedTestItems))};

} // namespace

// Ties each template to the number under which a dialog is opened, so a number changed here must
// change at its users too. A new template stays out of reach until it has a line here. The tables
// have static lifetime, so the pointers handed over remain valid after the return.
void QuotarisAddDialogs(HINSTANCE module)
{
    QvAddDialogTemplate(module, 302, &kWelcome);
    QvAddDialogTemplate(module, 195, &kSysParam);
    QvAddDialogTemplate(module, 100, &kAbout);
    QvAddDialogTemplate(module, 309, &kAutoExchange);
    QvAddDialogTemplate(module, 163, &kComSetting);
    QvAddDialogTemplate(module, 286, &kSpeedTest);
}
