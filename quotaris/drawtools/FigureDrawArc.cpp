/*
 * Draws a family of circles or ellipses around the first of two chart points, sized by up to
 * twelve levels, and lets the user pick, save and edit them. Paint converts the points and keeps
 * their pixels in m_nGeometry, which HitTest and GetTipText read, so both depend on an earlier
 * paint. Shape, extent, centre line and levels travel through the archive and the stored defaults.
 * The settings page copies the flags from the figure when it opens and writes the levels back when
 * it is left.
 */
#include "quotaris/drawtools/FigureDrawArc.h"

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
// A level of 0 is switched off, so five curves are drawn by default. The count must match
// m_dLevels, since the constructor copies by that array's size.
const double kArcLevels[12] = {0.236, 0.382, 0.5, 0.618, 0.66, 0, 0, 0, 0, 0, 0, 0};
}

CFigureDrawArc::CFigureDrawArc(int x, int y, CATTFigure* host, CChartViewBase* pane, int tag)
{
    m_nShape = 1;
    m_nWhole = 0;
    m_nCenterLine = 1;
    m_dRadius = 0;
    memcpy(m_dLevels, kArcLevels, sizeof m_dLevels);
    m_nKind = FIGURE_ARC;
    m_nID = tag;
    m_pView = pane;
    m_pScaleFigure = host;
    // All zeros mean not painted yet; HitTest refuses that state.
    memset(m_nGeometry, 0, sizeof m_nGeometry);
    AddClickPoint(CPoint(x, y), 2);
    // Red and green at full strength, which is yellow in a COLORREF.
    m_crColor = 0xFFFF;
    // Runs last so that stored defaults replace the built-in values set above.
    LoadDefault();
}

void CFigureDrawArc::Paint(CDC* dc, RECT* clip, LONG mode)
{
    if (!dc || m_arrPoints.GetSize() < 2)
        return;
    PaintFrame frame(dc, clip, mode, this);
    const CPoint s1 = PixelOf(m_arrPoints[0]), s2 = PixelOf(m_arrPoints[1]);
    CPoint a, b;
    if (!RectClipLineInVIAxis(&a, &b, s1, s2))
        return;
    const int x1 = s1.x, y1 = s1.y, x2 = s2.x, y2 = s2.y;
    m_nGeometry[0] = x1;
    m_nGeometry[1] = y1;
    m_nGeometry[2] = x2;
    m_nGeometry[3] = y2;
    if (m_nCenterLine)
        DrawLine(dc, s1, s2);
    const double dx = double(x2) - x1, dy = double(y2) - y1;
    m_dRadius = std::sqrt(dx * dx + dy * dy);
    auto at = [](int base, double off) { return qv::SaturateCast<int>(double(base) + off); };
    for (double L : m_dLevels) {
        if (L == 0)
            continue;
        RECT box;
        // Equal start and end points make DrawArc draw the whole curve; the half forms below
        // replace both.
        CPoint start = s2, end = s2;
        if (m_nShape == 0) {
            // An ellipse with half-axes L * dx and L * dy: for dx 200, dy 100 and level 0.5 it
            // reaches 100 pixels sideways and 50 up and down from the centre.
            const int ex = qv::SaturateCast<int>(L * dx), ey = qv::SaturateCast<int>(L * dy);
            box = RECT {at(x1, -double(ex)), at(y1, -double(ey)), at(x1, ex), at(y1, ey)};
            if (m_nWhole == 0) {
                const int g = qv::SaturateCast<int>(dx);
                // True when dx and dy have the same sign. Arcs run counter-clockwise and g carries
                // the sign of dx, so swapping the ends on this test puts the half on the second
                // point's side of the centre.
                const bool upper = (x1 < x2 && y1 < y2) || (x1 > x2 && y1 > y2);
                start = CPoint(at(x1, upper ? -double(g) : g), y1);
                end = CPoint(at(x1, upper ? g : -double(g)), y1);
            } else if (m_nWhole != 1) {
                continue;
            }
        } else if (m_nShape == 1) {
            // A circle whose radius is a share of the distance between the points: for dx 300 and
            // dy 400 the distance is 500, and level 0.5 gives 250.
            const int R = qv::SaturateCast<int>(L * m_dRadius);
            box = RECT {at(x1, -double(R)), at(y1, -double(R)), at(x1, R), at(y1, R)};
            if (m_nWhole == 0) {
                // With the second point below, the arc runs from left to right, which
                // counter-clockwise is the bottom half; otherwise the ends swap and the top half
                // is drawn.
                const bool lower = y1 < y2;
                start = CPoint(at(x1, lower ? -double(R) : R), y1);
                end = CPoint(at(x1, lower ? R : -double(R)), y1);
            } else if (m_nWhole != 1) {
                continue;
            }
        } else {
            continue;
        }
        DrawArc(dc, box, start, end);
    }
}

