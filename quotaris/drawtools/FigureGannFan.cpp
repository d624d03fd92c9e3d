/*
 * Draws up to nine rays from one point into one quadrant, their steepness set by a single ratio,
 * and provides the property page for them. LinePoint turns a line number into a second point;
 * Paint clips and draws through it, and HitTest measures against it. Paint also stores the
 * origin's pixel in m_nGeometry, which HitTest uses for its quadrant check, so painting has to
 * come first. The page works on its own copies and does not write to the figure.
 */
#include "quotaris/drawtools/FigureGannFan.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "grafmint/FigureMath.h"
#include "platform/Archive.h"
#include "platform/Log.h"
#include "tickvault/Profile.h"
#include "quotaris/drawtools/DrawtoolsResources.h"

using namespace drawtools;

// LinePoint uses one height, 24 x ratio, for every line, so a smaller bar offset means a steeper
// line: entry 4, 24 bars, moves exactly the ratio per bar, and entry 0, 192 bars, an eighth of it.
const int CFigureGannFan::kBarOffsets[9] = {192, 96, 72, 48, 24, 12, 8, 6, 1};
const UINT CFigureGannFan::kLineBoxes[9] = {1084, 1087, 1090, 1085, 1088, 1091, 1086, 1089, 1092};

CFigureGannFan::CFigureGannFan(int x, int y, CATTFigure* host, CChartViewBase* pane, int tag)
{
    m_dRatio = 100.0;
    m_nKind = FIGURE_GANNFAN;
    m_nDirection = 1;
    m_nID = tag;
    m_pView = pane;
    m_pScaleFigure = host;
    memset(m_nGeometry, 0, sizeof m_nGeometry);
    for (int k = 0; k < 9; ++k)
        m_nLines[k] = k;
    m_bySpare = 0;
    AddClickPoint(CPoint(x, y), 1);
    m_crColor = 0xFFFF;
    // LoadDefault seeds its buffer from the direction, ratio, lines and spare byte, so these must
    // be set before this call.
    LoadDefault();
}

_VALUE_INDEX_CTRL_POINT CFigureGannFan::LinePoint(int k) const
{
    _VALUE_INDEX_CTRL_POINT p = m_arrPoints[0];
    // 24 x R value units over the line's bar offset, in 64 bits.
    const double rise = 24.0 * double(qv::SaturateCast<int>(m_dRatio));
    const double off = kBarOffsets[k];
    const bool down = m_nDirection == 2;
    const bool left = m_nDirection != 1;
    p.value = qv::SaturateCast<int>(double(p.value) + (down ? -rise : rise));
    p.index = qv::SaturateCast<int>(double(p.index) + (left ? -off : off));
    return p;
}

void CFigureGannFan::Paint(CDC* dc, RECT* clip, LONG mode)
{
    if (!dc || m_arrPoints.GetSize() < 1)
        return;
    PaintFrame frame(dc, clip, mode, this);
    const CPoint o = PixelOf(m_arrPoints[0]);
    m_nGeometry[0] = o.x;
    m_nGeometry[1] = o.y;
    for (int k = 0; k < 9; ++k) {
        bool shown = false;
        // A line counts as shown when any slot holds its number, so the 9 of a hidden slot matches
        // none.
        for (int s : m_nLines)
            shown = shown || s == k;
        if (!shown)
            continue;
        CPoint a, b;
        if (!RectClipLineInVIAxis(&a, &b, o, PixelOf(LinePoint(k))))
            return; // a line that misses the chart ends this paint
        // The cases take a as the left and b as the right end of the clipped line, and put the
        // origin in place of the end beyond it, so that one half is drawn. An unknown direction
        // draws nothing.
        switch (m_nDirection) {
        case 1: DrawLine(dc, o, b); break;
        case 3:
            if (o.x >= a.x)
                a = o;
            DrawLine(dc, a, b);
            break;
        case 0:
        case 2:
            if (b.x >= o.x)
                b = o;
            DrawLine(dc, a, b);
            break;
        default: break;
        }
    }
}

void CFigureGannFan::TrackNewPoint(CPoint, CPoint current) { TrackLastPoint(current); }

bool CFigureGannFan::HitTest(CPoint p)
{
    if (m_arrPoints.GetSize() < 1)
        return false;
    const CPoint o = PixelOf(m_arrPoints[0]);
    double best = 10;
    for (int k = 0; k < 9; ++k) {
        const CPoint q = PixelOf(LinePoint(k));
        const double d = q.x == o.x ? std::fabs(double(p.x) - o.x) : LineDistance(o, q, p);
        best = std::min(best, d);
    }
    if (best > 5)
        return false;
    const int ox = m_nGeometry[0], oy = m_nGeometry[1];
    bool inside;
    // Screen y grows downwards, so p.y < oy means above the origin. The comparisons are strict: a
    // click on the origin's own row or column is no hit, however near a line is.
    switch (m_nDirection) {
    case 1: inside = p.x > ox && p.y < oy; break;
    case 3: inside = p.x > ox && p.y > oy; break;
    case 2: inside = p.x < ox && p.y > oy; break;
    case 0: inside = p.x < ox && p.y < oy; break;
    default: inside = false; break;
    }
    if (inside)
        SetDragAnchor(p);
    return inside;
}

