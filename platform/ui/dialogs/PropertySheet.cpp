// CPropertySheet and CPropertyPage: a modal sheet of tabs whose pages are made when first shown.
#include <algorithm>
#include <vector>

#include "platform/Log.h"
#include "platform/PropertySheet.h"
#include "platform/ui/controls/ControlHost.h"
#include "platform/ui/dialogs/DialogManager.h"

using namespace qv::ui;

namespace {

// Runs a modal window with a row of tabs, one page area and OK, Cancel and Apply buttons. DoModal
// measures the page templates, builds the window and its controls, shows the start page and pumps
// messages until EndDialog sets a flag. Page changes go through ShowPage, which asks the current
// page to store its input, hides it, and creates the next page's window if it has none yet. The
// page objects belong to the caller; the sheet keeps pointers, so they must outlive its use of
// them. The index of a page in the list is also its tab index.
constexpr int kMargin = 7;
constexpr int kTabH = 24;
constexpr int kInset = 4;
constexpr int kButtonW = 75, kButtonH = 23, kGap = 6;
constexpr int kTabId = 0x3020;

} // namespace

// State kept behind a pointer: allocated in the default constructor, to which the others delegate,
// and freed in the destructor.
struct CPropertySheet::Data
{
    std::vector<CPropertyPage*> pages;
    // Stays -1 while no page is shown; GetActivePage and GetActiveIndex then answer with the start
    // page.
    int active = -1;
    HWND tab = 0;
    QSize page; // the page area, pixels
    // Polled by the modal loop; EndDialog sets it instead of destroying the window itself.
    bool ended = false;
    int result = IDCANCEL;
    bool left = false; // the current page agreed to be left (TCN_SELCHANGING)
};

// ---- CPropertyPage ----

IMPLEMENT_DYNAMIC(CPropertyPage, CDialog)

CPropertyPage::CPropertyPage() = default;

// PSP_USETITLE is set only when the string was loaded, so with a missing one GetTitle falls back
// to the template's caption.
CPropertyPage::CPropertyPage(UINT templateId, UINT captionId) : CDialog(templateId, nullptr)
{
    m_psp.dwSize = sizeof m_psp;
    if (captionId) {
        WCHAR buffer[256];
        if (LoadStringW(AfxGetResourceHandle(), captionId, buffer, 256) > 0) {
            m_strCaption = buffer;
            m_psp.dwFlags |= PSP_USETITLE;
        }
    }
}

CPropertyPage::~CPropertyPage() = default;

BOOL CPropertyPage::OnSetActive()
{
    // The members go to the page's controls each time it is shown, as the class library does.
    return UpdateData(FALSE);
}

// Moves the controls' values into the members. FALSE, as from failed validation, makes the sheet
// stay on this page, whether the user was changing tabs or pressing OK or Apply.
BOOL CPropertyPage::OnKillActive() { return UpdateData(TRUE); }

// Empty so that a page does not end itself as a plain dialog would; closing is up to the sheet.
// OnApply calls it, so a page can store its data here.
void CPropertyPage::OnOK() {}

void CPropertyPage::OnCancel() {}

// An override that returns FALSE stops ApplyPages, which then shows that page and keeps the sheet
// open.
BOOL CPropertyPage::OnApply()
{
    OnOK();
    return TRUE;
}

// Goes by message to the sheet's WindowProc, which enables or disables Apply. Without an open
// sheet the call does nothing.
void CPropertyPage::SetModified(BOOL changed)
{
    if (m_pSheet && m_pSheet->m_hWnd)
        m_pSheet->SendMessage(changed ? PSM_CHANGED : PSM_UNCHANGED, (WPARAM)m_hWnd);
}

void CPropertyPage::CancelToClose()
{
    if (m_pSheet && m_pSheet->m_hWnd) {
        ::SetDlgItemTextW(m_pSheet->m_hWnd, IDOK, u"关闭");
        if (HWND cancel = ::GetDlgItem(m_pSheet->m_hWnd, IDCANCEL))
            ::EnableWindow(cancel, FALSE);
    }
}

