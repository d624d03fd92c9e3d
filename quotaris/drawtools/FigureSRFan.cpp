/*
 * Draws, hit-tests, describes and stores a fan figure set by two points, and runs the settings
 * page for its switches and twelve levels. ElementsOf turns the six switches into the set of
 * elements to draw, and Paint follows that set. PricePoint and TimePoint turn a level into a point
 * on the box's far edges, which the rays and the level lines share. The constructor sets built-in
 * values before LoadDefault lays the saved ones over them. The page takes the switches from the
 * figure when it opens and reads its level rows straight into the figure's levels when it is left.
 */
#include "quotaris/drawtools/FigureSRFan.h"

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
// A level of 0 marks an unused slot, which painting, hit testing and the tip skip, so a new fan
// starts with three levels.
const double kFanLevels[12] = {0.25, 0.5, 0.75, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// Element sets (price rays, time rays, price level lines, time level lines, box, diagonal) by code.
const char* const kCodes[26] = {
    "101011", "010000", "100000", "000001", "000010", "110000", "110001", "111111", "010001",
    "100001", "010111", "010110", "101010", "000011", "000000", "111110", "001110", "001111",
    "101110", "101111", "011110", "011111", "000111", "000110", "001011", "001010",
};
} // namespace

CFigureSRFan::CFigureSRFan(int x, int y, CATTFigure* host, CChartViewBase* pane, int tag)
{
    // The switches set below give the element set "101011", entry 0 of kCodes, so the code starts
    // in step with them.
    m_nCode = 0;
    m_byPainted = 0;
    memcpy(m_dLevels, kFanLevels, sizeof m_dLevels);
    m_bSplitTime = 0;
    m_bSplitPrice = 1;
    m_bDiagonal = 1;
    m_bSquare = 1;
    m_bHideTime = 0;
    m_bHidePrice = 0;
    m_nKind = FIGURE_SRFAN;
    m_nID = tag;
    m_pView = pane;
    m_pScaleFigure = host;
    AddClickPoint(CPoint(x, y), 2);
    m_crColor = 0xFFFF;
    // Comes last so that saved defaults replace the values above; if the defaults cannot be
    // opened, those values stand.
    LoadDefault();
}

// The hide switches take away only the rays: with m_bSplitPrice and m_bSquare on and m_bHidePrice
// set, rp is false but gp stays true. Level lines need the box, so gp and gt are false whenever sq
// is.
CFigureSRFan::Elements CFigureSRFan::ElementsOf() const
{
    Elements e;
    e.rp = m_bSplitPrice && !m_bHidePrice;
    e.rt = m_bSplitTime && !m_bHideTime;
    e.sq = m_bSquare != 0;
    e.gp = e.sq && m_bSplitPrice;
    e.gt = e.sq && m_bSplitTime;
    e.dg = m_bDiagonal != 0;
    return e;
}

// Spells the current elements as six '0' or '1' characters, in the order rp, rt, gp, gt, sq, dg,
// and looks the string up. The position in kCodes is the code, and codes are archived and saved as
// defaults, so the table's order must stay as it is.
int CFigureSRFan::DrawingSetCode() const
{
    const Elements e = ElementsOf();
    const char want[7] = {
        char('0' + e.rp), char('0' + e.rt), char('0' + e.gp), char('0' + e.gt), char('0' + e.sq), char('0' + e.dg), 0};
    for (int c = 0; c < 26; ++c)
        if (strcmp(kCodes[c], want) == 0)
            return c;
    // ElementsOf can yield 26 different sets (8 without the box, 18 with it) and kCodes lists them
    // all, so this is only a fallback; 14 is the entry for the empty set.
    return 14;
}

// Gives the point in the second point's column at a level measured back from the second price
// towards the first. With prices 100 and 200, level 0.25 gives 100 + 0.75 * 100 = 175. The sums
// run in double and are cast with saturation, so far-apart prices cannot overflow an int.
_VALUE_INDEX_CTRL_POINT CFigureSRFan::PricePoint(double L) const
{
    const _VALUE_INDEX_CTRL_POINT& a = m_arrPoints[0];
    const _VALUE_INDEX_CTRL_POINT& b = m_arrPoints[1];
    _VALUE_INDEX_CTRL_POINT p = a;
    p.value =
        qv::SaturateCast<int>(double(a.value) + double(qv::SaturateCast<int>((1 - L) * (double(b.value) - a.value))));
    p.index = b.index;
    return p;
}

