#pragma once
// CStockTitleWnd: a caption over a page's charts showing one security's code and name in large
// type; it follows the security the other units show, unless it is locked to its own.
#include "panehost/BaseUnitWnd.h"
#include "platform/Gdi.h"
#include "tickvault/QuoteRecords.h"

class CStockTitleWnd : public CBaseUnitWnd
{
    DECLARE_DYNCREATE(CStockTitleWnd)
public:
    CStockTitleWnd();
    ~CStockTitleWnd() override;

    GUID GetGUID() override;
    BOOL Init(LPCWSTR param) override;
    LRESULT ProcessCommand(UINT id, LPARAM param) override;

    void SetStock(int market, const CString& code);

    int m_nMarket = 0;
    CString m_strStockCode;
    bool m_bLock = false;
    bool m_bHasStock = false;
    QUOTEREC m_record {};
    CRect m_rcCode, m_rcName, m_rcClient;

protected:
    void CustomDraw(CPaintDC* dc) override;
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnSize(UINT type, int cx, int cy);
    DECLARE_MESSAGE_MAP()

private:
    void Layout();
    CFont* m_pCodeFont = nullptr;
    CFont* m_pNameFont = nullptr;
};
