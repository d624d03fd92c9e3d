// The chart pane's drawing: layout, vertical scale, the labels of the time and value axes and
// the paint of background, title, grid, frame, labels, buttons, figures, selection and cross-hair.
#include <algorithm>
#include <climits>
#include <vector>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>

#include "grafmint/BaseFigure.h"
#include "grafmint/FigureMath.h"
#include "quotaris/analysis/ATTLineView.h"
#include "quotaris/analysis/KLineWnd.h"
#include "quotaris/drawtools/FigureText.h"
#include "tickvault/CommonFun.h"

namespace {

constexpr COLORREF kGrid = RGB(48, 0, 0), kWeek = RGB(64, 64, 64), kHighlight = RGB(132, 0, 0),
                   kSelectedStrip = RGB(48, 48, 48), kCursorTag = RGB(128, 128, 255);

// A range counts as unset when either end still holds its start value or the ends are reversed.
// Equal ends are a set range, a flat one, which CalcScale widens before it scales.
bool Unset(LONG max, LONG min) { return max == kUnsetMax || min == kUnsetMin || max < min; }

// The dash pattern repeats every 20 pixels: dashes at 0-3, 5-8 and 10-18, each end left out as
// LineTo does. It starts at top, and the last dashes are cut at bottom: from 100 to 112 the dashes
// are 100-103, 105-108 and 110-112.
void DashedV(CDC* dc, int x, int top, int bottom, COLORREF c)
{
    CPen pen(PS_SOLID, 1, c);
    CPen* old = dc->SelectObject(&pen);
    for (int y = top; y < bottom; y += 20) {
        static const int seg[3][2] = {{0, 3}, {5, 8}, {10, 18}};
        for (const auto& s : seg) {
            const int a = y + s[0], b = std::min(y + s[1], bottom);
            if (a < b) {
                dc->MoveTo(x, a);
                dc->LineTo(x, b);
            }
        }
    }
    // The old pen goes back before the local one is destroyed, because GDI does not delete a pen
    // that is still selected into a DC.
    dc->SelectObject(old);
}

void DashedH(CDC* dc, int y, int left, int right, COLORREF c)
{
    CPen pen(PS_SOLID, 1, c);
    CPen* old = dc->SelectObject(&pen);
    for (int x = left; x < right; x += 20) {
        static const int seg[3][2] = {{0, 3}, {5, 8}, {10, 18}};
        for (const auto& s : seg) {
            const int a = x + s[0], b = std::min(x + s[1], right);
            if (a < b) {
                dc->MoveTo(a, y);
                dc->LineTo(b, y);
            }
        }
    }
    dc->SelectObject(old);
}

// Every second pixel of column x from top (included) to bottom (left out), as SetPixel at each
// would set them, drawn as one line of a cosmetic alternate pen over a transparent background.
void DottedV(CDC* dc, int x, int top, int bottom, COLORREF c)
{
    if (top >= bottom)
        return;
    LOGBRUSH brush {BS_SOLID, c, 0};
    CPen pen;
    // A cosmetic pen made by ExtCreatePen must be 1 wide. Attach hands the handle to the CPen,
    // whose destructor deletes it, so DottedV selects the old pen again before it returns.
    pen.Attach(ExtCreatePen(PS_COSMETIC | PS_ALTERNATE, 1, &brush, 0, nullptr));
    CPen* old = dc->SelectObject(&pen);
    const int mode = dc->SetBkMode(TRANSPARENT);
    const int rop = dc->SetROP2(R2_COPYPEN);
    dc->MoveTo(x, top);
    dc->LineTo(x, bottom);
    dc->SetROP2(rop);
    dc->SetBkMode(mode);
    dc->SelectObject(old);
}

void SolidLine(CDC* dc, int x1, int y1, int x2, int y2, COLORREF c)
{
    CPen pen(PS_SOLID, 1, c);
    CPen* old = dc->SelectObject(&pen);
    dc->MoveTo(x1, y1);
    dc->LineTo(x2, y2);
    dc->SelectObject(old);
}

// The number of parts the value axis is divided into for a plot of h pixels. A limit belongs to
// the step above it: 39 gives 2, 40 gives 3, 120 gives 5, and 450 or more gives 12.
int IntervalCount(int h)
{
    return h < 40 ? 2 : h < 75 ? 3 : h < 100 ? 4 : h < 150 ? 5 : h < 250 ? 6 : h < 450 ? 8 : 12;
}

// The percent step rounded up to a multiple of 0.05, at least 0.1.
double PercentStep(double p)
{
    if (p < 0.1)
        return 0.1;
    // k is p in whole hundredths. The small addend keeps a product such as 0.29 * 100, which comes
    // out just under 29, from being cut to 28. The last digit then decides: 0.20 stays 0.2, 0.23
    // becomes 0.25 and 0.27 becomes 0.3.
    const int k = int(p * 100 + 1e-9);
    double r = (k / 10) / 10.0;
    if (k % 10 >= 1 && k % 10 <= 4)
        r += 0.05;
    else if (k % 10 >= 5)
        r += 0.1;
    return r;
}

} // namespace

// Exposed for the tables of the tests.
int KLineIntervalCount(int height) { return IntervalCount(height); }
double KLinePercentStep(double p) { return PercentStep(p); }

// Finds the value range of each figure over the visible bars, stores it in the figure's own axis,
// and returns that of the main figure of the axis asked for. It reads nFirstVisible and
// nLastVisible, so CalcScale settles the window of bars first. Without figures both results stay
// unset.
void CATTLineView::FindValueRange(LONG& max, LONG& min, int first)
{
    max = kUnsetMax;
    min = kUnsetMin;
    if (m_arrFigures.GetSize() == 0)
        return;
    const AXISPARAM& a = AxisParam();
    LONG pmax = kUnsetMax, pmin = kUnsetMin;
    for (INT_PTR i = 0; i < m_arrFigures.GetSize(); ++i) {
        CATTFigure* f = m_arrFigures[i];
        LONG fmax = kUnsetMax, fmin = kUnsetMin;
        f->FindLimitY(fmax, fmin, a.nLastVisible, a.nFirstVisible);
        f->m_axis.nMaxY = fmax;
        f->m_axis.nMinY = fmin;
        if (f->IsPriceValue() && !Unset(fmax, fmin)) {
            // The first price figure with a range sets both ends, and later ones can only widen
            // them: 100 to 120 followed by 90 to 110 gives 90 to 120. A figure with an unset range
            // is passed over, so its start values never enter the minimum or maximum.
            pmax = Unset(pmax, pmin) ? fmax : std::max(pmax, fmax);
            pmin = Unset(pmax, pmin) || pmin == kUnsetMin ? fmin : std::min(pmin, fmin);
        }
    }
    // All price figures get the joint range, even one that has no values in view, so that equal
    // prices have the same range to be scaled by. Figures that are not prices keep the range of
    // their own.
    if (!Unset(pmax, pmin))
        for (INT_PTR i = 0; i < m_arrFigures.GetSize(); ++i)
            if (m_arrFigures[i]->IsPriceValue()) {
                m_arrFigures[i]->m_axis.nMaxY = pmax;
                m_arrFigures[i]->m_axis.nMinY = pmin;
            }
    CATTFigure* main = m_arrFigures[GetMainAxis(first)];
    max = main->m_axis.nMaxY;
    min = main->m_axis.nMinY;
}

