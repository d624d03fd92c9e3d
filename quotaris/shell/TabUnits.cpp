#include "quotaris/shell/UnitRegistry.h"

// The tab-bar units, by registration slot.
CBaseUnitWnd* NewTabUnit(int slot)
{
    (void)slot;
    return nullptr;
}
