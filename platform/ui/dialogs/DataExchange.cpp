// Dialog data exchange: members to controls and back, with the class library's validation
// messages.
#include <cmath>
#include <cwchar>
#include <string>

#include "platform/Log.h"
#include "platform/ui/dialogs/DialogManager.h"

namespace {

// Thrown by CDataExchange::Fail, caught by UpdateData: the exchange stops at the failed field.
struct DataExchangeFailed
{};

// GetWindowTextLengthW leaves out the terminator, hence n + 1 for both the buffer and the read.
// ReleaseBuffer then takes the string's length from the terminator actually written, so a reported
// length that was too long is corrected.
CString TextOf(HWND h)
{
    CString s;
    int n = GetWindowTextLengthW(h);
    GetWindowTextW(h, s.GetBuffer(n + 1), n + 1);
    s.ReleaseBuffer();
    return s;
}

void SetText(HWND h, const CString& s)
{
    // Unchanged text is not set again, so the control sends no change notification for it.
    if (TextOf(h) != s)
        SetWindowTextW(h, s);
}

// A whole number as the class library reads it: blanks around, an optional sign, digits.
bool ParseInt(const CString& text, long long& out)
{
    std::u16string s(text.GetString(), size_t(text.GetLength()));
    size_t i = 0;
    while (i < s.size() && (s[i] == u' ' || s[i] == u'\t'))
        ++i;
    bool neg = false;
    if (i < s.size() && (s[i] == u'-' || s[i] == u'+'))
        neg = s[i++] == u'-';
    size_t digits = i;
    long long v = 0;
    while (i < s.size() && s[i] >= u'0' && s[i] <= u'9') {
        v = v * 10 + (s[i++] - u'0');
        // Tested after every digit, so v cannot overflow however long the text is. 4294967295
        // passes and 4294967296 is refused; the sign is applied later, so callers still have to
        // test their own range.
        if (v > 0xFFFFFFFFLL)
            return false;
    }
    // The end of the digits is kept before trailing blanks are skipped. For "- " it equals digits,
    // so the text is refused even though i reaches the end of the string.
    size_t end = i;
    while (i < s.size() && (s[i] == u' ' || s[i] == u'\t'))
        ++i;
    if (end == digits || i != s.size())
        return false;
    out = neg ? -v : v;
    return true;
}

// On unreadable text or a number outside lo to hi the user gets a message and value keeps its old
// contents.
template <class T> void ExchangeInt(CDataExchange* dx, int id, T& value, long long lo, long long hi)
{
    HWND h = dx->PrepareEditCtrl(id);
    if (!h)
        return;
    if (!dx->m_bSaveAndValidate) {
        CString s;
        s.Format(u"%I64d", (long long)value);
        SetText(h, s);
        return;
    }
    long long v = 0;
    if (!ParseInt(TextOf(h), v) || v < lo || v > hi) {
        AfxMessageBox(u"请输入一个整数。", MB_ICONEXCLAMATION);
        // This point is reached in save mode, where Fail throws; the assignment below relies on
        // not being reached after a bad number.
        dx->Fail();
    }
    value = (T)v;
}

} // namespace

// Remembers the control so that a later Fail, including one raised by a DDV call, knows where to
// put the focus. A missing control is logged and gives 0, and the previously prepared control
// stays the last one.
HWND CDataExchange::PrepareCtrl(int id)
{
    HWND h = m_pDlgWnd ? ::GetDlgItem(m_pDlgWnd->m_hWnd, id) : 0;
    if (!h) {
        QvLog("dialog data exchange: no control %d", id);
        return 0;
    }
    m_hWndLastControl = h;
    m_bEditLastControl = FALSE;
    return h;
}

HWND CDataExchange::PrepareEditCtrl(int id)
{
    HWND h = PrepareCtrl(id);
    // Must follow PrepareCtrl, which resets the flag to FALSE.
    m_bEditLastControl = h != 0;
    return h;
}

// When saving, the last prepared control gets the focus, an edit has its whole text selected so
// that typing replaces it, and the exception ends the exchange. When showing, Fail just logs and
// returns, so its caller carries on.
void CDataExchange::Fail()
{
    if (!m_bSaveAndValidate) {
        QvLog("dialog data exchange: a value cannot be shown in its control");
        return;
    }
    if (m_hWndLastControl && IsWindow(m_hWndLastControl)) {
        SetFocus(m_hWndLastControl);
        if (m_bEditLastControl)
            SendMessageW(m_hWndLastControl, EM_SETSEL, 0, -1);
    }
    throw DataExchangeFailed {};
}

