#pragma once
// The Gann fan (kind 8): up to nine rays from one point at the classic time-to-price proportions,
// into one quadrant; and its page (dialog 319).
#include "platform/PropertySheet.h"
#include "quotaris/drawtools/FigureCommon.h"

class CFigureGannFan : public CDrawFigure
{
public:
    CFigureGannFan(int x, int y, CATTFigure* host, CChartViewBase* pane, int tag);

    void Paint(CDC* dc, RECT* clip, LONG mode) override;
    void TrackNewPoint(CPoint start, CPoint current) override;
    bool HitTest(CPoint p) override;
    bool GetTipText(CPoint p, CString& text) override;
    bool IsValid() override { return true; }
    void Serialize(CArchive& ar) override;
    void SaveSettingAsDefault() override;
    void SaveStyleAsDefault() override;
    void LoadDefault() override;
    int PointCount() const override { return 1; }

    // The second point of line k, by the direction and the unit ratio.
    _VALUE_INDEX_CTRL_POINT LinePoint(int k) const;

    static const int kBarOffsets[9];
    static const UINT kLineBoxes[9]; // the page's check box of each line

    int m_nDirection; // 0 upper left, 1 upper right, 2 lower left, 3 lower right
    double m_dRatio;  // value units per bar of the 1x1 line
    int m_nLines[9];  // k when line k is shown, 9 hidden
    BYTE m_bySpare;
};

class CFigureGannFanSettingsPage : public CPropertyPage
{
public:
    CFigureGannFanSettingsPage();
    BOOL OnInitDialog() override;
    BOOL OnKillActive() override;

    CFigureGannFan* m_pFigure = nullptr;
    BYTE m_bSaveDefault = 0;
    int m_nDirection = 1;
    int m_bInited = 0;
    int m_nRatio = 100;
    int m_bChecks[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1}; // boxes 1084 .. 1092
    int m_nLines[9] = {0, 1, 2, 3, 4, 5, 6, 7, 8};

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};
