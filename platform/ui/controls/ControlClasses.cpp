// The class library's control classes: each call is the control's message, so it works from any
// thread (a send from a worker waits for the window's thread).
#include <mutex>

#include "platform/ListCtrl.h"
#include "platform/TreeCtrl.h"
#include "platform/ui/controls/ControlHost.h"

namespace qv::ui {

// Registers the window classes behind the controls and implements the class library's control
// wrappers on top of them. A Create method first makes sure the classes are registered, then
// creates the window; the other methods mostly pack their arguments into wParam, lParam or a
// structure on the stack, send one message and cast the result back. Items, selection and text
// therefore live in the control behind the window handle, not in the C++ object, and a wrapper
// needs a window before its other calls mean anything. The exceptions are the image list pointers
// that CComboBoxEx and CListCtrl keep for their getters. Several convenience overloads fill a
// structure and hand it to the overload that sends it.
void RegisterControlClasses()
{
    static std::once_flag once;
    // A thread that arrives while the first call is still registering waits here until all ten
    // calls are done, so no caller goes on to create a window with half of the classes known.
    // Later calls pass straight through.
    std::call_once(once, [] {
        RegisterEditClass();
        RegisterButtonClass();
        RegisterComboBoxClass();
        RegisterListBoxClass();
        RegisterProgressClass();
        RegisterDateTimeClass();
        RegisterListViewClass();
        RegisterTreeViewClass();
        RegisterTabClass();
        RegisterToolTipClass();
    });
}

} // namespace qv::ui

using qv::ui::RegisterControlClasses;

namespace {

// Shared by the Create methods whose window is a plain child with a class name, text and id.
// CToolTipCtrl::Create does not use it, because it needs CreateEx.
BOOL CreateControl(CWnd* self, LPCWSTR cls, LPCWSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    // Must come first: creating a window by class name fails while that class is unregistered.
    // Doing it on each creation spares the program a separate start-up call.
    RegisterControlClasses();
    // The qualified name calls CWnd's own Create directly, so a Create declared in the derived
    // control class cannot be picked and lead back here.
    return self->CWnd::Create(cls, text, style, rect, parent, id);
}

// Takes a const CWnd so that getters can use it too. The send returns only after the control has
// handled the message, which is why callers may pass pointers to local structures and buffers; a
// posted message would find them gone. The pointer w is dereferenced unchecked and must not be
// null.
LRESULT Send(const CWnd* w, UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
{
    return ::SendMessageW(w->m_hWnd, message, wParam, lParam);
}

} // namespace

// ---- CEdit ----
IMPLEMENT_DYNAMIC(CEdit, CWnd)

BOOL CEdit::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CreateControl(this, WC_EDITW, u"", style, rect, parent, id);
}
// The third argument is unnamed and has no effect; only the two positions reach the control.
void CEdit::SetSel(int start, int end, BOOL) { Send(this, EM_SETSEL, (WPARAM)start, (LPARAM)end); }
// Passes the addresses of two DWORDs instead of using the message's return value, which has just
// 16 bits for each position and could not carry one beyond 65535.
void CEdit::GetSel(int& start, int& end) const
{
    // Separate DWORDs match what the message writes through its pointers. They start at zero, so
    // both results are 0 if nothing is written.
    DWORD s = 0, e = 0;
    Send(this, EM_GETSEL, (WPARAM)&s, (LPARAM)&e);
    start = (int)s;
    end = (int)e;
}
void CEdit::ReplaceSel(LPCWSTR text, BOOL canUndo) { Send(this, EM_REPLACESEL, (WPARAM)canUndo, (LPARAM)text); }
void CEdit::LimitText(int chars) { Send(this, EM_LIMITTEXT, (WPARAM)chars); }
BOOL CEdit::SetReadOnly(BOOL readOnly) { return (BOOL)Send(this, EM_SETREADONLY, (WPARAM)readOnly); }
int CEdit::GetLineCount() const { return (int)Send(this, EM_GETLINECOUNT); }

// ---- CButton ----
IMPLEMENT_DYNAMIC(CButton, CWnd)

