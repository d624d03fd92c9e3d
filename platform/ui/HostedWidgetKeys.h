#pragma once
// Internal to the platform and its web view: keys typed into a toolkit widget that a window
// hosts (the web engine's view) reach the program's pre-translation first, as the keys of the
// system's hosted controls pass through the message loop before the control sees them.
#include <QKeyEvent>

#include "platform/Messages.h"

namespace qv::ui {
// The WM_KEYDOWN/WM_SYSKEYDOWN (or up) message for `hwnd` that a key event stands for; false for
// keys that have no virtual key.
PLATFORM_API bool KeyMessageOf(HWND hwnd, const QKeyEvent* e, MSG& msg);
} // namespace qv::ui
