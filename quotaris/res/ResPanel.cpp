#include "platform/Resources.h"

// The menus, string tables and dialog templates of the quotes/ part named Panel.
void QuotarisAddPanelResources(HINSTANCE module) { (void)module; }