BOOL CButton::Create(LPCWSTR caption, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CreateControl(this, WC_BUTTONW, caption, style, rect, parent, id);
}
// The button's handler answers BST_UNCHECKED for kinds other than check boxes and radio buttons,
// whatever value they hold.
int CButton::GetCheck() const { return (int)Send(this, BM_GETCHECK); }
// Stores and shows the value without sending BN_CLICKED to the parent. It also leaves the other
// radio buttons of the group alone, since ButtonControl clears those only on a click; code that
// checks one radio button this way has to uncheck the previous one itself. Push buttons and group
// boxes ignore the call.
void CButton::SetCheck(int check) { Send(this, BM_SETCHECK, (WPARAM)check); }
// The result combines the check value with focus and pressed bits, so mask it before comparing. A
// checked box that has the focus gives BST_CHECKED | BST_FOCUS, 1 | 8 = 9, which is not equal to
// BST_CHECKED.
UINT CButton::GetState() const { return (UINT)Send(this, BM_GETSTATE); }
// Changes only whether the button looks pressed; the handler raises no click for it.
void CButton::SetState(BOOL highlight) { Send(this, BM_SETSTATE, (WPARAM)highlight); }
// The button kind and its BS_ flags sit in the low 16 bits of the window style, with the general
// WS_ flags above them. A style of 0x50010003 gives 0x0003, BS_AUTOCHECKBOX.
UINT CButton::GetButtonStyle() const { return (UINT)(GetStyle() & 0xFFFF); }
// The handler replaces the low 16 bits of the window style and keeps the upper half, so
// GetButtonStyle sees the new value at once. For a push button it also updates the default mark.
// The widget made at creation stays the same, so a push button does not start to look like a check
// box. The handler does not read redraw.
void CButton::SetButtonStyle(UINT style, BOOL redraw) { Send(this, BM_SETSTYLE, style, redraw); }
// Returns the bitmap set before, or 0 the first time. The handler deletes neither the old nor the
// new one, so cleaning up stays with the caller. On a button with BS_BITMAP the handler also
// clears the caption shown on the widget.
HBITMAP CButton::SetBitmap(HBITMAP bitmap) { return (HBITMAP)Send(this, BM_SETIMAGE, IMAGE_BITMAP, (LPARAM)bitmap); }
HBITMAP CButton::GetBitmap() const { return (HBITMAP)Send(this, BM_GETIMAGE, IMAGE_BITMAP); }

// ---- CComboBox ----
IMPLEMENT_DYNAMIC(CComboBox, CWnd)

BOOL CComboBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CreateControl(this, WC_COMBOBOXW, u"", style, rect, parent, id);
}
int CComboBox::AddString(LPCWSTR text) { return (int)Send(this, CB_ADDSTRING, 0, (LPARAM)text); }
int CComboBox::InsertString(int index, LPCWSTR text)
{
    return (int)Send(this, CB_INSERTSTRING, (WPARAM)index, (LPARAM)text);
}
int CComboBox::DeleteString(UINT index) { return (int)Send(this, CB_DELETESTRING, index); }
void CComboBox::ResetContent() { Send(this, CB_RESETCONTENT); }
int CComboBox::GetCount() const { return (int)Send(this, CB_GETCOUNT); }
int CComboBox::GetCurSel() const { return (int)Send(this, CB_GETCURSEL); }
// The cast sign-extends, so an index of -1 arrives as all one bits and turns back into -1 when the
// receiver casts it to int.
int CComboBox::SetCurSel(int index) { return (int)Send(this, CB_SETCURSEL, (WPARAM)index); }
int CComboBox::GetLBText(int index, LPWSTR buffer) const
{
    return (int)Send(this, CB_GETLBTEXT, (WPARAM)index, (LPARAM)buffer);
}
// Sizes the string from the entry's length, then lets the buffer overload write straight into it.
void CComboBox::GetLBText(int index, CString& text) const
{
    int n = GetLBTextLen(index);
    // CB_ERR is negative and means there is no such entry. The text is emptied so the caller does
    // not go on with an old value, but an entry with empty text looks the same afterwards.
    if (n < 0) {
        text.Empty();
        return;
    }
    // The length leaves out the terminator, hence one more: an entry "abc" reports 3 and needs
    // room for 4 characters.
    GetLBText(index, text.GetBuffer(n + 1));
    // Ends the direct access begun by GetBuffer and sets the length to n; the string must not be
    // used in between.
    text.ReleaseBuffer(n);
}
int CComboBox::GetLBTextLen(int index) const { return (int)Send(this, CB_GETLBTEXTLEN, (WPARAM)index); }
DWORD_PTR CComboBox::GetItemData(int index) const { return (DWORD_PTR)Send(this, CB_GETITEMDATA, (WPARAM)index); }
int CComboBox::SetItemData(int index, DWORD_PTR data)
{
    return (int)Send(this, CB_SETITEMDATA, (WPARAM)index, (LPARAM)data);
}
int CComboBox::FindString(int startAfter, LPCWSTR text) const
{
    return (int)Send(this, CB_FINDSTRING, (WPARAM)startAfter, (LPARAM)text);
}
int CComboBox::FindStringExact(int startAfter, LPCWSTR text) const
{
    return (int)Send(this, CB_FINDSTRINGEXACT, (WPARAM)startAfter, (LPARAM)text);
}
int CComboBox::SelectString(int startAfter, LPCWSTR text)
{
    return (int)Send(this, CB_SELECTSTRING, (WPARAM)startAfter, (LPARAM)text);
}
void CComboBox::ShowDropDown(BOOL show) { Send(this, CB_SHOWDROPDOWN, (WPARAM)show); }
BOOL CComboBox::GetDroppedState() const { return (BOOL)Send(this, CB_GETDROPPEDSTATE); }
BOOL CComboBox::LimitText(int chars) { return (BOOL)Send(this, CB_LIMITTEXT, (WPARAM)chars); }

