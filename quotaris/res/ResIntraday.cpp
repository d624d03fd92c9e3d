#include "platform/Resources.h"

// The menus, string tables and dialog templates of the quotes/ part named Intraday.
void QuotarisAddIntradayResources(HINSTANCE module)
{
    (void)module;
}