void CFigureDrawArc::TrackNewPoint(CPoint, CPoint current) { TrackLastPoint(current); }

bool CFigureDrawArc::HitTest(CPoint p)
{
    const int x1 = m_nGeometry[0], y1 = m_nGeometry[1], x2 = m_nGeometry[2], y2 = m_nGeometry[3];
    if (x1 == 0 && y1 == 0 && x2 == 0 && y2 == 0)
        return false;
    bool hit = SegmentHit(x1, y1, x2, y2, p);
    if (!hit) {
        if (m_nWhole == 0) {
            // A half curve takes no hits on its empty side, apart from a 5 pixel margin. With the
            // centre at y 200 and the second point below, clicks above 195 are refused.
            if (y2 > y1 ? p.y < int64_t(y1) - 5 : p.y > int64_t(y1) + 5)
                return false;
        }
        if (m_nShape == 1) {
            const double dx = double(x2) - x1, dy = double(y2) - y1;
            const double radius = std::sqrt(dx * dx + dy * dy);
            const double d = std::hypot(double(p.x) - x1, double(p.y) - y1);
            // Starts above the limit of 5, so that a hit needs a level that is really near.
            double best = 10;
            for (double L : m_dLevels)
                best = std::min(best, std::fabs(d - L * radius));
            hit = best <= 5;
        } else if (m_nShape == 0) {
            const double a = double(x2) - x1, b = double(y2) - y1, u = double(p.x) - x1, w = double(p.y) - y1;
            double best = 10;
            for (double L : m_dLevels) {
                // Zero half-axes are skipped because the ellipse equation divides by them.
                if (a == 0 || b == 0 || L == 0)
                    continue;
                // The ellipse equation gives 1 on the curve, so the tolerance is relative, not in
                // pixels. With a half-axis of 100, a click 104 to the side gives 1.08 and hits,
                // while 106 gives 1.12 and misses.
                best = std::min(best, std::fabs(1 - (u * u / (a * a * L * L) + w * w / (b * b * L * L))));
            }
            hit = best <= 0.1;
        }
    }
    if (hit)
        SetDragAnchor(p);
    return hit;
}

bool CFigureDrawArc::GetTipText(CPoint, CString& text)
{
    const PriceRule rule = Rule();
    const LONG vs = PointAt(CPoint(m_nGeometry[0], m_nGeometry[1])).value;
    const LONG ve = PointAt(CPoint(m_nGeometry[2], m_nGeometry[3])).value;
    CString pattern;
    pattern.Format(rule.digits == 4 ? u" 速度阻力圆 :\n 开始价格:%%d.%%04d\n 结束价格:%%d.%%04d\n"
                                    : u" 速度阻力圆 :\n 开始价格:%%d.%%02d\n 结束价格:%%d.%%02d\n");
    text.Format(TipTemplate(pattern), PriceText(vs, rule), PriceText(ve, rule));
    for (double L : m_dLevels) {
        if (!(L > 0))
            continue;
        CString line, done;
        // The percent sign is written four times because two Format passes each halve it.
        line.Format(rule.digits == 4 ? u" %.2f%%%% =%%d.%%04d\n" : u" %.2f%%%% =%%d.%%02d\n", L * 100);
        // Levels count from the end price back towards the start price. From 120000 to 100000,
        // level 0.5 gives 110000, shown as 11.00 with divisor 10000.
        const LONG price = qv::SaturateCast<int>(double(ve) + double(qv::SaturateCast<int>(L * (double(vs) - ve))));
        done.Format(TipTemplate(line), PriceText(price, rule));
        text += done;
    }
    return true;
}

