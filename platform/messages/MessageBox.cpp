/*
 * Decides how each message box is answered. The public entry points all end in ShowBox, which
 * settles the caption and then takes one of three ways: in test mode it records the box and
 * returns a queued or default answer, with a hook installed it lets the hook show the box, and
 * otherwise it logs the text and returns the default button. The hook, title and test data are
 * shared between threads under one mutex.
 */
#include "platform/MessageBox.h"

#include <QString>
#include <deque>
#include <mutex>

#include "platform/App.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "platform/Threads.h"
#include "platform/messages/MessageBoxRelay.h"

namespace qv {
namespace {

struct BoxState
{
    std::mutex mutex;
    MessageBoxHook hook = nullptr;
    std::u16string appTitle;
    bool testMode = false;
    std::deque<int> answers;
    std::vector<MessageBoxRecord> records;
};

BoxState& State()
{
    // Never deleted, so a box asked for during static destruction still finds its state.
    static auto* s = new BoxState;
    return *s;
}

std::string Utf8(const char16_t* s) { return s ? QString::fromUtf16(s).toUtf8().toStdString() : std::string(); }

} // namespace

void SetMessageBoxHook(MessageBoxHook hook)
{
    std::lock_guard<std::mutex> lock(State().mutex);
    State().hook = hook;
}

void SetMessageBoxAppTitle(const char16_t* title)
{
    std::lock_guard<std::mutex> lock(State().mutex);
    State().appTitle = title ? title : u"";
}

// The answer is the default button of the box: MB_YESNO with MB_DEFBUTTON2 selects row 4, index 1,
// which is IDNO. The rows must stay in the numeric order of the MB_ type values.
int MessageBoxDefaultAnswer(UINT type)
{
    static const int buttons[][3] = {
        {IDOK, 0, 0},                 // MB_OK
        {IDOK, IDCANCEL, 0},          // MB_OKCANCEL
        {IDABORT, IDRETRY, IDIGNORE}, // MB_ABORTRETRYIGNORE
        {IDYES, IDNO, IDCANCEL},      // MB_YESNOCANCEL
        {IDYES, IDNO, 0},             // MB_YESNO
        {IDRETRY, IDCANCEL, 0},       // MB_RETRYCANCEL
    };
    UINT kind = type & MB_TYPEMASK;
    if (kind > 5)
        kind = 0;
    UINT index = (type & MB_DEFMASK) >> 8;
    // A default that names a button the box does not have falls back to the first one; zero
    // entries mark the missing buttons.
    if (index > 2 || buttons[kind][index] == 0)
        index = 0;
    return buttons[kind][index];
}

// Clears leftover answers and records, so answers must be queued after this call.
void BeginMessageBoxTest()
{
    std::lock_guard<std::mutex> lock(State().mutex);
    State().testMode = true;
    State().answers.clear();
    State().records.clear();
}

void QueueMessageBoxAnswer(int answer)
{
    std::lock_guard<std::mutex> lock(State().mutex);
    State().answers.push_back(answer);
}

std::vector<MessageBoxRecord> MessageBoxRecords()
{
    // Returns a copy, so the caller can read it without the lock.
    std::lock_guard<std::mutex> lock(State().mutex);
    return State().records;
}

size_t PendingMessageBoxAnswers()
{
    std::lock_guard<std::mutex> lock(State().mutex);
    return State().answers.size();
}

void EndMessageBoxTest()
{
    std::lock_guard<std::mutex> lock(State().mutex);
    State().testMode = false;
    State().answers.clear();
    State().records.clear();
}

} // namespace qv

