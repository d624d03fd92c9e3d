#include "quotaris/analysis/DrawToolFactory.h"

#include "grafmint/BaseFigure.h"
#include "platform/Log.h"

namespace {

// Kind to class. 11 to 13 are the program's own marks, placed again from the data; 14 the
// exchange-signal mark. The user's tools (1 to 10) come from the drawing-tools library.
DrawToolMaker g_makers[DRAWTOOL_KIND_MAX + 1] = {};

} // namespace

CBaseFigure* CreateDrawTool(int kind, CATTFigure* host, CChartViewBase* pane)
{
    if (kind < 1 || kind > DRAWTOOL_KIND_MAX || !g_makers[kind]) {
        QvLog("kline: no drawing-tool class for kind %d", kind);
        return nullptr;
    }
    CBaseFigure* tool = g_makers[kind]();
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