// ---- CComboBoxEx ----
IMPLEMENT_DYNAMIC(CComboBoxEx, CComboBox)

BOOL CComboBoxEx::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CreateControl(this, WC_COMBOBOXEXW, u"", style, rect, parent, id);
}
int CComboBoxEx::InsertItem(const COMBOBOXEXITEM* item) { return (int)Send(this, CBEM_INSERTITEMW, 0, (LPARAM)item); }
int CComboBoxEx::DeleteItem(int index) { return (int)Send(this, CBEM_DELETEITEM, (WPARAM)index); }
BOOL CComboBoxEx::GetItem(COMBOBOXEXITEM* item) { return (BOOL)Send(this, CBEM_GETITEMW, 0, (LPARAM)item); }
BOOL CComboBoxEx::SetItem(const COMBOBOXEXITEM* item) { return (BOOL)Send(this, CBEM_SETITEMW, 0, (LPARAM)item); }
// The message knows just the image list's handle, so the CImageList object is remembered here for
// GetImageList. The return value is the remembered object, not the message's result, so a list set
// by sending the message directly does not show up in either. The object is not owned: it must
// outlive its use through this pointer. Null removes the list.
CImageList* CComboBoxEx::SetImageList(CImageList* list)
{
    CImageList* old = m_images;
    m_images = list;
    Send(this, CBEM_SETIMAGELIST, 0, (LPARAM)(list ? list->m_hImageList : 0));
    return old;
}
CImageList* CComboBoxEx::GetImageList() const { return m_images; }

// ---- CToolTipCtrl ----
IMPLEMENT_DYNAMIC(CToolTipCtrl, CWnd)

BOOL CToolTipCtrl::Create(CWnd* parent, DWORD style)
{
    // This Create does not go through CreateControl, so it has to register the classes itself.
    RegisterControlClasses();
    // The tip is a popup, not a child, so it gets no id and the parent handle may be 0. It starts
    // with an empty size and position.
    return CreateEx(0, TOOLTIPS_CLASSW, u"", WS_POPUP | style, 0, 0, 0, 0, parent ? parent->m_hWnd : 0, 0, nullptr);
}
// The window handle and id together name the tool. DelTool, SetToolRect, UpdateTipText and GetText
// fill in the same two fields, so they have to be given the same pair to reach it.
BOOL CToolTipCtrl::AddTool(CWnd* wnd, LPCWSTR text, LPCRECT rect, UINT_PTR id)
{
    TOOLINFOW ti {};
    ti.cbSize = sizeof ti;
    ti.hwnd = wnd ? wnd->m_hWnd : 0;
    ti.uId = id;
    if (rect)
        ti.rect = *rect;
    else
        ti.uFlags |= TTF_IDISHWND;
    // The cast is needed because the same structure field serves as an output buffer in GetText
    // and so is not const.
    ti.lpszText = const_cast<LPWSTR>(text);
    return (BOOL)Send(this, TTM_ADDTOOLW, 0, (LPARAM)&ti);
}
void CToolTipCtrl::DelTool(CWnd* wnd, UINT_PTR id)
{
    TOOLINFOW ti {};
    ti.hwnd = wnd ? wnd->m_hWnd : 0;
    ti.uId = id;
    Send(this, TTM_DELTOOLW, 0, (LPARAM)&ti);
}
void CToolTipCtrl::SetToolRect(CWnd* wnd, UINT_PTR id, LPCRECT rect)
{
    TOOLINFOW ti {};
    ti.hwnd = wnd ? wnd->m_hWnd : 0;
    ti.uId = id;
    // Without a rectangle the zeroed one is sent, which gives the tool an empty area.
    if (rect)
        ti.rect = *rect;
    Send(this, TTM_NEWTOOLRECTW, 0, (LPARAM)&ti);
}
void CToolTipCtrl::UpdateTipText(LPCWSTR text, CWnd* wnd, UINT_PTR id)
{
    TOOLINFOW ti {};
    ti.hwnd = wnd ? wnd->m_hWnd : 0;
    ti.uId = id;
    ti.lpszText = const_cast<LPWSTR>(text);
    Send(this, TTM_UPDATETIPTEXTW, 0, (LPARAM)&ti);
}
CString CToolTipCtrl::GetText(CWnd* wnd, UINT_PTR id) const
{
    // Zeroed so that the result is an empty string when the control writes nothing, for example
    // for an unknown tool. The 256 passed with the message is this array's size, leaving 255
    // characters and the terminator; keep the two numbers equal.
    WCHAR buffer[256] = {0};
    TOOLINFOW ti {};
    ti.hwnd = wnd ? wnd->m_hWnd : 0;
    ti.uId = id;
    ti.lpszText = buffer;
    Send(this, TTM_GETTEXTW, 256, (LPARAM)&ti);
    return CString(buffer);
}
void CToolTipCtrl::Activate(BOOL activate) { Send(this, TTM_ACTIVATE, (WPARAM)activate); }
void CToolTipCtrl::RelayEvent(LPMSG msg) { Send(this, TTM_RELAYEVENT, 0, (LPARAM)msg); }