// FALSE shows the members in the controls, TRUE stores the controls in the members. A failed save
// is not rolled back: fields exchanged before the failing one already hold their new values, later
// ones keep the old.
BOOL CDialog::UpdateData(BOOL saveAndValidate)
{
    if (!m_hWnd) {
        QvLog("UpdateData: the dialog has no window");
        return FALSE;
    }
    CDataExchange dx(this, saveAndValidate);
    try {
        DoDataExchange(&dx);
    } catch (const DataExchangeFailed&) {
        return FALSE;
    }
    return TRUE;
}

void DDX_Text(CDataExchange* dx, int id, CString& value)
{
    HWND h = dx->PrepareEditCtrl(id);
    if (!h)
        return;
    if (dx->m_bSaveAndValidate)
        value = TextOf(h);
    else
        SetText(h, value);
}

void DDX_Text(CDataExchange* dx, int id, int& value) { ExchangeInt(dx, id, value, INT32_MIN, INT32_MAX); }

void DDX_Text(CDataExchange* dx, int id, UINT& value)
{
    HWND h = dx->PrepareEditCtrl(id);
    if (!h)
        return;
    if (!dx->m_bSaveAndValidate) {
        CString s;
        s.Format(u"%u", value);
        SetText(h, s);
        return;
    }
    long long v = 0;
    // "-1" parses as a number but is refused here; the largest value accepted is 4294967295.
    if (!ParseInt(TextOf(h), v) || v < 0 || v > 0xFFFFFFFFLL) {
        AfxMessageBox(u"请输入一个正整数。", MB_ICONEXCLAMATION);
        dx->Fail();
    }
    value = (UINT)v;
}

void DDX_Text(CDataExchange* dx, int id, long& value) { ExchangeInt(dx, id, value, INT32_MIN, INT32_MAX); }

void DDX_Text(CDataExchange* dx, int id, double& value)
{
    HWND h = dx->PrepareEditCtrl(id);
    if (!h)
        return;
    if (!dx->m_bSaveAndValidate) {
        CString s;
        // Fifteen significant digits keep binary rounding out of sight: 0.1 + 0.2 shows as 0.3.
        s.Format(u"%.*g", 15, value);
        SetText(h, s);
        return;
    }
    CString text = TextOf(h);
    text.Trim();
    // strtod needs narrow text. A character beyond ASCII becomes '?', where strtod stops, so it
    // fails the end test below instead of being dropped silently.
    std::string narrow;
    for (int i = 0; i < text.GetLength(); ++i)
        narrow.push_back(text[i] < 0x80 ? (char)text[i] : '?');
    char* end = nullptr;
    double v = narrow.empty() ? 0 : std::strtod(narrow.c_str(), &end);
    // The whole text must be used up: "12kg" leaves end at the k and fails. isfinite refuses
    // "inf", "nan" and numbers such as 1e999 that overflow to infinity.
    if (narrow.empty() || !end || *end || !std::isfinite(v)) {
        AfxMessageBox(u"请输入一个数字。", MB_ICONEXCLAMATION);
        dx->Fail();
    }
    value = v;
}

// The value is the button's check state, 0 to 2; when showing, a value outside that range is sent
// as 0.
void DDX_Check(CDataExchange* dx, int id, int& value)
{
    HWND h = dx->PrepareCtrl(id);
    if (!h)
        return;
    if (dx->m_bSaveAndValidate)
        value = (int)SendMessageW(h, BM_GETCHECK, 0, 0);
    else
        SendMessageW(h, BM_SETCHECK, (WPARAM)(value < 0 || value > 2 ? 0 : value), 0);
}

