// CDialog: modal and modeless dialogs from templates.
#include "platform/Log.h"
#include "platform/ui/controls/ControlHost.h"
#include "platform/ui/dialogs/DialogManager.h"

using namespace qv::ui;

// Runs modal and modeless dialogs built from registered templates. Create and DoModal set the mode
// flags and share CreateFromTemplate, which makes the window hidden, builds its controls and sends
// WM_INITDIALOG. DoModal then disables the owner and loops until m_ended is set or the window is
// gone; the two static functions here are that loop's callbacks and get the CDialog back from the
// context pointer. OK and Cancel end in EndDialog, which records the result and hides the window,
// and DoModal destroys it afterwards.
struct QvDialogAccess
{
    static bool KeepRunning(void* context)
    {
        auto* d = static_cast<CDialog*>(context);
        return !d->m_ended && d->m_hWnd && IsWindow(d->m_hWnd);
    }
    static bool PreTranslate(MSG* msg, void* context)
    {
        auto* d = static_cast<CDialog*>(context);
        return CWnd::WalkPreTranslateTree(d->m_hWnd, msg) != FALSE;
    }
};

IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, &CDialog::OnOK)
ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
ON_WM_CLOSE()
END_MESSAGE_MAP()

CDialog::CDialog() = default;

CDialog::CDialog(UINT templateId, CWnd* parent) : m_nIDTemplate(templateId), m_pParentWnd(parent)
{
    m_lpszTemplateName = MAKEINTRESOURCEW(templateId);
}

// The derived part of the object is already gone here, so virtual calls made while the window is
// destroyed reach CDialog's versions, not the overrides.
CDialog::~CDialog()
{
    if (m_hWnd)
        DestroyWindow();
}