// ---- CListBox ----
IMPLEMENT_DYNAMIC(CListBox, CWnd)

BOOL CListBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CreateControl(this, WC_LISTBOXW, u"", style, rect, parent, id);
}
int CListBox::AddString(LPCWSTR text) { return (int)Send(this, LB_ADDSTRING, 0, (LPARAM)text); }
int CListBox::InsertString(int index, LPCWSTR text)
{
    return (int)Send(this, LB_INSERTSTRING, (WPARAM)index, (LPARAM)text);
}
int CListBox::DeleteString(UINT index) { return (int)Send(this, LB_DELETESTRING, index); }
void CListBox::ResetContent() { Send(this, LB_RESETCONTENT); }
int CListBox::GetCount() const { return (int)Send(this, LB_GETCOUNT); }
int CListBox::GetCurSel() const { return (int)Send(this, LB_GETCURSEL); }
int CListBox::SetCurSel(int index) { return (int)Send(this, LB_SETCURSEL, (WPARAM)index); }
int CListBox::GetSel(int index) const { return (int)Send(this, LB_GETSEL, (WPARAM)index); }
// The order is swapped against GetSel: here the flag travels in wParam and the index in lParam.
int CListBox::SetSel(int index, BOOL select) { return (int)Send(this, LB_SETSEL, (WPARAM)select, (LPARAM)index); }
int CListBox::GetSelCount() const { return (int)Send(this, LB_GETSELCOUNT); }
int CListBox::GetSelItems(int max, LPINT items) const
{
    return (int)Send(this, LB_GETSELITEMS, (WPARAM)max, (LPARAM)items);
}
int CListBox::GetText(int index, LPWSTR buffer) const
{
    return (int)Send(this, LB_GETTEXT, (WPARAM)index, (LPARAM)buffer);
}
// Works like CComboBox::GetLBText: ask for the length, make room for it and the terminator, then
// fill the string in place.
void CListBox::GetText(int index, CString& text) const
{
    int n = GetTextLen(index);
    // LB_ERR is negative; an invalid index leaves the caller with an empty string, not an old one.
    if (n < 0) {
        text.Empty();
        return;
    }
    GetText(index, text.GetBuffer(n + 1));
    text.ReleaseBuffer(n);
}
int CListBox::GetTextLen(int index) const { return (int)Send(this, LB_GETTEXTLEN, (WPARAM)index); }
DWORD_PTR CListBox::GetItemData(int index) const { return (DWORD_PTR)Send(this, LB_GETITEMDATA, (WPARAM)index); }
int CListBox::SetItemData(int index, DWORD_PTR data)
{
    return (int)Send(this, LB_SETITEMDATA, (WPARAM)index, (LPARAM)data);
}
int CListBox::FindString(int startAfter, LPCWSTR text) const
{
    return (int)Send(this, LB_FINDSTRING, (WPARAM)startAfter, (LPARAM)text);
}
int CListBox::FindStringExact(int startAfter, LPCWSTR text) const
{
    return (int)Send(this, LB_FINDSTRINGEXACT, (WPARAM)startAfter, (LPARAM)text);
}
int CListBox::GetTopIndex() const { return (int)Send(this, LB_GETTOPINDEX); }
int CListBox::SetTopIndex(int index) { return (int)Send(this, LB_SETTOPINDEX, (WPARAM)index); }
int CListBox::InitStorage(int items, UINT bytes)
{
    return (int)Send(this, LB_INITSTORAGE, (WPARAM)items, (LPARAM)bytes);
}

