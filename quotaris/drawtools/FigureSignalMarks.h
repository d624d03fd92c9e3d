#pragma once
// The program's small image marks at a bar, each with the tip text its placer gives: the
// ex-rights mark (kind 12), the minute-chart signal mark (kind 13) and the exchange-signal mark
// (kind 14). All are locked: they hit but never move.
#include "quotaris/drawtools/FigureCommon.h"

class CSignalMark : public CDrawFigure
{
public:
    void TrackNewPoint(CPoint start, CPoint current) override;
    bool HitTest(CPoint p) override;
    bool GetTipText(CPoint p, CString& text) override;
    bool IsValid() override { return true; }
    void EraseFigure() override;
    void DrawCtrlNodes(CDC*, int) override {}
    void DrawControl(CPoint, CDC*) override {}
    void Serialize(CArchive& ar) override { SerializeBasePart(ar); }
    int PointCount() const override { return 1; }

    CImageList m_images;
    RECT m_rcBox;
    CString m_strText;

protected:
    CSignalMark(int kind, _VALUE_INDEX_CTRL_POINT point, CATTFigure* host, CChartViewBase* pane, const CString& text);
    // The ex-rights and exchange marks: drawn at bars other than 0 strictly inside the plot.
    void PaintAtBar(CDC* dc, RECT* clip);
    virtual RECT BoxAt(CPoint pixel) const = 0;
};

class CFigureSplitSig : public CSignalMark
{
public:
    CFigureSplitSig(_VALUE_INDEX_CTRL_POINT point, CATTFigure* host, CChartViewBase* pane, const CString& text);
    void Paint(CDC* dc, RECT* clip, LONG mode) override
    {
        PaintAtBar(dc, clip);
        (void)mode;
    }

protected:
    RECT BoxAt(CPoint pixel) const override;
};

class CFigureExchSig : public CSignalMark
{
public:
    CFigureExchSig(_VALUE_INDEX_CTRL_POINT point, CATTFigure* host, CChartViewBase* pane, const CString& text);
    void Paint(CDC* dc, RECT* clip, LONG mode) override
    {
        PaintAtBar(dc, clip);
        (void)mode;
    }

protected:
    RECT BoxAt(CPoint pixel) const override;
};

class CMinSigFigure : public CSignalMark
{
public:
    CMinSigFigure(_VALUE_INDEX_CTRL_POINT point, int imageIndex, BYTE below, int value1, int value2, int date, int time,
                  CATTFigure* host, CChartViewBase* pane, const CString& text);
    void Paint(CDC* dc, RECT* clip, LONG mode) override;
    bool GetTipText(CPoint p, CString& text) override;
    void EraseFigure() override;
    void Serialize(CArchive&) override {}

    int m_nImage;
    int m_nValue1;
    int m_nValue2;
    BYTE m_bBelow;

protected:
    RECT BoxAt(CPoint pixel) const override;
};
