#include "platform/ShownOnScreen.h"

#include <QWindow>

#include <chrono>

#include "platform/ui/WindowLayer.h"

using namespace qv::ui;

namespace {
// A message number nothing posts: a look at the queue for it takes no message.
constexpr UINT kNoMessage = 0xBFFF;
} // namespace

BOOL QvWaitShownOnScreen(HWND hwnd, DWORD timeoutMs)
{
    const HWND top = TopLevelOf(hwnd);
    if (!top || !(StyleOf(top) & WS_VISIBLE))
        return FALSE;
    ::RedrawWindow(top, nullptr, 0, RDW_UPDATENOW | RDW_ALLCHILDREN);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // The toolkit takes the window system's events: the exposure paints the window's image
        // to the screen at once.
        MSG msg;
        ::PeekMessageW(&msg, top, kNoMessage, kNoMessage, PM_NOREMOVE);
        VisibleWindow* v = GetVisible(top);
        if (!v || !v->widget)
            return FALSE;
        if (Offscreen())
            return TRUE;
        if (QWindow* w = v->widget->windowHandle(); w && w->isExposed())
            return TRUE;
        if (std::chrono::steady_clock::now() >= end)
            return FALSE;
        ::Sleep(5);
    }
}
