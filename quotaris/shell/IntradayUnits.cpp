#include "quotaris/quotes/RtLineWnd.h"
#include "quotaris/shell/UnitRegistry.h"

// The intraday chart unit, by registration slot.
CBaseUnitWnd* NewIntradayUnit(int slot) { return slot == kSlotRtLineWnd ? new CRtLineWnd : nullptr; }
