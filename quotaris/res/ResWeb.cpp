#include <iterator>

#include "platform/Controls.h"
#include "platform/Dialog.h"
#include "platform/Resources.h"

namespace {

// The information dialog: a unit fills it when it opens; Enter does nothing, Escape hides it.
const QvDialogItem kStockInfoItems[] = {
    {IDOK, u"Button", u"", 0, 0, 0, 0, 0, 0, nullptr},
    {IDCANCEL, u"Button", u"", 0, 0, 0, 0, 0, 0, nullptr},
};
const QvDialogTemplate kStockInfo = {WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT, 0, 0, 0, 400, 300, u"信息",
                                     u"宋体", 9, kStockInfoItems, UINT(std::size(kStockInfoItems))};

} // namespace

// The menus, string tables and dialog templates of the shell/ part named Web.
void QuotarisAddWebResources(HINSTANCE module)
{
    QvAddDialogTemplate(module, 284, &kStockInfo);
}