// The same for time: the point stays at the second price and the level moves its bar. With bars 10
// and 50, level 0.25 gives 10 + 0.75 * 40 = bar 40.
_VALUE_INDEX_CTRL_POINT CFigureSRFan::TimePoint(double L) const
{
    const _VALUE_INDEX_CTRL_POINT& a = m_arrPoints[0];
    const _VALUE_INDEX_CTRL_POINT& b = m_arrPoints[1];
    _VALUE_INDEX_CTRL_POINT p = a;
    p.value = b.value;
    p.index =
        qv::SaturateCast<int>(double(a.index) + double(qv::SaturateCast<int>((1 - L) * (double(b.index) - a.index))));
    return p;
}

// Clips the whole line through both points to the chart, then moves one end back to the first
// point, so that the ray runs from there through q to the edge.
bool CFigureSRFan::DrawRay(CDC* dc, CPoint first, CPoint q)
{
    CPoint a, b;
    if (!RectClipLineInVIAxis(&a, &b, first, q))
        return false;
    // For a ray to the right, a is the near end and b the far one. If the first point lies left of
    // the chart, a stays at the edge. A q on the same pixel as the first point is handled here
    // too.
    if (q.x > first.x || (q.x == first.x && q.y == first.y)) {
        if (first.x >= a.x)
            a = first;
    } else if (q.x < first.x) {
        if (first.x <= b.x)
            b = first;
    } else if (q.y < first.y) {
        a = first; // upwards: from the first point to the top edge
    } else {
        b = first; // downwards: from the bottom edge to the first point
    }
    DrawLine(dc, a, b);
    return true;
}

void CFigureSRFan::Paint(CDC* dc, RECT* clip, LONG mode)
{
    if (!dc || m_arrPoints.GetSize() < 2)
        return;
    PaintFrame frame(dc, clip, mode, this);
    m_byPainted = 1;
    // Brings the code up to date with the switches, which may have changed since the last paint,
    // before the early returns below.
    m_nCode = DrawingSetCode();
    const _VALUE_INDEX_CTRL_POINT& pa = m_arrPoints[0];
    const _VALUE_INDEX_CTRL_POINT& pb = m_arrPoints[1];
    // Two equal points give neither a direction for the rays nor a box.
    if (pa.index == pb.index && pa.value == pb.value)
        return;
    const Elements e = ElementsOf();
    const CPoint p1 = PixelOf(pa), p2 = PixelOf(pb);
    // A false from DrawRay ends the whole paint, so the elements after it are not drawn either.
    if (e.rp)
        for (double L : m_dLevels)
            if (L != 0 && !DrawRay(dc, p1, PixelOf(PricePoint(L))))
                return;
    if (e.rt)
        for (double L : m_dLevels)
            if (L != 0 && !DrawRay(dc, p1, PixelOf(TimePoint(L))))
                return;
    if (e.sq) {
        DrawLine(dc, CPoint(p1.x, p1.y), CPoint(p2.x, p1.y));
        DrawLine(dc, CPoint(p2.x, p1.y), CPoint(p2.x, p2.y));
        DrawLine(dc, CPoint(p2.x, p2.y), CPoint(p1.x, p2.y));
        DrawLine(dc, CPoint(p1.x, p2.y), CPoint(p1.x, p1.y));
    }
    if (e.gp)
        for (double L : m_dLevels) {
            if (L == 0)
                continue;
            // The copy in to is made before from moves to the first bar, so the pair spans the box
            // at the level's price.
            _VALUE_INDEX_CTRL_POINT from = PricePoint(L), to = from;
            from.index = pa.index;
            DrawLine(dc, PixelOf(from), PixelOf(to));
        }
    if (e.gt)
        for (double L : m_dLevels) {
            if (L == 0)
                continue;
            // Here from moves to the first price instead, which makes the line upright, at the
            // level's bar.
            _VALUE_INDEX_CTRL_POINT from = TimePoint(L), to = from;
            from.value = pa.value;
            DrawLine(dc, PixelOf(from), PixelOf(to));
        }
    if (e.dg)
        DrawLine(dc, p1, p2);
}

void CFigureSRFan::TrackNewPoint(CPoint, CPoint current) { TrackLastPoint(current); }

