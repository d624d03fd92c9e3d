#include "quotaris/shell/UnitRegistry.h"

#include "quotaris/quotes/StockMingXiWnd.h"
#include "quotaris/quotes/StockQuoteWnd.h"
#include "quotaris/quotes/StockRankWnd.h"

// The quote panel, ranking and tick-detail units, by registration slot.
CBaseUnitWnd* NewPanelUnit(int slot)
{
    switch (slot) {
    case kSlotStockQuoteWnd: return new CStockQuoteWnd;
    case kSlotStockMingXiWnd: return new CStockMingXiWnd;
    case kSlotStockRankWnd: return new CStockRankWnd;
    default: return nullptr;
    }
}
