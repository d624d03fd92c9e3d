#pragma once
// The property sheet of a drawn figure, opened when the user double-clicks it, and the making of
// a new figure of a kind at a click.
class CBaseFigure;
class CATTFigure;
class CChartViewBase;
class CDrawFigure;

// The body of CATTLineView::EditFigureProperties: runs the kind's sheet (kinds 1 and 4 to 10),
// applies it on OK, repaints the pane either way and answers true; false at once for other kinds.
bool DrawtoolsEditFigureProperties(CChartViewBase* pane, CBaseFigure* figure);

// A new figure of a drawing kind (1 to 10) with its points at the click; null for other kinds.
CDrawFigure* NewDrawingFigure(int kind, int x, int y, CATTFigure* host, CChartViewBase* pane, int tag);
