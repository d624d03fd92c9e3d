#include "quotaris/shell/UnitRegistry.h"

// The multi-stock page helper.
CPanehostHelper* NewFrameHelper(int slot)
{
    (void)slot;
    return nullptr;
}
