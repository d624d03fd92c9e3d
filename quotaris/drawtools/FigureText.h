#pragma once
// The text note (kind 10): one line of text placed with a click and typed in place, drawn on a
// box of the pane's background; and its page (dialog 324).
#include "platform/Controls.h"
#include "platform/PropertySheet.h"
#include "quotaris/drawtools/FigureCommon.h"

class CFigureText : public CDrawFigure
{
public:
    CFigureText(int x, int y, CATTFigure* host, CChartViewBase* pane, int tag);
    ~CFigureText() override;

    void SetFontSize(int height);

    void Paint(CDC* dc, RECT* clip, LONG mode) override;
    void TrackNewPoint(CPoint, CPoint) override {}
    bool HitTest(CPoint p) override;
    bool GetTipText(CPoint p, CString& text) override;
    bool IsValid() override { return true; }
    void DrawCtrlNodes(CDC*, int) override {}
    void DrawControl(CPoint, CDC*) override {}
    // Drawn opaque, a note cannot XOR itself away: the pane repaints its box without it.
    void EraseFigure() override;
    void Serialize(CArchive& ar) override;
    void GetBaseFigureInfo(BaseFigure_Info* info, LONG first, LONG second) override;
    void PutBaseFigureInfo(BaseFigure_Info* info) override;
    void SaveSettingAsDefault() override;
    void LoadDefault() override;
    int PointCount() const override { return 1; }
    // A vertical XOR mark of 30 pixels through the anchor on the pane.
    void DrawMark();

    int m_nBlink;
    RECT m_rcFrame;
    BYTE m_bEditing;
    CString m_strText;
    int m_nFontHeight;
    CFont m_font;

private:
    RECT m_rcCaret; // where the caret was last drawn, for the erase
};

class CFigureTextSettingDlg : public CPropertyPage
{
public:
    CFigureTextSettingDlg();
    BOOL OnInitDialog() override;

    COLORREF m_crColor = 0;
    int m_nFontHeight = 14;
    BYTE m_bSaveDefault = 0;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    CImageList m_swatches;
    CComboBoxEx m_colourCombo;
    CComboBoxEx m_sizeCombo;
};
