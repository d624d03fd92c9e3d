#pragma once
// Internal to the platform: message boxes asked for on a worker thread are shown by the GUI
// thread while the caller waits (a sent message to a hidden window of the GUI thread, so a GUI
// thread that is itself waiting serves it).
#include "platform/Messages.h"

namespace qv {
struct MessageBoxCall
{
    HWND owner;
    const char16_t* text;
    const char16_t* caption;
    UINT type;
    HICON userIcon;
    int (*hook)(HWND, const char16_t*, const char16_t*, UINT, HICON);
    int answer;
};
// GUI thread, at start-up and shutdown.
void CreateMessageBoxRelay();
void DestroyMessageBoxRelay();
} // namespace qv
namespace qv {
bool RelayMessageBox(MessageBoxCall& call);
}
