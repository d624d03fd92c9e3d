/*
 * Draws, hit-tests, describes and stores two line figures, one through two points and one level at
 * a single price, and runs the page for the first one's two extension checks. Each Paint clips the
 * full line to the chart, trims it where needed and leaves the drawn ends in m_nGeometry. HitTest
 * works on those ends, so it answers for the line as last painted. Both constructors set built-in
 * values before LoadDefault lays the saved ones over them.
 */
#include "quotaris/drawtools/FigureSingleLine.h"

#include <cmath>

#include "grafmint/ATTFigure.h"
#include "grafmint/ChartViewBase.h"
#include "platform/Archive.h"
#include "tickvault/Profile.h"
#include "quotaris/drawtools/DrawtoolsResources.h"

using namespace drawtools;

// ---- trend line ----

CFigureSingleLine::CFigureSingleLine(int x, int y, CATTFigure* host, CChartViewBase* pane, int tag)
{
    m_nKind = FIGURE_SINGLELINE;
    m_pView = pane;
    m_pScaleFigure = host;
    m_nID = tag;
    // Must be set before LoadDefault, which uses it as the starting value for the saved setting.
    m_byExtend = 1;
    AddClickPoint(CPoint(x, y), 2);
    m_crColor = 0xFFFF;
    LoadDefault();
}

// The clip gives the ends a and b of the endless line, and m_byExtend decides which of them move
// back to the points. With points at x = 100 and 200 and clipped ends at 0 and 500, 0 draws 100 to
// 200, 1 draws 100 to 500, 2 draws 0 to 200 and other values draw 0 to 500.
void CFigureSingleLine::Paint(CDC* dc, RECT* clip, LONG mode)
{
    if (!dc || m_arrPoints.GetSize() < 2)
        return;
    PaintFrame frame(dc, clip, mode, this);
    const _VALUE_INDEX_CTRL_POINT& p1 = m_arrPoints[0];
    const _VALUE_INDEX_CTRL_POINT& p2 = m_arrPoints[1];
    // Two equal points define no direction to draw in.
    if (p1.index == p2.index && p1.value == p2.value)
        return;
    const CPoint s1 = PixelOf(p1), s2 = PixelOf(p2);
    CPoint a, b;
    if (!RectClipLineInVIAxis(&a, &b, s1, s2))
        return;
    const int x1 = s1.x, x2 = s2.x, y1 = s1.y, y2 = s2.y;
    switch (m_byExtend) {
    case 0:
    case 1:
    case 2:
        if (x1 < x2) {
            // An end moves only if its point is not outside the clipped line; a point left of a
            // leaves a at the chart's edge.
            if (m_byExtend != 2 && x1 >= a.x)
                a = s1;
            if (m_byExtend != 1 && b.x >= x2)
                b = s2;
        } else if (x1 > x2) {
            // The second point is on the left here, so a pairs with it and b with the first. The
            // meaning holds: 1 still runs from the first point through the second to the edge, now
            // leftwards.
            if (m_byExtend == 0) {
                if (x2 >= a.x)
                    a = s2;
                if (b.x >= x1)
                    b = s1;
            } else if (m_byExtend == 1) {
                if (b.x >= x1)
                    b = s1;
            } else if (x2 >= a.x) {
                a = s2;
            }
        } else if (m_byExtend == 0) {
            // On an upright line x cannot tell the ends apart. For the one-sided values below, a
            // is the lower end and b the upper: with y1 = 300, y2 = 100 and value 1, a becomes the
            // first point and the line runs up to the top edge.
            a = s1;
            b = s2;
        } else if (m_byExtend == 1) {
            (y2 < y1 ? a : b) = s1;
        } else {
            (y2 < y1 ? b : a) = s2;
        }
        break;
    default: break;
    }
    // Kept for HitTest, so that the extended parts of the line can be hit as well as the stretch
    // between the points.
    m_nGeometry[0] = a.x;
    m_nGeometry[1] = a.y;
    m_nGeometry[2] = b.x;
    m_nGeometry[3] = b.y;
    DrawLine(dc, a, b);
}

void CFigureSingleLine::TrackNewPoint(CPoint, CPoint current) { TrackLastPoint(current); }

bool CFigureSingleLine::HitTest(CPoint p)
{
    if (!SegmentHit(m_nGeometry[0], m_nGeometry[1], m_nGeometry[2], m_nGeometry[3], p))
        return false;
    // Set only on a hit, so a miss leaves the former anchor alone.
    SetDragAnchor(p);
    return true;
}

