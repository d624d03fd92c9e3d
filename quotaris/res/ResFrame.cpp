// The frame part's menus, strings and dialog templates, in dialog units of 9-point 宋体.
#include <iterator>

#include "platform/Controls.h"
#include "platform/Dialog.h"
#include "platform/Resources.h"
#include "platform/Static.h"

namespace {

// The intraday alert prompt: modeless, no owner, centred on the desktop by its creator.
const QvDialogItem kSigPromptItems[] = {
    {0xFFFF, u"Static", u"自选股监测结果：", 7, 7, 120, 10, WS_VISIBLE, 0, nullptr},
    {1074, u"Edit", u"", 7, 19, 226, 90,
     WS_VISIBLE | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, 0, nullptr},
    {1075, u"Static", u"", 7, 113, 226, 10, WS_VISIBLE, 0, nullptr},
    {1045, u"Button", u"资金监测设置", 7, 128, 70, 14, WS_TABSTOP | WS_DISABLED, 0, nullptr},
    {IDOK, u"Button", u"确定", 183, 128, 50, 14, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, nullptr},
};
const QvDialogTemplate kSigPrompt = {WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
                                     0,
                                     0,
                                     0,
                                     240,
                                     149,
                                     u"系统盘中提示",
                                     u"宋体",
                                     9,
                                     kSigPromptItems,
                                     UINT(std::size(kSigPromptItems))};

} // namespace

void QuotarisAddFrameResources(HINSTANCE module) { QvAddDialogTemplate(module, 210, &kSigPrompt); }
