#pragma once
// CSmartKeyboardWnd: the keyboard wizard's result list and its data — the index of short codes,
// securities by every pinyin-initials spelling of their names and extra names, the matching of
// typed text (prefix matches first, each group in index order, duplicates removed) and the
// hand-over of the chosen result to the main frame's dispatcher.
#include "platform/AfxString.h"
#include "platform/Gdi.h"
#include "platform/Wnd.h"
#include "quotaris/quotes/KeyWizardArray.h"

class CQuoteMng;

class CSmartKeyboardWnd : public CWnd
{
public:
    CSmartKeyboardWnd();
    ~CSmartKeyboardWnd() override;

    BOOL Create(CWnd* parent, const RECT& rect, UINT id);

    // The index: the short codes, then Shanghai, Hong Kong and Shenzhen securities, then the
    // extra names of Data\FinData\dname.dat. The first form reads the engine's quote manager.
    void BuildIndex();
    void BuildIndex(CQuoteMng* mng);
    void LoadExtraNames(CQuoteMng* mng);
    // Fills the result list for the typed text and resets its scrolling.
    void Search(const CString& text);
    // The same matching into the caller's array; text is ANSI.
    void SearchInto(const char* text, CKeyWizardArray& out);
    // The matching itself over any index (lower-cased text): the records whose key or spelling
    // starts with the text, then those that hold it further in, each group in index order, the
    // duplicates of code and name removed. The favourite-folder editor matches with it too.
    static void MatchIndex(CKeyWizardArray& index, const CString& lowered, CKeyWizardArray& results);
    // Hands the selected result to the main frame; false when there is none.
    bool RunSelection();

    CKeyWizardArray& Index() { return m_index; }
    CKeyWizardArray& Results() { return m_results; }
    int GetFirstVisible() const { return m_nFirst; }
    int GetSelectedRow() const { return m_nSelected; }
    int GetVisibleRows() const { return m_nRows; }
    void SetScrollState(int first, int selected);

    // The wizard of the program (the main frame's), or null.
    static CSmartKeyboardWnd* GetProgramWizard() { return s_pProgram; }
    static void SetProgramWizard(CSmartKeyboardWnd* wizard) { s_pProgram = wizard; }

    // Navigation by key, as the list's key handler runs it (tests call it too).
    void NavigateKey(UINT key);
    void HideWizard();

protected:
    void Match(const CString& lowered, CKeyWizardArray& results);
    void SyncScrollBar();
    void ResetScrollBar();
    void Paint(CDC* dc);
    int RowAt(CPoint point) const;

    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnDestroy();
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
    afx_msg void OnSysKeyDown(UINT key, UINT repeat, UINT flags);
    afx_msg void OnVScroll(UINT code, UINT pos, CScrollBar* bar);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    afx_msg void OnRButtonDown(UINT flags, CPoint point);
    afx_msg BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnClose();
    DECLARE_MESSAGE_MAP()

    static CSmartKeyboardWnd* s_pProgram;

    CKeyWizardArray m_index;
    CKeyWizardArray m_results;
    int m_nFirst = 0;
    int m_nSelected = 0;
    int m_nRows = 11;
    int m_nRowHeight = 16;
    CRect m_rcRows[64];
    CDC m_memDC;
    CBitmap m_memBitmap;
    CBitmap* m_pOldBitmap = nullptr;
    CImageList m_imgSelected;
    CImageList m_imgNormal;
    CFont* m_pCodeFont = nullptr;
    CFont* m_pNameFont = nullptr;
    bool m_bCapture = false;
    int m_nRepeatKey = 0;
};
