#include "quotaris/shell/UnitRegistry.h"

#include "quotaris/quotes/StockCJFXWnd.h"
#include "quotaris/quotes/StockFenJiaWnd.h"
#include "quotaris/quotes/StockFenshiWnd.h"
#include "quotaris/shell/BoardWnd.h"
#include "quotaris/shell/StockTitleWnd.h"

// The tab bars, title, board strip and the small units, by registration slot.
CBaseUnitWnd* NewFrameUnit(int slot)
{
    switch (slot) {
    case kSlotBoardWnd: return new CBoardWnd;
    case kSlotStockFenJiaWnd: return new CStockFenJiaWnd;
    case kSlotStockCJFXWnd: return new CStockCJFXWnd;
    case kSlotStockFenshiWnd: return new CStockFenshiWnd;
    case kSlotStockTitleWnd: return new CStockTitleWnd;
    default: return nullptr;
    }
}
