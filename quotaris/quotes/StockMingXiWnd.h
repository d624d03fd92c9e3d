#pragma once
// CStockMingXiWnd: every trade of the day of one security, oldest first, in four side-by-side
// blocks like newspaper columns: time, price, change, lots and a direction mark. It follows the
// main frame's security (or one fixed in its text) and keeps a standing trade request.
#include "panehost/BaseUnitWnd.h"
#include "platform/Gdi.h"
#include "tickvault/QuoteRecords.h"

class CVerticalScrollbar2;

#pragma pack(push, 1)
struct TICKITEM
{
    BYTE hour;
    BYTE minute;
    BYTE second;
    BYTE direction; // 2 up, 1 down, 3 level
    int32_t price;  // x 1000
    int32_t volume; // shares
    uint16_t deals;
};
#pragma pack(pop)
static_assert(sizeof(TICKITEM) == 14, "TICKITEM is 14 bytes");

class CStockMingXiWnd : public CBaseUnitWnd
{
    DECLARE_DYNCREATE(CStockMingXiWnd)
public:
    CStockMingXiWnd();
    ~CStockMingXiWnd() override;

    void ProcessActivate2(bool active) override;
    LRESULT ProcessCommand(UINT id, LPARAM param) override;
    GUID GetGUID() override;
    BOOL Init(LPCWSTR text) override;
    BOOL ProcessMouseWheel(short delta, CPoint pt) override;
    LRESULT OnEngineData(UINT type, LPARAM data) override;

    void SetStock(LPCWSTR code, int market);
    // A trade block of the engine (whole day, pushed notice or time-out), `length` bytes long.
    void OnTickData(const BYTE* body, long long length);
    static BYTE TickDirection(double reference, double price);
    // A trade's change from the previous close, both in thousandths as the ticks keep prices: a
    // trade at the close changes by 0, whatever the float close's rounding.
    static double TickChange(int32_t price1000, double prevClose);
    void RecalcLayout();
    void UpdateScrollBar();
    void ScrollToTick(int tick);

    int GetTop() const { return m_nTop; }
    int GetCount() const { return m_nCount; }
    int GetRowsPerBlock() const { return m_nRows; }
    const TICKITEM& GetTick(int i) const { return m_pTicks[i]; }
    int GetMarket() const { return m_nMarket; }
    const CString& GetCode() const { return m_strCode; }
    bool AcceptsCodes() const { return m_bAcceptCode != 0; }
    CVerticalScrollbar2* GetScrollBar() const { return m_pScroll; }

protected:
    void CustomDraw(CPaintDC* dc) override;
    bool Grow(int size);
    void SetTop(int top);
    void DrawBlock(CDC* dc, int block, const CRect& clip);
    void RepaintAfterPush(int oldTop);

    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
    afx_msg void OnSysKeyDown(UINT key, UINT repeat, UINT flags);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnVScroll(UINT code, UINT pos, CScrollBar* bar);
    afx_msg LRESULT OnScrollBar2(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    BYTE m_bBShare = 0;
    int m_nMarket = 0;
    CString m_strCode;
    int m_nDecimals = 2;
    int m_nBlocks = 4;
    BYTE m_bAcceptCode = 0;
    CVerticalScrollbar2* m_pScroll = nullptr;
    CPen m_penBorder, m_penUp, m_penDown;
    QUOTEREC m_quote = {};
    int m_nTop = 0;
    int m_nCount = 0;
    int m_nCapacity = 0;
    TICKITEM* m_pTicks = nullptr;
    CRect m_rcClient, m_rcTitle, m_rcList, m_rcScroll;
    CRect m_rcColumns[5];
    int m_nRows = 28;
    CFont* m_pTitleFont = nullptr;
    CFont* m_pHeaderFont = nullptr;
    CFont* m_pNumberFont = nullptr;
};
