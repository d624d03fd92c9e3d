#include "quotaris/shell/UnitRegistry.h"

#include "quotaris/quotes/StockListWnd.h"

// The quote-list units, by registration slot.
CBaseUnitWnd* NewQuoteListUnit(int slot)
{
    if (slot == kSlotStockListWnd)
        return new CStockListWnd;
    return nullptr;
}
