#include "grafmint/ATTFigure.h"
void CATTFigure::Draw(CChartViewBase*, CDC*, RECT*, AXISPARAM*) {}