BOOL CDialog::CreateFromTemplate(HWND owner, DWORD addStyle, DWORD removeStyle)
{
    const QvDialogTemplate* t = QvFindDialogTemplate(m_nIDTemplate);
    if (!t) {
        QvLog("dialog %u: no such template", m_nIDTemplate);
        return FALSE;
    }
    RegisterDialogClass();
    // Removal comes after addition, so a style named in both is absent.
    DWORD style = (t->style | addStyle) & ~removeStyle;
    DWORD exStyle = t->exStyle | ((style & DS_CONTROL) ? WS_EX_CONTROLPARENT : 0);
    HFONT font = 0;
    bool own = false;
    int bx = 6, by = 13;
    TemplateFont(*t, font, own, bx, by);
    bool child = style & WS_CHILD;
    RECT rc = DialogWindowRect(*t, style, exStyle, bx, by, owner, child);
    // The window is created without WS_VISIBLE so that it does not appear before its controls
    // exist and OnInitDialog has run.
    if (!CreateEx(exStyle, WC_DIALOGW, t->caption ? t->caption : u"", style & ~WS_VISIBLE, rc.left, rc.top,
                  rc.right - rc.left, rc.bottom - rc.top, owner, 0, nullptr)) {
        // No DialogState has taken over the font yet, so it is deleted here. Once stored below, it
        // belongs to the state and goes at WM_NCDESTROY, which also covers the DestroyWindow after
        // a failed build.
        if (own)
            DeleteObject(font);
        QvLog("dialog %u: the window cannot be made", m_nIDTemplate);
        return FALSE;
    }
    // The font and base units must be stored before BuildDialogControls, which reads them to place
    // the controls and set their font.
    DialogState* d = DialogOf(m_hWnd);
    d->font = font;
    d->ownFont = own;
    d->baseX = bx;
    d->baseY = by;
    if (!BuildDialogControls(m_hWnd, m_nIDTemplate, *t)) {
        DestroyWindow();
        return FALSE;
    }
    HWND first = GetNextDlgTabItem(m_hWnd, 0, FALSE);
    // OnInitDialog may end or destroy the dialog, hence the tests after the call. The tab stop is
    // looked up again because the handler may have hidden or disabled the first one.
    if (SendMessage(WM_INITDIALOG, (WPARAM)first, 0) && m_hWnd && !m_ended) {
        // TRUE from OnInitDialog: the first tab stop takes the focus.
        if (HWND f = GetNextDlgTabItem(m_hWnd, 0, FALSE)) {
            ::SetFocus(f);
            if (::SendMessageW(f, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)
                ::SendMessageW(f, EM_SETSEL, 0, -1);
        }
    }
    // The controls ask for their colours once the dialog's own set-up has run.
    if (m_hWnd)
        for (HWND c = ::GetWindow(m_hWnd, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT))
            ::SendMessageW(c, RefreshColoursMessage(), 0, 0);
    // The template's own style is asked because WS_VISIBLE was stripped from the window. A modal
    // dialog is shown by DoModal instead.
    if (m_hWnd && (t->style & WS_VISIBLE) && !m_modal && !m_ended)
        ShowWindow(SW_SHOW);
    // A dialog ended during OnInitDialog still counts as created; DoModal then skips its loop and
    // returns the recorded result.
    return m_hWnd != 0;
}

BOOL CDialog::Create(UINT templateId, CWnd* parent)
{
    m_nIDTemplate = templateId;
    m_lpszTemplateName = MAKEINTRESOURCEW(templateId);
    m_pParentWnd = parent;
    m_modal = false;
    m_ended = false;
    return CreateFromTemplate(parent ? parent->m_hWnd : 0, 0, 0);
}

INT_PTR CDialog::DoModal()
{
    HWND owner = m_pParentWnd ? m_pParentWnd->m_hWnd : 0;
    if (!owner)
        if (CWnd* main = AfxGetMainWnd())
            owner = main->m_hWnd;
    // The top-level window is the one to disable; disabling just a child would leave the rest of
    // its frame usable.
    if (owner)
        owner = GetAncestor(owner, GA_ROOT);
    m_modal = true;
    m_ended = false;
    // This result stands if the window is destroyed without EndDialog; a failed creation returns
    // the same -1.
    m_nModalResult = -1;
    if (!CreateFromTemplate(owner, 0, WS_CHILD)) {
        m_modal = false;
        return -1;
    }
    // Remembers whether this call did the disabling. An owner already disabled, say by an outer
    // modal dialog, must not be enabled when this one closes.
    bool disabled = owner && ::IsWindowEnabled(owner);
    if (disabled)
        ::EnableWindow(owner, FALSE);
    if (!m_ended && m_hWnd) {
        ShowWindow(SW_SHOWNORMAL);
        qv::RunModalLoop(&QvDialogAccess::KeepRunning, this, &QvDialogAccess::PreTranslate);
    }
    // The owner comes back before the dialog goes, so activation returns to it.
    if (disabled && ::IsWindow(owner))
        ::EnableWindow(owner, TRUE);
    if (m_hWnd) {
        ShowWindow(SW_HIDE);
        DestroyWindow();
    }
    m_modal = false;
    return m_nModalResult;
}

// The flag is set before the global EndDialog wakes the loop, so KeepRunning sees it on the next
// test. The window is hidden, not destroyed; a modeless dialog keeps it until DestroyWindow or the
// destructor.
void CDialog::EndDialog(int result)
{
    m_nModalResult = result;
    m_ended = true;
    if (m_hWnd)
        ::EndDialog(m_hWnd, result);
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

// A failed save leaves the dialog open, with the focus on the field at fault.
void CDialog::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

// Default passes WM_CLOSE on to the dialog class, which posts IDCANCEL; the close box therefore
// ends in OnCancel.
void CDialog::OnClose() { Default(); }

void CDialog::DoDataExchange(CDataExchange*) {}

BOOL CDialog::PreTranslateMessage(MSG* msg)
{
    if (!m_hWnd || !msg)
        return FALSE;
    // A dialog inside another (a property page) leaves the keyboard to the outer one.
    if ((GetStyle() & WS_CHILD) && (GetExStyle() & WS_EX_CONTROLPARENT))
        return FALSE;
    // Mouse, paint and other messages take the normal route. IsDialogMessageW dispatches the key
    // messages it accepts, so on TRUE the caller must not dispatch them again.
    if (msg->message < WM_KEYFIRST || msg->message > WM_KEYLAST)
        return FALSE;
    return IsDialogMessageW(m_hWnd, msg);
}

BOOL CDialog::OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo)
{
    return CWnd::OnCmdMsg(id, code, extra, handlerInfo);
}

// WM_INITDIALOG bypasses the message map, and OnInitDialog's result goes straight back to
// CreateFromTemplate, where it decides the focus.
LRESULT CDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG)
        return OnInitDialog();
    return CWnd::WindowProc(message, wParam, lParam);
}

