#pragma once
// Internal: helpers shared by the kit's bars.
#include "platform/KitBars.h"

namespace qv::kit {

// A deep copy of a menu (popup or bar) that the caller owns; 0 for a bad handle.
HMENU DuplicateMenu(HMENU source, bool popup, int depth = 0);
// The strip a side takes: true for top and bottom.
inline bool IsHorizontalSide(DWORD side) { return (side & CBRS_ORIENT_HORZ) != 0; }

} // namespace qv::kit
