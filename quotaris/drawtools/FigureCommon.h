#pragma once
// What every drawing tool of the K-line pane shares: the frame of a paint (device state saved and
// restored, clip, pen, XOR mix, the pane's background behind dashes), the segment hit test, the
// tip texts' price rule and two-pass templates, the archive's base part measured against the
// tool's own point count, and the stored defaults under \Figureic\<key>.
#include "grafmint/BaseFigure.h"
#include "platform/AfxString.h"
#include "platform/Gdi.h"

class CArchive;
class CProfile;

// Figure kinds: the pane archive records them before each figure.
enum DrawFigureKind
{
    FIGURE_SINGLELINE = 1,
    FIGURE_UPARROW = 2,
    FIGURE_DOWNARROW = 3,
    FIGURE_HORIZLINE = 4,
    FIGURE_ARC = 5,
    FIGURE_FIBOLINE = 6,
    FIGURE_SUPPORTLINE = 7,
    FIGURE_GANNFAN = 8,
    FIGURE_SRFAN = 9,
    FIGURE_TEXT = 10,
    FIGURE_TRADEARROW = 11,
    FIGURE_SPLITSIG = 12,
    FIGURE_MINSIG = 13,
    FIGURE_EXCHSIG = 14,
};

namespace drawtools {

// How a tip shows a value (price x 10000): by the pane's market and code.
struct PriceRule
{
    int divisor; // 10000 or 100
    int digits;  // fraction digits, 2 or 4
};
PriceRule PriceRuleOf(const CChartViewBase* pane);
// "12.34", "-1.23": the sign first, then the parts of the absolute value; both divisions truncate.
CString PriceText(LONG value, PriceRule rule);
// The first pass of a tip template: "%%" becomes "%", and each price field ("%d.%02d" or
// "%d.%04d") becomes "%s" for PriceText.
CString TipTemplate(const CString& pattern);
CString DateText(int yyyymmdd); // "%d/%02d/%02d"
CString TimeText(int hhmmss);   // "%d:%02d:%02d"

// The segment test: within 5 pixels of the infinite line through the stored ends, x strictly
// between them; a vertical segment by |x - x1| <= 5 and y strictly between. Four zero ends never hit.
bool SegmentHit(int x1, int y1, int x2, int y2, CPoint p);
// Perpendicular distance from p to the infinite line through a and b (a.x != b.x), with the
// intercept in truncating integer arithmetic as the tools have always measured it.
double LineDistance(CPoint a, CPoint b, CPoint p);

// Pen style 0..4 and width 1..7, repaired with a log line (archives and stored defaults are
// outside input).
void RepairStyle(CBaseFigure* f, const char* where);
// A level read from outside: NaN and infinities count as off.
double RepairLevel(double level, double off, const char* where);

// Lines and arcs that may lie far outside the chart: only what meets the clip is rasterised.
void DrawLine(CDC* dc, CPoint a, CPoint b);
void DrawArc(CDC* dc, const RECT& box, CPoint start, CPoint end);

// Stored defaults of a tool's key name ("SingleLine" ...): \Figureic\<name> in the system settings.
CString DefaultsKeyPath(const char16_t* keyName);
bool OpenDefaults(CProfile& profile, const char16_t* keyName, bool readOnly);
void LoadStyleDefaults(CProfile& profile, CBaseFigure* f);
void SaveStyleDefaults(const char16_t* keyName, CBaseFigure* f);

// A whole paint's device state: saved on entry, restored on exit (clip, mix, colours, pen).
class PaintFrame
{
public:
    // clip: the chart area or null; mode 1 sets the XOR mix; withPen: the figure's pen
    // (the highlight colour while highlighted) and the pane's background behind dashes.
    PaintFrame(CDC* dc, const RECT* clip, LONG mode, CBaseFigure* f, bool withPen = true);
    ~PaintFrame();
    PaintFrame(const PaintFrame&) = delete;
    PaintFrame& operator=(const PaintFrame&) = delete;

private:
    CDC* m_dc;
    int m_saved;
    CPen m_pen;
};

} // namespace drawtools

// The common operations of the tools of this program, over the chart library's base: pixels of
// points and back, the tracked last point, the drag anchor, and the base part of the archive and
// of the snapshot measured against the tool's point count.
class CDrawFigure : public CBaseFigure
{
public:
    // Control points the tool uses: 1 or 2.
    virtual int PointCount() const = 0;
    void PutBaseFigureInfo(BaseFigure_Info* info) override;

    // The geometry converters, open to the pane's tests and to the property sheet.
    CPoint PixelOf(const _VALUE_INDEX_CTRL_POINT& p);
    _VALUE_INDEX_CTRL_POINT PointAt(CPoint pixel);

protected:
    // The base part of the archive; loading refuses another point count (the old points stay).
    void SerializeBasePart(CArchive& ar);
    // Appends the click as a control point `times` times.
    void AddClickPoint(CPoint click, int times);
    // The last point follows the mouse, the bar index within 0 .. the pane's last visible bar.
    void TrackLastPoint(CPoint current);
    // Every hit stores the mouse position, in chart coordinates, as the drag anchor.
    void SetDragAnchor(CPoint p);
    // The date and time of the bar of an index, the index limited to the pane's bars (none: 0).
    void BarDateTime(int index, int& date, int& time) const;
    // The mouse's bar (within the pane's bars) and value.
    void MouseBar(CPoint p, int& date, int& time, LONG& value);
    drawtools::PriceRule Rule() const { return drawtools::PriceRuleOf(m_pView); }
    int LastVisible() const;
};
