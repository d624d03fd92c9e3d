#include "quotaris/shell/UnitRegistry.h"

// The news, text, browser and F10 units, by registration slot.
CBaseUnitWnd* NewWebUnit(int slot)
{
    (void)slot;
    return nullptr;
}
