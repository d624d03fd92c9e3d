#pragma once
// Input for tests through the real toolkit event path: events are sent to the window's widget as
// a user's input would arrive, then the thread's messages are pumped so handlers have run.
#include "platform/Wnd.h"

namespace qvtest {

// Handles the thread's pending toolkit events and messages (posted, sent, paint) until idle.
void PumpMessages();
// Client coordinates of `hwnd` (the event goes to the widget under them, as the pointer would).
void Click(HWND hwnd, int x, int y, int button = 1); // 1 left, 2 right, 3 middle
void DoubleClick(HWND hwnd, int x, int y);
void MouseDown(HWND hwnd, int x, int y, int button = 1);
void MouseUp(HWND hwnd, int x, int y, int button = 1);
void MouseMove(HWND hwnd, int x, int y, bool leftDown = false);
void Drag(HWND hwnd, int x0, int y0, int x1, int y1);
void Wheel(HWND hwnd, int x, int y, int delta);
// A key by virtual-key code, pressed and released; text is what the key types (may be empty).
void Key(HWND hwnd, UINT vk, const char16_t* text = nullptr, bool shift = false, bool ctrl = false, bool alt = false);

} // namespace qvtest
