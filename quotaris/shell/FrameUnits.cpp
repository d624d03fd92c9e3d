#include "quotaris/shell/UnitRegistry.h"

// The tab bars, title, board strip and the small units, by registration slot.
CBaseUnitWnd* NewFrameUnit(int slot)
{
    (void)slot;
    return nullptr;
}