bool CFigureSRFan::HitTest(CPoint p)
{
    if (m_arrPoints.GetSize() < 2 || m_arrPoints[0].index == m_arrPoints[1].index)
        return false;
    const Elements e = ElementsOf();
    const CPoint p1 = PixelOf(m_arrPoints[0]), p2 = PixelOf(m_arrPoints[1]);
    // Widened to 64 bits so that differences between far-off pixels cannot overflow.
    const int64_t x = p.x, y = p.y, x1 = p1.x, y1 = p1.y, x2 = p2.x, y2 = p2.y;
    const bool betweenX = x > std::min(x1, x2) && x < std::max(x1, x2);
    const bool betweenY = y > std::min(y1, y2) && y < std::max(y1, y2);
    // A ray whose level point lies in the first point's column is a vertical line.
    auto rayDistance = [&](CPoint q) { return q.x == p1.x ? std::fabs(double(x) - q.x) : LineDistance(p1, q, p); };
    // Starts above the limit of 5 tested at the end, so a click with nothing near it is a miss.
    double best = 10;
    auto keep = [&best](double d) { best = std::min(best, d); };
    keep(std::fabs(double(y - y1)));
    for (double L : m_dLevels) {
        if (L == 0)
            continue;
        const CPoint pp = PixelOf(PricePoint(L)), tp = PixelOf(TimePoint(L));
        if (e.rp)
            keep(rayDistance(pp));
        if (e.rt)
            keep(rayDistance(tp));
        if (betweenX)
            keep(std::fabs(double(y) - pp.y));
        if (betweenY)
            keep(std::fabs(double(x) - tp.x));
    }
    if (betweenX)
        keep(LineDistance(p1, p2, p));
    if (betweenY) {
        keep(std::fabs(double(x - x1)));
        keep(std::fabs(double(x - x2)));
    }
    if (betweenX) {
        keep(std::fabs(double(y - y1)));
        keep(std::fabs(double(y - y2)));
    }
    // A hit must also lie on the second point's side of the first: with x1 = 100 and x2 = 200, x =
    // 101 can hit but x = 100 cannot.
    const bool beyond = x2 > x1 ? x > x1 : x2 < x1 ? x < x1 : false;
    if (best > 5 || !beyond)
        return false;
    SetDragAnchor(p);
    return true;
}

bool CFigureSRFan::GetTipText(CPoint, CString& text)
{
    if (m_arrPoints.GetSize() < 2)
        return true;
    const PriceRule rule = Rule();
    const LONG va = m_arrPoints[0].value, vb = m_arrPoints[1].value;
    CString pattern;
    // The text is formatted twice. This pass only turns each %% into %, and the next one fills in
    // the prices, with four or two decimals by the price rule.
    pattern.Format(rule.digits == 4 ? u" 速度/阻力线 \n 开始价格:%%d.%%04d\n 结束价格:%%d.%%04d\n"
                                    : u" 速度/阻力线 \n 开始价格:%%d.%%02d\n 结束价格:%%d.%%02d\n");
    text.Format(TipTemplate(pattern), PriceText(va, rule), PriceText(vb, rule));
    for (double L : m_dLevels) {
        // Written as a negated test so that a NaN level is skipped along with zero and negative
        // ones.
        if (!(L > 0))
            continue;
        CString line, done;
        // The level goes in now and the price in the second pass, so the percent sign needs four:
        // for 0.25 this pass leaves "25.00%%", which the next turns into "25.00%".
        line.Format(rule.digits == 4 ? u" %.2f%%%% =%%d.%%04d\n" : u" %.2f%%%% =%%d.%%02d\n", L * 100);
        // The same level price as PricePoint, reckoned from the second point: 200 + 0.25 * (100 -
        // 200) = 175.
        const LONG price = qv::SaturateCast<int>(double(vb) + double(qv::SaturateCast<int>(L * (double(va) - vb))));
        done.Format(TipTemplate(line), PriceText(price, rule));
        text += done;
    }
    return true;
}

// Both branches must keep the same fields, order and widths, since the archive carries no names to
// match them by. Levels and style pass through the repair helpers after reading, because stored
// values may be out of range.
void CFigureSRFan::Serialize(CArchive& ar)
{
    SerializeBasePart(ar);
    if (ar.IsStoring()) {
        for (double L : m_dLevels)
            ar << L;
        ar << m_nID << m_byPainted << DWORD(m_crColor) << m_nPenStyle << BYTE(m_nPenWidth) << m_bSplitTime
           << m_bSplitPrice << m_bDiagonal << m_bSquare << m_bHideTime << m_bHidePrice << m_nCode;
        return;
    }
    for (double& L : m_dLevels) {
        ar >> L;
        L = RepairLevel(L, 0, "speed-resistance fan archive");
    }
    // Width and colour are read through locals of the types they were stored with, then assigned
    // to the members.
    BYTE width = 1;
    DWORD colour = 0;
    ar >> m_nID >> m_byPainted >> colour >> m_nPenStyle >> width >> m_bSplitTime >> m_bSplitPrice >> m_bDiagonal >>
        m_bSquare >> m_bHideTime >> m_bHidePrice >> m_nCode;
    m_crColor = colour;
    m_nPenWidth = width;
    RepairStyle(this, "speed-resistance fan archive");
}

