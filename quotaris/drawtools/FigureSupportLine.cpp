/*
 * Draws horizontal level lines at fractions of the height between two control points, and tests,
 * describes, archives and edits them. Paint leaves the pixels of the two points in m_nGeometry;
 * HitTest and GetTipText read them from there, so both answer for the last painted position. A
 * level L lies at start + L * (end - start), in pixels when painting and in prices in the tip. The
 * slots of m_dLevels are shared by the drawing, the archive, the stored defaults and the page,
 * which writes its edits straight into the figure.
 */
#include "quotaris/drawtools/FigureSupportLine.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "grafmint/FigureMath.h"
#include "platform/Archive.h"
#include "tickvault/Profile.h"
#include "quotaris/drawtools/DrawtoolsResources.h"
#include "quotaris/drawtools/FigurePages.h"

using namespace drawtools;

namespace {
// Six levels from 0 to 100 percent are on; the other six slots are off and free for more.
const double kSupportLevels[12] = {0, 0.236, 0.382, 0.5, 0.618, 1.0, -1, -1, -1, -1, -1, -1};
}

CFigureSupportLine::CFigureSupportLine(int x, int y, CATTFigure* host, CChartViewBase* pane, int tag)
{
    // The built-in values go in before LoadDefault, which returns without touching them when the
    // stored defaults cannot be opened.
    m_nRightExt = 1;
    m_nLeftExt = 0;
    m_nSegment = 1;
    memcpy(m_dLevels, kSupportLevels, sizeof m_dLevels);
    m_nID = tag;
    m_nKind = FIGURE_SUPPORTLINE;
    // All zeros stand for "not painted yet"; HitTest refuses such a figure.
    memset(m_nGeometry, 0, sizeof m_nGeometry);
    m_pView = pane;
    m_pScaleFigure = host;
    AddClickPoint(CPoint(x, y), 2);
    m_crColor = 0xFFFF;
    LoadDefault();
}

void CFigureSupportLine::Paint(CDC* dc, RECT* clip, LONG mode)
{
    if (!dc || m_arrPoints.GetSize() < 2)
        return;
    PaintFrame frame(dc, clip, mode, this);
    const _VALUE_INDEX_CTRL_POINT& p1 = m_arrPoints[0];
    const _VALUE_INDEX_CTRL_POINT& p2 = m_arrPoints[1];
    // Identical points span no height. Returning here leaves m_nGeometry as the previous paint set
    // it.
    if (p1.index == p2.index && p1.value == p2.value)
        return;
    const CPoint s1 = PixelOf(p1), s2 = PixelOf(p2);
    m_nGeometry[0] = s1.x;
    m_nGeometry[1] = s1.y;
    m_nGeometry[2] = s2.x;
    m_nGeometry[3] = s2.y;
    if (m_nSegment)
        DrawLine(dc, s1, s2);
    for (double L : m_dLevels) {
        if (L == -1.0)
            continue;
        // The difference is taken in double, so extreme coordinates cannot overflow an int. With
        // s1.y 300 and s2.y 100, level 0 lands on 300, level 0.5 on 300 - 100 = 200 and level 1 on
        // 100.
        const int ly = qv::SaturateCast<int>(double(s1.y) + double(qv::SaturateCast<int>(L * (double(s2.y) - s1.y))));
        CPoint a, b;
        if (!RectClipLineInVIAxis(&a, &b, CPoint(0, ly), CPoint(1, ly)))
            continue;
        // With both extensions on, the clipped ends stand. Otherwise an end that is not extended
        // is replaced by the x of a control point: right only starts at s1.x, left only ends at
        // s2.x, and none runs between the two.
        if (m_nRightExt == 1 && m_nLeftExt == 0)
            a = CPoint(s1.x, ly);
        else if (m_nRightExt == 0 && m_nLeftExt == 1)
            b = CPoint(s2.x, ly);
        else if (m_nRightExt == 0 && m_nLeftExt == 0) {
            a = CPoint(s2.x, ly);
            b = CPoint(s1.x, ly);
        }
        DrawLine(dc, a, b);
    }
}

void CFigureSupportLine::TrackNewPoint(CPoint, CPoint current) { TrackLastPoint(current); }

