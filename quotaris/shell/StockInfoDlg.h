#pragma once
// CStockInfoDlg: a modeless, top-most popup showing a web page (mode 1: the frame's information
// dialog for the maker's account and service pages) or a text (mode 2: message bodies and
// indicator explanations) in a unit that fills it. Escape and the close box hide it.
#include "platform/Dialog.h"
#include "quotaris/shell/HtmlBaseUnitWnd.h"
#include "quotaris/shell/InfoDataWnd.h"

#define IDD_STOCKINFO 284

class CStockInfoDlg : public CDialog
{
public:
    CStockInfoDlg(int mode, CWnd* parent);
    ~CStockInfoDlg() override;

    BOOL DestroyWindow() override;
    void ShowPage(CString title, CString url, int tag, int width, int height);
    // Mode 2: a text record (heading, length, text) as the message list receives it.
    void ShowMessageRecord(CString title, const BYTE* record);
    void ShowIndicatorNote(CString name);
    void ResizeCentred(int width, int height);

    int GetMode() const { return m_nMode; }
    int GetTag() const { return m_nTag; }
    CString GetURL() const { return m_strURL; }
    CHtmlBaseUnitWnd& GetHtmlUnit() { return m_html; }
    CInfoDataWnd& GetTextUnit() { return m_text; }

protected:
    void DoDataExchange(CDataExchange*) override {}
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override;
    CBaseUnitWnd* Unit();
    bool MakeUnit();
    void FillClient();

    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnClose();
    DECLARE_MESSAGE_MAP()

    int m_nMode;
    CString m_strTitle;
    CString m_strURL;
    int m_nTag = 0;
    CHtmlBaseUnitWnd m_html;
    CInfoDataWnd m_text;
    CBaseUnitInfo m_info;
};
