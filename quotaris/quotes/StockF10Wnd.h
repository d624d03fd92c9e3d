#pragma once
// CStockF10Wnd: the F10 unit. The quote server sends a security's whole information as one GBK
// text with its sections marked by headings; the unit cuts it by the security's category table
// into one file per category (Data\info\<market tag>\<code>.NNN: a 32-bit stamp, then the
// section), shows one category at a time under a header of sixteen tabs, and asks the server
// again, with the stamp it holds, on every change of security.
#include <vector>

#include "listora/Scrollbar2.h"
#include "panehost/BaseUnitWnd.h"
#include "quotaris/services/TextLines.h"
#include "quotaris/services/TextPager.h"
#include "tickvault/QuoteRecords.h"

struct _F10_NAME_ID_
{
    char szMarker[16];
    char szTitle[32];
    int32_t nCategory;
    const char* pFound; // used only while SplitByTitleMarks works
};

typedef std::vector<_F10_NAME_ID_> F10_TABLE;

enum
{
    F10_TABS = 16,
};

class CStockF10Wnd : public CBaseUnitWnd
{
    DECLARE_DYNCREATE(CStockF10Wnd)
public:
    CStockF10Wnd();
    ~CStockF10Wnd() override;

    void ProcessActivate2(bool activate) override;
    void ProcessActivate(bool activate) override;
    LRESULT ProcessCommand(UINT id, LPARAM param) override;
    GUID GetGUID() override;
    BOOL Init(LPCWSTR param) override;
    BOOL ProcessMouseWheel(short delta, CPoint point) override;
    LRESULT OnEngineData(UINT type, LPARAM data) override;

    void SetStock(CString code, WORD market);
    void SelectCategory(int category, WORD market, CString code);
    void ShowCategory();
    bool LoadCategoryText();
    void BuildLines(const char* text, size_t length);

    // The tables and the cutting; each returns whether it stored a section.
    static const F10_TABLE& GetCategoryTable(WORD market, const CString& code);
    static bool IsNumeralMarker(const char* marker);
    static bool ExtractSection(const _F10_NAME_ID_& row, const _F10_NAME_ID_* next, const char* text, size_t length,
                               const QUOTEREC& record, int32_t stamp);
    static bool SplitByTitleMarks(const char* text, size_t length, const QUOTEREC& record, int32_t stamp);
    // Storing a received text (body from byte 0, its whole length checked by the caller):
    // window: headings, title marks, then the fallback; push: headings, then the fallback.
    static bool StoreText(const char* text, size_t length, const QUOTEREC& record, int32_t stamp, bool window);
    static bool SaveCategoryText(int category, const CString& code, WORD market, int32_t stamp, const char* text,
                                 size_t length);
    // The category file; empty for a code that cannot name a file.
    static CString CategoryPath(WORD market, const CString& code, int category);

    // For tests.
    int GetCategory() const { return m_nCategory; }
    int32_t GetStamp() const { return m_nStamp; }
    int GetLineCount() const { return m_lines.GetCount(); }
    const char* GetLine(int i) const { return m_lines.GetLine(i); }
    int GetFirstLine() const { return m_pager.first; }
    int GetRowsPerPage() const { return m_pager.rows; }
    int GetRowRectCount() const { return (int)m_rows.size(); }
    int GetPendingAsk() const { return m_nAskIndex; }
    const CRect& GetTabRect(int i) const { return m_rcTabs[i]; }
    int GetOffset() const { return m_nOffset; }
    WORD GetMarket() const { return m_wCurMarket; }
    CString GetCode() const { return m_strCurCode; }
    static int MapFontHeight(int x);

protected:
    void CustomDraw(CPaintDC* dc) override;
    void RecalcLayout(int cx, int cy);
    void DrawHeader(CDC* dc);
    void DrawLines(CDC* dc, const CRect& clip);
    void UpdateScrollBar();
    void ScrollToLine(int line);
    void Moved();
    void SendRequest();
    bool MoveByKey(UINT key);
    void SetLoadingLine();

    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnDestroy();
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
    afx_msg void OnSysKeyDown(UINT key, UINT repeat, UINT flags);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnRButtonDown(UINT flags, CPoint point);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
    afx_msg void OnVScroll(UINT code, UINT pos, CScrollBar* bar);
    afx_msg LRESULT OnVScrollBar2(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    // The security shown, and the one asked for (kept while the unit is inactive).
    WORD m_wCurMarket = 0;
    CString m_strCurCode;
    QUOTEREC m_quote {};
    WORD m_wReqMarket = 0;
    CString m_strReqCode;
    int m_nCategory = 1;
    int32_t m_nStamp = 0;
    int m_nAskIndex = -1;
    bool m_bFromFile = false;
    BYTE m_bState = 1;
    CTextLines m_lines;
    CTextPager m_pager;

    CRect m_rcText, m_rcName, m_rcScroll;
    CRect m_rcTabs[F10_TABS];
    std::vector<CRect> m_rows;
    int m_nLeftMargin = 80;
    int m_nOffset = 0;
    int m_nWidest = 0;
    CFont* m_pTextFont = nullptr;
    CFont* m_pHeaderFont = nullptr;
    CPen m_penBorder;
    CVerticalScrollbar2* m_pScroll = nullptr;
    bool m_bHeld = false;
    // Repaints reuse the off-screen picture and each line's text and width.
    CBitmap m_bmpPaint;
    CSize m_szPaint;
    std::vector<CString> m_lineText;
    std::vector<int> m_lineWidth;
    void ResetLineCache();
};
