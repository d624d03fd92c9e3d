#pragma once
// CRtLineWnd: the intraday (time-share) chart unit. One security's trading day minute by minute:
// price and average lines about the previous close, volume bars, an optional indicator area
// (buy/sell force, volume ratio, advance/decline line) and on request the market's composite
// index laid over the price line. It follows the frame's current security unless locked, keeps
// at most 242 minute slots filled from the minute cache, a standing subscription and pushes.
// Configuration and data: RtLineWnd.cpp; layout and drawing: RtLineDraw.cpp; keys, mouse, menus
// and the value popup: RtLineInput.cpp.
#include "panehost/BaseUnitWnd.h"
#include "platform/Gdi.h"
#include "tickvault/BarRecords.h"
#include "tickvault/QuoteRecords.h"

class CQuoteMng;

enum
{
    RTLINE_SLOTS = 242,
    RTLINE_MODE_PLAIN = 1,
    RTLINE_MODE_FORCE = 2, // 买卖强弱
    RTLINE_MODE_RATIO = 3, // 量比指标
    RTLINE_MODE_ADL = 5,   // ＡＤＬ
};

// One row of the advance/decline file.
#pragma pack(push, 1)
struct UPDOWNREC
{
    uint16_t up;
    uint16_t flat;
    uint16_t down;
};
#pragma pack(pop)
static_assert(sizeof(UPDOWNREC) == 6, "UPDOWNREC is 6 bytes");

// The price scale of the price area.
struct RTLINE_RANGE
{
    double low = 0, high = 0, lowPercent = 0, highPercent = 0;
};

class CRtLineWnd : public CBaseUnitWnd
{
    DECLARE_DYNCREATE(CRtLineWnd)
public:
    CRtLineWnd();
    ~CRtLineWnd() override;

    // CBaseUnitWnd
    void ProcessActivate2(bool activate) override;
    LRESULT ProcessCommand(UINT id, LPARAM param) override;
    void OnMDIActivate(BOOL activate, CWnd* activated, CWnd* deactivated) override;
    bool IsKeyFilted(UINT key) override;
    GUID GetGUID() override;
    BOOL Init(LPCWSTR param) override;
    CPen* GetBorderPen() override;
    LRESULT OnEngineData(UINT type, LPARAM data) override;

    void SetStock(LPCWSTR code, int market, int mode, bool honourLock);
    int ValidateMode(int mode) const;
    void ClearSeries();
    void RecalcLayout();
    void OnRefreshData();
    void OnOverlayIndex();
    void OnShowVolumeRatio();
    void OnShowBuySellForce();
    void ShowNextStock();
    bool LoadUpDown(int market, int date);
    // Extends the series to the market clock (paints call it while connected).
    void ExtendToClock();

    // The scale: pure of the window, so tests pin it.
    RTLINE_RANGE CalcPriceRange(bool hasQuote, int points, const QUOTEREC& quote, const RTMINDATA* series) const;
    int MinuteToX(int minute) const;
    int XToMinute(int x) const;
    int CalcMaxVolume() const;
    void DrawCrossHair(CDC* dc);
    void UpdateDetailPopup();

    // State read by tests and the frame's helpers.
    int GetMode() const { return m_nMode; }
    int GetCount() const { return m_nCount; }
    int GetDate() const { return m_nDate; }
    int GetTime() const { return m_nTime; }
    bool HasData() const { return m_bHasData; }
    bool IsLocked() const { return m_bLocked; }
    bool IsOverlayOn() const { return m_bOverlay; }
    bool IsCursorMode() const { return m_bCursorMode; }
    int GetCursorMinute() const { return m_nCursorMinute; }
    const RTMINDATA& Minute(int i) const { return m_series[i]; }
    double CumVolume(int i) const { return m_cumVolume[i]; }
    float Average(int i) const { return m_average[i]; }
    int OverlayCount() const { return m_nOverlayCount; }
    const RTMINDATA& OverlayMinute(int i) const { return m_overlay[i]; }
    int UpDownCount() const { return m_nUpDownCount; }
    const CString& GetStockCode() const { return m_strStock; }
    int GetMarket() const { return m_nMarket; }
    int GetStandingHandle() const { return m_nReqStanding; }
    int GetRefreshHandle() const { return m_nReqRefresh; }
    int GetOverlayHandle() const { return m_nReqOverlay; }
    const CRect& PlotRect() const { return m_rcPricePlot; }
    const CRect& VolumePlot() const { return m_rcVolumePlot; }
    const CRect& IndicatorPlot() const { return m_rcIndPlot; }
    const CRect& CloseBox() const { return m_rcClose; }
    void SetMenuId(UINT id) { m_nMenuId = id; }
    void SetTitleFlag(bool on);
    UINT GetMenuId() const { return m_nMenuId; }
    const CString& GetBrowseCode() const { return m_strBrowseCode; }

