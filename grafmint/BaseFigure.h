#pragma once
// The base of the figures a user draws on a chart pane (lines, fans, arcs, text, marks). It keeps
// the control points in chart coordinates (value and bar index, plus the bar's date and time),
// converts them to and from pixels through an indicator figure's scale, draws and hit-tests the
// control nodes, moves points or the whole tool, and stores the points in an archive and in a
// flat record. The main program's tools supply the drawing, tracking, hit test and tip.
#include <cstddef>

#include "grafmint/GrafmintApi.h"
#include "platform/AfxString.h"
#include "platform/Collections.h"
#include "platform/Geometry.h"

class CArchive;
class CDC;
class CATTFigure;
class CChartViewBase;

// One control point: 20 bytes.
struct _VALUE_INDEX_CTRL_POINT
{
    LONG value; // in the scale figure's value units
    int index;  // time-axis index of the bar
    int flag;   // 1: bound to date and time, re-indexed from them when the bars change
    int date;   // YYYYMMDD
    int time;   // HHMMSS
};
static_assert(sizeof(_VALUE_INDEX_CTRL_POINT) == 20, "_VALUE_INDEX_CTRL_POINT is 20 bytes");

#pragma pack(push, 1)
// The flat record of one tool, as the main program keeps it in a pane's saved state.
struct BaseFigure_Info
{
    enum
    {
        MAX_POINTS = 32
    };
    LONG lFirst;  // the caller's first value (the tool kind)
    LONG lSecond; // the caller's second value (index of the scale figure)
    int nPoints;
    BYTE bLocked;
    DWORD crColor;
    _VALUE_INDEX_CTRL_POINT points[MAX_POINTS];
    BYTE byTool[104]; // the tool classes' own bytes (the text tool's note and value)
};
#pragma pack(pop)
static_assert(sizeof(BaseFigure_Info) == 761, "BaseFigure_Info is 761 bytes");
static_assert(offsetof(BaseFigure_Info, points) == 17 && offsetof(BaseFigure_Info, byTool) == 657,
              "BaseFigure_Info layout");

class GRAFMINT_API CBaseFigure
{
public:
    CBaseFigure();
    CBaseFigure(const CBaseFigure& other);
    CBaseFigure& operator=(const CBaseFigure& other);
    virtual ~CBaseFigure();

    virtual void SelectFigure();
    virtual void DeselectFigure();
    virtual void HighlightFigure();
    virtual void DrawCtrlNodes(CDC* dc, int mode);
    virtual void DrawControl(CPoint p, CDC* dc);
    virtual void DrawWholeFigure(LONG mode);
    virtual void EraseFigure();
    virtual bool CheckCtrlNodeHit(CPoint p, LONG& node);
    virtual void DrawFigure(LONG mode);
    virtual void MoveCtrlPoint(CPoint p, LONG node);
    virtual void MoveCtrlPoint(CPoint p);
    virtual void MoveParallelCtrl(CPoint p);
    virtual void Paint(CDC* dc, RECT* area, LONG mode) = 0;
    virtual void TrackNewPoint(CPoint start, CPoint current) = 0;
    virtual bool HitTest(CPoint p) = 0;
    virtual bool GetTipText(CPoint p, CString& text) = 0;
    virtual bool IsValid() = 0;
    virtual void Serialize(CArchive& ar);
    virtual void GetBaseFigureInfo(BaseFigure_Info* info, LONG first, LONG second);
    virtual void PutBaseFigureInfo(BaseFigure_Info* info);
    virtual void MoveTheWindow(CPoint p);
    virtual void DateTimeToIndex();
    virtual void IndexToDateTime();
    virtual void SaveSettingAsDefault() {}
    virtual void SaveStyleAsDefault() {}
    virtual void LoadDefault() {}

    // The tools read and write these directly.
    int m_nID;   // given by the tool's constructor
    int m_nKind; // tool kind
    CArray<_VALUE_INDEX_CTRL_POINT, _VALUE_INDEX_CTRL_POINT> m_arrPoints;
    int m_bHighlighted;
    int m_bSelected;
    CATTFigure* m_pScaleFigure;
    CChartViewBase* m_pView;
    BYTE m_byLayer;      // 2: painted after the pane's indicator figures, 1: before
    BYTE m_byActiveNode; // 255: none
    BYTE m_byUnused;
    int m_nDrawMode;
    _VALUE_INDEX_CTRL_POINT m_grab; // reference point of a parallel move
    bool m_bLocked;
    int m_nDate; // of a tool bound to a date
    int m_nTime;
    int m_nPenStyle;
    int m_nPenWidth;
    COLORREF m_crNode;
    COLORREF m_crHighlight;
    COLORREF m_crColor; // stored in BaseFigure_Info
    int m_nGeometry[6]; // what the tool last drew, for its hit test

protected:
    void XYAxisToVIAxis(CPoint p, _VALUE_INDEX_CTRL_POINT& out);
    void VIAxisToXYAxis(_VALUE_INDEX_CTRL_POINT pt, CPoint& out);
    bool RectClipLineInVIAxis(CPoint* a, CPoint* b, CPoint p1, CPoint p2);
    RECT ChartArea() const;
};
