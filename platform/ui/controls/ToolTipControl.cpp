// "tooltips_class32": tips over rectangles of windows, shown with the toolkit's tip when a
// relayed mouse move lands in a tool.
#include <QToolTip>

#include <vector>

#include "platform/ui/controls/ControlHost.h"

namespace qv::ui {
namespace {

// Tools are kept in a list, each tying a text to a window and an area of it, and the control makes
// no widget of its own. Mouse messages have to be passed in through TTM_RELAYEVENT; Relay looks
// for the tool under the pointer and shows or hides the tip. The shown pointer refers into the
// list, so code that adds or removes tools must clear it first.
class ToolTipControl : public Control
{
public:
    using Control::Control;
    struct Tool
    {
        HWND hwnd;
        UINT_PTR id;
        RECT rect;
        bool wholeWindow;
        QString text;
    };
    std::vector<Tool> tools;
    bool active = true;
    const Tool* shown = nullptr;

    QWidget* MakeWidget(QWidget*, const CREATESTRUCTW&) override { return nullptr; }
    bool TakesFocus() const override { return false; }

    // Window and id together identify a tool; TTM_ADDTOOLW refuses a second one with the same
    // pair, so at most one matches.
    Tool* Find(HWND h, UINT_PTR id)
    {
        for (Tool& t : tools)
            if (t.hwnd == h && t.id == id)
                return &t;
        return nullptr;
    }

    // QToolTip is shared by the whole application, so it is touched only when this control
    // believes its own tip is up.
    void Hide()
    {
        if (shown)
            QToolTip::hideText();
        shown = nullptr;
    }

    void Relay(const MSG& m)
    {
        if (!active || m.message != WM_MOUSEMOVE) {
            // The range runs from the left button going down to the middle double click, releases
            // included. It is tested even while the control is inactive.
            if (m.message >= WM_LBUTTONDOWN && m.message <= WM_MBUTTONDBLCLK)
                Hide();
            return;
        }
        POINT pt {GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)};
        // Tools are tried in the order they were added, and the first that contains the point ends
        // the search.
        for (const Tool& t : tools) {
            if (t.hwnd != m.hwnd)
                continue;
            // Right and bottom edges are outside: a rectangle from 0 to 20 covers 0 to 19.
            if (t.wholeWindow ||
                (pt.x >= t.rect.left && pt.x < t.rect.right && pt.y >= t.rect.top && pt.y < t.rect.bottom)) {
                // Without the comparison every move inside the same tool would show the tip
                // afresh.
                if (shown != &t && !t.text.isEmpty()) {
                    POINT s = pt;
                    ClientToScreen(m.hwnd, &s);
                    QToolTip::showText(QPoint(s.x, s.y + 18), t.text);
                    shown = &t;
                }
                return;
            }
        }
        Hide();
    }

    bool Message(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override
    {
        auto* ti = reinterpret_cast<TOOLINFOW*>(lParam);
        switch (message) {
        case TTM_ADDTOOLW:
            if (!ti || Find(ti->hwnd, ti->uId)) {
                result = FALSE;
                return true;
            }
            // push_back may move the tools to new memory, which would leave this pointer dangling.
            shown = nullptr;
            tools.push_back({ti->hwnd, ti->uId, ti->rect, (ti->uFlags & TTF_IDISHWND) != 0, ToQ(ti->lpszText)});
            result = TRUE;
            return true;
        case TTM_DELTOOLW:
            if (ti)
                for (size_t i = 0; i < tools.size(); ++i)
                    if (tools[i].hwnd == ti->hwnd && tools[i].id == ti->uId) {
                        // Done before the erase, which shifts later tools down and would leave
                        // shown pointing at the wrong one.
                        Hide();
                        tools.erase(tools.begin() + long(i));
                        break;
                    }
            return true;
        case TTM_NEWTOOLRECTW:
            if (Tool* t = ti ? Find(ti->hwnd, ti->uId) : nullptr)
                t->rect = ti->rect;
            return true;
        case TTM_UPDATETIPTEXTW:
            if (Tool* t = ti ? Find(ti->hwnd, ti->uId) : nullptr) {
                t->text = ToQ(ti->lpszText);
                // The old text is taken down; the next relayed move over the tool shows the new
                // one.
                if (shown == t)
                    Hide();
            }
            return true;
        case TTM_GETTEXTW:
            // The sender gives its buffer size in wParam; zero stands for 80.
            if (Tool* t = ti ? Find(ti->hwnd, ti->uId) : nullptr)
                CopyOut(t->text, ti->lpszText, (int)wParam ? (int)wParam : 80);
            return true;
        case TTM_ACTIVATE:
            active = wParam != 0;
            if (!active)
                Hide();
            return true;
        case TTM_RELAYEVENT:
            if (lParam)
                Relay(*reinterpret_cast<const MSG*>(lParam));
            return true;
        // Returns false so that the rest of the destruction still takes its usual course.
        case WM_DESTROY: Hide(); return false;
        default: return false;
        }
    }
};

Control* Make(HWND h) { return new ToolTipControl(h); }

LRESULT ToolTipProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return ControlProc(hwnd, message, wParam, lParam, &Make);
}

} // namespace

void RegisterToolTipClass()
{
    WNDCLASSW wc {};
    wc.style = CS_GLOBALCLASS;
    wc.lpfnWndProc = &ToolTipProc;
    wc.cbWndExtra = sizeof(void*);
    wc.lpszClassName = TOOLTIPS_CLASSW;
    RegisterClassW(&wc);
}

} // namespace qv::ui
