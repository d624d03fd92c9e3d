#pragma once
// CStockFenshiWnd: the unit of one security's trade list ("分时成交"): a title strip over the
// detail window that lists the trades, and the skinned scroll bar that window drives. The unit
// keeps the security and hands every other broadcast command to the detail window.
#include "listora/Scrollbar2.h"
#include "panehost/BaseUnitWnd.h"
#include "quotaris/quotes/TabQuoteDetail.h"

class CStockFenshiWnd : public CBaseUnitWnd
{
    DECLARE_DYNCREATE(CStockFenshiWnd)
public:
    GUID GetGUID() override;
    BOOL Init(LPCWSTR param) override;
    LRESULT ProcessCommand(UINT id, LPARAM param) override;
    void ProcessActivate2(bool active) override;

    void ApplyStock(const CString& code, int market);

    CTabQuoteDetail m_detail;
    CVerticalScrollbar2 m_scroll;
    CString m_strType;
    int m_nShownMarket = 0;
    CString m_strShownCode;
    int m_nLastMarket = 0;
    CString m_strLastCode;
    bool m_bLock = false;

protected:
    void CustomDraw(CPaintDC* dc) override;
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnSize(UINT type, int cx, int cy);
    DECLARE_MESSAGE_MAP()

private:
    void Layout();
};
