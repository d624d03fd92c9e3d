#include "quotaris/quotes/MultiHelper.h"
#include "quotaris/shell/UnitRegistry.h"

// The multi-stock page helper.
CPanehostHelper* NewFrameHelper(int slot) { return slot == kHelperMulti ? new CMultiHelper : nullptr; }
