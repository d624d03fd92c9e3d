#include "quotaris/analysis/GPFXHelper.h"
#include "quotaris/analysis/KLineWnd.h"
#include "quotaris/shell/UnitRegistry.h"

// The K-line chart unit, by registration slot.
CBaseUnitWnd* NewAnalysisUnit(int slot)
{
    if (slot == kSlotKLineWnd)
        return new CKLineWnd;
    return nullptr;
}

// The single-stock page helper.
CPanehostHelper* NewAnalysisHelper(int slot) { return slot == kHelperGPFX ? new CGPFXHelper : nullptr; }
