#include "platform/Resources.h"

// The menus, string tables and dialog templates of the shell/ part named Web.
void QuotarisAddWebResources(HINSTANCE module)
{
    (void)module;
}
