#include "quotaris/analysis/DrawToolFactory.h"

#include "grafmint/BaseFigure.h"
#include "platform/Log.h"
#include "quotaris/drawtools/FigureArrows.h"
#include "quotaris/drawtools/FigureDrawArc.h"
#include "quotaris/drawtools/FigureFiboLine.h"
#include "quotaris/drawtools/FigureGannFan.h"
#include "quotaris/drawtools/FigureSRFan.h"
#include "quotaris/drawtools/FigureSingleLine.h"
#include "quotaris/drawtools/FigureSupportLine.h"
#include "quotaris/drawtools/FigureText.h"

namespace {

template <class T> CBaseFigure* Make(CATTFigure* host, CChartViewBase* pane) { return new T(0, 0, host, pane, 0); }
template <class T> CBaseFigure* MakeArrow(CATTFigure* host, CChartViewBase* pane) { return new T(0, 0, host, pane); }

// Kind to class. 11 to 13 are the program's own marks, placed again from the data, and 14 the
// exchange-signal mark: none of them is restored from a saved state.
DrawToolMaker g_makers[DRAWTOOL_KIND_MAX + 1] = {
    nullptr,
    &Make<CFigureSingleLine>,     // 1 trend line
    &MakeArrow<CFigureUpArrow>,   // 2
    &MakeArrow<CFigureDownArrow>, // 3
    &Make<CFigurehorizline>,      // 4 horizontal line
    &Make<CFigureDrawArc>,        // 5 speed-resistance arc
    &Make<CFigureFiboLine>,       // 6 Fibonacci time lines
    &Make<CFigureSupportLine>,    // 7 support and resistance lines
    &Make<CFigureGannFan>,        // 8
    &Make<CFigureSRFan>,          // 9 speed-resistance fan
    &Make<CFigureText>,           // 10 text note
};

} // namespace

CBaseFigure* CreateDrawTool(int kind, CATTFigure* host, CChartViewBase* pane)
{
    if (kind < 1 || kind > DRAWTOOL_KIND_MAX || !g_makers[kind]) {
        QvLog("kline: no drawing-tool class for kind %d", kind);
        return nullptr;
    }
    CBaseFigure* tool = g_makers[kind](host, pane);
    if (!tool)
        return nullptr;
    tool->m_nKind = kind;
    tool->m_pScaleFigure = host;
    tool->m_pView = pane;
    return tool;
}

DrawToolMaker SetDrawToolMaker(int kind, DrawToolMaker maker)
{
    if (kind < 1 || kind > DRAWTOOL_KIND_MAX)
        return nullptr;
    DrawToolMaker old = g_makers[kind];
    g_makers[kind] = maker;
    return old;
}
