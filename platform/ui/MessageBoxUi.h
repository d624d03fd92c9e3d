#pragma once
// The visible message box: our own top-level window with the icon, the text and push buttons,
// run modally (the owner's top-level window is disabled meanwhile). The window layer installs it
// as the MessageBox hook; on the offscreen platform that hook logs and answers the default
// button instead, so a test that forgot the test mode never blocks. Tests that look at the box
// itself install QvMessageBoxWindow as the hook.
#include "platform/MessageBox.h"

// The box's window class is "#32770"; its buttons are its children with the answer ids as
// control ids.
PLATFORM_API int QvMessageBoxWindow(HWND owner, const char16_t* text, const char16_t* caption, UINT type,
                                    HICON userIcon);
