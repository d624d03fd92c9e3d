#pragma once
// Internal: the popup-menu loop's message filter. While a popup menu is tracked, keyboard input
// of the thread belongs to the menu and a button pressed outside it dismisses it, whichever
// loop retrieved the message (the menu's own modal loop, or a loop nested inside it).
#include "platform/Messages.h"

namespace qv::ui {

// True when the message was the menu's and must not be dispatched.
bool MenuFilterMessage(MSG* msg);

// The colours the UI kit's visual manager gives popup menus; CLR_NONE (all ones) keeps the
// system look for that part.
struct MenuLook
{
    COLORREF back = 0xFFFFFFFFu;
    COLORREF margin = 0xFFFFFFFFu; // a band under the check marks
    COLORREF hotFill = 0xFFFFFFFFu;
    COLORREF hotBorder = 0xFFFFFFFFu;
    COLORREF hotText = 0xFFFFFFFFu;
    COLORREF border = 0xFFFFFFFFu; // a flat one-pixel frame instead of the 3-D edge
};
void SetMenuLook(const MenuLook& look);

// A menu bar whose popup is open sees some input first: the pointer moving over windows that
// are not the menu's, and Left or Right at the popup's edge (edge true). When the hook answers
// true the popup closes with no choice and the input is used up; the bar then opens the
// neighbouring popup. Null removes it.
using MenuBarHook = bool (*)(void* context, const MSG& msg, bool edge);
void SetMenuBarHook(MenuBarHook hook, void* context);

} // namespace qv::ui
