#include "quotaris/shell/UnitRegistry.h"

// The intraday chart unit, by registration slot.
CBaseUnitWnd* NewIntradayUnit(int slot)
{
    (void)slot;
    return nullptr;
}
