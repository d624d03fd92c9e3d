#pragma once
// Internal: the hand-over between two instances of the program. The process that creates a named
// mutex first listens on a local socket of the user named after it; a process that finds the
// mutex held elsewhere sees that process's top-level windows in EnumWindows, as stand-ins whose
// GetProp, ShowWindow and SetForegroundWindow are asked of their owner over the socket. So the
// second start's "find the first main window by its property, maximise it, bring it forward"
// works as written. Only a peer of the same user is served, and only those calls.
#include <string>

#include "platform/Wnd.h"

namespace qv {

// From CreateMutexW: this process made the named mutex first / found it held elsewhere.
void OfferInstanceChannel(const std::u16string& mutexName);
void NoteInstanceElsewhere(const std::u16string& mutexName);

// From the window calls: whether hwnd stands for another instance's window, and the calls on it.
bool IsRemoteWindow(HWND hwnd);
// FALSE when proc stopped the enumeration.
BOOL EnumRemoteWindows(WNDENUMPROC proc, LPARAM lParam);
HANDLE RemoteGetProp(HWND hwnd, LPCWSTR name);
BOOL RemoteShowWindow(HWND hwnd, int cmd);
BOOL RemoteSetForegroundWindow(HWND hwnd);

} // namespace qv