// ---- CProgressCtrl ----
IMPLEMENT_DYNAMIC(CProgressCtrl, CWnd)

BOOL CProgressCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CreateControl(this, PROGRESS_CLASSW, u"", style, rect, parent, id);
}
// Both limits share one 32-bit value, 16 bits each: 0 and 100 are packed as 0x00640000. Use
// SetRange32 for limits that do not fit in a short.
void CProgressCtrl::SetRange(short lower, short upper) { Send(this, PBM_SETRANGE, 0, MAKELPARAM(lower, upper)); }
void CProgressCtrl::SetRange32(int lower, int upper) { Send(this, PBM_SETRANGE32, (WPARAM)lower, (LPARAM)upper); }
void CProgressCtrl::GetRange(int& lower, int& upper) const
{
    PBRANGE r {};
    // The message's return value holds a single limit, so both are read from the structure. If it
    // is not filled in, both come back as 0.
    Send(this, PBM_GETRANGE, TRUE, (LPARAM)&r);
    lower = r.iLow;
    upper = r.iHigh;
}
int CProgressCtrl::GetPos() const { return (int)Send(this, PBM_GETPOS); }
int CProgressCtrl::SetPos(int pos) { return (int)Send(this, PBM_SETPOS, (WPARAM)pos); }
int CProgressCtrl::OffsetPos(int delta) { return (int)Send(this, PBM_DELTAPOS, (WPARAM)delta); }
int CProgressCtrl::SetStep(int step) { return (int)Send(this, PBM_SETSTEP, (WPARAM)step); }
int CProgressCtrl::StepIt() { return (int)Send(this, PBM_STEPIT); }

// ---- CDateTimeCtrl ----
IMPLEMENT_DYNAMIC(CDateTimeCtrl, CWnd)

BOOL CDateTimeCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CreateControl(this, DATETIMEPICK_CLASSW, u"", style, rect, parent, id);
}
// Returns FALSE without sending anything when the time cannot be expressed as a SYSTEMTIME, so the
// control keeps what it showed.
BOOL CDateTimeCtrl::SetTime(const CTime& time)
{
    SYSTEMTIME st {};
    if (!time.GetAsSystemTime(st))
        return FALSE;
    return (BOOL)Send(this, DTM_SETSYSTEMTIME, GDT_VALID, (LPARAM)&st);
}
// The caller's time is assigned only when the result is GDT_VALID. For any other result it keeps
// its old value, so check the return value before using it.
DWORD CDateTimeCtrl::GetTime(CTime& time) const
{
    SYSTEMTIME st {};
    DWORD r = (DWORD)Send(this, DTM_GETSYSTEMTIME, 0, (LPARAM)&st);
    // The fields are rebuilt to whole seconds; milliseconds are dropped.
    if (r == GDT_VALID)
        time = CTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond);
    return r;
}

// ---- CListCtrl ----
IMPLEMENT_DYNAMIC(CListCtrl, CWnd)

