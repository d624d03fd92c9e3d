#include "platform/Resources.h"

// The menus, string tables and dialog templates of the shell/ part named Frame.
void QuotarisAddFrameResources(HINSTANCE module)
{
    (void)module;
}
