#pragma once
// The keyboard wizard's popup (CKeyBoardWnd, "键盘精灵") at the bottom right of the main window,
// with its input line (CInputEdit, at most six characters, its own caret) and the result list
// (CSmartKeyboardWnd). Keys typed anywhere in the main window reach the input line through the
// frame's key handling.
#include "platform/AfxString.h"
#include "platform/Gdi.h"
#include "platform/Wnd.h"
#include "quotaris/quotes/SmartKeyboardWnd.h"

class CKeyBoardWnd;

class CInputEdit : public CWnd
{
public:
    CInputEdit() = default;
    ~CInputEdit() override;

    BOOL Create(CKeyBoardWnd* parent, const RECT& rect, UINT id);
    const CString& GetText() const { return m_strText; }
    int GetCaret() const { return m_nCaret; }
    void Clear();
    // The caret's blink (its timer), from the popup's show until a tick finds it hidden.
    void StartBlink();

protected:
    void ShowPopup();
    void RunSearch();
    void Paint(CDC* dc);
    void InvertCaret(CDC* dc);
    void MakeFont(LPCWSTR face);

    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnDestroy();
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
    afx_msg void OnSysKeyDown(UINT key, UINT repeat, UINT flags);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnRButtonDown(UINT flags, CPoint point);
    afx_msg void OnKillFocus(CWnd* newFocus);
    afx_msg BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
    DECLARE_MESSAGE_MAP()

    CKeyBoardWnd* m_pPopup = nullptr;
    CString m_strText;
    int m_nCaret = 0;
    bool m_bCaretOn = true;
    bool m_bCaretEnabled = true;
    bool m_bBlink = false;
    bool m_bBlinking = false;
    CFont m_font;
};

class CKeyBoardWnd : public CWnd
{
public:
    CKeyBoardWnd() = default;
    ~CKeyBoardWnd() override = default;

    // The hidden popup, owned by the main frame, placed in its client area's bottom right.
    BOOL Create(CWnd* owner);
    // 200 pixels wide at the bottom right of the main window.
    void Reposition();
    // Shown on top without activation, with its result list (Reposition first when hidden).
    void ShowPopup();

    CInputEdit m_wndInput;
    CSmartKeyboardWnd m_wndSmart;

protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnPaint();
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnClose();
    DECLARE_MESSAGE_MAP()

    CRect m_rcInput, m_rcList, m_rcClose;
};