// Lays the pane out in a fixed order: the window of visible bars from the width, a copy of it to
// every figure, the value ranges over that window, and last the vertical scale of each figure.
// BarToX and the label builders depend on the result, so the labels have to be built after it.
void CATTLineView::CalcScale(RECT* chart)
{
    AXISPARAM& a = AxisParam();
    const int w = chart->right - chart->left;
    const double pitch = a.dPitch > 0 ? a.dPitch : 1;
    // The number of bars that fit: 600 pixels at a pitch of 6 hold 100 places, or 200 bars when
    // nStep is 2, less the bars left blank. At least 3 are kept however narrow the pane is.
    double n = w / pitch * std::max(1, a.nStep) - a.nBlankBars;
    if (n <= 3)
        n = 3;
    a.nScrollSpan = qv::SaturateCast<int>(n);
    if (a.nScrollSpan >= a.nBarCount) {
        a.nFirstVisible = 0;
        a.nLastVisible = a.nBarCount - 1;
    } else {
        // The window keeps its last bar where it can, moved only so far that it lies wholly within
        // the data. With 500 bars and a span of 100, a last bar of 499 shows 400 to 499, and a
        // last bar of 20 is moved to 99 and shows 0 to 99.
        a.nLastVisible = std::max(std::min(a.nLastVisible, a.nBarCount - 1), a.nScrollSpan - 1);
        a.nFirstVisible = a.nLastVisible - a.nScrollSpan + 1;
    }
    // Once the view no longer ends at the newest bar, the room kept blank is filled with bars.
    // With a span of 90 over bars 361 to 450 and 10 blank bars, the window becomes 361 to 460 and
    // the span 100. nBlankBars is then 0, so the next layout subtracts nothing.
    if (a.nBlankBars > 0 && a.nLastVisible < a.nBarCount - 1) {
        a.nLastVisible += a.nBlankBars;
        a.nScrollSpan += a.nBlankBars;
        a.nBlankBars = 0;
        if (a.nLastVisible >= a.nBarCount) {
            a.nLastVisible = a.nBarCount - 1;
            a.nScrollSpan = a.nLastVisible - a.nFirstVisible;
        }
    }
    const AXISPARAM main = a;
    for (INT_PTR i = 0; i < m_arrFigures.GetSize(); ++i) {
        AXISPARAM& f = m_arrFigures[i]->m_axis;
        // A figure takes over the horizontal layout but keeps its vertical values. A figure whose
        // range turns out empty goes on with its previous fYScale, which the plain copy would have
        // replaced with the scale of the main axis.
        const int maxY = f.nMaxY, minY = f.nMinY, upper = f.nUpper, lower = f.nLower;
        const float scale = f.fYScale;
        f = main;
        f.nMaxY = maxY;
        f.nMinY = minY;
        f.fYScale = scale;
        f.nUpper = upper;
        f.nLower = lower;
    }
    if (m_arrFigures.GetSize() == 0 || a.nBarCount <= 0)
        return;
    LONG max, min;
    FindValueRange(max, min, 1);
    RECT area {chart->left, chart->top, chart->right, chart->bottom};
    for (INT_PTR i = 0; i < m_arrFigures.GetSize(); ++i) {
        CATTFigure* f = m_arrFigures[i];
        AXISPARAM& x = f->m_axis;
        if (Unset(x.nMaxY, x.nMinY))
            continue; // an empty range keeps the previous scale
        // A flat range has no height to spread over the plot, so it is opened by 2 percent on both
        // sides, and by at least 1: 1000 becomes 980 to 1020, and 30 becomes 29 to 31. The sums
        // are made in double and saturated, so values near the limits of int do not wrap.
        if (x.nMaxY == x.nMinY) {
            const LONG v = x.nMaxY;
            x.nMaxY = qv::SaturateCast<int>(double(v) + std::max(1.0, std::trunc(std::fabs(double(v)) * 0.02)));
            x.nMinY = qv::SaturateCast<int>(double(v) - std::max(1.0, std::trunc(std::fabs(double(v)) * 0.02)));
        }
        f->CalcAxisParam(&area);
    }
}

void CATTLineView::FormatBarTime(int index, CString& out)
{
    CKLineWnd* unit = Unit();
    if (!unit || index < 0 || index >= unit->m_arrTimeAxis.GetSize()) {
        out = u"N/A";
        return;
    }
    // The time is packed as decimal digits, hours first: 93015 gives "9:30", or "9:30:15" for data
    // kind 11. An index outside the time axis gives "N/A" and is not an error.
    const int t = unit->m_arrTimeAxis[index].time;
    if (m_nDataKind == 11)
        out.Format(u"%d:%02d:%02d", t / 10000, t / 100 % 100, t % 100);
    else
        out.Format(u"%d:%02d", t / 10000, t / 100 % 100);
}

void CATTLineView::BuildTimeLabels()
{
    m_TimeLabels.RemoveAll();
    const AXISPARAM& a = AxisParam();
    CKLineWnd* unit = Unit();
    if (a.nBarCount <= 0 || !unit || unit->m_arrTimeAxis.GetSize() == 0)
        return;
    const auto& axis = unit->m_arrTimeAxis;
    const int points = int(axis.GetSize());
    // The flag bits steer DrawGrid and DrawAxisLabels: 0x01 is a plain label with a tick, 0x02 a
    // date with a solid line, 0x10 a dashed week line, 0x20 hides the text, 0x40 leaves out a
    // date's line and 0x100 makes the line highlighted. So 0x42 is a date without a line, and 0x30
    // a week line without text.
    auto add = [&](const CString& text, int x, int flags) {
        CAV_AXIS_LABEL_ITEM l;
        l.strText = text;
        l.x = x;
        l.y = m_nAreaBottom;
        l.nColor = int(m_crAxisLabel);
        l.nFlags = flags;
        m_TimeLabels.Add(l);
    };
    if (m_nDataKind == 8 || m_nDataKind == 11) {
        const double pitch = a.dPitch > 0 ? a.dPitch : 1;
        // The distance between labels is the largest multiple of the pitch that is not above 60
        // pixels, so that labels fall on bars: a pitch of 7 gives 56 pixels and 8 bars at nStep 1.
        // A pitch above 60 gives 0 here and falls back to one place per label.
        int s = qv::SaturateCast<int>(std::trunc(60 / pitch) * pitch);
        if (s <= 0)
            s = std::max(1, qv::SaturateCast<int>(pitch));
        int x = BarToX(0);
        double bar = 0;
        const double stepBars = s / pitch * std::max(1, a.nStep);
        // x and bar move together from bar 0 until the plot is reached. Counting from bar 0 and
        // not from the left edge keeps the labels on the same bars while the chart is scrolled.
        while (x < m_nAreaLeft) {
            x += s;
            bar += stepBars;
        }
        // The days that start left of the first label still get their dates.
        auto dayStart = [&](int j) {
            // Dates are packed as year, month and day: 20240315 gives "3/15".
            CString t;
            t.Format(u"%d/%d", axis[j].date / 100 % 100, axis[j].date % 100);
            add(t, BarToX(j), 0x42);
            // The earlier date first: the library's week test counts from it.
            if (!CCommonFun::IsSameWeek(axis[j - 1].date, axis[j].date))
                add(CString(), BarToX(j), 0x30);
        };
        // j starts at 1 at the lowest, because each bar is compared with the one before it. It
        // stops before the bar of the first regular label, which the loop below handles itself, so
        // that no day gets two labels.
        for (int j = std::max(1, a.nFirstVisible); j < int(bar) && j < a.nBarCount && j < points; ++j)
            if (BarToX(j) >= m_nAreaLeft && BarToX(j) < m_nAreaRight && axis[j].date > axis[j - 1].date)
                dayStart(j);
        while (x < m_nAreaRight && int(bar) < a.nBarCount && int(bar) < points) {
            const int i = int(bar);
            CString text;
            bool newWeek = false;
            int flags = 0x01;
            // A regular label shows the time, or the date when its bar is the first of a day. Bar
            // 0 has no bar before it to compare with and shows its time.
            if (i == 0 || axis[i].date == axis[i - 1].date) {
                FormatBarTime(i, text);
            } else {
                text.Format(u"%d/%d", axis[i].date / 100 % 100, axis[i].date % 100);
                flags = 0x02;
                newWeek = !CCommonFun::IsSameWeek(axis[i - 1].date, axis[i].date);
            }
            add(text, x, flags);
            // The week mark is a label of its own: its 0x20 would hide the date's text.
            if (newWeek)
                add(CString(), x, 0x30);
            // Days that begin between two regular labels would be missed, so the bars in between
            // are searched: with labels at bars 40 and 48, bars 41 to 47 are tested. The search
            // runs before x moves on, which keeps the list in rising x, the order
            // HideOverlappedTimeLabels needs.
            const int next = std::min(qv::SaturateCast<int>(bar + stepBars), std::min(a.nBarCount, points));
            for (int j = i + 1; j < next; ++j) {
                const int xj = BarToX(j);
                if (xj >= m_nAreaRight)
                    break;
                if (axis[j].date > axis[j - 1].date)
                    dayStart(j);
            }
            x += s;
            bar += stepBars;
        }
        HideOverlappedTimeLabels();
    } else if (m_nDataKind == 9) {
        if (m_nPeriod == 1)
            BuildDayLabels();
        else if (m_nPeriod == 2)
            BuildWeekLabels();
        else if (m_nPeriod == 3)
            BuildMonthLabels();
    }
    if (m_bRelative && m_nRelativeBase == 2 && m_nRelativeBar >= 0 && m_nRelativeBar < points) {
        const int x = BarToX(m_nRelativeBar);
        if (x > m_nAreaLeft && x < m_nAreaRight) {
            CString t;
            t.Format(u"%d/%d", axis[m_nRelativeBar].date / 100 % 100, axis[m_nRelativeBar].date % 100);
            // The date of the bar the relative values are based on is added after the overlaps
            // were resolved, so it is never hidden and hides no other label. Its only flag is
            // 0x100, which gives it the highlighted dashed line.
            add(t, x, 0x100);
        }
    }
}

