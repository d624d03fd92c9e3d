#pragma once
// Input for tests through the real toolkit event path: events are sent to the window's widget as
// a user's input would arrive, then the thread's messages are pumped so handlers have run.
#include <functional>

#include "platform/Wnd.h"

namespace qvtest {

// Handles the thread's pending toolkit events and messages (posted, sent, paint) until idle.
void PumpMessages();
// Pumps them, a short pause between rounds, until `done` holds or `timeoutMs` has passed; whether
// it held.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 10000);
// Pumps them for `ms` milliseconds, for what comes by timers.
void PumpFor(int ms);
// Runs `action` once from inside the next loop that serves the thread's messages (a modal
// dialog's, a menu's), by a thread timer.
void InNextModalLoop(std::function<void()> action);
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
// A key held down (auto-repeat when pressed again) and its release, as two separate events.
void KeyDown(HWND hwnd, UINT vk, bool autoRepeat = false);
void KeyUp(HWND hwnd, UINT vk);
// One input-method step as the toolkit delivers it: the composition now shows `preedit` (empty
// ends it) and `commit` (may be null) was chosen. With pump false the messages stay queued, as
// when several steps arrive before the loop runs.
void ImeCompose(HWND hwnd, const char16_t* preedit, const char16_t* commit, bool pump = true);
// The pointer leaves the window's widget, or comes back onto it at a client point.
void MouseLeave(HWND hwnd);
void MouseEnter(HWND hwnd, int x, int y);

} // namespace qvtest
