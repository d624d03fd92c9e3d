#include "platform/Resources.h"

// The menus, string tables and dialog templates of the analysis/ part named Signals.
void QuotarisAddSignalsResources(HINSTANCE module)
{
    (void)module;
}