// An own caption comes first, then the template's caption, then an empty string.
CString CPropertyPage::GetTitle() const
{
    if ((m_psp.dwFlags & PSP_USETITLE) && !m_strCaption.IsEmpty())
        return m_strCaption;
    if (const QvDialogTemplate* t = QvFindDialogTemplate(m_nIDTemplate); t && t->caption)
        return CString(t->caption);
    return CString();
}

// ---- CPropertySheet ----

IMPLEMENT_DYNAMIC(CPropertySheet, CWnd)

CPropertySheet::CPropertySheet() : m_data(new Data) { m_psh.dwSize = sizeof m_psh; }

// The parent is kept as a window handle taken now, so it should have its window already. With 0,
// DoModal uses the main window as owner.
CPropertySheet::CPropertySheet(UINT captionId, CWnd* parent, UINT selectPage) : CPropertySheet()
{
    WCHAR buffer[256];
    if (LoadStringW(AfxGetResourceHandle(), captionId, buffer, 256) > 0)
        m_strCaption = buffer;
    m_psh.hwndParent = parent ? parent->m_hWnd : 0;
    m_psh.nStartPage = selectPage;
}

CPropertySheet::CPropertySheet(LPCWSTR caption, CWnd* parent, UINT selectPage) : CPropertySheet()
{
    m_strCaption = caption ? caption : u"";
    m_psh.hwndParent = parent ? parent->m_hWnd : 0;
    m_psh.nStartPage = selectPage;
}

// The window goes first because messages sent during its destruction still reach handlers that
// read m_data.
CPropertySheet::~CPropertySheet()
{
    if (m_hWnd)
        DestroyWindow();
    delete m_data;
}

void CPropertySheet::AddPage(CPropertyPage* page)
{
    if (!page)
        return;
    page->m_pSheet = this;
    m_data->pages.push_back(page);
    // An open sheet gets the new tab at the end, which keeps tab and list indexes equal. The page
    // area is not measured again, so the new page gets the size DoModal worked out.
    if (m_hWnd && m_data->tab) {
        CString title = page->GetTitle();
        TCITEMW item {TCIF_TEXT, 0, 0, const_cast<LPWSTR>(title.GetString()), 0, -1, 0};
        ::SendMessageW(m_data->tab, TCM_INSERTITEMW, m_data->pages.size() - 1, (LPARAM)&item);
    }
}

void CPropertySheet::RemovePage(CPropertyPage* page)
{
    auto& v = m_data->pages;
    auto it = std::find(v.begin(), v.end(), page);
    if (it == v.end())
        return;
    if (m_hWnd) {
        QvLog("CPropertySheet::RemovePage: pages are not removed from an open sheet");
        return;
    }
    (*it)->m_pSheet = nullptr;
    v.erase(it);
}

int CPropertySheet::GetPageCount() const { return (int)m_data->pages.size(); }

CPropertyPage* CPropertySheet::GetPage(int index) const
{
    return index >= 0 && index < GetPageCount() ? m_data->pages[size_t(index)] : nullptr;
}

CPropertyPage* CPropertySheet::GetActivePage() const
{
    return GetPage(m_data->active >= 0 ? m_data->active : (int)m_psh.nStartPage);
}

int CPropertySheet::GetActiveIndex() const { return m_data->active >= 0 ? m_data->active : (int)m_psh.nStartPage; }

int CPropertySheet::GetPageIndex(CPropertyPage* page) const
{
    auto& v = m_data->pages;
    auto it = std::find(v.begin(), v.end(), page);
    return it == v.end() ? -1 : int(it - v.begin());
}

// Before the window exists this only records the start page for DoModal; afterwards it switches at
// once, and the current page may refuse.
BOOL CPropertySheet::SetActivePage(int index)
{
    if (index < 0 || index >= GetPageCount())
        return FALSE;
    if (!m_hWnd) {
        m_psh.nStartPage = (UINT)index;
        return TRUE;
    }
    return ShowPage(index);
}