bool CFigureSupportLine::HitTest(CPoint p)
{
    // Widened to 64 bits so that the differences below cannot overflow.
    const int64_t x1 = m_nGeometry[0], y1 = m_nGeometry[1], x2 = m_nGeometry[2], y2 = m_nGeometry[3];
    if (x1 == 0 && y1 == 0 && x2 == 0 && y2 == 0)
        return false;
    bool hit = SegmentHit(int(x1), int(y1), int(x2), int(y2), p);
    if (!hit) {
        // Away from the segment, the sideways reach follows the extension flags with 5 pixels to
        // spare: with right only and x1 100, an x of 96 or more passes.
        bool inside = true;
        if (m_nRightExt == 1 && m_nLeftExt == 0)
            inside = p.x > x1 - 5;
        else if (m_nRightExt == 0 && m_nLeftExt == 1)
            inside = p.x < x2 + 5;
        else if (m_nRightExt == 0 && m_nLeftExt == 0)
            inside = x1 < x2 ? p.x > x1 - 5 : x1 > x2 ? p.x < x1 + 5 : (p.x > x1 - 5 && p.x < x1 + 5);
        if (!inside)
            return false;
        // Starts above the limit of 5, so a hit needs a slot that is really near. With y1 300, y2
        // 100 and p.y 203, level 0.5 gives |97 - 100| = 3, a hit.
        double best = 10;
        for (double L : m_dLevels) {
            const double d = y1 > 0 ? std::fabs(double(y1 - p.y) - L * double(y1 - y2))
                                    : std::fabs(double(p.y - y2) - L * double(y1 - y2));
            best = std::min(best, d);
        }
        hit = best <= 5;
    }
    if (hit)
        SetDragAnchor(p);
    return hit;
}

bool CFigureSupportLine::GetTipText(CPoint, CString& text)
{
    const PriceRule rule = Rule();
    // The prices are read back through PointAt from the painted pixels, not taken from
    // m_arrPoints, so the tip needs a paint before it.
    const LONG vs = PointAt(CPoint(m_nGeometry[0], m_nGeometry[1])).value;
    const LONG ve = PointAt(CPoint(m_nGeometry[2], m_nGeometry[3])).value;
    CString pattern;
    pattern.Format(rule.digits == 4 ? u" 支持/阻力线 \n 开始价格:%%d.%%04d\n 结束价格:%%d.%%04d\n"
                                    : u" 支持/阻力线 \n 开始价格:%%d.%%02d\n 结束价格:%%d.%%02d\n");
    text.Format(TipTemplate(pattern), PriceText(vs, rule), PriceText(ve, rule));
    for (double L : m_dLevels) {
        // Written as a negated test so that a NaN is skipped along with the -1.0 of an unused
        // slot.
        if (!(L >= 0))
            continue;
        CString line, done;
        // Formatted twice: the first pass puts in the percentage and halves the doubled signs, the
        // second puts in the price. Level 0.382 gives " 38.20%% =%d.%02d" and then "38.20% =" with
        // the price.
        line.Format(rule.digits == 4 ? u" %.2f%%%% =%%d.%%04d\n" : u" %.2f%%%% =%%d.%%02d\n", L * 100);
        const LONG price = qv::SaturateCast<int>(double(vs) + double(qv::SaturateCast<int>(L * (double(ve) - vs))));
        done.Format(TipTemplate(line), PriceText(price, rule));
        text += done;
    }
    return true;
}

void CFigureSupportLine::Serialize(CArchive& ar)
{
    SerializeBasePart(ar);
    if (ar.IsStoring()) {
        ar << m_nID << m_nRightExt << m_nLeftExt << m_nSegment << DWORD(m_crColor) << m_nPenStyle << BYTE(m_nPenWidth);
        for (double L : m_dLevels)
            ar << L;
        return;
    }
    BYTE width = 1;
    DWORD colour = 0;
    // The order and the widths must match the storing branch exactly, as nothing in the stream
    // names the fields. Pen width travels as one byte and colour as a DWORD, hence the locals.
    ar >> m_nID >> m_nRightExt >> m_nLeftExt >> m_nSegment >> colour >> m_nPenStyle >> width;
    m_crColor = colour;
    m_nPenWidth = width;
    for (double& L : m_dLevels) {
        ar >> L;
        L = RepairLevel(L, -1.0, "support lines archive");
    }
    RepairStyle(this, "support lines archive");
}

