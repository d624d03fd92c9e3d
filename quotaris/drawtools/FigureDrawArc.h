#pragma once
// The speed-resistance circle (kind 5): circles or ellipses at fractions of the distance from a
// centre to a second point, whole or the half on the second point's side; and its page (310).
#include "platform/PropertySheet.h"
#include "quotaris/drawtools/FigureCommon.h"

class CFigureDrawArc : public CDrawFigure
{
public:
    CFigureDrawArc(int x, int y, CATTFigure* host, CChartViewBase* pane, int tag);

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

    int m_nShape;      // 1 circles, 0 ellipses
    int m_nWhole;      // 1 whole, 0 the half on the second point's side
    int m_nCenterLine; // 1: the segment from the centre to the second point
    double m_dRadius;
    double m_dLevels[12]; // fractions of the distance; 0 off
};

class CFigureArcSettingPage : public CPropertyPage
{
public:
    CFigureArcSettingPage();
    BOOL OnInitDialog() override;
    BOOL OnKillActive() override;
    // Enables the control when the check box is checked.
    void EnableByCheck(UINT check, UINT control);

    CFigureDrawArc* m_pFigure = nullptr;
    int m_bCenterLine = 0;
    int m_bWhole = 0;
    int m_bShape = 0;
    int m_bInited = 0;
    BYTE m_bSaveDefault = 0;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};
