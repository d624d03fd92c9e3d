#pragma once
// Property sheets: the class library's CPropertySheet and CPropertyPage.
//
// A sheet is a modal dialog built at run time: a row of tabs (one per page, titled by the page's
// template caption), the page area, and the buttons 确定, 取消 and, unless PSH_NOAPPLYNOW, 应用.
// A page's window is made from its template the first time its tab is shown (OnInitDialog then,
// OnSetActive each time it is shown); until then GetSafeHwnd() is 0 and its controls do not
// exist. Leaving a page asks its OnKillActive, which can keep it. OK asks the current page's
// OnKillActive, then calls OnOK of every page that was made; Cancel calls their OnCancel.
#include "platform/Dialog.h"

#define PSH_NOAPPLYNOW 0x00000080
#define PSH_PROPTITLE 0x00000001
#define PSP_USETITLE 0x00000008

#define PSM_SETCURSEL (WM_USER + 101)
#define PSM_CHANGED (WM_USER + 104)
#define PSM_UNCHANGED (WM_USER + 109)

#define ID_APPLY_NOW 0x3021

// The sheet's tab row: a "SysTabControl32" window.
#define WC_TABCONTROLW u"SysTabControl32"
#define TCM_FIRST 0x1300
#define TCM_GETITEMCOUNT (TCM_FIRST + 4)
#define TCM_GETCURSEL (TCM_FIRST + 11)
#define TCM_SETCURSEL (TCM_FIRST + 12)
#define TCM_INSERTITEMW (TCM_FIRST + 62)
#define TCIF_TEXT 0x0001
struct TCITEMW
{
    UINT mask;
    DWORD dwState;
    DWORD dwStateMask;
    LPWSTR pszText;
    int cchTextMax;
    int iImage;
    LPARAM lParam;
};
#define TCN_FIRST (0U - 550U)
#define TCN_SELCHANGE (TCN_FIRST - 1)
#define TCN_SELCHANGING (TCN_FIRST - 2)

struct PROPSHEETHEADERW
{
    DWORD dwSize;
    DWORD dwFlags;
    HWND hwndParent;
    LPCWSTR pszCaption;
    UINT nPages;
    UINT nStartPage;
};
struct PROPSHEETPAGEW
{
    DWORD dwSize;
    DWORD dwFlags;
    LPCWSTR pszTitle;
};

class CPropertySheet;

class PLATFORM_API CPropertyPage : public CDialog
{
    DECLARE_DYNAMIC(CPropertyPage)
public:
    CPropertyPage();
    explicit CPropertyPage(UINT templateId, UINT captionId = 0);
    ~CPropertyPage() override;

    virtual BOOL OnSetActive();
    virtual BOOL OnKillActive();
    void OnOK() override;
    void OnCancel() override;
    virtual BOOL OnApply();
    void SetModified(BOOL changed = TRUE);
    void CancelToClose();
    // The tab's title: the template's caption unless PSP_USETITLE names another.
    CString GetTitle() const;

    PROPSHEETPAGEW m_psp {};
    CString m_strCaption;

protected:
    friend class CPropertySheet;
    CPropertySheet* m_pSheet = nullptr;
};

class PLATFORM_API CPropertySheet : public CWnd
{
    DECLARE_DYNAMIC(CPropertySheet)
public:
    CPropertySheet();
    explicit CPropertySheet(UINT captionId, CWnd* parent = nullptr, UINT selectPage = 0);
    explicit CPropertySheet(LPCWSTR caption, CWnd* parent = nullptr, UINT selectPage = 0);
    ~CPropertySheet() override;

    void AddPage(CPropertyPage* page);
    void RemovePage(CPropertyPage* page);
    int GetPageCount() const;
    CPropertyPage* GetPage(int index) const;
    CPropertyPage* GetActivePage() const;
    int GetActiveIndex() const;
    int GetPageIndex(CPropertyPage* page) const;
    BOOL SetActivePage(int index);
    BOOL SetActivePage(CPropertyPage* page);
    void SetTitle(LPCWSTR title, UINT style = 0);
    // IDOK or IDCANCEL; -1 when the sheet could not be made.
    virtual INT_PTR DoModal();
    void EndDialog(int result);
    // Presses a button of the sheet as the user would (IDOK, IDCANCEL, ID_APPLY_NOW).
    BOOL PressButton(int button);

    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    PROPSHEETHEADERW m_psh {};
    CString m_strCaption;

protected:
    void Layout();
    BOOL ShowPage(int index);
    BOOL ApplyPages(); // OK and Apply: FALSE when the current page keeps the focus
    struct Data;
    Data* m_data;
};
