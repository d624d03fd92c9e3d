// "Button": push buttons, check boxes, radio buttons and group boxes over the toolkit's buttons.
#include <QCheckBox>
#include <QGroupBox>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>

#include "platform/ui/controls/ControlHost.h"

namespace qv::ui {
namespace {

// A group box as dialog templates lay them out: the frame's top line runs through the middle of
// the caption, which stands on it a little in from the left, so the template's first row of
// controls (a caption's height below the box's top) lies inside the frame. The toolkit's own group
// box puts its caption above a frame that starts a whole line lower.
class GroupFrame : public QGroupBox
{
public:
    using QGroupBox::QGroupBox;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QFontMetrics fm(font());
        const QRect frame = rect().adjusted(0, fm.height() / 2, -1, -1);
        // Etched: a shadow line with a light one inside it.
        p.setPen(palette().color(QPalette::Mid));
        p.drawRect(frame.adjusted(0, 0, -1, -1));
        p.setPen(palette().color(QPalette::Light));
        p.drawRect(frame.adjusted(1, 1, 0, 0));
        if (title().isEmpty())
            return;
        const QRect caption(8, 0, fm.horizontalAdvance(title()) + 4, fm.height());
        p.fillRect(caption, palette().color(QPalette::Window));
        p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
        p.drawText(caption, Qt::AlignCenter | Qt::TextSingleLine, title());
    }
};

class ButtonControl : public Control
{
public:
    using Control::Control;
    QAbstractButton* button = nullptr;
    QGroupBox* group = nullptr;
    int check = BST_UNCHECKED;
    bool feeding = false;      // an input message is being handed to the widget
    bool clickPending = false; // the widget clicked meanwhile
    HBITMAP bitmap = 0;

    UINT Type() const { return Style() & BS_TYPEMASK; }
    bool IsCheck() const
    {
        UINT t = Type();
        return t == BS_CHECKBOX || t == BS_AUTOCHECKBOX || t == BS_3STATE || t == BS_AUTO3STATE;
    }
    bool IsRadio() const { return Type() == BS_RADIOBUTTON || Type() == BS_AUTORADIOBUTTON; }
    bool IsPush() const { return Type() == BS_PUSHBUTTON || Type() == BS_DEFPUSHBUTTON || Type() == BS_OWNERDRAW; }

