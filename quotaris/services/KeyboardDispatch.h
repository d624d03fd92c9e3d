#pragma once
// The keyboard dispatcher of the main frame: every result of the keyboard wizard (a security, a
// short code, a period, an indicator) and the frame's own function keys end here, as the pages to
// open, the tabs to select and the commands to broadcast. The frame supplies the page operations;
// the current and previous security, the current index and list live here.
#include "platform/AfxString.h"
#include "platform/WinTypes.h"

class CKeyboardDispatch
{
public:
    CKeyboardDispatch();
    virtual ~CKeyboardDispatch() = default;

    // One wizard result (type, market word, code or short code, keyword); always false.
    bool ExecuteKeyboardCommand(UINT type, int market, LPCWSTR code, LPCWSTR keyword);
    void OpenPageTab(LPCWSTR page, LPCWSTR tab);
    // The frame's key handling after the default procedure saw the key.
    void HandleKeyDown(UINT key, UINT repeat, UINT flags);
    void ReturnToPrevPage();

    CString m_strCurCode;
    int m_nCurMarket;
    CString m_strPrevCode;
    int m_nPrevMarket = 0;
    CString m_strIndexCode;
    int m_nIndexMarket;
    BYTE m_bIndexPage = 0;
    CString m_strCurTab;
    int m_nListKind = 0;
    int m_nListParam = 2;

protected:
    // The frame's operations.
    virtual void OpenNamedPage(LPCWSTR name) = 0;
    virtual void FocusActiveChild() = 0;
    virtual void SendHelperMessage(UINT message, WPARAM wParam, LPARAM lParam) = 0;
    virtual void SendKeyToActiveView(UINT key) = 0;
    virtual void RunCommand(UINT id) = 0;
    virtual void ForwardKeyToWizard(UINT key, LPARAM lParam) = 0;
    // The previous page's child frame made the active one (ReturnToPrevPage's walk); false when
    // no open child frame holds it.
    virtual bool ActivatePage(const CString& name) = 0;
    virtual bool HasActiveChild() = 0;
    virtual CString GetPrevPage() = 0;
    virtual bool IsIndex(int market, const CString& code);

    void BroadcastSetStock(const CString& code, int market);
    void SelectTab(int pageId, LPCWSTR name, bool select);
    void ShowList(int kind, int id, int sortField, bool order);
    void OpenSecurity(int market, const CString& code, bool asIndexAllowed, bool savePrev, LPCWSTR tab);
    void OpenCurrentOnTab(LPCWSTR tab);
    void ShowFavoritePage();
    void RunShortCode(UINT type, const CString& code);
};

#define WM_HELPER_RESTARTPAGING 1160
