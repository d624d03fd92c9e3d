#pragma once
// The K-line analysis unit as the frame's view commands reach it: finding it on the active page
// and switching its views. The unit's own part of the program supplies it (CMainFrame::KLineViews);
// until then the commands take their way without the unit.
class CBaseUnitWnd;
class CChartViewBase;

// Which pages a command accepts the unit on: "个股分析" only; also "大盘分析"; or any page whose
// name contains "个股分析". Always in a document of the page set "股市分析".
enum KLinePageRule
{
    KLINE_STOCK_PAGE,
    KLINE_ANALYSIS_PAGES,
    KLINE_STOCK_PAGE_NAMED,
};

enum KLineView
{
    KLINE_BAND_OVERLAY = 1,
    KLINE_SHORT_OVERLAY,
    KLINE_CHIP_RADAR,
    KLINE_FUND_FLOW,
    KLINE_ENERGY,
};

class CKLineViews
{
public:
    virtual ~CKLineViews() = default;
    // The first K-line unit of the active child frame's document when the rule accepts its page.
    virtual CBaseUnitWnd* FindUnit(KLinePageRule rule) = 0;
    // Loads an overlay (band, short-term) or switches a view on (chip radar, fund flow, energy).
    virtual void ShowView(CBaseUnitWnd* unit, KLineView view) = 0;
    virtual bool IsViewShown(CBaseUnitWnd* unit, KLineView view) = 0;
    // The unit's current chart pane.
    virtual CChartViewBase* GetCurView(CBaseUnitWnd* unit) = 0;
    // After the pane's figures changed: the pane binds and lays out its figures again and the
    // unit sets its pane heights again.
    virtual void RelayoutPane(CBaseUnitWnd* unit, CChartViewBase* pane) = 0;
};

// The K-line unit's implementation (quotaris/analysis/KLineViews.cpp).
CKLineViews* KLineUnitViews();
