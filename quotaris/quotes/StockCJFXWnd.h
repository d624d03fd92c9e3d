#pragma once
// CStockCJFXWnd: the "T+0主力分析" panel: the volume and the money that institutions, private
// funds and retail moved in and out of the current security today, as two grouped bar charts
// drawn by CFlowBarChart. The figures ride in the security's quote record.
#include "panehost/BaseUnitWnd.h"
#include "platform/Gdi.h"
#include "tickvault/QuoteRecords.h"

class CFlowBarChart
{
public:
    explicit CFlowBarChart(int mode = 0);

    void SetFlowColors(COLORREF inflow, COLORREF outflow);
    void SetValues(const double values[6]);
    void SetRect(const CRect& rc) { m_rc = rc; }
    double GetMaxValue() const;
    // The axis top and tick step from the largest value.
    void CalcScale(double& top, double& step, bool& thousands) const;
    void DrawFrame(CDC* dc);
    void Draw(CDC* dc);
    void DrawNumber(CDC* dc, CRect rc, double value, int decimals, bool percent, UINT format);

    CString m_strUnit;
    int m_nMode;
    double m_values[6] = {};
    COLORREF m_crIn = RGB(255, 0, 0);
    COLORREF m_crOut = RGB(0, 255, 0);

private:
    CRect m_rc;
    int m_nPlotWidth = 0, m_nPlotHeight = 0, m_nLeft = 0, m_nBase = 0;
    double m_dTop = 40;
};

class CStockCJFXWnd : public CBaseUnitWnd
{
    DECLARE_DYNCREATE(CStockCJFXWnd)
public:
    CStockCJFXWnd();
    ~CStockCJFXWnd() override;

    LRESULT ProcessCommand(UINT id, LPARAM param) override;
    GUID GetGUID() override;
    LRESULT OnEngineData(UINT type, LPARAM data) override;

    void SetStock(const CString& code, int market);
    void ClearValues();

    const int32_t* GetValues() const { return m_values; }
    bool IsReady() const { return m_bReady; }
    CFlowBarChart m_volumeChart {0};
    CFlowBarChart m_amountChart {1};

protected:
    void CustomDraw(CPaintDC* dc) override;

private:
    void ReadFlows(bool zeroWithoutOpen);
    void GiveCharts();

    int m_nMarket = 0;
    CString m_strStockCode;
    QUOTEREC m_quote {};
    int32_t m_nTime = 0;
    int32_t m_values[12] = {};
    bool m_bReady = false;
};
