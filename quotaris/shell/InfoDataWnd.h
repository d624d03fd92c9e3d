#pragma once
// CInfoDataWnd: the unit showing the text of one message or announcement: a title bar with its
// heading and the text in lines of about 100 columns below it, with a skinned scroll bar, key,
// wheel and sideways paging. Texts arrive with UCMD_SHOWINFOTEXT as a record: a 128-byte header
// (its heading up to the first zero), a 32-bit length and the GBK text.
#include <vector>

#include "listora/Scrollbar2.h"
#include "panehost/BaseUnitWnd.h"
#include "quotaris/services/TextLines.h"
#include "quotaris/services/TextPager.h"
#include "quotaris/services/UnitCommands.h"

class CInfoDataWnd : public CBaseUnitWnd
{
    DECLARE_DYNCREATE(CInfoDataWnd)
public:
    CInfoDataWnd();
    ~CInfoDataWnd() override;

    LRESULT ProcessCommand(UINT id, LPARAM param) override;
    GUID GetGUID() override;
    BOOL ProcessMouseWheel(short delta, CPoint point) override;

    // record: header, length, text (the caller has checked that the text is there).
    void SetText(const BYTE* record);
    void SplitLines(const BYTE* text, size_t length);

    // For tests and the dialogs that embed the unit.
    int GetLineCount() const { return m_lines.GetCount(); }
    const char* GetLine(int i) const { return m_lines.GetLine(i); }
    int GetFirstLine() const { return m_pager.first; }
    int GetRowsPerPage() const { return m_pager.rows; }
    int GetOffset() const { return m_nOffset; }
    const CRect& GetRowRect(int i) const { return m_rows[(size_t)i]; }
    int GetRowRectCount() const { return (int)m_rows.size(); }
    CString GetHeading() const;

    // The banner an outside information service opens its texts with (setting InfoBanner).
    static CStringA GetBanner();

protected:
    void CustomDraw(CPaintDC* dc) override;
    void CalcLayout(int cx, int cy);
    void DrawTitle(CDC* dc);
    void DrawLines(CDC* dc, const CRect& clip);
    void UpdateScrollBar();
    void Moved();
    void PassKey(UINT key);

    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnDestroy();
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
    afx_msg void OnSysKeyDown(UINT key, UINT repeat, UINT flags);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
    afx_msg void OnVScroll(UINT code, UINT pos, CScrollBar* bar);
    afx_msg LRESULT OnVScrollBar2(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    BYTE m_header[INFOTEXT_HEADER] = {};
    CTextLines m_lines;
    CTextPager m_pager;
    int m_nOffset = 0;
    int m_nWidest = 0;
    int m_nLeftMargin = 40;
    CRect m_rcTitle, m_rcText, m_rcScroll;
    std::vector<CRect> m_rows;
    CVerticalScrollbar2* m_pScroll = nullptr;
    CPen m_penFrame;
};
