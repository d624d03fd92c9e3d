/*
 * Makes a new prototype for each of four unit slots; the registration loop registers and deletes
 * it.
 */
#include "quotaris/quotes/StockF10Wnd.h"
#include "quotaris/shell/HtmlBaseUnitWnd.h"
#include "quotaris/shell/InfoDataWnd.h"
#include "quotaris/shell/NewsUnitWnd.h"
#include "quotaris/shell/UnitRegistry.h"

// The news, text, browser and F10 units, by registration slot.
CBaseUnitWnd* NewWebUnit(int slot)
{
    switch (slot) {
    case kSlotInfoDataWnd: return new CInfoDataWnd;
    case kSlotStockF10Wnd: return new CStockF10Wnd;
    case kSlotNewsUnitWnd: return new CNewsUnitWnd;
    case kSlotHtmlBaseUnitWnd: return new CHtmlBaseUnitWnd;
    // Null sends the registration loop on to the next maker.
    default: return nullptr;
    }
}
