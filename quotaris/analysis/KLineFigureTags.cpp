// What the panes ask of the unit while drawing: tags of new figures, the selected indicator.
#include "platform/Log.h"
#include "quotaris/analysis/ATTLineView.h"
#include "quotaris/analysis/KLineWnd.h"

int CKLineWnd::NextFigureTag(int)
{
    return 1;
}

CATTFigure* CKLineWnd::GetSelectedIndicator(CATTLineView** pane)
{
    if (pane != nullptr)
        *pane = nullptr;
    return nullptr;
}
