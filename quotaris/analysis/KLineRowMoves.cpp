// Moving indicators between the unit's rows, and the row commands of the pane menu.
#include "platform/Log.h"
#include "quotaris/analysis/ATTLineView.h"
#include "quotaris/analysis/KLineWnd.h"

void CKLineWnd::DropFigure(int row, int figure, CPoint)
{
    QvLog("kline: dropping figure %d of row %d is not handled yet", figure, row);
}

void CKLineWnd::MoveFigureToNewRow(int row, int figure, CATTLineView*)
{
    QvLog("kline: moving figure %d to a new row %d is not handled yet", figure, row);
}

void CKLineWnd::InsertIndicators()
{
    QvLog("kline: inserting indicators is not handled yet");
}

void CKLineWnd::ToggleLifeLine()
{
    QvLog("kline: the life line is not handled yet");
}

bool CKLineWnd::IsLifeLineShown()
{
    return false;
}

void CKLineWnd::RequestSelectionDetail()
{
    QvLog("kline: the selection's trade details are not requested yet");
}