BOOL CListCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CreateControl(this, WC_LISTVIEWW, u"", style, rect, parent, id);
}
// A negative width or subItem means "not given".
int CListCtrl::InsertColumn(int col, LPCWSTR heading, int format, int width, int subItem)
{
    LVCOLUMNW c {};
    // The mask tells the control which fields to read, so the negative values stored below do no
    // harm. With width 120 and subItem -1 the mask holds text, format and width; with both at -1
    // it holds just text and format.
    c.mask = LVCF_TEXT | LVCF_FMT | (width >= 0 ? LVCF_WIDTH : 0) | (subItem >= 0 ? LVCF_SUBITEM : 0);
    c.pszText = const_cast<LPWSTR>(heading);
    c.fmt = format;
    c.cx = width;
    c.iSubItem = subItem;
    return InsertColumn(col, &c);
}
int CListCtrl::InsertColumn(int col, const LVCOLUMN* column)
{
    return (int)Send(this, LVM_INSERTCOLUMNW, (WPARAM)col, (LPARAM)column);
}
BOOL CListCtrl::DeleteColumn(int col) { return (BOOL)Send(this, LVM_DELETECOLUMN, (WPARAM)col); }
int CListCtrl::GetColumnWidth(int col) const { return (int)Send(this, LVM_GETCOLUMNWIDTH, (WPARAM)col); }
BOOL CListCtrl::SetColumnWidth(int col, int width)
{
    // The width travels in the low 16 bits, so -1 is sent as 0xFFFF and the control has to read
    // that half as a signed number.
    return (BOOL)Send(this, LVM_SETCOLUMNWIDTH, (WPARAM)col, MAKELPARAM(width, 0));
}
// Win32 has no list view message for the number of columns, so this depends on one defined by the
// platform, which the control must answer.
int CListCtrl::GetColumnCount() const { return (int)Send(this, LVM_GETCOLUMNCOUNT_QV); }
int CListCtrl::InsertItem(int item, LPCWSTR text)
{
    LVITEMW it {};
    it.mask = LVIF_TEXT;
    it.iItem = item;
    it.pszText = const_cast<LPWSTR>(text);
    return InsertItem(&it);
}
int CListCtrl::InsertItem(int item, LPCWSTR text, int image)
{
    LVITEMW it {};
    it.mask = LVIF_TEXT | LVIF_IMAGE;
    it.iItem = item;
    it.pszText = const_cast<LPWSTR>(text);
    it.iImage = image;
    return InsertItem(&it);
}
int CListCtrl::InsertItem(const LVITEM* item) { return (int)Send(this, LVM_INSERTITEMW, 0, (LPARAM)item); }
// The row goes in wParam, so iItem stays unset; the message itself implies text, so no mask is
// needed either.
BOOL CListCtrl::SetItemText(int item, int subItem, LPCWSTR text)
{
    LVITEMW it {};
    it.iSubItem = subItem;
    it.pszText = const_cast<LPWSTR>(text);
    return (BOOL)Send(this, LVM_SETITEMTEXTW, (WPARAM)item, (LPARAM)&it);
}
// Returns the number of characters copied, without the terminator. The buffer must have room for
// max characters including it.
int CListCtrl::GetItemText(int item, int subItem, LPWSTR buffer, int max) const
{
    LVITEMW it {};
    it.iSubItem = subItem;
    it.pszText = buffer;
    it.cchTextMax = max;
    return (int)Send(this, LVM_GETITEMTEXTW, (WPARAM)item, (LPARAM)&it);
}
CString CListCtrl::GetItemText(int item, int subItem) const
{
    // Grows the buffer until the text fits, as the class library does.
    for (int size = 256;; size *= 2) {
        CString s;
        int n = GetItemText(item, subItem, s.GetBuffer(size), size);
        s.ReleaseBuffer(n);
        // A result of size - 1 characters fills the buffer and may have been cut, so it counts as
        // too long. A text of 255 characters fills the first buffer of 256 and is read again with
        // 512, where it is known to be whole. The second test ends the loop after the try with
        // 2097152 characters, so a control that keeps filling the buffer cannot hold it forever.
        if (n < size - 1 || size > (1 << 20))
            return s;
    }
}
BOOL CListCtrl::SetItem(const LVITEM* item) { return (BOOL)Send(this, LVM_SETITEMW, 0, (LPARAM)item); }
BOOL CListCtrl::GetItem(LVITEM* item) const { return (BOOL)Send(this, LVM_GETITEMW, 0, (LPARAM)item); }
BOOL CListCtrl::DeleteItem(int item) { return (BOOL)Send(this, LVM_DELETEITEM, (WPARAM)item); }
BOOL CListCtrl::DeleteAllItems() { return (BOOL)Send(this, LVM_DELETEALLITEMS); }
int CListCtrl::GetItemCount() const { return (int)Send(this, LVM_GETITEMCOUNT); }
BOOL CListCtrl::SetItemData(int item, DWORD_PTR data)
{
    LVITEMW it {};
    it.mask = LVIF_PARAM;
    it.iItem = item;
    it.lParam = (LPARAM)data;
    return SetItem(&it);
}
// Returns 0 for a row that cannot be read, which looks the same as a stored 0.
DWORD_PTR CListCtrl::GetItemData(int item) const
{
    LVITEMW it {};
    it.mask = LVIF_PARAM;
    it.iItem = item;
    return GetItem(&it) ? (DWORD_PTR)it.lParam : 0;
}
// Only the bits set in mask change; the rest of the row's state is kept. The row is passed in
// wParam, not in the structure.
BOOL CListCtrl::SetItemState(int item, UINT state, UINT mask)
{
    LVITEMW it {};
    it.state = state;
    it.stateMask = mask;
    return (BOOL)Send(this, LVM_SETITEMSTATE, (WPARAM)item, (LPARAM)&it);
}
UINT CListCtrl::GetItemState(int item, UINT mask) const
{
    return (UINT)Send(this, LVM_GETITEMSTATE, (WPARAM)item, (LPARAM)mask);
}
BOOL CListCtrl::SetCheck(int item, BOOL check)
{
    // The check mark is a state image: number 2 is checked, number 1 unchecked. The macro shifts
    // the number into bits 12 to 15, giving 0x2000 or 0x1000, and the mask keeps selection and
    // focus out of the change.
    return SetItemState(item, INDEXTOSTATEIMAGEMASK(check ? 2 : 1), LVIS_STATEIMAGEMASK);
}
// Undoes the shift made by SetCheck: 0x2000 becomes 2, then 1, which is checked; 0x1000 becomes 1,
// then 0. A row without a state image gives 0 - 1, which wraps to a large unsigned number and so
// also counts as unchecked.
BOOL CListCtrl::GetCheck(int item) const { return ((GetItemState(item, LVIS_STATEIMAGEMASK) >> 12) - 1) == 1; }
int CListCtrl::GetNextItem(int item, int flags) const
{
    return (int)Send(this, LVM_GETNEXTITEM, (WPARAM)item, (LPARAM)flags);
}
UINT CListCtrl::GetSelectedCount() const { return (UINT)Send(this, LVM_GETSELECTEDCOUNT); }
POSITION CListCtrl::GetFirstSelectedItemPosition() const
{
    // The position is the row plus one, so that the first row is not the null position.
    return (POSITION)(intptr_t)(GetNextItem(-1, LVNI_SELECTED) + 1);
}
// Returns the row that pos stands for and moves pos on to the next selected one. With rows 3 and 7
// selected, pos goes 4, 8, null while the calls return 3 and 7. Test pos before each call: a null
// one returns -1 and starts the search again from the top.
int CListCtrl::GetNextSelectedItem(POSITION& pos) const
{
    int row = (int)(intptr_t)pos - 1;
    pos = (POSITION)(intptr_t)(GetNextItem(row, LVNI_SELECTED) + 1);
    return row;
}
BOOL CListCtrl::EnsureVisible(int item, BOOL partialOK)
{
    return (BOOL)Send(this, LVM_ENSUREVISIBLE, (WPARAM)item, (LPARAM)partialOK);
}
int CListCtrl::GetTopIndex() const { return (int)Send(this, LVM_GETTOPINDEX); }
int CListCtrl::GetCountPerPage() const { return (int)Send(this, LVM_GETCOUNTPERPAGE); }
DWORD CListCtrl::SetExtendedStyle(DWORD exStyle)
{
    return (DWORD)Send(this, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, (LPARAM)exStyle);
}
DWORD CListCtrl::GetExtendedStyle() const { return (DWORD)Send(this, LVM_GETEXTENDEDLISTVIEWSTYLE); }
HIMAGELIST CListCtrl::SetImageList(CImageList* list, int which)
{
    // The object is remembered for GetImageList, which could not get it back from a handle. A kind
    // outside 0 to 2 has no slot in the array and is not remembered, though the message is still
    // sent. The pointer is not owned, so the list must outlive its use here.
    if (which >= 0 && which < 3)
        m_imageLists[which] = list;
    return (HIMAGELIST)Send(this, LVM_SETIMAGELIST, (WPARAM)which, (LPARAM)(list ? list->m_hImageList : 0));
}
CImageList* CListCtrl::GetImageList(int which) const { return which >= 0 && which < 3 ? m_imageLists[which] : nullptr; }
BOOL CListCtrl::SortItems(PFNLVCOMPARE compare, DWORD_PTR data)
{
    // The arguments change places: data goes in wParam and the compare function in lParam.
    return (BOOL)Send(this, LVM_SORTITEMS, (WPARAM)data, (LPARAM)compare);
}

