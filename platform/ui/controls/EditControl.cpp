// "Edit": QLineEdit for single-line edits, QPlainTextEdit for multi-line ones.
#include <QLineEdit>
#include <QPlainTextEdit>

#include "platform/Shell.h"
#include "platform/ui/controls/ControlHost.h"

namespace qv::ui {
namespace {

// Shows the text of an "Edit" window in a toolkit widget and answers the edit messages from that
// widget. MakeWidget sets either line or multi, by ES_MULTILINE, and the other methods branch on
// which one is set. Multi-line text has bare LF breaks inside the widget and CR LF outside, so
// texts, lengths and positions are converted wherever a message carries them in or out. Changes in
// the widget come back through Changed, which tells the parent. Rules that can change after
// creation, such as read-only, are read from the window style.
class EditControl : public Control
{
public:
    using Control::Control;
    QLineEdit* line = nullptr;
    QPlainTextEdit* multi = nullptr;

    QWidget* MakeWidget(QWidget* parent, const CREATESTRUCTW& cs) override
    {
        DWORD style = (DWORD)cs.style;
        QString text = ToQ(cs.lpszName);
        if (style & ES_MULTILINE) {
            multi = new QPlainTextEdit(parent);
            multi->setFrameShape(QFrame::NoFrame);
            multi->setReadOnly(style & ES_READONLY);
            // Wrapping and sideways scrolling exclude each other, so either of the two styles
            // turns wrapping off.
            multi->setLineWrapMode((style & (ES_AUTOHSCROLL | WS_HSCROLL)) ? QPlainTextEdit::NoWrap
                                                                           : QPlainTextEdit::WidgetWidth);
            // The bar styles are read from cs because EditProc has already had them removed from
            // the window itself.
            multi->setVerticalScrollBarPolicy((style & WS_VSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
            multi->setHorizontalScrollBarPolicy((style & WS_HSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
            multi->setPlainText(FromCrLf(text));
            // Connected after the first text is set, so creating the control sends no EN_UPDATE or
            // EN_CHANGE.
            QObject::connect(multi, &QPlainTextEdit::textChanged, this, [this] { Changed(); });
            return multi;
        }
        line = new QLineEdit(parent);
        line->setFrame(false);
        line->setReadOnly(style & ES_READONLY);
        // Set before the text, so an initial text over the limit is cut to it.
        line->setMaxLength(32767);
        if (style & ES_PASSWORD)
            line->setEchoMode(QLineEdit::Password);
        line->setAlignment((style & ES_CENTER)  ? Qt::AlignHCenter
                           : (style & ES_RIGHT) ? Qt::AlignRight
                                                : Qt::AlignLeft);
        line->setText(text);
        QObject::connect(line, &QLineEdit::textChanged, this, [this] { Changed(); });
        return line;
    }

    static QString FromCrLf(QString s) { return s.replace(QLatin1String("\r\n"), QLatin1String("\n")); }
    // Positions of the system's edit count each line break as its two characters (CR LF); the
    // document keeps one.
    int DocPosition(int crlfPos) const
    {
        // Walks the document, counting 2 for a break and 1 for other characters, until the next
        // one would pass crlfPos. For "a", break, "b", position 3 gives 2 (before "b") and
        // position 2, inside the break, gives 1. A position past the end gives the document's
        // length.
        const QString t = multi->toPlainText();
        int k = 0;
        for (int crlf = 0; k < t.size(); ++k) {
            const int width = t[k] == QLatin1Char('\n') ? 2 : 1;
            if (crlf + width > crlfPos)
                break; // a position between CR and LF is the one before the break
            crlf += width;
        }
        return k;
    }
    int CrLfPosition(int docPos) const
    {
        // Adds one for each break before docPos: in "a", break, "b", document position 2 becomes
        // 3.
        const QString t = multi->toPlainText();
        int breaks = 0;
        for (int k = 0; k < t.size() && k < docPos; ++k)
            breaks += t[k] == QLatin1Char('\n');
        return docPos + breaks;
    }
    // Expects bare LF breaks; a CR LF already in the text would come out as CR CR LF.
    static QString ToCrLf(QString s) { return s.replace(QLatin1Char('\n'), QLatin1String("\r\n")); }

    QString Text() const
    {
        if (line)
            return line->text();
        if (multi)
            return ToCrLf(multi->toPlainText());
        return QString();
    }

    // Runs for changes made by messages as well as by typing, because textChanged reports both; a
    // parent that sets the text hears about it too.
    void Changed()
    {
        Command(EN_UPDATE);
        Command(EN_CHANGE);
    }

    UINT CtlColorMessage() const override
    {
        // Read from the current style, so the answer follows a later EM_SETREADONLY or disabling.
        return (Style() & (ES_READONLY | WS_DISABLED)) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT;
    }

    UINT DlgCode(LPARAM msg) const override
    {
        UINT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        // A multi-line edit with ES_WANTRETURN keeps Enter; Escape still reaches the dialog.
        auto* m = reinterpret_cast<const MSG*>(msg);
        // The message pointer may be null when the dialog asks in general, so it is tested before
        // use.
        if (multi && (Style() & ES_WANTRETURN) && m && m->message == WM_KEYDOWN && m->wParam == VK_RETURN)
            code |= DLGC_WANTALLKEYS;
        return code;
    }

    bool Message(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override
    {
        switch (message) {
        case WM_SETTEXT: {
            QString t = ToQ(reinterpret_cast<LPCWSTR>(lParam));
            if (line)
                line->setText(t);
            else if (multi)
                multi->setPlainText(FromCrLf(t));
            result = TRUE;
            return true;
        }
        case WM_GETTEXT: result = CopyOut(Text(), reinterpret_cast<LPWSTR>(lParam), (int)wParam); return true;
        // Counts a break as two characters, matching what WM_GETTEXT copies; the caller adds one
        // for the terminator.
        case WM_GETTEXTLENGTH: result = Text().size(); return true;
        case WM_CHAR: {
            // The edit's own character rules, before the widget sees the character.
            char16_t ch = (char16_t)wParam;
            // Control characters such as Backspace and Enter skip the rules below.
            if (ch < 0x20 || (Style() & ES_READONLY))
                return false;
            // Only typed characters are tested here; WM_SETTEXT and EM_REPLACESEL insert their
            // text without this filter.
            if ((Style() & ES_NUMBER) && !(ch >= u'0' && ch <= u'9')) {
                MessageBeep(0);
                result = 0;
                return true;
            }
            if (Style() & (ES_UPPERCASE | ES_LOWERCASE)) {
                QChar q(ch);
                q = (Style() & ES_UPPERCASE) ? q.toUpper() : q.toLower();
                // The changed character goes straight to the widget, and returning true keeps the
                // original from being handled as well.
                DeliverKey(WM_CHAR, q.unicode(), lParam);
                result = 0;
                return true;
            }
            // With a selection the new character replaces it, so a full field still has room.
            if (line && line->text().size() >= line->maxLength() && !line->hasSelectedText()) {
                Command(EN_MAXTEXT);
                result = 0;
                return true;
            }
            return false;
        }
        case EM_SETSEL: {
            int start = (int)wParam, end = (int)lParam;
            QString t = Text();
            // A negative start removes the selection; a negative end means the end of the text, so
            // 0 and -1 select everything.
            if (start < 0) {
                if (line)
                    line->deselect();
                result = 0;
                return true;
            }
            if (end < 0 || end > t.size())
                end = int(t.size());
            start = std::min<int>(start, int(t.size()));
            if (line) {
                line->setSelection(start, end - start);
            } else if (multi) {
                // textCursor returns a copy: the first setPosition drops the anchor, the second
                // stretches the selection from it, and nothing shows until setTextCursor.
                QTextCursor c = multi->textCursor();
                c.setPosition(DocPosition(start));
                c.setPosition(DocPosition(end), QTextCursor::KeepAnchor);
                multi->setTextCursor(c);
            }
            result = 0;
            return true;
        }
        case EM_GETSEL: {
            int s = 0, e = 0;
            if (line) {
                // QLineEdit answers -1 as the selection start when nothing is selected, so the
                // caret position stands for both ends then.
                s = line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
                e = line->hasSelectedText() ? line->selectionEnd() : s;
            } else if (multi) {
                s = CrLfPosition(multi->textCursor().selectionStart());
                e = CrLfPosition(multi->textCursor().selectionEnd());
            }
            if (wParam)
                *reinterpret_cast<DWORD*>(wParam) = (DWORD)s;
            if (lParam)
                *reinterpret_cast<DWORD*>(lParam) = (DWORD)e;
            // The packed result has 16 bits for each end; larger positions come whole only through
            // the two optional pointers.
            result = MAKELRESULT(s, e);
            return true;
        }
        case EM_REPLACESEL: {
            QString t = ToQ(reinterpret_cast<LPCWSTR>(lParam));
            if (line)
                line->insert(t);
            else if (multi) {
                multi->insertPlainText(FromCrLf(t));
                multi->ensureCursorVisible(); // the system's edit scrolls to the caret
            }
            result = 0;
            return true;
        }
        case EM_LIMITTEXT:
            if (line)
                line->setMaxLength(wParam ? std::min<int>((int)wParam, 32767) : 32767);
            result = 0;
            return true;
        case EM_GETLIMITTEXT: result = line ? line->maxLength() : 32767; return true;
        case EM_SETREADONLY:
            if (line)
                line->setReadOnly(wParam != 0);
            if (multi)
                multi->setReadOnly(wParam != 0);
            // The style bit must change with the widget, since WM_CHAR and CtlColorMessage go by
            // the style.
            SetWindowLongW(hwnd, GWL_STYLE, wParam ? (LONG)(Style() | ES_READONLY) : (LONG)(Style() & ~ES_READONLY));
            result = TRUE;
            return true;
        case EM_GETLINECOUNT: result = multi ? std::max(1, multi->document()->blockCount()) : 1; return true;
        case WM_SETFOCUS: Command(EN_SETFOCUS); return false;
        case WM_KILLFOCUS: Command(EN_KILLFOCUS); return false;
        default: return false;
        }
    }
};

Control* Make(HWND h) { return new EditControl(h); }

LRESULT EditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Must come before ControlProc handles WM_NCCREATE. A single-line widget has no bars of its
    // own, so its window is left alone.
    if (message == WM_NCCREATE && (GetWindowLongW(hwnd, GWL_STYLE) & ES_MULTILINE))
        LeaveScrollBarsToTheWidget(hwnd, message);
    return ControlProc(hwnd, message, wParam, lParam, &Make);
}

} // namespace

void RegisterEditClass()
{
    WNDCLASSW wc {};
    // Without CS_DBLCLKS the system sends no double-click messages to the window; CS_GLOBALCLASS
    // makes the class usable from other modules of the process.
    wc.style = CS_DBLCLKS | CS_GLOBALCLASS;
    wc.lpfnWndProc = &EditProc;
    wc.cbWndExtra = sizeof(void*);
    wc.hCursor = LoadCursorW(0, IDC_IBEAM);
    wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    wc.lpszClassName = WC_EDITW;
    RegisterClassW(&wc);
}

} // namespace qv::ui
