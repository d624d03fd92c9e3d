#pragma once
// CTabQuoteDetail: the scrolling list of the day's trades of one security under the intraday
// chart: time, price, volume, number of deals and an up/down mark. A plain child window of its
// host unit, which creates it, hands it a skinned scroll bar and switches its security. It loads
// the whole day at once, appends each pushed trade, follows the newest while the user is at the
// end, and can beep when no trade comes during trading hours.
#include "platform/Gdi.h"
#include "platform/Time.h"
#include "platform/Wnd.h"
#include "tickvault/QuoteRecords.h"

class CVerticalScrollbar2;

#pragma pack(push, 1)
struct DETAILITEM
{
    BYTE hour;
    BYTE minute;
    BYTE second;
    BYTE direction; // 2 up, 1 down, 3 unchanged or first
    int32_t price;  // x 1000
    int32_t volume;
    uint16_t deals;
};
#pragma pack(pop)

class CTabQuoteDetail : public CWnd
{
public:
    CTabQuoteDetail();
    ~CTabQuoteDetail() override;

    void SetScrollBar(CVerticalScrollbar2* bar) { m_pScroll = bar; }
    void SetCountColumn(bool show);
    void SetStock(LPCWSTR code, int market);
    // A trade block of the engine (whole day, pushed notice or time-out), `length` bytes long.
    void OnTradeData(const BYTE* body, long long length);
    // The time text of visible row r: hour and minute, or only ":ss" below a trade of the same
    // minute with another second.
    CString TimeText(int row) const;
    // The alarm timer's check (timer 1).
    void CheckAlarm();

    int GetTop() const { return m_nTop; }
    int GetCount() const { return m_nCount; }
    int GetRows() const { return m_nRows; }
    bool HasData() const { return m_bHasData != 0; }
    bool ShowsCountColumn() const { return m_bCountColumn != 0; }
    const DETAILITEM& GetItem(int i) const { return m_pItems[i]; }
    int GetRequestIndex() const { return m_nReqIndex; }
    bool IsBeeping() const { return m_nBeepsLeft > 0; }

protected:
    // The clock, the options and the sound, replaceable by tests.
    virtual DWORD TickNow();
    virtual __time64_t ServerTime();
    virtual int ServerDate();
    virtual int QuoteDate();
    virtual bool AlarmOn();
    virtual void Beep();

    bool Grow(int size);
    void UpdateScrollBar();
    void PageDown();
    void PageUp();
    void SetTop(int top);
    void DrawMark(CDC* dc, int x, int y, int h, BYTE direction);

    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnPaint();
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
    afx_msg BOOL OnMouseWheel(UINT flags, short delta, CPoint pt);
    afx_msg void OnLButtonDown(UINT flags, CPoint pt);
    afx_msg LRESULT OnEngineData(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnScrollBar2(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnUnitCommand(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    CPen m_penUp, m_penDown, m_penWhite;
    BYTE m_bHasData = 0;
    int m_nDecimals = 2;
    BYTE m_bIsIndex = 0, m_bIsBond = 0;
    int m_nMarket = 0;
    int m_nStockIndex = -1;
    CString m_strCode;
    QUOTEREC m_quote = {};
    int m_nReqIndex = -1;
    int m_nTop = 0;
    int m_nCount = 0;
    int m_nCapacity = 0;
    DETAILITEM* m_pItems = nullptr;
    BYTE m_bCountColumn = 1, m_bCountColumnWanted = 1;
    double m_dRatios[3] = {0.25, 0.5, 0.75};
    int m_nRows = 0;
    CVerticalScrollbar2* m_pScroll = nullptr;
    DWORD m_dwLastArrival = 0, m_dwArrivalAtTick = 0;
    int m_nBeepsLeft = 0;
};