void CFigureSRFan::SaveSettingAsDefault()
{
    CProfile profile;
    if (!OpenDefaults(profile, u"SRFan", false))
        return;
    // Eight 32-bit values whose order must match the array in LoadDefault. The byte is
    // sign-extended: 0xFF is saved as -1, and the cast to BYTE on loading gives 0xFF back.
    const int32_t setting[8] = {int32_t(int8_t(m_byPainted)),
                                m_bSplitTime,
                                m_bSplitPrice,
                                m_bDiagonal,
                                m_bSquare,
                                m_bHideTime,
                                m_bHidePrice,
                                m_nCode};
    profile.Write(u"Setting", reinterpret_cast<const BYTE*>(setting), sizeof setting);
    profile.Write(u"Offset", reinterpret_cast<const BYTE*>(m_dLevels), sizeof m_dLevels);
    profile.Close();
}

void CFigureSRFan::SaveStyleAsDefault() { SaveStyleDefaults(u"SRFan", this); }

void CFigureSRFan::LoadDefault()
{
    CProfile profile;
    if (!OpenDefaults(profile, u"SRFan", true))
        return;
    // Filled with the current values first, so a slot that the read does not fill keeps what the
    // figure already had.
    int32_t s[8] = {int32_t(int8_t(m_byPainted)),
                    m_bSplitTime,
                    m_bSplitPrice,
                    m_bDiagonal,
                    m_bSquare,
                    m_bHideTime,
                    m_bHidePrice,
                    m_nCode};
    DWORD size = sizeof s;
    profile.Read(u"Setting", reinterpret_cast<BYTE*>(s), size);
    m_byPainted = BYTE(s[0]);
    m_bSplitTime = s[1];
    m_bSplitPrice = s[2];
    m_bDiagonal = s[3];
    m_bSquare = s[4];
    m_bHideTime = s[5];
    m_bHidePrice = s[6];
    m_nCode = s[7];
    size = sizeof m_dLevels;
    // The levels are repaired only when the read answers 0; otherwise they are left as they stand.
    if (profile.Read(u"Offset", reinterpret_cast<BYTE*>(m_dLevels), size) == 0)
        for (double& L : m_dLevels)
            L = RepairLevel(L, 0, "speed-resistance fan default");
    LoadStyleDefaults(profile, this);
    profile.Close();
}

// ---- page ----

CFigureSRFanSettingsPage::CFigureSRFanSettingsPage() : CPropertyPage(IDD_FIGURE_SRFAN) { DrawtoolsAddResources(); }

void CFigureSRFanSettingsPage::DoDataExchange(CDataExchange* dx)
{
    CPropertyPage::DoDataExchange(dx);
    DDX_Check(dx, 1125, m_bSplitTime);
    DDX_Check(dx, 1126, m_bSplitPrice);
    DDX_Check(dx, 1127, m_bSquare);
    DDX_Check(dx, 1130, m_bDiagonal);
    DDX_Check(dx, 1128, m_bHideTime);
    DDX_Check(dx, 1129, m_bHidePrice);
}

BOOL CFigureSRFanSettingsPage::OnInitDialog()
{
    if (m_pFigure) {
        // Copied before the base call, whose data exchange puts these members into the check
        // boxes.
        m_bSplitTime = m_pFigure->m_bSplitTime;
        m_bSplitPrice = m_pFigure->m_bSplitPrice;
        m_bSquare = m_pFigure->m_bSquare;
        m_bDiagonal = m_pFigure->m_bDiagonal;
        m_bHideTime = m_pFigure->m_bHideTime;
        m_bHidePrice = m_pFigure->m_bHidePrice;
    }
    CPropertyPage::OnInitDialog();
    for (int k = 0; k < 12; ++k) {
        const double L = m_pFigure ? m_pFigure->m_dLevels[k] : 0;
        // The rows' control numbers are two apart, from 1101 to 1123 for the twelfth; a level that
        // is not above 0 shows as unchecked.
        ShowLevelRow(this, 1101 + 2 * k, L > 0, L);
    }
    m_bInited = 1;
    return TRUE;
}

// UpdateData brings the switches only as far as the page's members, while the level rows are
// written into the figure itself.
BOOL CFigureSRFanSettingsPage::OnKillActive()
{
    UpdateData(TRUE);
    m_bSaveDefault = IsDlgButtonChecked(1011) ? 1 : 0;
    if (m_pFigure)
        ReadLevelRows(this, 1101, m_pFigure->m_dLevels, 0);
    return TRUE;
}

BOOL CFigureSRFanSettingsPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // A click that belongs to a level row is finished here and does not reach the base class.
    if (LevelRowClicked(this, 1101, wParam))
        return TRUE;
    return CPropertyPage::OnCommand(wParam, lParam);
}

void CFigureSRFanSettingsPage::EnableByCheck(UINT check, UINT control)
{
    // The namespace must be named, because this member hides the shared function of the same name.
    drawtools::EnableByCheck(this, check, control);
}
