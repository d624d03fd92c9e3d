#pragma once
// One technical indicator shown in one chart pane: the indicator code fixes its lines,
// parameters, colours and calculation. The figure keeps the bars it was last given, the rows
// of its last calculation and the scale of its pane area; it draws itself, builds its title and
// tip, answers hit tests and persists itself in the pane's archive.
#include "grafmint/ChartRecords.h"
#include "grafmint/GrafmintApi.h"
#include "grafmint/LineParam.h"
#include "indicalc/TechAnalysis.h"
#include "platform/Collections.h"
#include "platform/Geometry.h"
#include "platform/Object.h"
#include "tickvault/BarRecords.h"

class CArchive;
class CDC;
class CChartViewBase;
class CDayLineBase;

class GRAFMINT_API CATTFigure : public CObject
{
    DECLARE_SERIAL(CATTFigure)

public:
    CATTFigure(CDayLineBase* owner = nullptr);
    CATTFigure(DWORD att, CDayLineBase* owner);
    ~CATTFigure() override;
    CATTFigure(const CATTFigure&) = delete;
    CATTFigure& operator=(const CATTFigure&) = delete;

    DWORD GetATT() const { return m_dwATT; }
    bool IsPriceValue() const { return m_property.bPriceValue; }
    ATP_KLINE* GetParam() const { return m_pKLineParam; }

    // Parameters and colours. `n` of 10 or more copies all ten parameters out; at most 10
    // copies n in. The 20 colours and the low byte of dwColorExtra always travel.
    void GetParam(LONG* out, int n, DWORD* colours);
    void SetParam(LONG* const in, int n, DWORD* const colours);
    void GetDefaultParam();
    static void GetDefaultParam(DWORD att, LINE_PARAM* p);
    void GetDefaultColor();
    static void GetDefaultColor(DWORD att, FENXIDATA_PROPERTY& prop);

    // The parameter and colour files of the code (under <work>\profile\att).
    void SaveSettings();
    void SaveParam();
    void LoadSettings(bool force);
    void LoadParam(bool force);

    // Data and calculation: every code but 10 and 43 ...
    void SetData(UNIKDATA* bars, int n, DWORD att, LINE_PARAM* param, LONG market, const WCHAR* code, int kind,
                 int period);
    // ... and the price charts (code 10 with an ATP_KLINE, code 43 with the compared bars).
    void SetData(UNIKDATA* bars, int n, DWORD att, void* klineParam);

    // Scale.
    void CalcAxisParam(RECT* area);
    void FindLimitY(LONG& max, LONG& min, int lastAxisIndex, int firstAxisIndex);
    int XFromValueX(LONG axisIndex, RECT* area);
    int YFromValueY(LONG value, RECT* area);
    LONG ValueYFromY(int y, RECT* area);

    // Bars against the owner's time axis; -1 when nothing matches.
    int GetDataIdxOfAxisTime(int axisIndex);
    int GetTimeAxisIdxOfData(int dataIndex);
    int GetLeftEdgeDataIdx(int axisIndex);
    int GetRightEdgeDataIdx(int axisIndex);

    void SetCurSel(int line);
    int GetCurSel();
    static int FindStickOnLineBase(const char* styles);

    // Drawing, titles, tips and hit tests.
    void Draw(CChartViewBase* pane, CDC* dc, RECT* area, AXISPARAM* axis);
    void AddCAVTitle(CChartViewBase* pane);
    void GetTipMsg(int axisIndex, CString& out);
    void GetFirst2LineTip(int axisIndex, CString& out);
    int HitTest(CPoint pt, RECT* area, AXISPARAM* axis);

    void Serialize(CArchive& ar) override;

    // The main program's pane and dialogs read and write these directly.
    bool m_bDefaultColor;
    FENXIDATA_PROPERTY m_property;
    bool m_bDefaultParam;
    LINE_PARAM m_param;
    FENXIDATA* m_pRows;
    int m_nParamCount;
    int m_nParamExtra[10];
    CStringArray m_arrParamNames;
    int m_nLineCount;
    int m_nLineIndex[21];
    CStringArray m_arrLineNames;
    UNIKDATA* m_pBars;
    int m_nBarCount;
    int m_nBarCount2;
    AXISPARAM m_axis;
    LONG m_nMarket;
    CString m_strCode;
    DWORD m_dwATT;
    bool m_bSelected[21];
    CTechAnalysis m_calc;
    ATP_KLINE* m_pKLineParam;
    ATP_KLINE m_cmp;
    int m_nCurAxisIndex;
    CDayLineBase* m_pOwner;
    CString m_strNote; // the indicator's note, kept for the main program's dialogs

private:
    void SetFirstValue();
    void SetupCode();
    void FreeOwnedBars();
    bool Qualifies(int kind, int period) const;
    bool MinuteBarsForMatching(int& period) const;
    // The (date, time) of bar i, the last bar mapped to the time of its period for minute bars.
    void BarKey(int i, int& date, int& time) const
    {
        date = m_pBars[i].date;
        time = m_pBars[i].time;
        if (i == m_nBarCount - 1)
            LastBarKey(date, time);
    }
    void LastBarKey(int& date, int& time) const;
    const _TIME_AXIS_PNT_* AxisPoints(int& count) const;
    CATTFigure* OverlayPriceFigure();
    double RowValue(int row, int line) const { return m_pRows[row].dLine[line]; }

    // Drawing routines, one per style.
    void DrawCandlestick(CChartViewBase* pane, CDC* dc, RECT* area, AXISPARAM* axis, int line);
    void DrawSolid(CChartViewBase* pane, CDC* dc, RECT* area, AXISPARAM* axis, int line);
    void DrawBaseLine(CDC* dc, RECT* area, AXISPARAM* axis, int line);
    void DrawDot(CDC* dc, RECT* area, AXISPARAM* axis, int line);
    void DrawStick(CDC* dc, RECT* area, AXISPARAM* axis, int line);
    void DrawLineOnClose(CDC* dc, RECT* area, AXISPARAM* axis, int line);
    void DrawOHLC(CDC* dc, RECT* area, AXISPARAM* axis, int line);
    void DrawMike(CDC* dc, RECT* area, AXISPARAM* axis, int line);
    void DrawKagi(CDC* dc, RECT* area, AXISPARAM* axis, int line);
    void DrawRect(CDC* dc, RECT* area, AXISPARAM* axis, int line);
    void Draw3DRect(CDC* dc, RECT* area, AXISPARAM* axis, int line);
    void DrawStickOnLine(CDC* dc, RECT* area, AXISPARAM* axis, int line, int baseLine);
    void DrawVerticalLine(CChartViewBase* pane, CDC* dc, RECT* area, AXISPARAM* axis, int line);
    void DrawExchangeArrow(CChartViewBase* pane, CDC* dc, RECT* area, AXISPARAM* axis, int line);
    void DrawHitSign(CChartViewBase* pane, CDC* dc, RECT* area, AXISPARAM* axis, int line);

    bool m_bBusy = false; // inside SetData's message box: no re-entry into data or paint
};
