#include "quotaris/shell/UnitRegistry.h"

// The quote-list units, by registration slot.
CBaseUnitWnd* NewQuoteListUnit(int slot)
{
    (void)slot;
    return nullptr;
}
