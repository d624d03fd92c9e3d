#pragma once
// CStockFenJiaWnd: the day's volume at each price of one security ("分价成交"): a row per price,
// highest first, with active buys, active sells, the total in lots and a bar of its share of the
// day. It keeps the day's trades from the engine and aggregates them again after every update.
#include <vector>

#include "panehost/BaseUnitWnd.h"
#include "platform/Gdi.h"
#include "tickvault/QuoteRecords.h"

class CVerticalScrollbar2;

#pragma pack(push, 1)
struct FJTRADE
{
    BYTE hour;
    BYTE minute;
    BYTE second;
    BYTE direction; // 1 active buy, 2 active sell, else none
    int32_t price;  // x 1000
    int32_t volume; // shares
    uint16_t value; // as received
};
#pragma pack(pop)
static_assert(sizeof(FJTRADE) == 14, "FJTRADE is 14 bytes");

struct FJLEVEL
{
    float price; // x 1000
    int32_t buy; // shares
    int32_t sell;
    int32_t total;
};
static_assert(sizeof(FJLEVEL) == 16, "FJLEVEL is 16 bytes");

// The levels of a day's trades, highest price first (sums in 64 bits, saturated into the fields).
void BuildPriceLevels(const FJTRADE* trades, int count, std::vector<FJLEVEL>& levels);

class CStockFenJiaWnd : public CBaseUnitWnd
{
    DECLARE_DYNCREATE(CStockFenJiaWnd)
public:
    CStockFenJiaWnd();
    ~CStockFenJiaWnd() override;

    GUID GetGUID() override;
    BOOL Init(LPCWSTR param) override;
    LRESULT ProcessCommand(UINT id, LPARAM param) override;
    void ProcessActivate2(bool active) override;
    LRESULT OnEngineData(UINT type, LPARAM data) override;
    BOOL ProcessMouseWheel(short delta, CPoint point) override;

    void SetStock(int market, const CString& code);
    // A trade block of `length` bytes (a day, or a notice that the quote changed).
    LRESULT OnTrades(const BYTE* body, long long length);

    int GetTradeCount() const { return (int)m_trades.size(); }
    const std::vector<FJTRADE>& GetTrades() const { return m_trades; }
    const std::vector<FJLEVEL>& GetLevels() const { return m_levels; }
    // The percentage of the day's volume (the quote record's, in shares) that a level holds.
    double LevelShare(const FJLEVEL& level) const
    {
        return m_quote.volume > 0 ? level.total * 100.0 / (double)m_quote.volume : 0.0;
    }
    int GetTop() const { return m_nTop; }
    int GetRowsPerPanel() const { return m_nRows; }
    bool AcceptsCodes() const { return m_bAcceptCode; }
    int GetMarket() const { return m_nMarket; }
    const CString& GetCode() const { return m_strStockCode; }

protected:
    void CustomDraw(CPaintDC* dc) override;
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
    afx_msg void OnVScroll(UINT code, UINT pos, CScrollBar* bar);
    afx_msg LRESULT OnScrollBar2(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void Rebuild();
    void UpdateScrollBar();
    void SetTop(int top);
    void Layout();
    void FreeFonts();

    int m_nMarket = 0;
    CString m_strStockCode;
    QUOTEREC m_quote {};
    int m_nDecimals = 2;
    bool m_bBShare = false;
    bool m_bAcceptCode = false;
    std::vector<FJTRADE> m_trades;
    std::vector<FJLEVEL> m_levels;
    int m_nTop = 0;
    int m_nRows = 0;
    int m_nPanels = 2;
    int m_nSelected = 0;
    CRect m_rcTitle, m_rcList;
    CVerticalScrollbar2* m_pScroll = nullptr;
    // The back buffer, kept at the client's size.
    CDC m_dcBack;
    CBitmap m_bmpBack;
    CBitmap* m_pOldBack = nullptr;
    CSize m_szBack;
    CFont* m_pTitleFont = nullptr;
    CFont* m_pHeaderFont = nullptr;
    CFont* m_pNumberFont = nullptr;
    CFont* m_pNumberBold = nullptr;
};