// The id is that of the group's first button, and value is a zero-based position among its radio
// buttons, with -1 for none checked.
void DDX_Radio(CDataExchange* dx, int id, int& value)
{
    HWND first = dx->PrepareCtrl(id);
    if (!first)
        return;
    if (dx->m_bSaveAndValidate)
        value = -1;
    int index = 0;
    for (HWND h = first; h; h = GetWindow(h, GW_HWNDNEXT)) {
        // The next WS_GROUP begins another group. The first window is exempt because it normally
        // carries that style itself.
        if (h != first && (GetWindowLongW(h, GWL_STYLE) & WS_GROUP))
            break;
        // Other controls in the group take no index: radio, label, radio are numbered 0, skipped,
        // 1.
        if (!(SendMessageW(h, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON))
            continue;
        if (dx->m_bSaveAndValidate) {
            if (SendMessageW(h, BM_GETCHECK, 0, 0) == BST_CHECKED)
                value = index;
        } else {
            SendMessageW(h, BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED, 0);
        }
        ++index;
    }
}

// An index of -1 means no selection in both directions: CB_GETCURSEL reports it and CB_SETCURSEL
// clears the selection with it.
void DDX_CBIndex(CDataExchange* dx, int id, int& index)
{
    HWND h = dx->PrepareCtrl(id);
    if (!h)
        return;
    if (dx->m_bSaveAndValidate)
        index = (int)SendMessageW(h, CB_GETCURSEL, 0, 0);
    else
        SendMessageW(h, CB_SETCURSEL, (WPARAM)index, 0);
}

void DDX_LBIndex(CDataExchange* dx, int id, int& index)
{
    HWND h = dx->PrepareCtrl(id);
    if (!h)
        return;
    if (dx->m_bSaveAndValidate)
        index = (int)SendMessageW(h, LB_GETCURSEL, 0, 0);
    else
        SendMessageW(h, LB_SETCURSEL, (WPARAM)index, 0);
}

void DDX_DateTimeCtrl(CDataExchange* dx, int id, CTime& value)
{
    HWND h = dx->PrepareCtrl(id);
    if (!h)
        return;
    SYSTEMTIME st {};
    if (dx->m_bSaveAndValidate) {
        // A picker whose date is switched off answers GDT_NONE, and value then keeps its old
        // contents.
        if (SendMessageW(h, DTM_GETSYSTEMTIME, 0, (LPARAM)&st) == GDT_VALID)
            value = CTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond);
    } else if (value.GetAsSystemTime(st)) {
        SendMessageW(h, DTM_SETSYSTEMTIME, GDT_VALID, (LPARAM)&st);
    }
}

// The first exchange attaches the object to its control; later ones find m_hWnd set and return at
// once, so repeated UpdateData calls do not subclass twice.
void DDX_Control(CDataExchange* dx, int id, CWnd& control)
{
    if (control.m_hWnd)
        return;
    HWND h = dx->PrepareCtrl(id);
    if (h && !control.SubclassDlgItem((UINT)id, dx->m_pDlgWnd))
        QvLog("DDX_Control: control %d cannot be taken into its object", id);
}

// Call it right after the DDX call for the same field, since Fail focuses the last prepared
// control. Both bounds are allowed values.
void DDV_MinMaxInt(CDataExchange* dx, int value, int minVal, int maxVal)
{
    if (!dx->m_bSaveAndValidate || (value >= minVal && value <= maxVal))
        return;
    CString text;
    text.Format(u"请输入一个介于 %d 和 %d 之间的整数。", minVal, maxVal);
    AfxMessageBox(text, MB_ICONEXCLAMATION);
    dx->Fail();
}

void DDV_MinMaxUInt(CDataExchange* dx, UINT value, UINT minVal, UINT maxVal)
{
    if (!dx->m_bSaveAndValidate || (value >= minVal && value <= maxVal))
        return;
    CString text;
    text.Format(u"请输入一个介于 %u 和 %u 之间的整数。", minVal, maxVal);
    AfxMessageBox(text, MB_ICONEXCLAMATION);
    dx->Fail();
}

// When showing, it limits typing in the last prepared control, so it too belongs directly after
// its DDX_Text. When saving, it checks the length, because text set by code is not held to that
// limit.
void DDV_MaxChars(CDataExchange* dx, const CString& value, int maxChars)
{
    if (!dx->m_bSaveAndValidate) {
        if (dx->m_hWndLastControl)
            SendMessageW(dx->m_hWndLastControl, EM_LIMITTEXT, (WPARAM)maxChars, 0);
        return;
    }
    if (value.GetLength() <= maxChars)
        return;
    CString text;
    text.Format(u"请输入不超过 %d 个字符。", maxChars);
    AfxMessageBox(text, MB_ICONEXCLAMATION);
    dx->Fail();
}
