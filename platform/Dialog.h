#pragma once
// Dialogs: templates in the resource registry, the dialog manager's keyboard navigation, and the
// class library's CDialog with dialog data exchange.
//
// A template is a C++ table (QvDialogTemplate) registered by id with QvAddDialogTemplate. Its
// rectangles are in dialog units of its font: a horizontal unit is a quarter of the font's
// average character width, a vertical one an eighth of its height. Controls are created in table
// order, which is also the tab order; WS_GROUP starts a group (radio buttons, arrow keys).
//
// IsDialogMessage gives a dialog the system's keyboard: Tab and Shift+Tab move among WS_TABSTOP
// controls, the arrow keys within a group, Enter presses the focused push button or the default
// one (DM_SETDEFID, IDOK without one), Escape sends IDCANCEL. DoModal runs the thread's message
// loop (timers and messages sent from other threads are served) with the owner disabled until
// EndDialog. A control whose class is missing makes the dialog fail, with a log line.
#include "platform/Controls.h"
#include "platform/Resources.h"

// ---- templates ----
struct QvDialogItem
{
    UINT id;
    const char16_t* className; // "Button", "Edit", "ComboBox", "Static", ... or a registered class
    const char16_t* text;
    short x, y, cx, cy; // dialog units
    DWORD style;        // WS_CHILD | WS_VISIBLE are implied
    DWORD exStyle;
    // Combo and list boxes: the items, separated by '\n' (the template's initialisation data).
    const char16_t* items;
};

struct QvDialogTemplate
{
    DWORD style;
    DWORD exStyle;
    short x, y, cx, cy; // dialog units
    const char16_t* caption;
    const char16_t* fontFace; // DS_SETFONT; null: the system's dialog font
    WORD pointSize;
    const QvDialogItem* items;
    UINT count;
};

// Registers a template under its id; the table must outlive every use.
PLATFORM_API void QvAddDialogTemplate(HINSTANCE module, UINT id, const QvDialogTemplate* dialog);
// The template of an id (resource search order), or null.
PLATFORM_API const QvDialogTemplate* QvFindDialogTemplate(UINT id);

#define DS_ABSALIGN 0x01L
#define DS_SYSMODAL 0x02L
#define DS_SETFONT 0x40L
#define DS_MODALFRAME 0x80L
#define DS_SETFOREGROUND 0x200L
#define DS_3DLOOK 0x0004L
#define DS_FIXEDSYS 0x0008L
#define DS_CONTROL 0x0400L
#define DS_CENTER 0x0800L
#define DS_SHELLFONT (DS_SETFONT | DS_FIXEDSYS)

#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
#define DC_HASDEFID 0x534B

#define WC_DIALOGW u"QvDialog"

typedef INT_PTR (*DLGPROC)(HWND, UINT, WPARAM, LPARAM);

PLATFORM_API BOOL IsDialogMessageW(HWND dialog, LPMSG msg);
#define IsDialogMessage IsDialogMessageW
PLATFORM_API BOOL EndDialog(HWND dialog, INT_PTR result);
PLATFORM_API BOOL MapDialogRect(HWND dialog, LPRECT rc);
PLATFORM_API HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
PLATFORM_API HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);
PLATFORM_API UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int max);
PLATFORM_API BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text);
PLATFORM_API UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned);
PLATFORM_API BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned);
PLATFORM_API BOOL CheckDlgButton(HWND dialog, int id, UINT check);
PLATFORM_API UINT IsDlgButtonChecked(HWND dialog, int id);
PLATFORM_API BOOL CheckRadioButton(HWND dialog, int first, int last, int check);
PLATFORM_API LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
PLATFORM_API LONG GetDialogBaseUnits();
// a * b / c rounded to the nearest, -1 when c is 0 or the result does not fit.
PLATFORM_API int MulDiv(int a, int b, int c);
#define GetDlgItemText GetDlgItemTextW
#define SetDlgItemText SetDlgItemTextW
#define SendDlgItemMessage SendDlgItemMessageW

// ---- the class library ----

class CDialog;