// A page that is not in the sheet gives index -1, which the other overload answers with FALSE.
BOOL CPropertySheet::SetActivePage(CPropertyPage* page) { return SetActivePage(GetPageIndex(page)); }

void CPropertySheet::SetTitle(LPCWSTR title, UINT)
{
    m_strCaption = title ? title : u"";
    if (m_hWnd)
        SetWindowText(m_strCaption);
}

// Returns FALSE with the old page still active when the index is bad, the current page refuses or
// the new window cannot be made. Showing the active page again is a success that calls none of its
// handlers.
BOOL CPropertySheet::ShowPage(int index)
{
    Data& d = *m_data;
    CPropertyPage* next = GetPage(index);
    if (!next)
        return FALSE;
    if (index == d.active)
        return TRUE;
    // Changing pages from the tab row leaves the focus there, as the system's sheet does.
    bool tabFocused = ::GetFocus() == d.tab && d.tab;
    CPropertyPage* cur = GetPage(d.active);
    if (d.active >= 0 && cur && cur->m_hWnd) {
        // After a click on a tab, OnNotify has already asked the page and set `left`, so it is not
        // asked a second time. Calls from the program arrive with `left` false and ask here.
        if (!d.left && !cur->OnKillActive()) {
            ::SendMessageW(d.tab, TCM_SETCURSEL, (WPARAM)d.active, 0);
            return FALSE; // the page keeps the focus
        }
        cur->ShowWindow(SW_HIDE);
    }
    d.left = false;
    if (!next->m_hWnd) {
        // Made only now, the first time the user (or the program) shows it.
        if (!next->CreateFromTemplate(m_hWnd, WS_CHILD | DS_CONTROL,
                                      WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_VISIBLE |
                                          DS_MODALFRAME)) {
            QvLog("property sheet: page %d (template %u) cannot be made", index, next->m_nIDTemplate);
            // The old page was hidden above and is still the active one, so it is shown again.
            if (cur && cur->m_hWnd)
                cur->ShowWindow(SW_SHOW);
            return FALSE;
        }
        RECT tr;
        ::GetWindowRect(d.tab, &tr);
        POINT p {tr.left, tr.top};
        ::ScreenToClient(m_hWnd, &p);
        // Right after the tab row in the order, so Tab goes row, page, buttons.
        ::SetWindowPos(next->m_hWnd, d.tab, p.x + kInset, p.y + kTabH + kInset, d.page.width(), d.page.height(),
                       SWP_NOACTIVATE);
    }
    // Set before the tab row is told, so a nested ShowPage for the same index would return at
    // once.
    d.active = index;
    ::SendMessageW(d.tab, TCM_SETCURSEL, (WPARAM)index, 0);
    // The controls are filled while the page is still hidden.
    next->OnSetActive();
    next->ShowWindow(SW_SHOW);
    if (tabFocused && ::GetFocus() != d.tab)
        ::SetFocus(d.tab);
    return TRUE;
}

// Works from d.page and the client size, so both must be set first. For a 300 x 163 page the
// client is 322 x 239: the row is 308 wide at (7, 7) and the buttons sit at y = 7 + 195 + 7 = 209.
void CPropertySheet::Layout()
{
    Data& d = *m_data;
    RECT client;
    GetClientRect(&client);
    int tabW = d.page.width() + 2 * kInset;
    int tabH = kTabH + d.page.height() + 2 * kInset;
    ::MoveWindow(d.tab, kMargin, kMargin, tabW, kTabH, TRUE);
    int y = kMargin + tabH + kMargin;
    int x = client.right - kMargin - kButtonW;
    // Placed from the right edge leftwards: in a 322 wide client Apply is at 240, Cancel at 159
    // and OK at 78. A button that does not exist takes no space, so without Apply, Cancel moves to
    // 240.
    for (int id : {ID_APPLY_NOW, IDCANCEL, IDOK}) {
        if (HWND b = ::GetDlgItem(m_hWnd, id)) {
            ::MoveWindow(b, x, y, kButtonW, kButtonH, TRUE);
            x -= kButtonW + kGap;
        }
    }
}