void CDialog::SetDefID(UINT id) { SendMessage(DM_SETDEFID, id); }

DWORD CDialog::GetDefID() const { return (DWORD)SendMessage(DM_GETDEFID); }

// TRUE as lParam marks wParam as a window handle; with FALSE, as in the next two methods, wParam
// is a direction: 0 for next, 1 for previous.
void CDialog::GotoDlgCtrl(CWnd* control)
{
    if (control && control->m_hWnd)
        SendMessage(WM_NEXTDLGCTL, (WPARAM)control->m_hWnd, TRUE);
}

void CDialog::NextDlgCtrl() const { SendMessage(WM_NEXTDLGCTL, 0, FALSE); }

void CDialog::PrevDlgCtrl() const { SendMessage(WM_NEXTDLGCTL, 1, FALSE); }

void CDialog::MapDialogRect(LPRECT rc) const { ::MapDialogRect(m_hWnd, rc); }

void CDialog::SetDlgItemText(int id, LPCWSTR text) { ::SetDlgItemTextW(m_hWnd, id, text); }

int CDialog::GetDlgItemText(int id, LPWSTR buffer, int max) const
{
    return (int)::GetDlgItemTextW(m_hWnd, id, buffer, max);
}

// The text is emptied first, so a missing control gives an empty string and 0 instead of leaving
// old contents.
int CDialog::GetDlgItemText(int id, CString& text) const
{
    text.Empty();
    HWND h = ::GetDlgItem(m_hWnd, id);
    if (!h)
        return 0;
    int n = ::GetWindowTextLengthW(h);
    ::GetWindowTextW(h, text.GetBuffer(n + 1), n + 1);
    text.ReleaseBuffer();
    return text.GetLength();
}

void CDialog::SetDlgItemInt(int id, UINT value, BOOL isSigned) { ::SetDlgItemInt(m_hWnd, id, value, isSigned); }

UINT CDialog::GetDlgItemInt(int id, BOOL* translated, BOOL isSigned) const
{
    return ::GetDlgItemInt(m_hWnd, id, translated, isSigned);
}

void CDialog::CheckDlgButton(int id, UINT check) { ::CheckDlgButton(m_hWnd, id, check); }

UINT CDialog::IsDlgButtonChecked(int id) const { return ::IsDlgButtonChecked(m_hWnd, id); }

void CDialog::CheckRadioButton(int first, int last, int check) { ::CheckRadioButton(m_hWnd, first, last, check); }

// Tests the ids from first to last inclusive and returns the first one checked, or 0 if none is.
// Ids without a control count as unchecked.
int CDialog::GetCheckedRadioButton(int first, int last) const
{
    for (int id = first; id <= last; ++id)
        if (::IsDlgButtonChecked(m_hWnd, id) == BST_CHECKED)
            return id;
    return 0;
}

LRESULT CDialog::SendDlgItemMessage(int id, UINT message, WPARAM wParam, LPARAM lParam) const
{
    return ::SendDlgItemMessageW(m_hWnd, id, message, wParam, lParam);
}
