// The program's dialog templates, in dialog units of 9-point 宋体.
#include <iterator>

#include "platform/Controls.h"
#include "platform/Dialog.h"
#include "platform/ListCtrl.h"
#include "platform/Resources.h"
#include "quotaris/res/QuotarisResources.h"

namespace {

constexpr DWORD kModal = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;

// The loading window: no caption, sized to its picture when it opens.
const QvDialogItem kWelcomeItems[] = {
    {0xFFFF, u"Static", u"", 0, 0, 1, 1, 0, 0, nullptr},
};
const QvDialogTemplate kWelcome = {WS_POPUP | DS_SETFONT, 0, 0, 0, 266, 180, u"", u"宋体", 9,
                                   kWelcomeItems, UINT(std::size(kWelcomeItems))};

} // namespace

void QuotarisAddDialogs(HINSTANCE module)
{
    QvAddDialogTemplate(module, 302, &kWelcome);
}
