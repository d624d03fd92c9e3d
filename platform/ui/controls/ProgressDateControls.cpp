// "msctls_progress32" over QProgressBar and "SysDateTimePick32" over QDateEdit.
#include <QDateEdit>
#include <QProgressBar>

#include "platform/ui/controls/ControlHost.h"

namespace qv::ui {
namespace {

// Two native controls are backed here by Qt widgets: window messages become calls on the widget,
// the reply goes into result, and false hands a message back to the caller. The progress control
// keeps its range, position and step in its own fields, and the bar only mirrors them. The date
// control leaves the date in its editor and keeps the time of day beside it. Each window procedure
// gives ControlProc the factory for its class, and the Register functions must run before such a
// window can be created.
class ProgressControl : public Control
{
public:
    using Control::Control;
    QProgressBar* bar = nullptr;
    int low = 0, high = 100, pos = 0, step = 10;

    QWidget* MakeWidget(QWidget* parent, const CREATESTRUCTW&) override
    {
        bar = new QProgressBar(parent);
        bar->setTextVisible(false);
        Show();
        return bar;
    }
    bool TakesFocus() const override { return false; }
    UINT DlgCode(LPARAM) const override { return DLGC_STATIC; }

    // Does nothing until the bar exists, so values set earlier wait in the fields until MakeWidget
    // calls this. With low above high, the bar's range shrinks to the single value low.
    void Show()
    {
        if (!bar)
            return;
        bar->setRange(low, std::max(low, high));
        bar->setValue(std::clamp(pos, low, std::max(low, high)));
    }
    // Returns the position before the move, which the position messages send back. std::clamp
    // needs ordered bounds, hence min and max. From 95 in 0..100, Move(120) returns 95 and leaves
    // pos at 100.
    int Move(int to)
    {
        int old = pos;
        pos = std::clamp(to, std::min(low, high), std::max(low, high));
        Show();
        return old;
    }

    bool Message(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override
    {
        switch (message) {
        case PBM_SETRANGE:
            result = MAKELRESULT(low, high);
            low = LOWORD(lParam);
            high = HIWORD(lParam);
            // The new range may exclude the old position, so it is clamped again and the bar
            // redrawn.
            Move(pos);
            return true;
        case PBM_SETRANGE32:
            // Built before the fields change, because the reply is the old range. Each end is cut
            // to 16 bits, so a high of 70000 is reported as 4464.
            result = MAKELRESULT(low, high);
            low = (int)wParam;
            high = (int)lParam;
            Move(pos);
            return true;
        case PBM_GETRANGE:
            if (auto* r = reinterpret_cast<PBRANGE*>(lParam))
                *r = PBRANGE {low, high};
            result = wParam ? low : high;
            return true;
        case PBM_SETPOS: result = Move((int)wParam); return true;
        case PBM_DELTAPOS: result = Move(pos + (int)wParam); return true;
        case PBM_GETPOS: result = pos; return true;
        case PBM_SETSTEP:
            result = step;
            step = (int)wParam;
            return true;
        case PBM_STEPIT: {
            // Stepping past the end starts again from the bottom, as the system's bar does.
            int next = pos + step;
            // With 0..100, position 95 and step 10, next is 105 and becomes 5. Landing exactly on
            // high does not wrap. A step longer than the range can still be above high here, and
            // Move then clamps it.
            if (next > high)
                next = low + (next - high);
            result = Move(next);
            return true;
        }
        default: return false;
        }
    }
};

class DateControl : public Control
{
public:
    using Control::Control;
    QDateEdit* edit = nullptr;
    QTime time;

    QWidget* MakeWidget(QWidget* parent, const CREATESTRUCTW& cs) override
    {
        edit = new QDateEdit(QDate::currentDate(), parent);
        edit->setCalendarPopup(!(cs.style & DTS_UPDOWN));
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        QObject::connect(edit, &QDateEdit::dateChanged, this, [this] {
            NMHDR hdr {};
            Notify(hdr, DTN_DATETIMECHANGE);
        });
        return edit;
    }

    bool Message(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override
    {
        if (!edit)
            return false;
        switch (message) {
        case DTM_GETSYSTEMTIME: {
            auto* st = reinterpret_cast<SYSTEMTIME*>(lParam);
            if (!st) {
                result = GDT_ERROR;
                return true;
            }
            QDate d = edit->date();
            *st = SYSTEMTIME {};
            st->wYear = (WORD)d.year();
            st->wMonth = (WORD)d.month();
            st->wDay = (WORD)d.day();
            // Qt counts Monday as 1 to Sunday as 7, while SYSTEMTIME has Sunday as 0; the
            // remainder maps 7 to 0 and keeps the rest.
            st->wDayOfWeek = (WORD)(d.dayOfWeek() % 7);
            st->wHour = (WORD)time.hour();
            st->wMinute = (WORD)time.minute();
            st->wSecond = (WORD)time.second();
            result = GDT_VALID;
            return true;
        }
        case DTM_SETSYSTEMTIME: {
            auto* st = reinterpret_cast<const SYSTEMTIME*>(lParam);
            QDate d = st ? QDate(st->wYear, st->wMonth, st->wDay) : QDate();
            // A null pointer yields an invalid date, so it is refused here too, before anything
            // has changed.
            if (wParam != GDT_VALID || !d.isValid()) {
                result = FALSE;
                return true;
            }
            // Stored before setDate, which emits dateChanged at once when the date differs; a
            // parent that asks for the time while handling that notification gets the new one.
            time = QTime(st->wHour, st->wMinute, st->wSecond);
            edit->setDate(d);
            result = TRUE;
            return true;
        }
        default: return false;
        }
    }
};

Control* MakeProgress(HWND h) { return new ProgressControl(h); }
Control* MakeDate(HWND h) { return new DateControl(h); }
LRESULT ProgressProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return ControlProc(hwnd, message, wParam, lParam, &MakeProgress);
}
LRESULT DateProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return ControlProc(hwnd, message, wParam, lParam, &MakeDate);
}

void Register(const char16_t* name, WNDPROC proc, int background)
{
    WNDCLASSW wc {};
    wc.style = CS_GLOBALCLASS;
    wc.lpfnWndProc = proc;
    wc.cbWndExtra = sizeof(void*);
    wc.hCursor = LoadCursorW(0, IDC_ARROW);
    // A class brush may be given as a system colour index plus one, so that index 0 is not taken
    // for no brush.
    wc.hbrBackground = (HBRUSH)(INT_PTR)(background + 1);
    wc.lpszClassName = name;
    RegisterClassW(&wc);
}

} // namespace

void RegisterProgressClass() { Register(PROGRESS_CLASSW, &ProgressProc, COLOR_BTNFACE); }

void RegisterDateTimeClass() { Register(DATETIMEPICK_CLASSW, &DateProc, COLOR_WINDOW); }

} // namespace qv::ui