bool CFigureSingleLine::GetTipText(CPoint p, CString& text)
{
    if (m_arrPoints.GetSize() < 2)
        return true;
    const PriceRule rule = Rule();
    CString pattern;
    // Formatted twice: this pass only turns each %% into %, and the second fills in the values.
    // Both patterns must take the same arguments in the same order, since one call serves them.
    if (rule.digits == 4)
        pattern.Format(u" 趋势线 #%%d\n 日期: %%d/%%02d/%%02d\n 时间: %%d:%%02d:%%02d\n 价格: %%d.%%04d\n "
                       u"开始日期:%%d/%%02d/%%02d\n 开始时间:%%d:%%02d:%%02d\n 开始价格:%%d.%%04d\n "
                       u"结束日期:%%d/%%02d/%%02d\n 结束时间:%%d:%%02d:%%02d\n 结束价格:%%d.%%04d\n 角度: %%.1f 度");
    else
        pattern.Format(u" 趋势线 #%%d\n 日期: %%d/%%02d/%%02d\n 时间: %%d:%%02d:%%02d\n 价格: %%d.%%02d\n "
                       u"开始日期:%%d/%%02d/%%02d\n 开始时间:%%d:%%02d:%%02d\n 开始价格:%%d.%%02d\n "
                       u"结束日期:%%d/%%02d/%%02d\n 结束时间:%%d:%%02d:%%02d\n 结束价格:%%d.%%02d\n 角度: %%.1f 度");
    int md, mt, d1, t1, d2, t2;
    LONG mv;
    // Date, time and price at the mouse, shown ahead of those of the two points.
    MouseBar(p, md, mt, mv);
    const _VALUE_INDEX_CTRL_POINT& p1 = m_arrPoints[0];
    const _VALUE_INDEX_CTRL_POINT& p2 = m_arrPoints[1];
    BarDateTime(p1.index, d1, t1);
    BarDateTime(p2.index, d2, t2);
    const CPoint s1 = PixelOf(p1), s2 = PixelOf(p2);
    // Pixel y grows downwards, hence the minus sign: from (100, 300) to (200, 200) gives atan(1),
    // 45 degrees, and the reversed points give the same. It is the angle on the screen, so it
    // changes with the chart's scale. An upright line is given 90 to avoid dividing by zero.
    const double angle =
        s1.x == s2.x ? 90.0 : std::atan(-(double(s2.y) - s1.y) / (double(s2.x) - s1.x)) * 180 / 3.1415926535;
    // Dates and times are packed decimal numbers taken apart by division: the time 93015 gives 9,
    // 30 and 15.
    text.Format(TipTemplate(pattern), m_nID, md / 10000, md / 100 % 100, md % 100, mt / 10000, mt / 100 % 100, mt % 100,
                PriceText(mv, rule), d1 / 10000, d1 / 100 % 100, d1 % 100, t1 / 10000, t1 / 100 % 100, t1 % 100,
                PriceText(p1.value, rule), d2 / 10000, d2 / 100 % 100, d2 % 100, t2 / 10000, t2 / 100 % 100, t2 % 100,
                PriceText(p2.value, rule), angle);
    return true;
}

void CFigureSingleLine::Serialize(CArchive& ar)
{
    SerializeBasePart(ar);
    if (ar.IsStoring()) {
        ar << m_nID << m_byExtend << m_nPenStyle << BYTE(m_nPenWidth);
    } else {
        // The width is archived as a BYTE, so it is read through a local of that size; both
        // branches must keep the same order.
        BYTE width = 1;
        ar >> m_nID >> m_byExtend >> m_nPenStyle >> width;
        m_nPenWidth = width;
        RepairStyle(this, "trend line archive");
    }
}

void CFigureSingleLine::SaveSettingAsDefault()
{
    CProfile profile;
    if (!OpenDefaults(profile, u"SingleLine", false))
        return;
    profile.Write(u"Ext", DWORD(m_byExtend));
    profile.Close();
}

void CFigureSingleLine::SaveStyleAsDefault() { SaveStyleDefaults(u"SingleLine", this); }

void CFigureSingleLine::LoadDefault()
{
    CProfile profile;
    if (!OpenDefaults(profile, u"SingleLine", true))
        return;
    // Starts from the current value, so a read that sets nothing changes nothing.
    DWORD ext = m_byExtend;
    profile.Read(u"Ext", ext);
    // Only the low byte is kept; a result above 2 makes Paint draw the line across the whole
    // chart.
    m_byExtend = BYTE(ext);
    LoadStyleDefaults(profile, this);
    profile.Close();
}