    // Where the unit reads quotes and the current list: the data engine's quote manager.
    static CQuoteMng* QuoteSource();

protected:
    void CustomDraw(CPaintDC* dc) override;
    void Paint(CDC* dc);
    void DrawTitle(CDC* dc);
    void DrawPriceArea(CDC* dc, const RTLINE_RANGE& range);
    void DrawOverlay(CDC* dc);
    void DrawVolumeArea(CDC* dc);
    void DrawIndicatorArea(CDC* dc);
    void DrawValueLine(CDC* dc);
    void DrawTimeAxis(CDC* dc);
    void DrawGrid(CDC* dc, const CRect& plot, int rows, bool middleLines);
    void DeleteFonts();
    bool IsIndex() const { return m_bIndex; }
    int Points() const;

    // Requests.
    int RequestMinutes(int kind, bool security, BYTE push, BYTE flag25);
    void CancelRequest(int& handle, bool tellServer);
    LRESULT ApplyQuoteChange();
    LRESULT ApplyServerMinutes(const BYTE* block, long long length, bool increment);
    struct ShownDay;
    // What a paint would draw of the day now, the unit left as it is.
    void KeepShownDay(ShownDay& day);
    static bool SameDay(const ShownDay& a, const ShownDay& b);
    LRESULT ApplyOverlay(const BYTE* block, long long length, BYTE status);
    void LoadCachedMinutes();
    void FetchQuote(bool live);
    void FetchOverlayQuote();

    // Input (RtLineInput.cpp).
    void LeaveCursorMode();
    void MoveCursorTo(CPoint point);
    void StepCursor(int delta);
    void OnChangeStyle(UINT id);
    void OnSelectBoard();
    void OnAddFavorite(UINT id);
    void RunFrameKeyCommand(UINT type);
    void BrowseTo(bool next);

    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnDestroy();
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnRButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
    afx_msg void OnKeyUp(UINT key, UINT repeat, UINT flags);
    afx_msg void OnSysKeyDown(UINT key, UINT repeat, UINT flags);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg BOOL OnCommandRange(UINT id);
    DECLARE_MESSAGE_MAP()
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    // The security.
    int m_nMarket = 0;
    CString m_strStock;
    bool m_bIndex = false;
    bool m_bType36 = false;
    bool m_bType47 = false;
    bool m_bWarrant = false;
    bool m_bRepurchase = false;
    QUOTEREC m_quote {};
    bool m_bHasQuote = false;

    // The day.
    int m_nDate = 0;
    int m_nTime = 0;
    RTMINDATA m_series[RTLINE_SLOTS] {};
    RTMINDATA_EXT m_ext[RTLINE_SLOTS] {};
    int m_nCount = 0;
    double m_cumVolume[RTLINE_SLOTS] {};
    float m_average[RTLINE_SLOTS] {};
    bool m_bHasData = false;

    // The overlay.
    bool m_bOverlay = false;
    QUOTEREC m_indexQuote {};
    RTMINDATA m_overlay[RTLINE_SLOTS] {};
    int m_nOverlayCount = 0;
    bool m_bHasOverlay = false;

    UPDOWNREC m_upDown[RTLINE_SLOTS] {};
    int m_nUpDownCount = 0;

    int m_nReqStanding = -1;
    int m_nReqOverlay = -1;
    int m_nReqRefresh = -1;
    int m_nReqOverlayRefresh = -1;

    // Settings.
    int m_nMode = RTLINE_MODE_PLAIN;
    bool m_bLocked = false;
    bool m_bAcceptCode = false;
    bool m_bTitle = false;
    bool m_bUpDown = true;
    bool m_bPush = false;
    UINT m_nMenuId = 177;

    // The cursor.
    int m_nCursorMinute = 0;
    int m_nCursorY = 0;
    bool m_bCursorMode = false;
    bool m_bTracking = false;
    CString m_strBrowseCode;
    int m_nBrowseMarket = 0;

    // Layout.
    CRect m_rcClient, m_rcTitle, m_rcPrice, m_rcPricePlot, m_rcVolume, m_rcVolumePlot, m_rcInd, m_rcIndValue,
        m_rcIndPlot, m_rcTime, m_rcClose;
    int m_nPriceRows = 14, m_nVolumeRows = 8, m_nIndRows = 12;
    CFont* m_pNumberFont = nullptr;
    CFont* m_pSmallFont = nullptr;
    CFont* m_pBoldFont = nullptr;
    CFont* m_pTimeFont = nullptr;
    CPen m_penGrid, m_penDotRed, m_penRed132, m_penYellow, m_penMagenta, m_penRise, m_penFall, m_penWhite, m_penVolume,
        m_penSilver, m_penCross, m_penClose;
    RTLINE_RANGE m_range;
};
