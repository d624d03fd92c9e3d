#pragma once
// CStockQuoteWnd: the quote panel of one security in six stacked bands: title, a summary line and
// four blocks (order book, day's prices and volumes, finance figures for a share; counts and
// amounts of the market's classes for an index). It follows the main frame's security, keeps one
// standing quote subscription while active and repaints on every notice of its security.
#include <vector>

#include "panehost/BaseUnitWnd.h"
#include "platform/Gdi.h"
#include "tickvault/BoardRecords.h"
#include "tickvault/QuoteRecords.h"

class CStockQuoteWnd : public CBaseUnitWnd
{
    DECLARE_DYNCREATE(CStockQuoteWnd)
public:
    CStockQuoteWnd();
    ~CStockQuoteWnd() override;

    void ProcessActivate2(bool active) override;
    LRESULT ProcessCommand(UINT id, LPARAM param) override;
    GUID GetGUID() override;
    BOOL Init(LPCWSTR text) override;
    LRESULT OnEngineData(UINT type, LPARAM data) override;

    void SetStock(LPCWSTR code, int market);
    void RecalcLayout(int left, int top, int right, int bottom);
    bool IsLayoutClassChanged(int market, LPCWSTR code);
    // The share classes: Shanghai and Shenzhen A and B, Shenzhen "30" codes.
    static bool IsShareType(int type);

    // One thing painted in a band: a label or text, or a number given to CCommonFun::DrawNumber.
    struct Cell
    {
        CRect rect;
        CString text; // label or formatted text; empty for a number
        bool number = false;
        double value = 0;
        short decimals = 0;
        bool showZero = false, percent = false, withSign = false, arrow = false, plus = false;
        COLORREF colour = 0;
        int font = 2; // 2 label font, 3 digits font
        UINT align = DT_LEFT;
        bool operator==(const Cell&) const = default;
    };
    // The cells of band b (1 summary to 5 band 6); values only while the record is valid.
    void CollectCells(int band, std::vector<Cell>& out);

    const QUOTEREC& GetQuote() const { return m_quote; }
    bool IsRecordValid() const { return m_bRecordValid != 0; }
    bool IsLocked() const { return m_bLocked != 0; }
    int GetMarket() const { return m_nMarket; }
    const CString& GetCode() const { return m_strCode; }
    const CRect& GetBand(int i) const { return m_rcBands[i]; }

    enum
    {
        LAYOUT_SHARE,
        LAYOUT_PLAIN,
        LAYOUT_INDEX
    };
    int GetLayoutClass() const { return m_nLayoutClass; }

protected:
    void CustomDraw(CPaintDC* dc) override;
    void Subscribe();
    void RefreshSummaries();
    bool FetchRecord();
    void DrawTitle(CDC* dc);
    void IndexCells(int band, std::vector<Cell>& out);
    void ShareCells(int band, std::vector<Cell>& out);
    // Every band's cells of the record as it is now, and the title's text.
    void CollectShown(std::vector<Cell> (&bands)[6], CString& title);
    // A notice of the panel's security: the record fetched now, and only what it changed on the
    // screen made to repaint (the whole panel when what it shows is not known).
    void InvalidateChanged();

    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg LRESULT OnCompareShown(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

    int m_nListTypes[6] = {36, 35, 25, 26, 29, 27};
    Index_Info m_summaries[6] = {};
    CString m_strSummaryLabels[6];
    BYTE m_bLocked = 0;
    BYTE m_bRecordValid = 0;
    BYTE m_bIsBond = 0;
    BYTE m_bIsIndex = 0;
    int m_nMarket = 99;
    CString m_strCode;
    QUOTEREC m_quote = {};
    CRect m_rcBands[6];
    double m_dShareRatios[4] = {0.048947368421052635, 0.24473684210526317, 0.24473684210526317, 0.24473684210526317};
    double m_dPlainRatios[3] = {0.0576875, 0.2884375, 0.2884375};
    double m_dIndexRatios[3] = {0.06592857142857143, 0.3296428571428572, 0.1977857142857143};
    int m_nRightMargin = 4;
    CPen m_penFrame;
    CFont* m_pFonts[4] = {}; // code, name, label, digits
    int m_nDecimals = 2;
    int m_nLayoutClass = LAYOUT_PLAIN;
    // What the last whole paint, or the notices since, put on the screen: each band's cells (and
    // the title's text) from the record the panel holds. Not known after anything else repaints.
    std::vector<Cell> m_shown[6];
    CString m_strShownTitle;
    bool m_bShownKnown = false;
    bool m_bComparePosted = false;
};