// Blocks until the sheet ends and returns the value given to EndDialog, or -1 when the sheet is
// already open, has no pages or cannot be built.
INT_PTR CPropertySheet::DoModal()
{
    Data& d = *m_data;
    if (m_hWnd) {
        QvLog("CPropertySheet::DoModal: the sheet is open already");
        return -1;
    }
    if (d.pages.empty()) {
        QvLog("CPropertySheet::DoModal: a sheet without pages");
        return -1;
    }
    RegisterDialogClass();
    RegisterControlClasses();
    // The page area holds the largest page.
    int w = 0, h = 0;
    for (CPropertyPage* p : d.pages) {
        const QvDialogTemplate* t = QvFindDialogTemplate(p->m_nIDTemplate);
        if (!t) {
            QvLog("property sheet: page template %u missing", p->m_nIDTemplate);
            return -1;
        }
        HFONT font = 0;
        bool own = false;
        int bx = 6, by = 13;
        TemplateFont(*t, font, own, bx, by);
        // The font was needed only for its base units; one made for this template is released at
        // once.
        if (own)
            DeleteObject(font);
        // Dialog units are quarters of the base width and eighths of the base height. A 200 x 100
        // template with base 6 x 13 gives 300 x 163 pixels, as MulDiv rounds 162.5 up.
        w = std::max(w, MulDiv(t->cx, bx, 4));
        h = std::max(h, MulDiv(t->cy, by, 8));
    }
    d.page = QSize(w, h);
    // Room for three buttons is the minimum, even without Apply: 3 * 75 + 2 * 6 + 2 * 7 = 251. A
    // 300 pixel page needs 300 + 8 + 14 = 322 and wins.
    int clientW = std::max(w + 2 * kInset + 2 * kMargin, 3 * kButtonW + 2 * kGap + 2 * kMargin);
    int clientH = kMargin + kTabH + h + 2 * kInset + kMargin + kButtonH + kMargin;
    DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    DWORD exStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
    RECT rc {0, 0, clientW, clientH};
    // Grows the client size by frame and caption. Left and top can become negative, so the outer
    // size is taken as a difference below.
    AdjustWindowRectEx(&rc, style, FALSE, exStyle);
    HWND owner = m_psh.hwndParent;
    if (!owner)
        if (CWnd* main = AfxGetMainWnd())
            owner = main->m_hWnd;
    // The top-level window is the one to disable; disabling just a child would leave the rest of
    // its frame usable.
    if (owner)
        owner = GetAncestor(owner, GA_ROOT);
    RECT area {};
    if (owner && ::IsWindowVisible(owner))
        ::GetWindowRect(owner, &area);
    else
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    int ww = rc.right - rc.left, wh = rc.bottom - rc.top;
    // Centred on the area: an owner from 100 to 900 and a sheet 330 wide give x = 100 + (800 -
    // 330) / 2 = 335.
    int x = area.left + (area.right - area.left - ww) / 2, y = area.top + (area.bottom - area.top - wh) / 2;
    if (!CreateEx(exStyle, WC_DIALOGW, m_strCaption, style, x, y, ww, wh, owner, 0, nullptr)) {
        QvLog("property sheet: the window cannot be made");
        return -1;
    }
    HFONT font = (HFONT)GetStockObject(DEFAULT_GUI_FONT);
    d.tab = CreateWindowExW(0, WC_TABCONTROLW, u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP, 0, 0, 10, 10, m_hWnd,
                            (HMENU)(UINT_PTR)kTabId, 0, nullptr);
    struct ButtonDef
    {
        int id;
        const char16_t* text;
        DWORD style;
    };
    std::vector<ButtonDef> buttons {{IDOK, u"确定", BS_DEFPUSHBUTTON}, {IDCANCEL, u"取消", BS_PUSHBUTTON}};
    if (!(m_psh.dwFlags & PSH_NOAPPLYNOW))
        buttons.push_back({ID_APPLY_NOW, u"应用(&A)", BS_PUSHBUTTON});
    // Creation order is the Tab order: the row was made first, and pages are later inserted right
    // behind it, ahead of these buttons.
    for (const ButtonDef& b : buttons) {
        HWND hb = CreateWindowExW(0, WC_BUTTONW, b.text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | b.style, 0, 0, kButtonW,
                                  kButtonH, m_hWnd, (HMENU)(UINT_PTR)b.id, 0, nullptr);
        ::SendMessageW(hb, WM_SETFONT, (WPARAM)font, FALSE);
        if (b.id == ID_APPLY_NOW)
            ::EnableWindow(hb, FALSE); // nothing to apply until a page says so
    }
    ::SendMessageW(d.tab, WM_SETFONT, (WPARAM)font, FALSE);
    for (size_t i = 0; i < d.pages.size(); ++i) {
        CString title = d.pages[i]->GetTitle();
        TCITEMW item {TCIF_TEXT, 0, 0, const_cast<LPWSTR>(title.GetString()), 0, -1, 0};
        ::SendMessageW(d.tab, TCM_INSERTITEMW, i, (LPARAM)&item);
    }
    Layout();
    // Reset so the same object can run again. With active at -1, ShowPage cannot take the start
    // page for one already shown.
    d.ended = false;
    d.result = IDCANCEL;
    d.active = -1;
    // An index past the end selects the last page: 7 with three pages becomes 2.
    int start = std::clamp((int)m_psh.nStartPage, 0, GetPageCount() - 1);
    if (!ShowPage(start)) {
        DestroyWindow();
        return -1;
    }
    // A page without a tab stop leaves the focus to the tab row.
    HWND first = GetNextDlgTabItem(GetPage(start)->m_hWnd, 0, FALSE);
    if (!first)
        first = d.tab;
    // Activation gives the focus back to the control that had it: the page's first one.
    if (DialogState* state = DialogOf(m_hWnd))
        state->lastFocus = first;
    ::SetFocus(first);
    // Remembers whether this call disabled the owner; one that was disabled before must stay so
    // afterwards.
    bool disabled = owner && ::IsWindowEnabled(owner);
    if (disabled)
        ::EnableWindow(owner, FALSE);
    ShowWindow(SW_SHOWNORMAL);
    struct Loop
    {
        static bool Keep(void* c)
        {
            auto* s = static_cast<CPropertySheet*>(c);
            // Also stops when the window is gone without EndDialog having been called.
            return !s->m_data->ended && s->m_hWnd;
        }
        static bool Pre(MSG* msg, void* c)
        {
            return CWnd::WalkPreTranslateTree(static_cast<CPropertySheet*>(c)->m_hWnd, msg) != FALSE;
        }
    };
    // When the loop reports failure, the result is Cancel whatever was stored.
    if (!qv::RunModalLoop(&Loop::Keep, this, &Loop::Pre))
        d.result = IDCANCEL;
    // Enabled before the sheet disappears, since the system cannot activate a disabled owner and
    // would pick another window.
    if (disabled && ::IsWindow(owner))
        ::EnableWindow(owner, TRUE);
    // The pages' windows go with the sheet's; the page objects stay the caller's.
    if (m_hWnd) {
        ShowWindow(SW_HIDE);
        DestroyWindow();
    }
    d.active = -1;
    d.tab = 0;
    return d.result;
}