// ---- CTreeCtrl ----
IMPLEMENT_DYNAMIC(CTreeCtrl, CWnd)

BOOL CTreeCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CreateControl(this, WC_TREEVIEWW, u"", style, rect, parent, id);
}
HTREEITEM CTreeCtrl::InsertItem(LPCWSTR text, HTREEITEM parent, HTREEITEM after)
{
    TVINSERTSTRUCTW ins {};
    ins.hParent = parent;
    ins.hInsertAfter = after;
    ins.item.mask = TVIF_TEXT;
    ins.item.pszText = const_cast<LPWSTR>(text);
    return InsertItem(&ins);
}
HTREEITEM CTreeCtrl::InsertItem(LPCWSTR text, int image, int selectedImage, HTREEITEM parent, HTREEITEM after)
{
    TVINSERTSTRUCTW ins {};
    ins.hParent = parent;
    ins.hInsertAfter = after;
    // The image numbers count only because their mask bits are set; the text-only overload leaves
    // them out.
    ins.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    ins.item.pszText = const_cast<LPWSTR>(text);
    ins.item.iImage = image;
    ins.item.iSelectedImage = selectedImage;
    return InsertItem(&ins);
}
HTREEITEM CTreeCtrl::InsertItem(const TVINSERTSTRUCT* insert)
{
    return (HTREEITEM)Send(this, TVM_INSERTITEMW, 0, (LPARAM)insert);
}
BOOL CTreeCtrl::DeleteItem(HTREEITEM item) { return (BOOL)Send(this, TVM_DELETEITEM, 0, (LPARAM)item); }
// Uses the same message as DeleteItem, with TVI_ROOT standing for the whole tree.
BOOL CTreeCtrl::DeleteAllItems() { return (BOOL)Send(this, TVM_DELETEITEM, 0, (LPARAM)TVI_ROOT); }
UINT CTreeCtrl::GetCount() const { return (UINT)Send(this, TVM_GETCOUNT); }
// Reads into a fixed buffer with room for 1023 characters and the terminator; unlike
// CListCtrl::GetItemText it does not try again with a larger one. An item that cannot be read
// gives the same empty string as an empty label.
CString CTreeCtrl::GetItemText(HTREEITEM item) const
{
    WCHAR buffer[1024];
    TVITEMW it {};
    it.mask = TVIF_TEXT;
    it.hItem = item;
    it.pszText = buffer;
    it.cchTextMax = 1024;
    // The array is not initialised, so this keeps the result a valid string even if the control
    // reports success without writing text.
    buffer[0] = 0;
    if (!GetItem(&it))
        return CString();
    return CString(buffer);
}
BOOL CTreeCtrl::SetItemText(HTREEITEM item, LPCWSTR text)
{
    TVITEMW it {};
    it.mask = TVIF_TEXT;
    it.hItem = item;
    it.pszText = const_cast<LPWSTR>(text);
    return SetItem(&it);
}
// As in the list control, 0 stands both for a failed read and for a stored 0.
DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM item) const
{
    TVITEMW it {};
    it.mask = TVIF_PARAM;
    it.hItem = item;
    return GetItem(&it) ? (DWORD_PTR)it.lParam : 0;
}
BOOL CTreeCtrl::SetItemData(HTREEITEM item, DWORD_PTR data)
{
    TVITEMW it {};
    it.mask = TVIF_PARAM;
    it.hItem = item;
    it.lParam = (LPARAM)data;
    return SetItem(&it);
}
BOOL CTreeCtrl::GetItem(TVITEM* item) const { return (BOOL)Send(this, TVM_GETITEMW, 0, (LPARAM)item); }
BOOL CTreeCtrl::SetItem(const TVITEM* item) { return (BOOL)Send(this, TVM_SETITEMW, 0, (LPARAM)item); }
// The code goes in wParam and the item in lParam, the reverse of CListCtrl::GetNextItem, where the
// row comes first.
HTREEITEM CTreeCtrl::GetNextItem(HTREEITEM item, UINT code) const
{
    return (HTREEITEM)Send(this, TVM_GETNEXTITEM, code, (LPARAM)item);
}
// TVGN_CARET makes the message move the selection; other codes of the same message do other
// things, such as scrolling an item to the top.
BOOL CTreeCtrl::SelectItem(HTREEITEM item) { return (BOOL)Send(this, TVM_SELECTITEM, TVGN_CARET, (LPARAM)item); }
BOOL CTreeCtrl::Expand(HTREEITEM item, UINT code) { return (BOOL)Send(this, TVM_EXPAND, code, (LPARAM)item); }
BOOL CTreeCtrl::EnsureVisible(HTREEITEM item) { return (BOOL)Send(this, TVM_ENSUREVISIBLE, 0, (LPARAM)item); }
// Unlike the list control, nothing is remembered here: only the handle is passed on, and the
// result is the handle the message returns.
HIMAGELIST CTreeCtrl::SetImageList(CImageList* list, int which)
{
    return (HIMAGELIST)Send(this, TVM_SETIMAGELIST, (WPARAM)which, (LPARAM)(list ? list->m_hImageList : 0));
}