bool CFigureGannFan::GetTipText(CPoint p, CString& text)
{
    const PriceRule rule = Rule();
    CString pattern;
    pattern.Format(rule.digits == 4 ? u" 甘氏线 \n 日期: %%d/%%02d/%%02d\n 时间: %%d:%%02d:%%02d\n 价格: %%d.%%04d\n"
                                    : u" 甘氏线 \n 日期: %%d/%%02d/%%02d\n 时间: %%d:%%02d:%%02d\n 价格: %%d.%%02d\n");
    int d, t;
    LONG v;
    MouseBar(p, d, t, v);
    text.Format(TipTemplate(pattern), d / 10000, d / 100 % 100, d % 100, t / 10000, t / 100 % 100, t % 100,
                PriceText(v, rule));
    return true;
}

void CFigureGannFan::Serialize(CArchive& ar)
{
    SerializeBasePart(ar);
    if (ar.IsStoring()) {
        ar << m_nID << m_bySpare << m_nPenStyle << BYTE(m_nPenWidth) << m_nDirection << m_dRatio;
        for (int s : m_nLines)
            ar << s;
        ar << DWORD(m_crColor);
        return;
    }
    BYTE width = 1;
    DWORD colour = 0;
    ar >> m_nID >> m_bySpare >> m_nPenStyle >> width >> m_nDirection >> m_dRatio;
    for (int& s : m_nLines)
        ar >> s;
    ar >> colour;
    m_crColor = colour;
    m_nPenWidth = width;
    if (!std::isfinite(m_dRatio)) {
        QvLog("drawtools: Gann fan archive ratio not a number, 100 used");
        m_dRatio = 100.0;
    }
    RepairStyle(this, "Gann fan archive");
}

void CFigureGannFan::SaveSettingAsDefault()
{
    CProfile profile;
    if (!OpenDefaults(profile, u"GannFan", false))
        return;
    // Slots 0 to 2 hold the spare byte, the direction and the ratio as a whole number, slots 3 to
    // 11 the nine lines. LoadDefault unpacks the same layout, so both must change together.
    int32_t setting[12] = {int32_t(int8_t(m_bySpare)), m_nDirection, qv::SaturateCast<int>(m_dRatio)};
    memcpy(setting + 3, m_nLines, sizeof m_nLines);
    profile.Write(u"Setting", reinterpret_cast<const BYTE*>(setting), sizeof setting);
    profile.Close();
}

void CFigureGannFan::SaveStyleAsDefault() { SaveStyleDefaults(u"GannFan", this); }

void CFigureGannFan::LoadDefault()
{
    CProfile profile;
    if (!OpenDefaults(profile, u"GannFan", true))
        return;
    int32_t setting[12] = {int32_t(int8_t(m_bySpare)), m_nDirection, qv::SaturateCast<int>(m_dRatio)};
    memcpy(setting + 3, m_nLines, sizeof m_nLines);
    DWORD size = sizeof setting;
    if (profile.Read(u"Setting", reinterpret_cast<BYTE*>(setting), size) == 0) {
        m_bySpare = BYTE(setting[0]);
        m_nDirection = setting[1];
        m_dRatio = double(uint32_t(setting[2]));
        memcpy(m_nLines, setting + 3, sizeof m_nLines);
    }
    LoadStyleDefaults(profile, this);
    profile.Close();
}

// ---- page ----

CFigureGannFanSettingsPage::CFigureGannFanSettingsPage() : CPropertyPage(IDD_FIGURE_GANNFAN)
{
    DrawtoolsAddResources();
}

void CFigureGannFanSettingsPage::DoDataExchange(CDataExchange* dx)
{
    CPropertyPage::DoDataExchange(dx);
    DDX_Radio(dx, IDC_GANN_UP_LEFT, m_nDirection);
    DDX_Text(dx, 1166, m_nRatio);
    for (int i = 0; i < 9; ++i)
        DDX_Check(dx, int(1084 + i), m_bChecks[i]);
}

BOOL CFigureGannFanSettingsPage::OnInitDialog()
{
    if (m_pFigure) {
        m_nDirection = m_pFigure->m_nDirection;
        m_nRatio = qv::SaturateCast<int>(m_pFigure->m_dRatio);
        for (int k = 0; k < 9; ++k)
            m_bChecks[CFigureGannFan::kLineBoxes[k] - 1084] = m_pFigure->m_nLines[k] == k ? 1 : 0;
    }
    // The base call moves the members into the controls through DoDataExchange, so they have to be
    // filled from the figure before it.
    CPropertyPage::OnInitDialog();
    m_bInited = 1;
    return TRUE;
}

BOOL CFigureGannFanSettingsPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
        case IDC_GANN_UP_LEFT: m_nDirection = 0; return TRUE;
        case IDC_GANN_UP_RIGHT: m_nDirection = 1; return TRUE;
        case IDC_GANN_DOWN_LEFT: m_nDirection = 2; return TRUE;
        case IDC_GANN_DOWN_RIGHT: m_nDirection = 3; return TRUE;
        }
    }
    return CPropertyPage::OnCommand(wParam, lParam);
}

BOOL CFigureGannFanSettingsPage::OnKillActive()
{
    for (int k = 0; k < 9; ++k)
        m_nLines[k] = IsDlgButtonChecked(int(CFigureGannFan::kLineBoxes[k])) ? k : 9;
    m_bSaveDefault = IsDlgButtonChecked(1011) ? 1 : 0;
    return CPropertyPage::OnKillActive();
}