void CFigureSupportLine::SaveSettingAsDefault()
{
    CProfile profile;
    if (!OpenDefaults(profile, u"SupportLine", false))
        return;
    // Packed by position: right, left, segment. LoadDefault unpacks the same three slots, so a
    // change of order must be made in both.
    const int32_t setting[3] = {m_nRightExt, m_nLeftExt, m_nSegment};
    profile.Write(u"Setting", reinterpret_cast<const BYTE*>(setting), sizeof setting);
    profile.Write(u"Support", reinterpret_cast<const BYTE*>(m_dLevels), sizeof m_dLevels);
    profile.Close();
}

void CFigureSupportLine::SaveStyleAsDefault() { SaveStyleDefaults(u"SupportLine", this); }

void CFigureSupportLine::LoadDefault()
{
    CProfile profile;
    if (!OpenDefaults(profile, u"SupportLine", true))
        return;
    // Preset with the current values, because the result of the read is not checked and the three
    // slots are copied back regardless.
    int32_t setting[3] = {m_nRightExt, m_nLeftExt, m_nSegment};
    DWORD size = sizeof setting;
    profile.Read(u"Setting", reinterpret_cast<BYTE*>(setting), size);
    m_nRightExt = setting[0];
    m_nLeftExt = setting[1];
    m_nSegment = setting[2];
    // The size is set anew for the larger block, 12 doubles or 96 bytes. The levels are repaired
    // when Read returns 0.
    size = sizeof m_dLevels;
    if (profile.Read(u"Support", reinterpret_cast<BYTE*>(m_dLevels), size) == 0)
        for (double& L : m_dLevels)
            L = RepairLevel(L, -1.0, "support lines default");
    LoadStyleDefaults(profile, this);
    profile.Close();
}

// ---- page ----

FigureSupportLineSettingPage::FigureSupportLineSettingPage() : CPropertyPage(IDD_FIGURE_SUPPORTLINE)
{
    DrawtoolsAddResources();
}

void FigureSupportLineSettingPage::DoDataExchange(CDataExchange* dx)
{
    CPropertyPage::DoDataExchange(dx);
    DDX_Check(dx, 1160, m_bSegment);
    DDX_Check(dx, 1161, m_bLeftExt);
    DDX_Check(dx, 1162, m_bRightExt);
}

BOOL FigureSupportLineSettingPage::OnInitDialog()
{
    // The members are filled before the base call, which moves them into the check boxes through
    // DoDataExchange; set later, they would not show.
    if (m_pFigure) {
        m_bSegment = m_pFigure->m_nSegment;
        m_bLeftExt = m_pFigure->m_nLeftExt;
        m_bRightExt = m_pFigure->m_nRightExt;
    }
    CPropertyPage::OnInitDialog();
    for (int k = 0; k < 12; ++k) {
        const double L = m_pFigure ? m_pFigure->m_dLevels[k] : -1;
        // Each row starts two control ids after the last, from 1134 for slot 0 to 1156 for slot
        // 11. A level outside 0..100 is shown as off.
        ShowLevelRow(this, 1134 + 2 * k, !(L < 0 || L > 100), L);
    }
    m_bInited = 1;
    return TRUE;
}

BOOL FigureSupportLineSettingPage::OnKillActive()
{
    // Brings the three check boxes into the page's members, where they stay; of the figure, just
    // the levels are written here.
    UpdateData(TRUE);
    m_bSaveDefault = IsDlgButtonChecked(1011) ? 1 : 0;
    if (m_pFigure)
        ReadLevelRows(this, 1134, m_pFigure->m_dLevels, -1.0);
    return TRUE;
}

BOOL FigureSupportLineSettingPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LevelRowClicked(this, 1134, wParam))
        return TRUE;
    return CPropertyPage::OnCommand(wParam, lParam);
}

void FigureSupportLineSettingPage::EnableByCheck(UINT check, UINT control)
{
    drawtools::EnableByCheck(this, check, control);
}
