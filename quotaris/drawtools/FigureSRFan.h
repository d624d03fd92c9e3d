#pragma once
// The speed-resistance fan (kind 9): rays from a first point through the levels of the price move
// and of the time span to a second point, with the box, its level lines and its diagonal; and its
// page (dialog 321).
#include "platform/PropertySheet.h"
#include "quotaris/drawtools/FigureCommon.h"

class CFigureSRFan : public CDrawFigure
{
public:
    CFigureSRFan(int x, int y, CATTFigure* host, CChartViewBase* pane, int tag);

    void Paint(CDC* dc, RECT* clip, LONG mode) override;
    void TrackNewPoint(CPoint start, CPoint current) override;
    bool HitTest(CPoint p) override;
    bool GetTipText(CPoint p, CString& text) override;
    bool IsValid() override { return true; }
    void Serialize(CArchive& ar) override;
    void SaveSettingAsDefault() override;
    void SaveStyleAsDefault() override;
    void LoadDefault() override;
    int PointCount() const override { return 2; }

    // The drawing-set code of the current switches (0 to 25).
    int DrawingSetCode() const;

    int m_nCode;
    BYTE m_byPainted;
    double m_dLevels[12]; // 0 off
    int m_bSplitTime;
    int m_bSplitPrice;
    int m_bDiagonal;
    int m_bSquare;
    int m_bHideTime;
    int m_bHidePrice;

private:
    struct Elements
    {
        bool rp, rt, gp, gt, sq, dg;
    };
    Elements ElementsOf() const;
    _VALUE_INDEX_CTRL_POINT PricePoint(double level) const;
    _VALUE_INDEX_CTRL_POINT TimePoint(double level) const;
    // A ray from the first point through q; false when its line misses the chart.
    bool DrawRay(CDC* dc, CPoint first, CPoint q);
};

class CFigureSRFanSettingsPage : public CPropertyPage
{
public:
    CFigureSRFanSettingsPage();
    BOOL OnInitDialog() override;
    BOOL OnKillActive() override;
    void EnableByCheck(UINT check, UINT control);

    CFigureSRFan* m_pFigure = nullptr;
    BYTE m_bSaveDefault = 0;
    int m_bSplitTime = 0;
    int m_bSplitPrice = 0;
    int m_bSquare = 0;
    int m_bDiagonal = 0;
    int m_bHideTime = 0;
    int m_bHidePrice = 0;
    int m_bInited = 0;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};
