#include "platform/Resources.h"

// The menus, string tables and dialog templates of the quotes/ part named QuoteLists.
void QuotarisAddQuoteListsResources(HINSTANCE module)
{
    (void)module;
}
