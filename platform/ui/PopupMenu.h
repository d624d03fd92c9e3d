#pragma once
// Internal: the popup-menu loop's message filter. While a popup menu is tracked, keyboard input
// of the thread belongs to the menu and a button pressed outside it dismisses it, whichever
// loop retrieved the message (the menu's own modal loop, or a loop nested inside it).
#include "platform/Messages.h"

namespace qv::ui {

// True when the message was the menu's and must not be dispatched.
bool MenuFilterMessage(MSG* msg);

} // namespace qv::ui