namespace {
enum class Calendar
{
    Day,
    Week,
    Month
};
}

// Walks the bars from left to right and compares the year and month of each with those of the last
// counted bar; a change gives a label. The pitch decides how fine the labels are, so that narrow
// bars do not crowd the axis.
static void BuildCalendarLabels(CATTLineView* pane, Calendar kind)
{
    CKLineWnd* unit = pane->Unit();
    if (!unit)
        return;
    const auto& axis = unit->m_arrTimeAxis;
    const AXISPARAM& a = pane->AxisParam();
    const double pitch = a.dPitch;
    int year = -1, month = -1;
    bool remembered = false;
    const int n = std::min(a.nBarCount, int(axis.GetSize()));
    for (int i = 0; i < n; ++i) {
        const int x = pane->BarToX(i);
        if (x >= pane->m_nAreaRight)
            break;
        const int y = axis[i].date / 10000, m = axis[i].date / 100 % 100, d = axis[i].date % 100;
        // A bar counts when it maps to data and, for days and weeks, the bar before it does too. A
        // bar that does not count is neither labelled nor remembered, so a new month that begins
        // on one is still noticed at the next bar that counts.
        const bool counted =
            pane->MapAxisToBar(i) >= 0 && (kind == Calendar::Month || i == 0 || pane->MapAxisToBar(i - 1) >= 0);
        // Bars left of the plot are remembered without a label. The first bar in view is then
        // compared with its real predecessor and gets a label only where the year or month does
        // change.
        if (x < pane->m_nAreaLeft || !counted) {
            if (counted) {
                year = y;
                month = m;
                remembered = true;
            }
            continue;
        }
        CString text;
        bool label = false;
        // With no earlier bar to compare with, only January can open a year, and for day bars only
        // its first seven days. Data that starts on 20240103 gets "2024" at its first bar; day
        // data that starts on 20240115 gets no year there.
        if (y != year && (remembered || m == 1) && (kind != Calendar::Day || remembered || d <= 7)) {
            if (kind == Calendar::Month) {
                // Month bars are labelled with years only. At a pitch of 8 every new year gets its
                // number, while at 4 only years divisible by five do, such as 2020 and 2025.
                if (pitch > 6 || (pitch <= 5 && y % 5 == 0)) {
                    text.Format(u"%d", y);
                    label = true;
                }
            } else {
                text.Format(u"%d", y);
                label = true;
            }
        } else if (kind == Calendar::Day && m != month && month >= 0) {
            // From a pitch of 2 each new month is named. At a pitch of exactly 1 only April, July
            // and October are, and the year's own label marks January when the year changes.
            if (pitch >= 2 || (pitch == 1 && (m == 4 || m == 7 || m == 10))) {
                text.Format(u"%02d", m);
                label = true;
            }
        } else if (kind == Calendar::Day && pitch >= 30 && m == month) {
            // When the places are at least 30 wide, there is room for the day number under each
            // further bar of the month.
            text.Format(u"%02d", d);
            label = true;
        } else if (kind == Calendar::Week && m != month && month >= 0) {
            if (pitch >= 9 || (pitch >= 3 && (m == 4 || m == 7 || m == 10))) {
                text.Format(u"%02d", m);
                label = true;
            } else if (pitch <= 2 && (m == 4 || m == 7 || m == 10)) {
                // Weeks too narrow for month numbers still get a label with empty text at these
                // months. It draws the dotted line and the tick, and DrawAxisLabels writes
                // nothing.
                label = true;
            }
        }
        if (label) {
            CAV_AXIS_LABEL_ITEM l;
            l.strText = text;
            l.x = x;
            l.y = pane->m_nAreaBottom;
            l.nColor = int(pane->m_crAxisLabel);
            l.nFlags = 0x01;
            pane->m_TimeLabels.Add(l);
        }
        year = y;
        month = m;
        remembered = true;
    }
}

void CATTLineView::BuildDayLabels() { BuildCalendarLabels(this, Calendar::Day); }
void CATTLineView::BuildWeekLabels() { BuildCalendarLabels(this, Calendar::Week); }
void CATTLineView::BuildMonthLabels() { BuildCalendarLabels(this, Calendar::Month); }

// Settles which texts on the time axis give way where they would overlap, dates going before
// times. Only the 0x20 bit is set, so a hidden label keeps its line and its tick. The list must be
// in rising x. Without a window there is no DC to measure with and the labels stay as they are.
void CATTLineView::HideOverlappedTimeLabels()
{
    if (!GetSafeHwnd())
        return;
    CClientDC dc(this);
    // The extents must be taken in the font DrawAxisLabels writes with, or the widths compared
    // below would not be those on the screen.
    CFont* old = dc.SelectObject(&m_fontLabel);
    const INT_PTR n = m_TimeLabels.GetSize();
    std::vector<int> width(size_t(n), 0);
    for (INT_PTR i = 0; i < n; ++i)
        width[size_t(i)] = dc.GetTextExtent(m_TimeLabels[i].strText).cx;
    dc.SelectObject(old);
    // A label needs its text and a small gap: texts that touch read as one ("11/2613:15").
    constexpr int kGap = 4;
    for (int& w : width)
        w += kGap;
    // Empty labels (week marks) and hidden ones take no room on the axis.
    auto shown = [&](INT_PTR k) { return !(m_TimeLabels[k].nFlags & 0x20) && !m_TimeLabels[k].strText.IsEmpty(); };
    auto date = [&](INT_PTR k) { return (m_TimeLabels[k].nFlags & 0x02) != 0; };
    for (INT_PTR i = 0; i < n; ++i) {
        if (!date(i) || !shown(i))
            continue;
        CAV_AXIS_LABEL_ITEM& l = m_TimeLabels[i];
        // The shown label before it gives way, unless it is a date too: the earlier day keeps
        // its label.
        INT_PTR k = i - 1;
        while (k >= 0 && !shown(k))
            --k;
        // The width of the label on the left decides. A time at 100 that is 30 wide needs 34 with
        // the gap, so a date at 120 hides it and a date at 134 does not. A date that is itself
        // hidden is done with at once and hides no label after it.
        if (k >= 0 && l.x - m_TimeLabels[k].x < width[size_t(k)]) {
            if (date(k)) {
                l.nFlags |= 0x20;
                continue;
            }
            m_TimeLabels[k].nFlags |= 0x20;
        }
        // Every shown label it would run into gives way.
        for (k = i + 1; k < n; ++k) {
            if (!shown(k))
                continue;
            // The labels rise in x, so the first shown one that is clear of the date ends the
            // search.
            if (m_TimeLabels[k].x - l.x >= width[size_t(i)])
                break;
            m_TimeLabels[k].nFlags |= 0x20;
        }
    }
}

