// What the panes ask of the unit while drawing: tags of new figures, the selected indicator.
#include "grafmint/BaseFigure.h"
#include "quotaris/analysis/ATTLineView.h"
#include "quotaris/analysis/KLineWnd.h"

// The smallest tag from 1 that no drawn figure of the kind uses in any row; the search stops at 100.
int CKLineWnd::NextFigureTag(int kind)
{
    int tag = 1;
    for (; tag < 100; ++tag) {
        bool used = false;
        for (INT_PTR r = 0; r < m_arrPanes.GetSize() && !used; ++r) {
            const CATTLineView* pane = m_arrPanes[r];
            for (INT_PTR i = 0; i < pane->m_arrDrawFigures.GetSize() && !used; ++i)
                used = pane->m_arrDrawFigures[i]->m_nKind == kind && pane->m_arrDrawFigures[i]->m_nID == tag;
        }
        if (!used)
            break;
    }
    m_nLastFigureTag = tag;
    return tag;
}

CATTFigure* CKLineWnd::GetSelectedIndicator(CATTLineView** pane)
{
    if (pane != nullptr)
        *pane = nullptr;
    for (INT_PTR r = 0; r < m_arrPanes.GetSize(); ++r) {
        CATTLineView* p = m_arrPanes[r];
        if (p->m_nSelFigure >= 0 && p->m_nSelFigure < p->m_arrFigures.GetSize()) {
            if (pane != nullptr)
                *pane = p;
            return p->m_arrFigures[p->m_nSelFigure];
        }
    }
    return nullptr;
}
