#include "platform/Resources.h"

// The menus, string tables and dialog templates of the analysis/ part named Analysis.
void QuotarisAddAnalysisResources(HINSTANCE module)
{
    (void)module;
}
