#pragma once
// Fibonacci time lines (kind 6): vertical lines a Fibonacci number of bars after a start bar.
#include "quotaris/drawtools/FigureCommon.h"

class CFigureFiboLine : public CDrawFigure
{
public:
    CFigureFiboLine(int x, int y, CATTFigure* host, CChartViewBase* pane, int tag);

    void Paint(CDC* dc, RECT* clip, LONG mode) override;
    void TrackNewPoint(CPoint start, CPoint current) override;
    bool HitTest(CPoint p) override;
    bool GetTipText(CPoint p, CString& text) override;
    bool IsValid() override { return true; }
    void Serialize(CArchive& ar) override;
    void SaveStyleAsDefault() override;
    void LoadDefault() override;
    int PointCount() const override { return 1; }

    static const int kOffsets[15];
};