// One exchange of UpdateData: fSaveAndValidate TRUE reads the controls into the members.
class PLATFORM_API CDataExchange
{
public:
    CDataExchange(CWnd* dlg, BOOL saveAndValidate) : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dlg) {}
    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
    HWND m_hWndLastControl = 0;
    BOOL m_bEditLastControl = FALSE;
    // The control of an id for the exchange (remembered for Fail); null with a log line when absent.
    HWND PrepareCtrl(int id);
    HWND PrepareEditCtrl(int id);
    // A failed validation: the message was shown; focus goes back to the last control and the
    // exchange stops (UpdateData answers FALSE).
    void Fail();
};

PLATFORM_API void DDX_Text(CDataExchange* dx, int id, CString& value);
PLATFORM_API void DDX_Text(CDataExchange* dx, int id, int& value);
PLATFORM_API void DDX_Text(CDataExchange* dx, int id, UINT& value);
PLATFORM_API void DDX_Text(CDataExchange* dx, int id, long& value);
PLATFORM_API void DDX_Text(CDataExchange* dx, int id, double& value);
PLATFORM_API void DDX_Check(CDataExchange* dx, int id, int& value);
// value: index of the checked button in the group that starts at id (-1: none).
PLATFORM_API void DDX_Radio(CDataExchange* dx, int id, int& value);
PLATFORM_API void DDX_CBIndex(CDataExchange* dx, int id, int& index);
PLATFORM_API void DDX_LBIndex(CDataExchange* dx, int id, int& index);
PLATFORM_API void DDX_DateTimeCtrl(CDataExchange* dx, int id, CTime& value);
// Subclasses the control of id into the object (once).
PLATFORM_API void DDX_Control(CDataExchange* dx, int id, CWnd& control);
PLATFORM_API void DDV_MinMaxInt(CDataExchange* dx, int value, int minVal, int maxVal);
PLATFORM_API void DDV_MinMaxUInt(CDataExchange* dx, UINT value, UINT minVal, UINT maxVal);
PLATFORM_API void DDV_MaxChars(CDataExchange* dx, const CString& value, int maxChars);

class PLATFORM_API CDialog : public CWnd
{
    DECLARE_DYNAMIC(CDialog)
public:
    CDialog();
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    ~CDialog() override;

    // Modeless: creates the window from the template (hidden unless the template says
    // WS_VISIBLE); FALSE when it could not be made.
    virtual BOOL Create(UINT templateId, CWnd* parent = nullptr);
    // Modal: IDOK/IDCANCEL or EndDialog's value; -1 when the dialog could not be made.
    virtual INT_PTR DoModal();
    void EndDialog(int result);

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    BOOL UpdateData(BOOL saveAndValidate = TRUE);
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo) override;

    void SetDefID(UINT id);
    DWORD GetDefID() const;
    void GotoDlgCtrl(CWnd* control);
    void NextDlgCtrl() const;
    void PrevDlgCtrl() const;
    void MapDialogRect(LPRECT rc) const;

    // The dialog-item calls of the class library's windows.
    void SetDlgItemText(int id, LPCWSTR text);
    int GetDlgItemText(int id, LPWSTR buffer, int max) const;
    int GetDlgItemText(int id, CString& text) const;
    void SetDlgItemInt(int id, UINT value, BOOL isSigned = TRUE);
    UINT GetDlgItemInt(int id, BOOL* translated = nullptr, BOOL isSigned = TRUE) const;
    void CheckDlgButton(int id, UINT check);
    UINT IsDlgButtonChecked(int id) const;
    void CheckRadioButton(int first, int last, int check);
    int GetCheckedRadioButton(int first, int last) const;
    LRESULT SendDlgItemMessage(int id, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;

    UINT m_nIDHelp = 0;
    LPCWSTR m_lpszTemplateName = nullptr;
    UINT m_nIDTemplate = 0;
    CWnd* m_pParentWnd = nullptr;

protected:
    virtual void DoDataExchange(CDataExchange* dx);
    // Creates the window from m_nIDTemplate under `owner` with extra styles; the common step of
    // Create, DoModal and property pages.
    BOOL CreateFromTemplate(HWND owner, DWORD addStyle, DWORD removeStyle);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    afx_msg void OnClose();

    DECLARE_MESSAGE_MAP()

    friend struct QvDialogAccess;
    INT_PTR m_nModalResult = -1;
    bool m_modal = false;
    bool m_ended = false;
};
