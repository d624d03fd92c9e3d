#pragma once
// The abstract chart pane: a window holding indicator figures over the day-line unit's common
// time axis, and the user's drawing tools. Scrolling, data requests, the saved state and the
// title are the main program's pane's work.
#include "grafmint/ChartRecords.h"
#include "grafmint/GrafmintApi.h"
#include "grafmint/TechGroup.h"
#include "platform/Collections.h"
#include "platform/Wnd.h"
#include "tickvault/BarRecords.h"

class CATTFigure;
class CBaseFigure;
class CDayLineBase;

class GRAFMINT_API CChartViewBase : public CWnd
{
    DECLARE_DYNAMIC(CChartViewBase)

public:
    struct CAV_TITLE_ITEM
    {
        CString strText;
        COLORREF crColor = 0;
    };

    CChartViewBase();
    ~CChartViewBase() override;

    // The bar under a pixel, clamped to the bars; -1 without bars.
    int IndexFromPoint(CPoint pt);
    // The time-axis index of (date, time), or where it would be inserted.
    int FindXAxisIdxByTime(int date, int time);
    // Puts drawing tools anchored to a date and time back on their bars.
    void BindLateBindFigure();
    CATTFigure* GetKLine();

    void AddAnalysisTechnique(DWORD att);
    void AddAnalysisTechnique(LINE_PARAM* param, DWORD att);
    void AddAnalysisTechnique(CTechGroup::TECH_ITEM item);
    bool FindAnalysisTechnique(DWORD att);

    AXISPARAM& AxisParam();
    int GetMainAxis(int first);
    void SetMainAxis(int index, int first);

    // Filled by the main program's pane.
    virtual void MoveLeft(int n) = 0;
    virtual void MoveRight(int n) = 0;
    virtual void SetShowRange(int first, int last) = 0;
    virtual void MoveToEnd() = 0;
    virtual void RequestData(int setState, int withToday) = 0;
    virtual void GetATTLineViewInfo(ATTLineViewInfo* info) = 0;
    virtual void PutATTLineViewInfo(ATTLineViewInfo* info) = 0;
    virtual void AddTitleItem(CAV_TITLE_ITEM item) = 0;
    virtual void ClearTitleItems() = 0;

    AXISPARAM m_axis; // the pane's own scale while it holds no figure
    short m_nMarket;
    CString m_strCode;
    int m_nMainAxis; // figure whose scale is the main axis
    int m_nSecondAxis;
    int m_nAreaTop, m_nAreaLeft, m_nAreaRight, m_nAreaBottom; // the chart area
    COLORREF m_crBack;                                        // chart background
    COLORREF m_crTitle;                                       // plain title texts
    int m_nDataKind;                                          // 8 minute bars, 9 day bars
    int m_nPeriod;                                            // period code of the bars
    CArray<CATTFigure*, CATTFigure*> m_arrFigures;            // owned by the pane
    CArray<CBaseFigure*, CBaseFigure*> m_arrDrawFigures;      // owned by the pane, in drawing order
    int m_nCursorIndex;                                       // time-axis index under the cursor
    CDayLineBase* m_pDayLine;

    // State of the main program's pane that its drawing tools and dialogs share.
    BYTE m_byMouseMode[3];
    UNIKDATA* m_pBars; // the pane's bars (owned by the unit's main pane)
    int m_nBarCount;
    int m_nBarCapacity;
    COLORREF m_crTitleBack, m_crAxisLabelBack, m_crAxisLabel, m_crAxis, m_crScale;
    COLORREF m_crDraw[5];
    COLORREF m_crCandleBack;
    // The selected bar is the cursor bar: one member, so the titles show what the panes select.
    int& m_nSelectedBar = m_nCursorIndex; // -1 none
    int m_nSkipDrawFigure;                // a drawing tool left out of the next repaint, -1 none
    int m_nPlotTop;
    int m_nCursorX, m_nCursorMode, m_nCursorExtra[2];
};
