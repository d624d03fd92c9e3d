#include "grafmint/ATTFigure.h"
void CATTFigure::AddCAVTitle(CChartViewBase*) {}
void CATTFigure::GetTipMsg(int, CString&) {}
void CATTFigure::GetFirst2LineTip(int, CString&) {}
int CATTFigure::HitTest(CPoint, RECT*, AXISPARAM*) { return -1; }