// Both branches must keep the same order and widths: colour as a DWORD, pen width as one byte,
// then all twelve levels, including those switched off. Repairs run after reading, so later code
// gets finite levels and a valid pen.
void CFigureDrawArc::Serialize(CArchive& ar)
{
    SerializeBasePart(ar);
    if (ar.IsStoring()) {
        ar << m_nID << m_nShape << m_nWhole << m_nCenterLine << DWORD(m_crColor) << m_nPenStyle << BYTE(m_nPenWidth);
        for (double L : m_dLevels)
            ar << L;
        return;
    }
    BYTE width = 1;
    DWORD colour = 0;
    ar >> m_nID >> m_nShape >> m_nWhole >> m_nCenterLine >> colour >> m_nPenStyle >> width;
    m_crColor = colour;
    m_nPenWidth = width;
    for (double& L : m_dLevels) {
        ar >> L;
        L = RepairLevel(L, 0, "arc archive");
    }
    RepairStyle(this, "arc archive");
}

void CFigureDrawArc::SaveSettingAsDefault()
{
    CProfile profile;
    if (!OpenDefaults(profile, u"Arc", false))
        return;
    // The three flags are stored as one binary block, and LoadDefault reads them back by position,
    // so the order is part of the stored format.
    const int32_t setting[3] = {m_nShape, m_nWhole, m_nCenterLine};
    profile.Write(u"Setting", reinterpret_cast<const BYTE*>(setting), sizeof setting);
    profile.Write(u"Support", reinterpret_cast<const BYTE*>(m_dLevels), sizeof m_dLevels);
    profile.Close();
}

void CFigureDrawArc::SaveStyleAsDefault() { SaveStyleDefaults(u"Arc", this); }

void CFigureDrawArc::LoadDefault()
{
    CProfile profile;
    if (!OpenDefaults(profile, u"Arc", true))
        return;
    // Starts from the current values, so whatever Read leaves untouched goes back unchanged.
    int32_t setting[3] = {m_nShape, m_nWhole, m_nCenterLine};
    DWORD size = sizeof setting;
    profile.Read(u"Setting", reinterpret_cast<BYTE*>(setting), size);
    m_nShape = setting[0];
    m_nWhole = setting[1];
    m_nCenterLine = setting[2];
    size = sizeof m_dLevels;
    if (profile.Read(u"Support", reinterpret_cast<BYTE*>(m_dLevels), size) == 0)
        for (double& L : m_dLevels)
            L = RepairLevel(L, 0, "arc default");
    LoadStyleDefaults(profile, this);
    profile.Close();
}

// ---- page ----

CFigureArcSettingPage::CFigureArcSettingPage() : CPropertyPage(IDD_FIGURE_ARC) { DrawtoolsAddResources(); }

void CFigureArcSettingPage::DoDataExchange(CDataExchange* dx)
{
    CPropertyPage::DoDataExchange(dx);
    DDX_Check(dx, 1160, m_bCenterLine);
    DDX_Check(dx, 1079, m_bWhole);
    DDX_Check(dx, 1080, m_bShape);
}

BOOL CFigureArcSettingPage::OnInitDialog()
{
    // Copied before the base call, because that call runs the data exchange which sets the check
    // boxes from these members.
    if (m_pFigure) {
        m_bCenterLine = m_pFigure->m_nCenterLine;
        m_bWhole = m_pFigure->m_nWhole;
        m_bShape = m_pFigure->m_nShape;
    }
    CPropertyPage::OnInitDialog();
    for (int k = 0; k < 12; ++k) {
        const double L = m_pFigure ? m_pFigure->m_dLevels[k] : 0;
        // Control numbers advance by two per level, so the twelve rows start at 1054, 1056 and so
        // on up to 1076.
        ShowLevelRow(this, 1054 + 2 * k, L != 0, L);
    }
    m_bInited = 1;
    return TRUE;
}

BOOL CFigureArcSettingPage::OnKillActive()
{
    // The levels go straight into the figure, with 0 for a row that is off. The three check boxes
    // only reach the page's members through UpdateData.
    if (m_pFigure)
        ReadLevelRows(this, 1054, m_pFigure->m_dLevels, 0);
    UpdateData(TRUE);
    m_bSaveDefault = IsDlgButtonChecked(1011) ? 1 : 0;
    return TRUE;
}

BOOL CFigureArcSettingPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Clicks on level rows are handled first and end here; other commands go to the base page.
    if (LevelRowClicked(this, 1054, wParam))
        return TRUE;
    return CPropertyPage::OnCommand(wParam, lParam);
}

// The qualified name is needed: unqualified, the lookup would find this method instead of the
// shared function.
void CFigureArcSettingPage::EnableByCheck(UINT check, UINT control) { drawtools::EnableByCheck(this, check, control); }
