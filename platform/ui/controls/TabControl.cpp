// "SysTabControl32" over QTabBar: the tab row of property sheets. A change asks the parent first
// (TCN_SELCHANGING, which can refuse it), then reports it (TCN_SELCHANGE).
#include <QTabBar>

#include "platform/PropertySheet.h"
#include "platform/ui/controls/ControlHost.h"

namespace qv::ui {
namespace {

// A QTabBar shows the tabs, while current records the last tab the parent accepted. A user's click
// reaches Changed through the bar's signal after the bar has already moved, so the old index has
// to come from current. Changes made by messages raise quiet around the call, which keeps Changed
// from notifying the parent about them.
class TabControl : public Control
{
public:
    using Control::Control;
    QTabBar* bar = nullptr;
    int current = -1;
    int quiet = 0;

    QWidget* MakeWidget(QWidget* parent, const CREATESTRUCTW&) override
    {
        bar = new QTabBar(parent);
        bar->setExpanding(false);
        bar->setDrawBase(true);
        QObject::connect(bar, &QTabBar::currentChanged, this, [this](int index) { Changed(index); });
        return bar;
    }

    void Set(int index)
    {
        ++quiet;
        bar->setCurrentIndex(index);
        --quiet;
        // Read back from the bar, so current holds what the bar really settled on.
        current = bar->currentIndex();
    }

    void Changed(int index)
    {
        if (quiet || index == current)
            return;
        NMHDR hdr {};
        int old = current;
        // Until the parent has agreed, current still names the old tab, so TCM_GETCURSEL sent from
        // its handler gives the tab being left. A nonzero answer refuses the change.
        if (Notify(hdr, TCN_SELCHANGING)) {
            Set(old); // the parent keeps the current tab
            return;
        }
        // Updated before the notification, so a handler that asks for the selection gets the new
        // tab.
        current = index;
        Notify(hdr, TCN_SELCHANGE);
    }

    UINT DlgCode(LPARAM) const override { return DLGC_WANTARROWS; }

    bool Message(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override
    {
        if (!bar)
            return false;
        switch (message) {
        case TCM_INSERTITEMW: {
            auto* item = reinterpret_cast<const TCITEMW*>(lParam);
            ++quiet;
            int at = bar->insertTab((int)wParam, (item && (item->mask & TCIF_TEXT)) ? ToQ(item->pszText) : QString());
            --quiet;
            // Inserting can change the index without any choice by the user: the first tab becomes
            // current, and a tab put at 0 moves a current index of 1 to 2.
            current = bar->currentIndex();
            result = at;
            return true;
        }
        case TCM_GETITEMCOUNT: result = bar->count(); return true;
        case TCM_GETCURSEL: result = current; return true;
        case TCM_SETCURSEL: {
            int old = current;
            // An index out of range is answered with -1 and the selection stays.
            if ((int)wParam < 0 || (int)wParam >= bar->count()) {
                result = -1;
                return true;
            }
            Set((int)wParam);
            result = old;
            return true;
        }
        default: return false;
        }
    }
};

Control* Make(HWND h) { return new TabControl(h); }

LRESULT TabProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return ControlProc(hwnd, message, wParam, lParam, &Make);
}

} // namespace

void RegisterTabClass()
{
    WNDCLASSW wc {};
    wc.style = CS_DBLCLKS | CS_GLOBALCLASS;
    wc.lpfnWndProc = &TabProc;
    wc.cbWndExtra = sizeof(void*);
    wc.hCursor = LoadCursorW(0, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
    wc.lpszClassName = WC_TABCONTROLW;
    RegisterClassW(&wc);
}

} // namespace qv::ui