// Only records the result and wakes the loop, which might otherwise wait for the next message;
// DoModal destroys the window. Handlers can therefore call this while the sheet's windows are in
// use.
void CPropertySheet::EndDialog(int result)
{
    m_data->ended = true;
    m_data->result = result;
    if (m_hWnd)
        qv::WakeThreadLoop(GetWindowThreadProcessId(m_hWnd, nullptr));
}

// The active page is checked first; other pages passed OnKillActive when they were left. OnApply
// then runs in page order, and a refusal brings up that page and leaves Apply as it was, though
// pages before it have already applied.
BOOL CPropertySheet::ApplyPages()
{
    Data& d = *m_data;
    CPropertyPage* cur = GetPage(d.active);
    if (cur && cur->m_hWnd && !cur->OnKillActive())
        return FALSE;
    for (size_t i = 0; i < d.pages.size(); ++i) {
        CPropertyPage* p = d.pages[i];
        if (!p->m_hWnd)
            continue; // a page never shown has nothing to apply
        if (!p->OnApply()) {
            ShowPage(int(i));
            return FALSE;
        }
    }
    if (HWND apply = ::GetDlgItem(m_hWnd, ID_APPLY_NOW))
        ::EnableWindow(apply, FALSE);
    return TRUE;
}

// Posted, not sent: the call returns before the button's action has run.
BOOL CPropertySheet::PressButton(int button)
{
    if (!m_hWnd)
        return FALSE;
    PostMessage(WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), (LPARAM)::GetDlgItem(m_hWnd, button));
    return TRUE;
}

