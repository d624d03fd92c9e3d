/*
 * Draws vertical time lines at Fibonacci bar distances from one start point, and handles hit
 * tests, tips, storage and defaults for them. The single control point in m_arrPoints is the
 * shared state: Paint derives the lines from it, and HitTest compares the clicked bar with it. The
 * constructor sets a base colour first and then lets stored defaults replace it.
 */
#include "quotaris/drawtools/FigureFiboLine.h"

#include <cstdint>
#include <cstdlib>

#include "grafmint/FigureMath.h"
#include "platform/Archive.h"
#include "tickvault/Profile.h"

using namespace drawtools;

const int CFigureFiboLine::kOffsets[15] = {1, 1, 1, 2, 3, 5, 8, 13, 21, 34, 55, 89, 144, 233, 377};

CFigureFiboLine::CFigureFiboLine(int x, int y, CATTFigure* host, CChartViewBase* pane, int tag)
{
    m_nID = tag;
    m_pView = pane;
    m_pScaleFigure = host;
    m_nKind = FIGURE_FIBOLINE;
    AddClickPoint(CPoint(x, y), 1);
    m_crColor = 0xFFFF;
    LoadDefault();
}

void CFigureFiboLine::Paint(CDC* dc, RECT* clip, LONG mode)
{
    if (!dc || m_arrPoints.GetSize() < 1)
        return;
    PaintFrame frame(dc, clip, mode, this);
    const _VALUE_INDEX_CTRL_POINT& s = m_arrPoints[0];
    for (int i = 0; i < 15; ++i) {
        const int d = i == 0 ? 0 : kOffsets[i - 1];
        _VALUE_INDEX_CTRL_POINT a = s, b = s;
        // The sum is formed in double, so a far bar index cannot overflow int before the cast;
        // start bar 100 with d = 34 gives 134. Both points share that index, which makes the line
        // vertical.
        a.index = b.index = qv::SaturateCast<int>(double(s.index) + d);
        b.value = qv::SaturateCast<int>(double(s.value) + 2000);
        CPoint p, q;
        if (!RectClipLineInVIAxis(&p, &q, PixelOf(a), PixelOf(b)))
            continue;
        DrawLine(dc, p, q);
    }
}

void CFigureFiboLine::TrackNewPoint(CPoint, CPoint current) { TrackLastPoint(current); }

bool CFigureFiboLine::HitTest(CPoint p)
{
    if (m_arrPoints.GetSize() < 1)
        return false;
    SetDragAnchor(p);
    const int64_t a = m_grab.index, s = m_arrPoints[0].index;
    int64_t best = 10;
    for (int t : kOffsets)
        best = std::min<int64_t>(best, std::llabs(a - s - t));
    // One bar of slack on either side: start 100 and clicked bar 135 leave |35 - 34| = 1, a hit,
    // while bar 137 leaves 3, a miss.
    return best <= 1;
}

bool CFigureFiboLine::GetTipText(CPoint p, CString& text)
{
    CString pattern;
    // The doubled percent signs turn into single ones here, and the second Format fills them: time
    // 93005 is split into 9:30:05.
    pattern.Format(u" 费波那契周期线 #%%d\n 日期: %%d/%%02d/%%02d\n 时间: %%d:%%02d:%%02d\n");
    int d, t;
    LONG v;
    MouseBar(p, d, t, v);
    text.Format(pattern, m_nID, d / 10000, d / 100 % 100, d % 100, t / 10000, t / 100 % 100, t % 100);
    return true;
}

void CFigureFiboLine::Serialize(CArchive& ar)
{
    SerializeBasePart(ar);
    if (ar.IsStoring()) {
        ar << m_nID << DWORD(m_crColor) << m_nPenStyle << BYTE(m_nPenWidth);
    } else {
        BYTE width = 1;
        DWORD colour = 0;
        ar >> m_nID >> colour >> m_nPenStyle >> width;
        m_crColor = colour;
        m_nPenWidth = width;
        RepairStyle(this, "Fibonacci lines archive");
    }
}

void CFigureFiboLine::SaveStyleAsDefault() { SaveStyleDefaults(u"FiboLine", this); }

void CFigureFiboLine::LoadDefault()
{
    CProfile profile;
    if (!OpenDefaults(profile, u"FiboLine", true))
        return;
    LoadStyleDefaults(profile, this);
    profile.Close();
}
