#pragma once
// The up and down arrows (kinds 2 and 3): one-click marks drawn from bitmap 137, and the colour
// page made for them (dialog 318).
#include "platform/Controls.h"
#include "platform/PropertySheet.h"
#include "quotaris/drawtools/FigureCommon.h"

class CFigureArrow : public CDrawFigure
{
public:
    void Paint(CDC* dc, RECT* clip, LONG mode) override;
    bool HitTest(CPoint p) override;
    bool GetTipText(CPoint p, CString& text) override;
    bool IsValid() override { return true; }
    void EraseFigure() override;
    void DrawCtrlNodes(CDC*, int) override {}
    void DrawControl(CPoint, CDC*) override {}
    int PointCount() const override { return 1; }

    CImageList m_images;
    RECT m_rcImage;

protected:
    CFigureArrow(int kind, CATTFigure* host, CChartViewBase* pane);
    void Place(const _VALUE_INDEX_CTRL_POINT& p);
    void ComputeBox();
};

class CFigureUpArrow : public CFigureArrow
{
public:
    CFigureUpArrow(int x, int y, CATTFigure* host, CChartViewBase* pane);
    // An arrow placed by the program: bound to the point's date and locked.
    CFigureUpArrow(_VALUE_INDEX_CTRL_POINT point, CATTFigure* host, CChartViewBase* pane);
    void TrackNewPoint(CPoint start, CPoint current) override;
    void Serialize(CArchive& ar) override;
};

class CFigureDownArrow : public CFigureArrow
{
public:
    CFigureDownArrow(int x, int y, CATTFigure* host, CChartViewBase* pane);
    void TrackNewPoint(CPoint start, CPoint current) override;
    void Serialize(CArchive& ar) override;
};

class CFigureArrowSettingDlg : public CPropertyPage
{
public:
    CFigureArrowSettingDlg();
    BOOL OnInitDialog() override;

    BYTE m_bSaveDefault = 0;
    COLORREF m_crColor = 0;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void DoDataExchange(CDataExchange* dx) override;
    CImageList m_swatches;
    CComboBoxEx m_colourCombo;
};

namespace drawtools {
// The pane repaints a mark's box at once with the mark left out: how the image marks erase.
void EraseByRepaint(CBaseFigure* f, const RECT& box);
}
