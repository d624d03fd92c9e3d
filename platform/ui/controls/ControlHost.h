#pragma once
// Internal: a standard control is a platform window whose client area shows a toolkit widget.
//
// Input meant for the widget is taken from it and fed to the platform's input path, so it
// arrives as the system's messages at the control window (dialogs and PreTranslateMessage see
// it there); the control's window procedure then hands each input message back to the widget.
// The widget keeps the toolkit's look and editing; the platform keeps focus, z-order and the
// message order.
#include <QObject>
#include <QPointer>
#include <QWidget>

#include "platform/Controls.h"
#include "platform/ui/WindowLayer.h"

namespace qv::ui {

class Control : public QObject
{
public:
    explicit Control(HWND h) : hwnd(h) {}
    ~Control() override;

    HWND hwnd;
    QPointer<QWidget> widget; // null without a GUI (a window of another thread, no application)
    HFONT font = 0;

    // Builds the widget (parent: the control window's widget), in WM_CREATE.
    virtual QWidget* MakeWidget(QWidget* parent, const CREATESTRUCTW& cs) = 0;
    // The class's own messages; false sends the message on to DefWindowProc.
    virtual bool Message(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) = 0;
    virtual UINT DlgCode(LPARAM) const { return DLGC_WANTARROWS | DLGC_WANTCHARS; }
    // Whether a click gives the control the focus.
    virtual bool TakesFocus() const { return true; }
    // The widget that takes keys (the view inside a scroll area is the widget itself).
    virtual QWidget* KeyWidget() const { return widget; }
    // The widget a key message goes to now (a popup the control has open takes them while it is).
    virtual QWidget* KeyTarget() const { return KeyWidget(); }
    // Around the handing of one input message to the widget: changes it makes come out as one
    // set of notifications, as the system's control sends them.
    virtual void BeginInput() {}
    virtual void EndInput() {}
    // The WM_CTLCOLOR* message the control asks its parent for its colours (0: none).
    virtual UINT CtlColorMessage() const { return 0; }
    // Asks the parent for the colours and gives the widget the ones that differ from the
    // defaults (a solid brush for the background, the text colour).
    void ApplyParentColours();

    DWORD Style() const;
    int Id() const;
    HWND Parent() const;
    // WM_COMMAND to the parent with the control's id and code.
    void Command(WORD code) const;
    // WM_NOTIFY to the parent; the header's hwndFrom, idFrom and code are filled in.
    LRESULT Notify(NMHDR& hdr, UINT code) const;

    bool eventFilter(QObject* watched, QEvent* e) override;
    // Takes the input of a widget (and of every child it gets later) into the platform.
    void Watch(QWidget* w);

    // Hands an input message of the control window to the widget.
    void DeliverMouse(UINT message, WPARAM wParam, LPARAM lParam);
    void DeliverKey(UINT message, WPARAM wParam, LPARAM lParam);
    // The widget that took the last press is no longer the one the release goes to.
    void ForgetPress();

private:
    QPointer<QWidget> m_grab;
    bool applied = false; // colours of the parent's answer are on the widget // the widget that took the press, until
                          // the buttons are up
};

// The Control of a control window (owner thread), or null.
Control* ControlOf(HWND hwnd);
// The procedure of every control class: makes the Control on WM_NCCREATE with `make`, routes input
// and the common messages, then the class's own.
LRESULT ControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, Control* (*make)(HWND));
// For a control whose widget scrolls itself (a list, a tree, a multi-line edit): on WM_NCCREATE the
// window's own WS_VSCROLL/WS_HSCROLL go, so only the widget's bars show (the window's would be a
// second pair that never moves). The widget still reads them from the creation style.
void LeaveScrollBarsToTheWidget(HWND hwnd, UINT message);
// The message that makes a control ask its parent for its colours again (a dialog sends it to
// its controls once OnInitDialog has run).
UINT RefreshColoursMessage();
// Registers the standard control classes once (dialogs and Create call it).
void RegisterControlClasses();
// The toolkit font of a GDI font (the widget's default when 0).
QFont FontOf(HFONT font);
QString ToQ(LPCWSTR text);
QString ToQ(LPCWSTR text, int length);
// Copies a text into a caller's buffer of `max` characters (terminator included); the length copied.
int CopyOut(const QString& s, LPWSTR buffer, int max);
// One picture of an image list as a toolkit pixmap (transparent where the list masks).
QPixmap ImageListPixmap(HIMAGELIST list, int index);
// The picture of a bitmap handle.
QPixmap BitmapPixmap(HBITMAP bitmap);

// Each family registers its class (ControlClasses.cpp calls these).
void RegisterEditClass();
void RegisterButtonClass();
void RegisterComboBoxClass();
void RegisterListBoxClass();
void RegisterProgressClass();
void RegisterDateTimeClass();
void RegisterListViewClass();
void RegisterTreeViewClass();
void RegisterTabClass();
void RegisterToolTipClass();

} // namespace qv::ui