// ---- horizontal line ----

CFigurehorizline::CFigurehorizline(int x, int y, CATTFigure* host, CChartViewBase* pane, int tag)
{
    m_nKind = FIGURE_HORIZLINE;
    m_pView = pane;
    m_pScaleFigure = host;
    m_nID = tag;
    // One point is enough, as the line needs only a price.
    AddClickPoint(CPoint(x, y), 1);
    m_crColor = 0xC0C0C0;
    LoadDefault();
}

void CFigurehorizline::Paint(CDC* dc, RECT* clip, LONG mode)
{
    if (!dc || m_arrPoints.GetSize() < 1)
        return;
    PaintFrame frame(dc, clip, mode, this);
    _VALUE_INDEX_CTRL_POINT p2 = m_arrPoints[0];
    // The clip needs two points, so a second is made two bars on at the same price: bar 10 pairs
    // with bar 12. Near the top of the int range the bar is capped, because the addition would
    // overflow.
    p2.index = p2.index > INT32_MAX - 2 ? INT32_MAX : p2.index + 2;
    CPoint a, b;
    if (!RectClipLineInVIAxis(&a, &b, PixelOf(m_arrPoints[0]), PixelOf(p2)))
        return;
    m_nGeometry[0] = a.x;
    m_nGeometry[1] = a.y;
    m_nGeometry[2] = b.x;
    m_nGeometry[3] = b.y;
    DrawLine(dc, a, b);
}

void CFigurehorizline::TrackNewPoint(CPoint, CPoint current) { TrackLastPoint(current); }

bool CFigurehorizline::HitTest(CPoint p)
{
    if (!SegmentHit(m_nGeometry[0], m_nGeometry[1], m_nGeometry[2], m_nGeometry[3], p))
        return false;
    SetDragAnchor(p);
    return true;
}

bool CFigurehorizline::GetTipText(CPoint p, CString& text)
{
    const PriceRule rule = Rule();
    CString pattern;
    pattern.Format(rule.digits == 4 ? u" 水平线 \n 价格: %%d.%%04d\n" : u" 水平线 \n 价格: %%d.%%02d\n");
    // The price is read from the mouse position p, not from the stored point.
    text.Format(TipTemplate(pattern), PriceText(PointAt(p).value, rule));
    return true;
}

void CFigurehorizline::Serialize(CArchive& ar)
{
    SerializeBasePart(ar);
    if (ar.IsStoring()) {
        ar << m_nID << DWORD(m_crColor) << m_nPenStyle << BYTE(m_nPenWidth);
    } else {
        // Width and colour pass through locals of the archived types, and the style is repaired
        // once all its parts are read.
        BYTE width = 1;
        DWORD colour = 0;
        ar >> m_nID >> colour >> m_nPenStyle >> width;
        m_crColor = colour;
        m_nPenWidth = width;
        RepairStyle(this, "horizontal line archive");
    }
}

void CFigurehorizline::SaveStyleAsDefault() { SaveStyleDefaults(u"HorizLine", this); }

void CFigurehorizline::LoadDefault()
{
    CProfile profile;
    if (!OpenDefaults(profile, u"HorizLine", true))
        return;
    // Colour and pen come from the style part; this figure loads no further setting of its own.
    LoadStyleDefaults(profile, this);
    profile.Close();
}

// ---- the trend line's page ----

CFigureSingleLineSettingDlg::CFigureSingleLineSettingDlg() : CPropertyPage(IDD_FIGURE_SINGLELINE)
{
    DrawtoolsAddResources();
}

BOOL CFigureSingleLineSettingDlg::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    m_bInited = 1;
    // m_bLeft and m_bRight must be set before the page is shown, as they reach the check boxes
    // only here.
    CheckDlgButton(1098, m_bLeft ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(1099, m_bRight ? BST_CHECKED : BST_UNCHECKED);
    return TRUE;
}

BOOL CFigureSingleLineSettingDlg::OnKillActive()
{
    // Reads the checks back while the controls still exist; a page that is never shown keeps the
    // values it was given.
    m_bLeft = IsDlgButtonChecked(1098) ? 1 : 0;
    m_bRight = IsDlgButtonChecked(1099) ? 1 : 0;
    m_bSaveDefault = IsDlgButtonChecked(1011) ? 1 : 0;
    return CPropertyPage::OnKillActive();
}