namespace {

// A box that names no caption (null or empty) carries the application's name, as the
// application's own boxes do; without an application object, the system's word for none.
std::u16string CaptionOf(LPCWSTR caption)
{
    if (caption && *caption)
        return caption;
    {
        std::lock_guard<std::mutex> lock(qv::State().mutex);
        // A title set through SetMessageBoxAppTitle wins over the application object's name.
        if (!qv::State().appTitle.empty())
            return qv::State().appTitle;
    }
    if (CWinApp* app = AfxGetApp(); app && app->m_pszAppName && *app->m_pszAppName)
        return app->m_pszAppName;
    return u"错误";
}

int ShowBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type, HINSTANCE module, LPCWSTR icon)
{
    auto& s = qv::State();
    if (!(type & MB_USERICON))
        icon = nullptr;
    // Must run before the lock below: CaptionOf takes the same mutex, which is not recursive. The
    // string also has to outlive shownCaption, which points into it.
    const std::u16string captionText = CaptionOf(caption);
    const char16_t* shownCaption = captionText.c_str();
    qv::MessageBoxHook hook;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (s.testMode) {
            // Only an icon given by number is recorded; one given by name is noted as 0.
            UINT iconId = icon && IS_INTRESOURCE(icon) ? (UINT)(ULONG_PTR)icon : 0;
            qv::MessageBoxRecord r {owner, text ? text : u"", shownCaption, type, iconId, 0, s.answers.empty()};
            if (s.answers.empty()) {
                // With no answer queued the test still goes on with the default button, and the
                // record is marked unexpected.
                r.answer = qv::MessageBoxDefaultAnswer(type);
            } else {
                r.answer = s.answers.front();
                s.answers.pop_front();
            }
            s.records.push_back(r);
            if (r.unexpected)
                QvLog("message box without a queued answer: \"%s\"", qv::Utf8(text).c_str());
            return r.answer;
        }
        // The hook is copied here and called after the lock is released, so an open box does not
        // block other threads, and a hook that asks for another box does not deadlock.
        hook = s.hook;
    }
    if (hook) {
        HICON userIcon = icon ? LoadIconW(module, icon) : 0;
        if (icon && !userIcon)
            QvLog("message box: icon resource not found; shown without it");
        if (!qv::IsGuiThread()) {
            // A worker's box is shown by the GUI thread; the worker waits for the answer.
            qv::MessageBoxCall call {owner, text ? text : u"", shownCaption, type, userIcon, hook, 0};
            // The call structure and its strings live on this worker's stack, which holds because
            // the worker waits for the answer. If the relay declines, the hook runs on this thread
            // instead.
            if (qv::RelayMessageBox(call))
                return call.answer;
        }
        return hook(owner, text ? text : u"", shownCaption, type, userIcon);
    }
    int answer = qv::MessageBoxDefaultAnswer(type);
    QvLog("message box \"%s\": \"%s\" (answered %d, no window layer)", qv::Utf8(shownCaption).c_str(),
          qv::Utf8(text).c_str(), answer);
    return answer;
}

} // namespace

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type)
{
    // The icon bit is removed because this form has no parameter to name an icon.
    return ShowBox(owner, text, caption, type & ~(UINT)MB_USERICON, 0, nullptr);
}

int MessageBoxIndirectW(const MSGBOXPARAMSW* p)
{
    if (!p || p->cbSize != sizeof(MSGBOXPARAMSW)) {
        QvLog("MessageBoxIndirect: bad parameter block");
        return 0;
    }
    return ShowBox(p->hwndOwner, p->lpszText, p->lpszCaption, p->dwStyle, p->hInstance, p->lpszIcon);
}

int AfxMessageBox(LPCWSTR text, UINT type, UINT)
{
    return MessageBoxW(0, text, nullptr, type); // the application's name
}

int AfxMessageBox(UINT promptId, UINT type, UINT)
{
    WCHAR text[2048];
    if (LoadStringW(0, promptId, text, (int)(sizeof text / sizeof text[0])) <= 0) {
        QvLog("AfxMessageBox: no string resource %u; the box shows no text", promptId);
        // The box is still shown, so the caller gets an answer even when the text is missing.
        text[0] = 0;
    }
    return AfxMessageBox(text, type);
}