    QWidget* MakeWidget(QWidget* parent, const CREATESTRUCTW& cs) override
    {
        QString text = ToQ(cs.lpszName);
        switch (cs.style & BS_TYPEMASK) {
        case BS_GROUPBOX:
            group = new GroupFrame(text, parent);
            group->setAttribute(Qt::WA_TransparentForMouseEvents);
            return group;
        case BS_CHECKBOX:
        case BS_AUTOCHECKBOX:
        case BS_3STATE:
        case BS_AUTO3STATE: {
            auto* b = new QCheckBox(text, parent);
            b->setTristate((cs.style & BS_TYPEMASK) == BS_3STATE || (cs.style & BS_TYPEMASK) == BS_AUTO3STATE);
            button = b;
            break;
        }
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON: {
            auto* b = new QRadioButton(text, parent);
            b->setAutoExclusive(false); // groups follow the dialog's WS_GROUP marks, not the toolkit's parents
            button = b;
            break;
        }
        default: {
            auto* b = new QPushButton(text, parent);
            b->setDefault((cs.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
            b->setAutoDefault(false);
            button = b;
            break;
        }
        }
        // The parent hears of a user's click once the widget is done with the input that made it:
        // a modal loop the click starts must not run inside the toolkit's delivery of that input.
        QObject::connect(button, &QAbstractButton::clicked, this, [this] {
            if (feeding)
                clickPending = true;
            else
                Clicked();
        });
        return button;
    }

    void BeginInput() override { feeding = true; }
    void EndInput() override
    {
        feeding = false;
        if (clickPending) {
            clickPending = false;
            Clicked();
        }
    }

    void Show()
    {
        if (auto* c = qobject_cast<QCheckBox*>(button))
            c->setCheckState(check == BST_CHECKED         ? Qt::Checked
                             : check == BST_INDETERMINATE ? Qt::PartiallyChecked
                                                          : Qt::Unchecked);
        else if (button && button->isCheckable())
            button->setChecked(check == BST_CHECKED);
    }

    // A click of the user (or BM_CLICK): the automatic kinds change their own state first.
    void Clicked()
    {
        switch (Type()) {
        case BS_AUTOCHECKBOX: check = check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED; break;
        case BS_AUTO3STATE: check = (check + 1) % 3; break;
        case BS_AUTORADIOBUTTON: CheckInGroup(); break;
        default: break;
        }
        Show();
        Command(BN_CLICKED);
    }

    // An automatic radio button checks itself and clears the others of its group.
    void CheckInGroup()
    {
        check = BST_CHECKED;
        HWND parent = Parent();
        if (!parent)
            return;
        HWND first = hwnd;
        while (!(GetWindowLongW(first, GWL_STYLE) & WS_GROUP)) {
            HWND prev = GetWindow(first, GW_HWNDPREV);
            if (!prev)
                break;
            first = prev;
        }
        for (HWND h = first; h; h = GetWindow(h, GW_HWNDNEXT)) {
            if (h != first && (GetWindowLongW(h, GWL_STYLE) & WS_GROUP))
                break;
            if (h == hwnd)
                continue;
            if ((SendMessageW(h, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) &&
                (GetWindowLongW(h, GWL_STYLE) & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
                SendMessageW(h, BM_SETCHECK, BST_UNCHECKED, 0);
        }
    }

    UINT DlgCode(LPARAM) const override
    {
        if (group)
            return DLGC_STATIC;
        if (IsRadio())
            return DLGC_BUTTON | DLGC_RADIOBUTTON;
        if (IsPush())
            return DLGC_BUTTON | (Type() == BS_DEFPUSHBUTTON ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
        return DLGC_BUTTON;
    }
    bool TakesFocus() const override { return !group; }
    UINT CtlColorMessage() const override { return IsPush() ? WM_CTLCOLORBTN : WM_CTLCOLORSTATIC; }

    bool Message(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override
    {
        switch (message) {
        case WM_SETTEXT:
            if (button)
                button->setText(ToQ(reinterpret_cast<LPCWSTR>(lParam)));
            if (group)
                group->setTitle(ToQ(reinterpret_cast<LPCWSTR>(lParam)));
            return false; // the window keeps its text too
        case WM_NCHITTEST:
            if (group) {
                result = HTTRANSPARENT;
                return true;
            }
            return false;
        case BM_GETCHECK: result = (IsCheck() || IsRadio()) ? check : BST_UNCHECKED; return true;
        case BM_SETCHECK:
            if (IsCheck() || IsRadio()) {
                check = (int)wParam;
                Show();
            }
            result = 0;
            return true;
        case BM_GETSTATE:
            result = check | (GetFocus() == hwnd ? BST_FOCUS : 0) | (button && button->isDown() ? BST_PUSHED : 0);
            return true;
        case BM_SETSTATE:
            if (button)
                button->setDown(wParam != 0);
            result = 0;
            return true;
        case BM_SETSTYLE: {
            DWORD style = (Style() & ~0xFFFFu) | (DWORD)(wParam & 0xFFFF);
            SetWindowLongW(hwnd, GWL_STYLE, (LONG)style);
            if (auto* p = qobject_cast<QPushButton*>(button))
                p->setDefault((style & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
            result = 0;
            return true;
        }
        case BM_CLICK:
            if (IsWindowEnabled(hwnd))
                Clicked();
            result = 0;
            return true;
        case BM_SETIMAGE: {
            HBITMAP old = bitmap;
            if (wParam == IMAGE_BITMAP) {
                bitmap = (HBITMAP)lParam;
                if (button) {
                    QPixmap pm = BitmapPixmap(bitmap);
                    button->setIcon(QIcon(pm));
                    button->setIconSize(pm.size());
                    if (Style() & BS_BITMAP)
                        button->setText(QString());
                }
            }
            result = (LRESULT)old;
            return true;
        }
        case BM_GETIMAGE: result = (LRESULT)bitmap; return true;
        case WM_LBUTTONDBLCLK:
            if ((Style() & BS_NOTIFY) || IsRadio())
                Command(BN_DOUBLECLICKED);
            return false;
        case WM_SETFOCUS:
            if (Style() & BS_NOTIFY)
                Command(BN_SETFOCUS);
            return false;
        case WM_KILLFOCUS:
            if (Style() & BS_NOTIFY)
                Command(BN_KILLFOCUS);
            return false;
        default: return false;
        }
    }
};

Control* Make(HWND h) { return new ButtonControl(h); }

LRESULT ButtonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return ControlProc(hwnd, message, wParam, lParam, &Make);
}

} // namespace

void RegisterButtonClass()
{
    WNDCLASSW wc {};
    wc.style = CS_DBLCLKS | CS_GLOBALCLASS;
    wc.lpfnWndProc = &ButtonProc;
    wc.cbWndExtra = sizeof(void*);
    wc.hCursor = LoadCursorW(0, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
    wc.lpszClassName = WC_BUTTONW;
    RegisterClassW(&wc);
}

} // namespace qv::ui
