/*
 * Carries message box calls from other threads to the thread that owns a message-only window.
 * RelayMessageBox sends a pointer to the call, RelayProc runs its hook there and stores the answer
 * in it, and false means that no box was run. CreateMessageBoxRelay must come first, on the thread
 * that is to show the boxes.
 */
#include "platform/messages/MessageBoxRelay.h"

#include <atomic>

#include "platform/Log.h"
#include "platform/Wnd.h"

namespace {

constexpr UINT kShowBox = WM_APP + 0x3F1;
std::atomic<HWND> g_relay {0};

LRESULT CALLBACK RelayProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kShowBox) {
        auto* call = reinterpret_cast<qv::MessageBoxCall*>(lParam);
        call->answer = call->hook(call->owner, call->text, call->caption, call->type, call->userIcon);
        return 1;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

} // namespace

namespace qv {

void CreateMessageBoxRelay()
{
    if (g_relay.load())
        return;
    WNDCLASSW wc {};
    wc.lpfnWndProc = &RelayProc;
    wc.lpszClassName = u"QvMessageBoxRelay";
    RegisterClassW(&wc);
    HWND h = CreateWindowExW(0, u"QvMessageBoxRelay", u"", 0, 0, 0, 0, 0, HWND_MESSAGE, 0, 0, nullptr);
    if (!h)
        QvLog("message boxes of worker threads cannot reach the GUI thread; they take their default answer");
    g_relay = h;
}

void DestroyMessageBoxRelay()
{
    // The exchange hands the handle out once, so a repeated call does nothing.
    HWND h = g_relay.exchange(0);
    if (h)
        DestroyWindow(h);
}

} // namespace qv

namespace qv {
// Used by the box's front end (messages/MessageBox.cpp) for a call off the GUI thread.
bool RelayMessageBox(MessageBoxCall& call)
{
    HWND h = g_relay.load();
    if (!h || !IsWindow(h))
        return false;
    // SendMessageW waits for RelayProc, so the call object stays valid throughout; RelayProc's 1
    // marks success.
    if (!SendMessageW(h, kShowBox, 0, reinterpret_cast<LPARAM>(&call)))
        return false;
    return true;
}
} // namespace qv
