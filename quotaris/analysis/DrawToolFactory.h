#pragma once
// The drawing-tool factory: a figure kind (1 to 10 are the user's tools) names its class of the
// drawing-tools library. Tests may put a class of their own in a kind's place.
class CATTFigure;
class CBaseFigure;
class CChartViewBase;

enum
{
    DRAWTOOL_KIND_MAX = 14
};

using DrawToolMaker = CBaseFigure* (*)(CATTFigure* host, CChartViewBase* pane);

// A new tool of `kind` hosted by `host` on `pane`; null when no class is known for the kind.
CBaseFigure* CreateDrawTool(int kind, CATTFigure* host, CChartViewBase* pane);
// Replaces the class of a kind; returns the previous maker.
DrawToolMaker SetDrawToolMaker(int kind, DrawToolMaker maker);
