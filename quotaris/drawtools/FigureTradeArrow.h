#pragma once
// The trade mark (kind 11): the program's mark of one trade of the trade-advice signals, a small
// arrow with a letter over or under the bar, and its tip.
#include "quotaris/drawtools/FigureCommon.h"

class CFigureTradeArrow : public CDrawFigure
{
public:
    CFigureTradeArrow(_VALUE_INDEX_CTRL_POINT point, int imageIndex, BYTE below, int number, int takeProfit,
                      int stopLoss, int profitLoss, BYTE side, BYTE action, int price, int tradeDate, int tradeTime,
                      CATTFigure* host, CChartViewBase* pane, const CString& note);

    void Paint(CDC* dc, RECT* clip, LONG mode) override;
    void TrackNewPoint(CPoint start, CPoint current) override;
    bool HitTest(CPoint p) override;
    bool GetTipText(CPoint p, CString& text) override;
    bool IsValid() override { return true; }
    void EraseFigure() override;
    void DrawCtrlNodes(CDC*, int) override {}
    void DrawControl(CPoint, CDC*) override {}
    void Serialize(CArchive& ar) override;
    int PointCount() const override { return 1; }

    CImageList m_images;
    RECT m_rcImage;
    RECT m_rcLetter;
    CString m_strNote;
    int m_nImage;
    BYTE m_bBelow;
    int m_nNumber;
    int m_nTakeProfit;
    int m_nStopLoss;
    int m_nProfitLoss;
    BYTE m_bySide;   // 1 buy, 2 sell
    BYTE m_byAction; // 3 open, 4 close
    int m_nPrice;

private:
    void ComputeBoxes();
};
