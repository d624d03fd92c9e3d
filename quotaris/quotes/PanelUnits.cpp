#include "quotaris/shell/UnitRegistry.h"

// The quote panel, ranking and tick-detail units, by registration slot.
CBaseUnitWnd* NewPanelUnit(int slot)
{
    (void)slot;
    return nullptr;
}