// Fills one value axis, 0 for the left and 1 for the right, from the range and scale of that
// axis's main figure. The labels run from the lowest value upwards, which DrawAxisLabels relies on
// for its first box and for its overlap test. An unset range gives no labels.
static void BuildValueLabels(CATTLineView* pane, CArray<CAV_AXIS_LABEL_ITEM, CAV_AXIS_LABEL_ITEM>& out, int axis, int x)
{
    CATTFigure* f = pane->m_arrFigures[pane->GetMainAxis(axis)];
    const AXISPARAM& a = f->m_axis;
    if (a.nMaxY == kUnsetMax || a.nMinY == kUnsetMin || a.nMaxY < a.nMinY)
        return;
    CString fmt;
    // Values are whole numbers that are divided by nScale for display: 1234 at a scale of 100
    // reads 12.34. A scale of 0 or less counts as 1, so the division holds.
    const double scale = f->m_property.nScale > 0 ? f->m_property.nScale : 1;
    // The format is itself built by a format: with 3 decimals it becomes "%.3f". The unit's
    // current view takes the decimals of its market and code; the other panes show two.
    if (pane->Unit() && pane->Unit()->IsCurView(pane))
        fmt.Format(u"%%.%df", int(CCommonFun::GetDecimal(pane->m_nMarket, pane->m_strCode)));
    else
        fmt = u"%.2f";
    const int top = pane->m_nAreaTop, bottom = pane->m_nAreaBottom, h = bottom - top;
    const int c = IntervalCount(h);
    const bool price = f->IsPriceValue();
    double interval = 0, p = 0;
    // The modes apply to price figures alone. All others, and mode 3 when the minimum is not
    // positive, take the last branch, where fYScale is pixels per value unit: 300 pixels at 0.5
    // are 600 units, in 8 parts 75 each.
    const int mode = price ? a.nMode : 0;
    if (mode == 1)
        interval = double(a.nMaxY - double(a.nMinY)) / c;
    else if (mode == 2)
        interval = (double(a.nUpper) - a.nLower) / c;
    else if (mode == 3 && a.nMinY > 0) {
        // The step is a rounded share of the lowest value. From 1000 to 1300 in 6 parts, each part
        // is 0.05, PercentStep raises it to 0.1, and the labels stand 100 apart at 1000, 1100,
        // 1200 and 1300.
        p = PercentStep((double(a.nMaxY) - a.nMinY) / a.nMinY / c);
        interval = a.nMinY * p;
    } else if (a.fYScale > 0)
        interval = h / double(a.fYScale) / c;
    // Labels stand at whole values. A range smaller than its number of parts gives a step of 0 and
    // no labels, as every label would fall on the same value.
    const long long step = (long long)interval;
    if (step <= 0)
        return;
    RECT area {pane->m_nAreaLeft, top, pane->m_nAreaRight, bottom};
    auto add = [&](double v, int flags, const CString& text) {
        CAV_AXIS_LABEL_ITEM l;
        l.strText = text;
        l.x = x;
        l.y = f->YFromValueY(qv::SaturateCast<int>(v), &area);
        l.nColor = int(pane->m_crAxisLabel);
        l.nFlags = flags;
        out.Add(l);
    };
    if (pane->m_bRelative && top < bottom) {
        // Relative values are labelled at multiples of the step, so that zero gets a label when it
        // is in range. From -130 with a step of 50 the count starts at -150, which is skipped, and
        // goes on with -100, -50 and 0; zero carries 0x101 for the highlighted line.
        long long k = (long long)std::floor(double(a.nMinY) / step);
        for (int guard = 0; guard < 200; ++guard, ++k) {
            const double v = double(k) * step;
            if (v > a.nMaxY)
                break;
            if (v < a.nMinY)
                continue;
            CString t;
            t.Format(fmt, v / scale);
            add(v, k == 0 ? 0x101 : 0x01, t);
        }
        return;
    }
    const double from = mode == 2 ? a.nLower : a.nMinY;
    const double to = mode == 2 ? a.nUpper : a.nMaxY;
    for (int k = 0; k < 100; ++k) {
        const double v = from + double(k) * step;
        if (v > to)
            break;
        CString t;
        // In percent mode the text is the distance from the lowest value and not the value itself:
        // at p = 0.1 the label for k = 3 reads "%30".
        if (mode == 3 && p > 0)
            t.Format(u"%%%d", int(p * 100 * k));
        else
            t.Format(fmt, v / scale);
        add(v, 0x01, t);
    }
}

// Rebuilds the labels of both axes. Emptying the lists also drops the cursor's value tag, which
// stays away until UpdateCursorTags adds it again. The right list is filled even if the right axis
// is off, since the drawing takes an empty one as a pane without values.
void CATTLineView::BuildRightLabels()
{
    m_RightLabels.RemoveAll();
    m_strAxisLabel.Empty();
    m_nAxisLabelState[0] = m_nAxisLabelState[1] = 0;
    if (m_nBarCount > 0 && m_arrFigures.GetSize() > 0)
        BuildValueLabels(this, m_RightLabels, 1, m_nAreaRight);
    BuildLeftLabels();
}

void CATTLineView::BuildLeftLabels()
{
    m_LeftLabels.RemoveAll();
    if (m_nBarCount > 0 && m_arrFigures.GetSize() > 0)
        BuildValueLabels(this, m_LeftLabels, 0, m_nAreaLeft);
}

// Puts the value under the cursor into the tag of each axis shown and returns whether the cursor
// is over the pane. When it is not, the old tag stays in the list, and DrawAxisLabels leaves it
// out by a test of its own.
bool CATTLineView::UpdateCursorTags()
{
    CKLineWnd* unit = Unit();
    if (!unit || !GetSafeHwnd() || m_arrFigures.GetSize() == 0)
        return false;
    CRect win;
    GetWindowRect(&win);
    // The strip of the time axis below the plot does not count as the pane, since no value belongs
    // to a point there.
    win.bottom = win.top + m_nAreaBottom;
    if (!win.PtInRect(unit->m_ptCursor))
        return false;
    CPoint pt = unit->m_ptCursor;
    ScreenToClient(&pt);
    const int v = YToValue(pt.y, true);
    CATTFigure* f = m_arrFigures[GetMainAxis(1)];
    CString text;
    if (f->m_property.nScale == 0)
        text = u"0.00";
    else
        text.Format(u"%.2f", double(v) / f->m_property.nScale);
    // The tag already in the list is moved and gets the new text, so a list holds one tag however
    // often the cursor moves. Its flags are exactly 0x80, which keeps it free of grid line and
    // tick.
    auto tag = [&](CArray<CAV_AXIS_LABEL_ITEM, CAV_AXIS_LABEL_ITEM>& list, int x) {
        for (INT_PTR i = 0; i < list.GetSize(); ++i)
            if (list[i].nFlags == 0x80) {
                list[i].strText = text;
                list[i].y = pt.y;
                return;
            }
        CAV_AXIS_LABEL_ITEM l;
        l.strText = text;
        l.x = x;
        l.y = pt.y;
        l.nColor = int(kCursorTag);
        l.nFlags = 0x80;
        list.Add(l);
    };
    if (m_bRightAxis)
        tag(m_RightLabels, m_nAreaRight);
    if (m_bLeftAxis)
        tag(m_LeftLabels, m_nAreaLeft);
    return true;
}

void CATTLineView::OnPaint()
{
    // Bars that moved while the unit was hidden: the figures first, so this paint (which their
    // relayout joins) draws them.
    if (CKLineWnd* unit = Unit())
        unit->RefreshStalePanes();
    // Making the paint DC marks the window as valid again. What RefreshStalePanes invalidates has
    // to come before that, or it would ask for a second paint.
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    CRect clip;
    dc.GetClipBox(&clip);
    if (clip.IntersectRect(&clip, &client))
        PaintPane(&dc);
}

