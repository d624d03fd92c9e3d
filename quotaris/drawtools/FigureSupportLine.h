#pragma once
// Support and resistance lines (kind 7): level lines at fractions of the height between two
// points, a retracement grid; and its page (dialog 323).
#include "platform/PropertySheet.h"
#include "quotaris/drawtools/FigureCommon.h"

class CFigureSupportLine : public CDrawFigure
{
public:
    CFigureSupportLine(int x, int y, CATTFigure* host, CChartViewBase* pane, int tag);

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

    int m_nRightExt;
    int m_nLeftExt;
    int m_nSegment;
    double m_dLevels[12]; // fractions of the height; -1.0 off
};

class FigureSupportLineSettingPage : public CPropertyPage
{
public:
    FigureSupportLineSettingPage();
    BOOL OnInitDialog() override;
    BOOL OnKillActive() override;
    void EnableByCheck(UINT check, UINT control);

    CFigureSupportLine* m_pFigure = nullptr;
    BYTE m_bSaveDefault = 0;
    int m_bSegment = 1;
    int m_bLeftExt = 1;
    int m_bRightExt = 1;
    int m_bInited = 0;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};
