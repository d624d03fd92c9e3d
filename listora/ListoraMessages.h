#pragma once
// Window messages of the stock-list controls (WM_USER + n).
#include "platform/Messages.h"

#define WM_TABACTIVATE (WM_USER + 133)   // 0x485 to a tab's window: wParam 1 activated, 0 deactivated
#define WM_TABRENAME (WM_USER + 134)     // 0x486 to the strip: wParam text, lParam tab (negative: selected)
#define WM_TABSHOWHIDE (WM_USER + 136)   // 0x488 to the strip: tell the listeners
#define WM_TABSWAPWND (WM_USER + 137)    // 0x489 to the strip: wParam prepared tab, lParam index replaced
#define WM_VSCROLLBAR2 (WM_USER + 143)   // 0x48F from a vertical bar to its target
#define WM_HSCROLLBAR2 (WM_USER + 144)   // 0x490 from a horizontal bar to its target
#define WM_LISTWATERMARK (WM_USER + 152) // 0x498 to the list: wParam shown, lParam text

#ifndef LVIF_TEXT
#define LVIF_TEXT 0x0001
#define LVIF_PARAM 0x0004
#endif