// The pane is drawn straight into the paint DC: what a paint draws reaches the screen whole, when
// the paint has ended, so a picture of its own first would only be one more copy of the pane.
void CATTLineView::PaintPane(CDC* dc)
{
    if (!m_bPaintEnabled)
        return;
    CRect client;
    GetClientRect(&client);
    const int right = client.right;
    dc->FillSolidRect(&client, m_crBack);
    CKLineWnd* unit = Unit();
    if (unit && unit->m_pSelView == this)
        dc->FillSolidRect(m_nAreaRight, 0, right - m_nAreaRight, m_nAreaBottom, kSelectedStrip);
    // Later steps paint over earlier ones, so the order is that of the layers: the grid lies under
    // the figures, and the labels fill boxes of their own over the background. The selection and
    // the cross-hair come last because they are XORed with the finished picture.
    DrawTitle(dc);
    DrawGrid(dc);
    DrawFrame(dc);
    DrawAxisLabels(dc);
    DrawPaneButtons(dc);
    DrawFigures(dc);
    DrawUnitSelection(dc);
    DrawCrossHair(dc);
}

void CATTLineView::DrawTitle(CDC* dc)
{
    CFont* old = dc->SelectObject(&m_fontTitle);
    CRect rc(m_nAreaLeft + 1, 0, m_nAreaRight - 1, m_nAreaTop);
    dc->FillSolidRect(&rc, m_crBack);
    dc->SetBkColor(m_crTitleBack);
    dc->SetBkMode(TRANSPARENT);
    if (m_TitleItems.GetSize() == 0) {
        dc->SetTextColor(m_crTitle);
        dc->DrawText(CString(u"空白的标题栏"), &rc, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
    }
    // Each item starts where the text before it ended. Items that find no room left of the plot's
    // right edge are not drawn.
    for (INT_PTR i = 0; i < m_TitleItems.GetSize() && rc.left < rc.right; ++i) {
        dc->SetTextColor(m_TitleItems[i].crColor);
        dc->DrawText(m_TitleItems[i].strText, &rc, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
        rc.left += dc->GetTextExtent(m_TitleItems[i].strText).cx;
    }
    dc->SelectObject(old);
}

// The grid has no positions of its own: each line stands at a label, so the label lists must be up
// to date. Lines that would fall on the plot's left or right edge are left out, as the frame may
// run there.
void CATTLineView::DrawGrid(CDC* dc)
{
    for (INT_PTR i = 0; i < m_TimeLabels.GetSize(); ++i) {
        const CAV_AXIS_LABEL_ITEM& l = m_TimeLabels[i];
        if (l.x == m_nAreaLeft || l.x == m_nAreaRight)
            continue;
        // The week bit is tested first, because a week mark has no 0x02 and would otherwise get
        // the dotted line. A date with 0x40 passes every branch and draws nothing.
        if (l.nFlags & 0x10)
            DashedV(dc, l.x, m_nAreaTop, m_nAreaBottom, kWeek);
        else if (!(l.nFlags & 0x02)) {
            if (l.nFlags & 0x100)
                DashedV(dc, l.x, m_nAreaTop, m_nAreaBottom, kHighlight);
            else
                DottedV(dc, l.x, m_nAreaTop, m_nAreaBottom, kGrid);
        } else if (!(l.nFlags & 0x40)) {
            SolidLine(dc, l.x, m_nAreaTop, l.x, m_nAreaBottom, kGrid);
        }
    }
    if (m_RightLabels.GetSize() == 0)
        return;
    // The left labels give the lines only if the right axis is off, so that two scales never draw
    // two grids. Here the lowest label, at index 0, gets no line.
    if (!m_bRightAxis && m_bLeftAxis) {
        for (INT_PTR i = 1; i < m_LeftLabels.GetSize(); ++i)
            if (m_LeftLabels[i].nFlags == 0x01)
                SolidLine(dc, m_nAreaLeft + 1, m_LeftLabels[i].y, m_nAreaRight - 1, m_LeftLabels[i].y, kGrid);
    } else if (m_bRightAxis) {
        for (INT_PTR i = 0; i < m_RightLabels.GetSize(); ++i) {
            const CAV_AXIS_LABEL_ITEM& l = m_RightLabels[i];
            // The label of zero has both 0x100 and 0x01, so the highlight must be tested before
            // the plain line.
            if (l.nFlags & 0x100)
                DashedH(dc, l.y, m_nAreaLeft, m_nAreaRight, kHighlight);
            else if (l.nFlags & 0x01)
                SolidLine(dc, m_nAreaLeft + 1, l.y, m_nAreaRight - 1, l.y, kGrid);
        }
    }
}

void CATTLineView::DrawFrame(CDC* dc)
{
    CRect client;
    GetClientRect(&client);
    CPen frame(PS_SOLID, 1, m_crAxis);
    CPen* old = dc->SelectObject(&frame);
    dc->MoveTo(0, 0);
    dc->LineTo(0, client.bottom);
    dc->MoveTo(client.right - 1, 0);
    dc->LineTo(client.right - 1, client.bottom);
    if (m_bLeftAxis) {
        dc->MoveTo(m_nAreaLeft, 0);
        dc->LineTo(m_nAreaLeft, m_nAreaBottom);
    }
    if (m_bRightAxis) {
        dc->MoveTo(m_nAreaRight, 0);
        dc->LineTo(m_nAreaRight, m_nAreaBottom);
    }
    // Only the lowest row closes the plot with a line along the time axis. The other rows set a
    // single pixel at the foot of each vertical axis, because LineTo leaves out its end point.
    const bool lowest = !Unit() || m_nRow >= Unit()->GetRowCount() - 1;
    if (lowest) {
        dc->MoveTo(m_nAreaLeft - 60, m_nAreaBottom);
        dc->LineTo(m_nAreaRight + 60, m_nAreaBottom);
    } else {
        if (m_bLeftAxis)
            dc->SetPixel(m_nAreaLeft, m_nAreaBottom, m_crAxis);
        if (m_bRightAxis)
            dc->SetPixel(m_nAreaRight, m_nAreaBottom, m_crAxis);
    }
    dc->SelectObject(old);
}

void CATTLineView::DrawAxisLabels(CDC* dc)
{
    CRect client;
    GetClientRect(&client);
    CFont* oldFont = dc->SelectObject(&m_fontLabel);
    CPen frame(PS_SOLID, 1, m_crAxis);
    CPen* oldPen = dc->SelectObject(&frame);
    dc->SetBkColor(m_crAxisLabelBack);
    dc->SetTextColor(m_crAxisLabel);
    dc->SetBkMode(TRANSPARENT);
    for (INT_PTR i = 0; i < m_TimeLabels.GetSize(); ++i) {
        const CAV_AXIS_LABEL_ITEM& l = m_TimeLabels[i];
        if (!(l.nFlags & 0x20) && !l.strText.IsEmpty())
            dc->TextOut(l.x + 3, l.y + 3, l.strText);
        // A hidden text keeps its tick when it is a time or a date. Week marks and the relative
        // base date have neither bit, so they get a tick only as the first label in the list.
        if (i == 0 || (l.nFlags & 0x03)) {
            dc->MoveTo(l.x, m_nAreaBottom + 1);
            dc->LineTo(l.x, m_nAreaBottom + 5);
        }
    }
    const bool selected = Unit() && Unit()->m_pSelView == this;
    bool cursorInside = false;
    // The cursor's value tag shows only while the cursor is over the pane above the time axis and
    // the unit is in cursor mode 1. The test is made at each paint because a tag left from an
    // earlier position may still be in the list.
    if (Unit() && GetSafeHwnd()) {
        CRect win;
        GetWindowRect(&win);
        win.bottom = win.top + m_nAreaBottom;
        cursorInside = win.PtInRect(Unit()->m_ptCursor) && Unit()->m_nCursorMode == 1;
    }
    // The lowest scale label stands above its line to stay inside the chart, so in a short pane
    // the label over it would come down onto its text: a label whose text would meet the text of
    // the one shown below it keeps its tick but shows no box and no text.
    const int textHeight = dc->GetTextExtent(CString(u"0")).cy;
    auto labels = [&](const CArray<CAV_AXIS_LABEL_ITEM, CAV_AXIS_LABEL_ITEM>& list, bool left) {
        // INT_MAX lets the first text through. With text 12 high, a lowest label at y = 200 has
        // its text from 187 on; one at 180 ends at 187 and is shown, one at 190 would end at 197
        // and is not.
        int shownTop = INT_MAX; // top of the text shown last, the labels going upwards
        for (INT_PTR i = 0; i < list.GetSize(); ++i) {
            const CAV_AXIS_LABEL_ITEM& l = list[i];
            if (l.nFlags == 0x80) {
                if (!cursorInside)
                    continue;
                CRect box =
                    left ? CRect(0, l.y - 6, m_nAreaLeft, l.y + 8) : CRect(l.x + 1, l.y - 6, client.right, l.y + 8);
                // The tag is drawn over the scale labels in white on its own colour and stays out
                // of the overlap test. The label colour is set back for the labels that may
                // follow.
                dc->FillSolidRect(&box, COLORREF(l.nColor));
                dc->SetTextColor(RGB(255, 255, 255));
                dc->DrawText(l.strText, &box, DT_SINGLELINE | DT_VCENTER | (left ? DT_RIGHT : DT_LEFT));
                dc->SetTextColor(m_crAxisLabel);
                continue;
            }
            if (!(l.nFlags & 0x01))
                continue;
            CRect box =
                left ? (i == 0 ? CRect(0, l.y - 14, m_nAreaLeft - 5, l.y) : CRect(0, l.y - 6, m_nAreaLeft - 5, l.y + 8))
                     : (i == 0 ? CRect(l.x + 6, l.y - 14, client.right, l.y)
                               : CRect(l.x + 6, l.y - 6, client.right, l.y + 8));
            const int textTop = box.top + (box.Height() - textHeight) / 2;
            if (textTop + textHeight <= shownTop) {
                dc->FillSolidRect(&box, selected ? kSelectedStrip : m_crAxisLabelBack);
                dc->DrawText(l.strText, &box, DT_SINGLELINE | DT_VCENTER | (left ? DT_RIGHT : DT_LEFT));
                shownTop = textTop;
            }
            if (left && i > 0) {
                dc->MoveTo(m_nAreaLeft - 1, l.y);
                dc->LineTo(m_nAreaLeft - 5, l.y);
            } else if (!left) {
                dc->MoveTo(m_nAreaRight + 1, box.bottom);
                dc->LineTo(m_nAreaRight + 5, box.bottom);
            }
        }
    };
    if (m_RightLabels.GetSize() > 0) {
        if (m_bLeftAxis)
            labels(m_LeftLabels, true);
        if (m_bRightAxis)
            labels(m_RightLabels, false);
    }
    dc->SelectObject(oldPen);
    dc->SelectObject(oldFont);
}

// Draws the help and close marks on every pane but the unit's current view. Their rectangles are
// worked out from the layout and stored at each paint, so they follow the plot when it is resized.
void CATTLineView::DrawPaneButtons(CDC* dc)
{
    if (!Unit() || Unit()->IsCurView(this))
        return;
    m_rcTitleHot[0] = RECT {m_nAreaRight - 10, 0, m_nAreaRight - 1, 10};
    m_rcTitleHot[1] = RECT {m_nAreaRight + 50, 1, m_nAreaRight + 59, 10};
    if (m_bmpHelp.GetSafeHandle()) {
        CDC src;
        src.CreateCompatibleDC(dc);
        CBitmap* old = src.SelectObject(&m_bmpHelp);
        // SRCPAINT joins the bitmap's bits to those on the DC by OR, so its black pixels let the
        // pane show through.
        dc->BitBlt(m_nAreaRight - 10, 0, 12, 12, &src, 0, 0, SRCPAINT);
        src.SelectObject(old);
    }
    CPen red(PS_SOLID, 1, RGB(255, 0, 0));
    CCommonFun::DrawClose(dc, CRect(m_rcTitleHot[1]), &red);
}

void CATTLineView::DrawFigures(CDC* dc)
{
    // In panes other than the current view the clip takes in the title strip, so figures may draw
    // up into it. The plot handed to them stays the same, so their scale does not change.
    const int top = Unit() && !Unit()->IsCurView(this) ? 0 : m_nAreaTop;
    RECT area {m_nAreaLeft, top, m_nAreaRight, m_nAreaBottom};
    if (area.right <= area.left || area.bottom <= area.top)
        return;
    CRgn clip;
    clip.CreateRectRgn(area.left, area.top, area.right, area.bottom);
    dc->SelectClipRgn(&clip);
    RECT plot {m_nAreaLeft, m_nAreaTop, m_nAreaRight, m_nAreaBottom};
    // Drawing tools of layer 1 are painted before the figures and so lie under them, those of
    // layer 2 after them. The tool at m_nSkipDrawFigure is left out, and a selected one also shows
    // its control nodes.
    auto tools = [&](BYTE layer) {
        for (INT_PTR i = 0; i < m_arrDrawFigures.GetSize(); ++i) {
            CBaseFigure* t = m_arrDrawFigures[i];
            if (t->m_byLayer != layer || int(i) == m_nSkipDrawFigure)
                continue;
            t->Paint(dc, &plot, t->m_nDrawMode);
            if (t->m_bSelected)
                t->DrawCtrlNodes(dc, 1);
        }
    };
    tools(1);
    for (INT_PTR i = 0; i < m_arrFigures.GetSize(); ++i)
        m_arrFigures[i]->Draw(this, dc, &plot, &m_arrFigures[i]->m_axis);
    if (Unit() && Unit()->m_pNote && Unit()->m_pNote->pPane == this && Unit()->m_pNote->pFigure) {
        // The note being typed shows where it was placed.
        KLINE_TEXTNOTE* note = Unit()->m_pNote;
        static_cast<CFigureText*>(note->pFigure)->m_strText = note->strText;
        note->pFigure->Paint(dc, &plot, 0);
    } else if (Unit() && Unit()->m_pNote && Unit()->m_pNote->pPane == this && m_nSelectedBar >= 0) {
        // A note without a figure of its own is written at the top of the plot beside the selected
        // bar.
        dc->SetTextColor(RGB(255, 255, 0));
        dc->SetBkMode(TRANSPARENT);
        dc->TextOut(BarToX(m_nSelectedBar), m_nAreaTop + 2, Unit()->m_pNote->strText);
    }
    tools(2);
    // The clip is taken off again so that the selection and the cross-hair, drawn next on the same
    // DC, are not bound by it.
    dc->SelectClipRgn(nullptr);
}

namespace {

// What a look is made of, folded as it comes into two independent 64-bit sums (with its length):
// the bars of every figure run to some hundred kilobytes, more than is worth keeping twice.
class LookSum
{
public:
    // The bytes are taken eight at a time, copied by memcpy because the data need not be aligned.
    // A rest of up to seven leaves the top byte of its word free, and its count goes there, so a
    // short rest differs from the same bytes padded with zeros.
    void Add(const void* data, size_t n)
    {
        const auto* p = static_cast<const unsigned char*>(data);
        m_length += n;
        for (; n >= 8; n -= 8, p += 8) {
            uint64_t w;
            std::memcpy(&w, p, 8);
            Word(w);
        }
        if (n > 0) {
            uint64_t w = 0;
            std::memcpy(&w, p, n);
            Word(w ^ (uint64_t(n) << 56));
        }
    }
    // The result is 24 bytes that may include zeros, so it must be compared as a whole string and
    // not as text. It is never empty, which sets it apart from the empty result of
    // LookBesideNewestBar.
    std::string Digest() const
    {
        std::string d(24, '\0');
        std::memcpy(d.data(), &m_a, 8);
        std::memcpy(d.data() + 8, &m_b, 8);
        std::memcpy(d.data() + 16, &m_length, 8);
        return d;
    }

private:
    // Each step can be undone for a known word: both factors are odd, and the shift and the
    // rotation lose no bits. Once two sums differ, equal words added later cannot make them equal
    // again.
    void Word(uint64_t w)
    {
        m_a = (m_a ^ w) * 0x9E3779B97F4A7C15ull;
        m_a ^= m_a >> 29;
        m_b = (m_b + w) * 0xC2B2AE3D27D4EB4Full;
        m_b = (m_b << 31) | (m_b >> 33);
    }
    uint64_t m_a = 0x243F6A8885A308D3ull, m_b = 0x13198A2E03707344ull, m_length = 0;
};

template <class T> void Put(LookSum& out, const T& v)
{
    // The bytes go in as they lie in memory, so a type that owns memory elsewhere would add its
    // pointer and not its content. The check stops such a type at compile time.
    static_assert(std::is_trivially_copyable_v<T>);
    out.Add(&v, sizeof v);
}

// The fields are named one by one. A field added to AXISPARAM that changes the picture must be
// added here too, or a change in it would go unnoticed.
void PutAxis(LookSum& out, const AXISPARAM& a)
{
    for (int v : {a.nBarCount, a.nLastVisible, a.nFirstVisible, a.nMaxY, a.nMinY, a.nScrollSpan, a.nStep, a.nBlankBars,
                  a.nMode, a.nUpper, a.nLower})
        Put(out, v);
    Put(out, a.dPitch);
    Put(out, a.fYScale);
}

void PutLabels(LookSum& out, const CArray<CAV_AXIS_LABEL_ITEM, CAV_AXIS_LABEL_ITEM>& labels)
{
    // The count and each text's length go in with the texts, so that "1", "23" and "12", "3" do
    // not give the same bytes. GetLength counts characters of two bytes.
    Put(out, labels.GetSize());
    for (INT_PTR i = 0; i < labels.GetSize(); ++i) {
        const CAV_AXIS_LABEL_ITEM& l = labels[i];
        for (int v : {l.x, l.y, l.nColor, l.nFlags, l.strText.GetLength()})
            Put(out, v);
        out.Add(l.strText.GetString(), size_t(l.strText.GetLength()) * 2);
    }
}

// Styles that draw each bar's values at that bar's place alone (a line from the bar before),
// or nothing; the base line is drawn at the first row's value.
bool DrawnBarByBar(BYTE style) { return style != 9 && style != 10; } // the Mike levels and the Kagi chart span the pane

} // namespace

// Sums up what shapes the pane apart from the newest bar. Two equal results, taken before and
// after new data, mean that the rest of the picture still holds and InvalidateNewestBar is enough.
// An empty result means that no such statement can be made, so two empty ones must not be taken as
// equal looks.
std::string CATTLineView::LookBesideNewestBar()
{
    CKLineWnd* unit = Unit();
    if (!unit || !GetSafeHwnd() || !IsWindowVisible() || m_arrFigures.GetSize() == 0)
        return {};
    // While the cross-hair, a drag, a range selection or a note is on the pane, the picture
    // depends on more than is summed here, so no look is given.
    if (m_bCrossShown || m_byMouseMode[0] || m_byMouseMode[1] || m_byMouseMode[2] || m_bPanning || m_bTimeBand ||
        m_nSkipDrawFigure >= 0 || (unit->m_bSelectMode && unit->m_bRangeSelect) ||
        (unit->m_pNote && unit->m_pNote->pPane == this))
        return {};
    // This index goes into the sum, so a bar that is added changes the look; only new values in
    // the same bar leave it equal.
    const int newest = int(unit->m_arrTimeAxis.GetSize()) - 1;
    if (newest < 0)
        return {};
    LookSum look;
    CRect client;
    GetClientRect(&client);
    for (int v : {int(client.right), int(client.bottom), m_nAreaLeft, m_nAreaTop, m_nAreaRight, m_nAreaBottom,
                  m_bLeftAxis, m_bRightAxis, newest, m_nSelectedBar, int(unit->m_pSelView == this),
                  int(unit->IsCurView(this)), int(unit->m_bSignalColor)})
        Put(look, v);
    PutAxis(look, AxisParam());
    PutLabels(look, m_TimeLabels);
    PutLabels(look, m_RightLabels);
    PutLabels(look, m_LeftLabels);
    const AXISPARAM& a = AxisParam();
    // The range starts one bar before the first visible one, because the line into that bar begins
    // there. It ends before the newest bar, whose values are meant to change without changing the
    // look.
    const int from = std::max(0, a.nFirstVisible - 1), to = std::min(a.nLastVisible, newest - 1);
    for (INT_PTR i = 0; i < m_arrFigures.GetSize(); ++i) {
        CATTFigure* f = m_arrFigures[i];
        const FENXIDATA_PROPERTY& p = f->m_property;
        for (int k = 0; k < 21; ++k)
            if (!DrawnBarByBar(p.byStyle[k]) || f->m_bSelected[k])
                return {};
        Put(look, f);
        Put(look, f->GetATT());
        Put(look, f->m_nBarCount);
        Put(look, f->m_pRows != nullptr);
        PutAxis(look, f->m_axis);
        Put(look, p.nBegin);
        Put(look, p.nEnd);
        Put(look, p.crColor);
        Put(look, p.byStyle);
        Put(look, p.byWidth);
        Put(look, p.byPenStyle);
        for (bool b : {p.bOverlay, p.bPriceValue, p.bHidden})
            Put(look, b);
        Put(look, p.bHollowRise);
        if (!f->m_pRows || !f->m_pBars)
            continue;
        // For style 4 the first row's value sets the base line across the pane, so it belongs to
        // the look even when that row is out of view. With fewer than two bars the first row is
        // the newest, and a change in it would touch the whole pane.
        for (int k = 0; k < 21; ++k)
            if (p.byStyle[k] == 4) {
                if (f->m_nBarCount < 2)
                    return {};
                Put(look, f->m_pRows[0].dLine[k]);
            }
        for (int x = from; x <= to; ++x) {
            const int d = f->GetDataIdxOfAxisTime(x);
            // The data index is added even when the figure has no row for this place on the time
            // axis, so a gap that opens or closes changes the look.
            Put(look, d);
            if (d < 0 || d >= f->m_nBarCount)
                continue;
            Put(look, f->m_pRows[d].dLine);
            Put(look, f->m_pBars[d]);
        }
    }
    const CArray<_SIG_TABLE, _SIG_TABLE>& signals = unit->m_arrSignals;
    Put(look, signals.GetSize());
    if (signals.GetSize() > 0)
        look.Add(signals.GetData(), size_t(signals.GetSize()) * sizeof(_SIG_TABLE));
    for (INT_PTR i = 0; i < m_arrDrawFigures.GetSize(); ++i) {
        CBaseFigure* t = m_arrDrawFigures[i];
        Put(look, t);
        for (int v : {t->m_nKind, int(t->m_byLayer), t->m_bSelected, t->m_bHighlighted, t->m_nDrawMode})
            Put(look, v);
        for (INT_PTR k = 0; k < t->m_arrPoints.GetSize(); ++k)
            Put(look, t->m_arrPoints[k]);
    }
    return look.Digest();
}

// Marks for repaint only the title strip and the part of the plot the newest bar can reach. It
// suits an update that left the look beside that bar unchanged. Without a unit, a figure or a
// window the whole pane is invalidated.
void CATTLineView::InvalidateNewestBar()
{
    CKLineWnd* unit = Unit();
    CATTFigure* f = m_arrFigures.GetSize() > 0 ? m_arrFigures[0] : nullptr;
    if (!unit || !f || !GetSafeHwnd()) {
        Invalidate(TRUE);
        return;
    }
    CRect client;
    GetClientRect(&client);
    // The figures are clipped to the plot below the titles: a part painted there goes over the
    // bars near the newest alone.
    CRect titles(0, 0, client.right, m_nAreaTop);
    InvalidateRect(&titles, TRUE);
    const int newest = int(unit->m_arrTimeAxis.GetSize()) - 1;
    RECT plot {m_nAreaLeft, m_nAreaTop, m_nAreaRight, m_nAreaBottom};
    // The line to the newest bar starts at the bar before; the newest bar's own marks reach
    // half a place and an arrow's or a sign's width to its left, wide pens half their width.
    int pen = 1;
    // The widest pen of all figures is used, since one region has to cover the newest bar in each
    // of them.
    for (INT_PTR i = 0; i < m_arrFigures.GetSize(); ++i)
        for (int k = 0; k < 21; ++k)
            pen = std::max(pen, int(m_arrFigures[i]->m_property.byWidth[k]));
    const double pitch = std::max(1.0, f->m_axis.dPitch);
    // With a pitch of 10 and the newest bar at 500, the bar before is at 490 and half a place to
    // the left is 495. The smaller one counts, less 8 and a pen of 1, so the region starts at 481.
    const int left =
        std::min(f->XFromValueX(newest - 1, &plot), f->XFromValueX(newest, &plot) - int(pitch / 2)) - 8 - pen;
    // A newest bar right of the plot is not in view. The title strip is already marked by then and
    // is all that needs a repaint.
    if (left > m_nAreaRight)
        return;
    CRect place(std::max(0, left), 0, m_nAreaRight + 1, m_nAreaBottom + 1);
    InvalidateRect(&place, TRUE);
}

void CATTLineView::DrawUnitSelection(CDC* dc)
{
    CKLineWnd* unit = Unit();
    if (!unit || !unit->m_bSelectMode || !unit->m_bRangeSelect || unit->m_pRangePane != this)
        return;
    DrawXorRect(dc, unit->m_rcSelect[0], unit->m_rcSelect[1], unit->m_rcSelect[2], unit->m_rcSelect[3]);
}

// XOR with the same pen and brush at the same corners undoes itself, so a second call takes the
// rectangle away. The corners are put in order first, so a drag in any direction gives the same
// rectangle.
void CATTLineView::DrawXorRect(CDC* dc, int x1, int y1, int x2, int y2)
{
    const int old = dc->SetROP2(R2_XORPEN);
    CPen* oldPen = dc->SelectObject(&m_penCross);
    CGdiObject* oldBrush = dc->SelectStockObject(DKGRAY_BRUSH);
    dc->Rectangle(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2));
    dc->SelectObject(oldPen);
    dc->SelectObject(oldBrush);
    dc->SetROP2(old);
}

void CATTLineView::DrawCrossHair(CDC* dc)
{
    // What is remembered is exactly what is on the DC: EraseCrossHair draws it once more.
    m_nCrossX = m_nCrossY = -1;
    // With no data, no selected bar or the cross-hair switched off, both remembered positions stay
    // at -1 and EraseCrossHair has nothing to undo.
    if (m_nBarCount <= 0 || !m_bCrossShown || m_nSelectedBar < 0)
        return;
    const int old = dc->SetROP2(R2_XORPEN);
    CPen* oldPen = dc->SelectObject(&m_penCross);
    const int x = BarToX(m_nSelectedBar);
    if (x >= m_nAreaLeft && x < m_nAreaRight) {
        dc->MoveTo(x, m_nAreaTop);
        dc->LineTo(x, m_nAreaBottom);
        m_nCrossX = x;
    }
    // The vertical line stands on the selected bar, while the horizontal one follows the cursor's
    // own height. It is drawn only for kind 0 and only with the cursor inside the plot.
    if (m_nCrossKind == 0 && Unit() && GetSafeHwnd()) {
        CPoint pt = Unit()->m_ptCursor;
        ScreenToClient(&pt);
        if (pt.y >= m_nAreaTop && pt.y < m_nAreaBottom && pt.x >= m_nAreaLeft && pt.x < m_nAreaRight) {
            dc->MoveTo(m_nAreaLeft, pt.y);
            dc->LineTo(m_nAreaRight, pt.y);
            m_nCrossY = pt.y;
        } else {
            m_nCrossY = -1;
        }
    }
    dc->SelectObject(oldPen);
    dc->SetROP2(old);
}

// Works from the remembered positions and not from the selected bar, which may have changed since.
// The plot's edges must still be those of the drawing, or parts of the lines would stay. Clearing
// the positions at the end makes a second call do nothing.
void CATTLineView::EraseCrossHair(CDC* dc)
{
    if (m_nCrossX < 0 && m_nCrossY < 0)
        return;
    const int old = dc->SetROP2(R2_XORPEN);
    CPen* oldPen = dc->SelectObject(&m_penCross);
    if (m_nCrossX >= 0) {
        dc->MoveTo(m_nCrossX, m_nAreaTop);
        dc->LineTo(m_nCrossX, m_nAreaBottom);
    }
    if (m_nCrossY >= 0) {
        dc->MoveTo(m_nAreaLeft, m_nCrossY);
        dc->LineTo(m_nAreaRight, m_nCrossY);
    }
    dc->SelectObject(oldPen);
    dc->SetROP2(old);
    m_nCrossX = m_nCrossY = -1;
}

// Moves the cross-hair without repainting the plot: the old lines are XORed away, the bar under
// the point is selected, and the new lines are drawn. The unit's m_ptCursor must already hold the
// new position, as the value tag and the horizontal line read it and not unitPt.
void CATTLineView::MoveCrossHair(CWnd* unit, CPoint unitPt)
{
    if (!GetSafeHwnd() || !unit)
        return;
    CPoint pt = unitPt;
    unit->ClientToScreen(&pt);
    ScreenToClient(&pt);
    CClientDC dc(this);
    // The old lines have to go before DrawCrossHair runs, since it overwrites the remembered
    // positions and they could no longer be erased.
    if (m_bPaintEnabled)
        EraseCrossHair(&dc);
    const int bar = IndexFromPoint(pt);
    bool crossed = false;
    // A point that meets no bar leaves the selection as it was, so the vertical line stays at the
    // last bar.
    if (bar >= 0) {
        crossed = bar != m_nSelectedBar;
        m_nSelectedBar = bar;
        m_nCursorX = BarToX(bar);
        m_bCrossShown = true;
    }
    if (crossed) {
        // The title shows the values at the selected bar: a new bar, a new title.
        BuildTitle();
        CRect band(m_nAreaLeft, 0, m_nAreaRight, m_nAreaTop);
        // No erase is asked for here or below, because PaintPane fills the background itself.
        InvalidateRect(&band, FALSE);
    }
    const bool inside = UpdateCursorTags();
    if (m_bPaintEnabled)
        DrawCrossHair(&dc);
    // The value tag is shown while the cursor is over the pane: repaint the strips it entered or left.
    bool wasInside = false;
    if (CKLineWnd* u = Unit()) {
        CRect wr;
        GetWindowRect(&wr);
        wr.bottom = wr.top + m_nAreaBottom;
        // The previous position tells whether the cursor has just left the pane. The strips then
        // need one more paint, which leaves the tag out.
        wasInside = wr.PtInRect(u->m_ptCursorPrev) != FALSE;
    }
    if (!inside && !wasInside)
        return;
    CRect client;
    GetClientRect(&client);
    if (m_nAreaLeft > client.left) {
        CRect left(client.left, client.top, m_nAreaLeft, client.bottom);
        InvalidateRect(&left, FALSE);
    }
    if (m_nAreaRight < client.right) {
        // The strips leave out the plot, so the repaint is clipped away from the lines just drawn
        // there and does not XOR them a second time. The column of the right axis line is left out
        // as well.
        CRect right(m_nAreaRight + 1, client.top, client.right, client.bottom);
        InvalidateRect(&right, FALSE);
    }
}