// Passes key messages alone to the dialog handling, which gives Tab, Enter, Esc and the Alt
// shortcuts their usual effect.
BOOL CPropertySheet::PreTranslateMessage(MSG* msg)
{
    if (!m_hWnd || !msg || msg->message < WM_KEYFIRST || msg->message > WM_KEYLAST)
        return FALSE;
    return IsDialogMessageW(m_hWnd, msg);
}

BOOL CPropertySheet::OnCommand(WPARAM wParam, LPARAM lParam)
{
    Data& d = *m_data;
    UINT id = LOWORD(wParam);
    // Accepts button clicks and accelerators, which arrive with code 1 and no control handle.
    if (HIWORD(wParam) == BN_CLICKED || (HIWORD(wParam) == 1 && lParam == 0)) {
        switch (id) {
        case IDOK:
            if (ApplyPages())
                EndDialog(IDOK);
            return TRUE;
        case IDCANCEL:
            // No OnKillActive here, so invalid input cannot block Cancel. Pages without a window
            // are not told.
            for (CPropertyPage* p : d.pages)
                if (p->m_hWnd)
                    p->OnCancel();
            EndDialog(IDCANCEL);
            return TRUE;
        case ID_APPLY_NOW: ApplyPages(); return TRUE;
        default: break;
        }
    }
    return CWnd::OnCommand(wParam, lParam);
}

BOOL CPropertySheet::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    auto* nm = reinterpret_cast<NMHDR*>(lParam);
    Data& d = *m_data;
    if (nm && nm->hwndFrom == d.tab && d.tab) {
        // Sent before the selection moves; TRUE forbids the move. Going from tab 0 to 2, an
        // agreeing page 0 sets `left`, then TCN_SELCHANGE calls ShowPage(2), which skips the
        // question and clears `left`.
        if (nm->code == TCN_SELCHANGING) {
            CPropertyPage* cur = GetPage(d.active);
            // The current page may refuse to be left; its answer keeps the tab.
            *result = (cur && cur->m_hWnd && !cur->OnKillActive()) ? TRUE : FALSE;
            d.left = !*result;
            return TRUE;
        }
        if (nm->code == TCN_SELCHANGE) {
            int index = (int)::SendMessageW(d.tab, TCM_GETCURSEL, 0, 0);
            ShowPage(index);
            *result = 0;
            return TRUE;
        }
    }
    return CWnd::OnNotify(wParam, lParam, result);
}

// Handles the messages pages use to reach their sheet; PSM_SETCURSEL takes the page index from
// wParam.
LRESULT CPropertySheet::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == PSM_CHANGED || message == PSM_UNCHANGED) {
        if (HWND apply = ::GetDlgItem(m_hWnd, ID_APPLY_NOW))
            ::EnableWindow(apply, message == PSM_CHANGED);
        return TRUE;
    }
    if (message == PSM_SETCURSEL)
        return ShowPage((int)wParam);
    return CWnd::WindowProc(message, wParam, lParam);
}
