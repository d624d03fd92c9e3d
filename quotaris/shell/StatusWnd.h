#pragma once
// CStatusWnd: the 40-pixel bar along the main window's bottom. Its top row shows three indices
// live; its bottom row the logo with the share link, the ticker's speed button, the ticker, the
// connection icon, the date and the clock.
#include "platform/Controls.h"
#include "platform/Gdi.h"
#include "platform/KitBars.h"
#include "tickvault/QuoteRecords.h"

class CStockInfoNodeWnd;
struct QUOTEREC;

#define ID_STATUSBAR 15
#define WM_COM_STATUS_FORWARD 1127

class CStatusWnd : public CBCGPControlBar
{
public:
    CStatusWnd();
    ~CStatusWnd() override;

    // Made by the main frame with its class, style and the client's bottom 40 pixels.
    BOOL CreateBar(CWnd* frame);
    void SubscribeIndexQuotes();

    CSize CalcFixedLayout(BOOL stretch, BOOL horz) override;
    void AdjustLayout() override;
    BOOL PreTranslateMessage(MSG* msg) override;

    struct IndexGroup
    {
        CString strName;
        stockDefine stock {};
        int nAskIndex = -1;
        QUOTEREC* pRecord = nullptr;
        bool bBarsRequested = false;
    };
    IndexGroup m_groups[3];
    int m_bAllFound = 0;
    int m_nConnectState = 0;
    int m_nSpeedIndex = 4;
    bool m_bShareHover = false;
    static const int kSpeeds[6];

    // Layout cells (client coordinates).
    CRect m_rcCells[3][5];
    CRect m_rcLogo, m_rcShare, m_rcSpeed, m_rcTicker, m_rcConnect, m_rcDate, m_rcClock;
    int m_nMiddle = 0;

    CStockInfoNodeWnd* GetTicker() const { return m_pTicker; }
    CString GetConnectTip() const { return m_strTip; }
    // The change and its percentage an index group shows; false while the previous close is
    // not known (the cells stay blank).
    static bool IndexChange(const QUOTEREC& q, double& change, double& percent);
    // The amount in 亿 as the group's amount cell shows it in the DC's font: two decimals, fewer
    // where the whole number would not fit in `width` (a market's 1,000亿 and more outgrow the
    // cell, which cut off the leading digits).
    static CString AmountText(CDC* dc, double amount, int width);
    // Connection state from the application's flags.
    static int ComputeConnectState();

protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnDestroy();
    afx_msg void OnPaint();
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnRButtonDblClk(UINT flags, CPoint point);
    afx_msg LRESULT OnEngineData(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnConnectState(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void CalcLayout();
    void MakeFonts();
    void FreeFonts();
    void PaintBuffer();
    void DrawClock(CDC* dc);
    void ApplyConnectState(int state);
    void CopyShareLink();
    bool SeedTicker();

    CStockInfoNodeWnd* m_pTicker = nullptr;
    CDC m_dcBuffer;
    CBitmap m_bmpBuffer;
    CBitmap* m_pOldBitmap = nullptr;
    CFont* m_pLinkFont = nullptr;
    CFont* m_pClockFont = nullptr;
    // The minute the clock shows (yyyymmddhhmm), -1 before its first drawing.
    long long m_nClockShown = -1;
    CFont* m_pNameFont = nullptr;
    CFont* m_pDigitFont = nullptr;
    CFont* m_pNumberFont = nullptr;
    CFont* m_pSmallFont = nullptr;
    CImageList m_ilSpeed;
    CBitmap m_bmpLogo;
    CImageList m_ilConnect;
    CToolTipCtrl m_tip;
    CString m_strTip;
};
