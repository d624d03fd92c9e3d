// The indicators built on volume, on each bar's spread and on directional movement.
#include "indicalc/RowMath.h"
#include "indicalc/TechAnalysis.h"

using namespace indicalc;

namespace {

// Fills indicator rows computed from volume, bar spread and directional movement. The generators
// check their arguments, take rows from RawRows, compute in time order, and then describe the
// finished lines in pProp. Sliding windows add the entering bar and subtract the leaving one, so
// bars must arrive oldest first and both steps must value a bar alike. Values needed again later
// go to scratch columns, told apart within a generator by slot number. VrRows and AdxRows keep
// their row loops apart from the property handling and accept an arrow rule, which the generators
// here pass as null.
void Common(FENXIDATA_PROPERTY* pp, int scale, const char* format, bool zeroIsValue = true)
{
    pp->nScale = scale;
    // With false the flag keeps whatever the caller had set; it is not cleared here.
    if (zeroIsValue)
        pp->bZeroIsValue = true;
    SetFormat(pp, format);
}

} // namespace

void CTechAnalysis::GenerateVOL1(UNIKDATA* pData, FENXIDATA*& pRows, int n, FENXIDATA_PROPERTY* pProp)
{
    // The row pointer is assigned last in the condition, so rejected arguments leave the caller's
    // pRows untouched.
    if (!pData || n < 1 || !pProp || !(pRows = RawRows(n)))
        return;
    m_Buffer.ZeroBeyond(n);
    ForRows(pRows, n, [&](int i, double* l) { l[0] = Vol(pData[i]); });
    Publish(pProp, 0, n, 11);
    Common(pProp, 1, "%.0f");
}

void CTechAnalysis::GenerateVOL(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, int p2, FENXIDATA_PROPERTY* pProp)
{
    if (!pData || n < 1 || !pProp || !PeriodOk(p1) || !PeriodOk(p2) || !(pRows = RawRows(n)))
        return;
    m_Buffer.ZeroBeyond(n);
    // GetVolMA of both periods; volumes are integers, so running sums are the walk back
    int64_t s1 = 0, s2 = 0;
    // Both sums cover at most the last p1 or p2 bars. With p1 = 5, bar 5 adds itself and drops bar
    // 0, leaving bars 1 to 5.
    ForRows(pRows, n, [&](int i, double* l) {
        // Volume is read as an unsigned 32-bit count and widened to 64 bits, so the running sums
        // neither turn negative nor wrap when they add and subtract it.
        const int64_t v = (uint32_t)pData[i].volume;
        s1 += v;
        s2 += v;
        if (i >= p1)
            s1 -= (uint32_t)pData[i - p1].volume;
        if (i >= p2)
            s2 -= (uint32_t)pData[i - p2].volume;
        l[0] = (double)v;
        // Until a window is full the divisor is the number of bars seen. With p1 = 5, bar 2
        // divides by 3, and bar 5 and later divide by 5.
        Div2((double)s1, p1 <= i ? (double)p1 : (double)(i + 1), (double)s2, p2 <= i ? (double)p2 : (double)(i + 1),
             l[2], l[3]);
    });
    Publish(pProp, 0, n, 11);
    Publish(pProp, 2, n);
    Publish(pProp, 3, n);
    Common(pProp, 1, "%.0f");
}

namespace indicalc {

// Splits the volume of the last p1 bars into rising, falling and unchanged closes and writes 100
// times rising over falling, with half of the unchanged volume on each side. Rising 600, falling
// 200 and unchanged 100 give 650 / 250 * 100 = 260. Bar 0 has no earlier close and takes no part.
void VrRows(const UNIKDATA* pData, FENXIDATA* rows, int n, int p1, const ArrowRule* arrow)
{
    // volume of bars j in (i - p, i], by how bar j closed against bar j - 1
    int64_t up = 0, down = 0, same = 0;
    // Needs j >= 1. A negative v takes a bar out again: a mask is all ones or all zeros, so v
    // passes whole, sign included, into exactly one of the three sums.
    auto add = [&](int j, int64_t v) {
        // masks rather than branches: the direction of a close is not predictable
        const int64_t gt = -(int64_t)(pData[j].close > pData[j - 1].close);
        const int64_t lt = -(int64_t)(pData[j].close < pData[j - 1].close);
        up += v & gt;
        down += v & lt;
        same += v & ~(gt | lt);
    };
    ForRowsArrow(rows, n, pData, arrow, [&](int i, double* l) {
        if (i == 0)
            return;
        add(i, (int64_t)(uint32_t)pData[i].volume);
        // The test is strictly greater because bar 0 was never added. With p1 = 24, bar 1 is the
        // first to leave, at bar 25.
        if (i > p1)
            add(i - p1, -(int64_t)(uint32_t)pData[i - p1].volume);
        // The sums must be updated before this return; the early bars only fill the window. At bar
        // p1 it holds bars 1 to p1, the first full set of p1 comparisons.
        if (i < p1)
            return;
        const double u = (double)up, d = (double)down, m = (double)same;
        l[1] = u;
        l[2] = d;
        l[3] = m;
        const double den = d + m * 0.5;
        // nothing fell and nothing stayed: 0 rather than a division by 0
        l[0] = den == 0 ? 0.0 : (u + m * 0.5) / den * 100;
    });
}

} // namespace indicalc

void CTechAnalysis::GenerateVR(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, FENXIDATA_PROPERTY* pProp)
{
    if (!VrArgsOk(pData, n, p1) || !(pRows = RawRows(n)))
        return;
    m_Buffer.ZeroBeyond(n);
    VrRows(pData, pRows, n, p1, nullptr);
    // Here pProp may be null, in which case the rows are still filled and only the line
    // description is skipped.
    if (pProp) {
        // The start p1 matches the first bar for which VrRows writes a ratio.
        SetLine(pProp, 0, p1, n, 3);
        Common(pProp, 1, "%.0f", false);
    }
}

// Keeps a running total that starts at 0 on bar 0, whose own volume is not counted, and averages
// that total over p1 bars. Volume enters in units of 10000, so a rising bar of 25000 adds 2.5.
void CTechAnalysis::GenerateOBV(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, FENXIDATA_PROPERTY* pProp)
{
    if (!pData || n < 1 || !pProp || !PeriodOk(p1) || !(pRows = RawRows(n)))
        return;
    double* obv = Col(0, n);
    RunMa ma(p1);
    double o = 0;
    ForRows(pRows, n, [&](int i, double* l) {
        if (i > 0) {
            // an unchanged close counts as a rise
            const double v = Vol(pData[i]);
            o = o + (pData[i].close >= pData[i - 1].close ? v : -v) / 10000;
        }
        // The total is stored before Step, which receives the column along with the new value.
        obv[i] = o;
        l[1] = ma.Step(i, o, obv);
        l[0] = o;
        l[2] = ma.s;
    });
    SetLine(pProp, 0, 1, n, 3);
    Common(pProp, 1, "%.2f");
}

// Multiplies the relative move of the bar's midpoint by average volume over volume and by spread
// over average spread, then smooths twice. A midpoint move of 1 percent, average volume 2000
// against 1000, and spread 20 against 10 give 100 * 1 * 2 * 20 / 10 = 400.
void CTechAnalysis::GenerateEMV2(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, int p2, FENXIDATA_PROPERTY* pProp)
{
    if (!pData || n < 1 || !pProp || !PeriodOk(p1) || !PeriodOk(p2) || !(pRows = RawRows(n)))
        return;
    m_Buffer.ZeroBeyond(n);
    double* range = Col(0, n);
    double* raw = Col(1, n);
    double* emv = Col(2, n);
    RunMa maRange(p1), maRaw(p1), maEmv(p2);
    int64_t sv = 0; // GetVolMA's window of volumes, the first bar's counted as 0
    ForRows(pRows, n, [&](int i, double* l) {
        double ratio = 0, r;
        const double rg = i == 0 ? 0.0 : (double)((int64_t)pData[i].high - pData[i].low);
        range[i] = rg;
        const double avgRange = maRange.Step(i, rg, range);
        const int64_t vol = i == 0 ? 0 : (uint32_t)pData[i].volume;
        sv += vol;
        // Bar 0 went in as 0, so it must come out as 0. Subtracting its real volume would leave
        // the sum wrong for the rest of the series.
        if (i >= p1)
            sv -= i - p1 == 0 ? 0 : (uint32_t)pData[i - p1].volume;
        if (i == 0) {
            r = avgRange;
        } else {
            // The divisor still counts bar 0, although its volume is 0: a volume of 1000 on bar 1
            // gives an average of 500.
            const double vma = p1 <= i ? (double)sv / p1 : (double)sv / (i + 1);
            const UNIKDATA& b = pData[i];
            const UNIKDATA& a = pData[i - 1];
            const int64_t hl = (int64_t)b.high + b.low;
            double v, mid;
            // a bar without volume has neither ratio nor movement
            Div2(vma, (double)vol, (double)(hl - a.high - a.low) * 100, (double)hl, v, mid);
            // The divisions above have already run, possibly with a zero divisor, so an infinite
            // or NaN result must be replaced here before r uses it.
            if (vol == 0)
                v = 0.0;
            if (hl == 0)
                mid = 0.0;
            ratio = v;
            r = avgRange != 0 ? 100 * mid * v * (double)((int64_t)b.high - b.low) / avgRange : 0.0;
        }
        raw[i] = r;
        const double e = maRaw.Step(i, r, raw);
        emv[i] = e;
        const double ea = maEmv.Step(i, e, emv);
        l[0] = (double)vol;
        l[1] = ratio;
        l[2] = maEmv.s;
        l[3] = r;
        l[4] = e;
        l[5] = ea;
    });
    SetLine(pProp, 4, p1, n, 3);
    SetLine(pProp, 5, p2, n, 3);
    Common(pProp, 100, "%.2f");
}

// Takes the change of the midpoint times the bar's spread over its volume, sums that over p1 bars
// and averages the sum over p2. A midpoint going from 100 to 102 with spread 6 and volume 4
// contributes 2 * 6 / 4 = 3.
void CTechAnalysis::GenerateEMV(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, int p2, FENXIDATA_PROPERTY* pProp)
{
    if (!pData || n < 1 || !pProp || !PeriodOk(p1) || !PeriodOk(p2) || !(pRows = RawRows(n)))
        return;
    double* mid = Col(0, n);
    double* box = Col(1, n);
    double* emv = Col(2, n);
    for (int i = 0; i < n; ++i)
        mid[i] = (double)((int64_t)pData[i].high + pData[i].low) * 0.5;
    for (int i = 0; i < n; ++i) {
        const UNIKDATA& b = pData[i];
        const double range = (double)((int64_t)b.high - b.low);
        // Bar 0 has no earlier midpoint and is measured from 0: high 12 and low 8 give 4 * 10 = 40
        // before the division by volume.
        const double x = i == 0 ? range * mid[0] : (mid[i] - mid[i - 1]) * range;
        // a bar without volume moves nothing
        box[i] = b.volume == 0 ? 0.0 : x / Vol(b);
    }
    WinSumDirect(box, n, p1, emv);
    RunMa ma(p2);
    ForRows(pRows, n, [&](int i, double* l) {
        l[5] = ma.Step(i, emv[i], emv);
        l[1] = mid[i];
        l[2] = ma.s;
        l[4] = emv[i];
    });
    SetLine(pProp, 4, p1, n, 3);
    SetLine(pProp, 5, p2, n, 3);
    Common(pProp, 100, "%.2f");
}

// Weights volume by the signed share of the spread between open and close, then sums over p1 bars.
// Open 100, close 104, high 106, low 98 and volume 1000 give 1000 * 4 / 8 = 500; a close below the
// open gives a negative weight.
void CTechAnalysis::GenerateWVAD(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, FENXIDATA_PROPERTY* pProp)
{
    if (!pData || n < 1 || !pProp || !PeriodOk(p1) || !(pRows = RawRows(n)))
        return;
    m_Buffer.ZeroBeyond(n);
    double* w = Col(0, n);
    double* s = Col(1, n);
    for (int i = 0; i < n; ++i) {
        const UNIKDATA& b = pData[i];
        const int64_t range = (int64_t)b.high - b.low;
        // a bar without range carries no weight
        w[i] = range == 0 ? 0.0 : Vol(b) * (double)((int64_t)b.close - b.open) / (double)range;
    }
    WinSumDirect(w, n, p1, s);
    ForRows(pRows, n, [&](int i, double* l) {
        l[1] = w[i];
        // Before the window is full this column holds the bar's plain spread instead of a sum.
        // With p1 = 24 the first real sum is on bar 23, which is why the line below starts at p1 -
        // 1.
        l[2] = i >= p1 - 1 ? s[i] : (double)((int64_t)pData[i].high - pData[i].low);
    });
    SetLine(pProp, 2, p1 - 1, n, 3);
    Common(pProp, 100, "%.2f");
}

// Accumulates volume weighted by where the close lies against the middle of the bar, then takes
// the a-bar average of the total minus its b-bar average. High 110, low 90, close 105 and volume
// 1000 add 1000 * 10 / 200 = 50. The c-bar average smooths the difference.
void CTechAnalysis::GenerateChaikin(UNIKDATA* pData, FENXIDATA*& pRows, int n, int a, int b, int c,
                                    FENXIDATA_PROPERTY* pProp)
{
    if (!pData || n < 1 || !pProp || !PeriodOk(a) || !PeriodOk(b) || !PeriodOk(c) || !(pRows = RawRows(n)))
        return;
    double* acc = Col(0, n);
    double* osc = Col(1, n);
    RunMa maA(a), maB(b), maOsc(c);
    double prev = 0;
    ForRows(pRows, n, [&](int i, double* l) {
        const UNIKDATA& d = pData[i];
        const int64_t hl = (int64_t)d.high + d.low;
        // the denominator is high + low; a bar at 0 adds nothing
        const double t = hl == 0 ? 0.0 : Vol(d) * (double)(2 * (int64_t)d.close - d.high - d.low) / (double)hl;
        // The running total is stored before both averages step, since they are handed the same
        // column.
        acc[i] = prev = i == 0 ? t : prev + t;
        const double fa = maA.Step(i, prev, acc);
        const double fb = maB.Step(i, prev, acc);
        const double o = fa - fb;
        osc[i] = o;
        l[2] = maOsc.Step(i, o, osc);
        l[1] = o;
        // the oscillator's window sum, as the running sum of its average leaves it
        l[3] = maOsc.s;
        l[4] = fa;
        l[5] = fb;
    });
    SetLine(pProp, 0, 0, n, 4);
    // The difference needs the longer of the two windows, and its average needs c bars more: 3, 10
    // and 14 give starts of 10 and 24.
    SetLine(pProp, 1, std::max(a, b), n, 3);
    SetLine(pProp, 2, std::max(a, b) + c, n, 3);
    Common(pProp, 1, "%.2f");
}

// Builds two ratios of window sums, times 100: high minus open against open minus low in column 9,
// and the same with the previous close instead of the open in column 8. Sums of 30 and 20 give
// 150. Early bars use the bars seen so far.
void CTechAnalysis::GenerateBRAR(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, FENXIDATA_PROPERTY* pProp)
{
    if (!pData || n < 1 || !pProp || !PeriodOk(p1) || !(pRows = RawRows(n)))
        return;
    m_Buffer.ZeroBeyond(n);
    int64_t s0 = 0, s4 = 0, s1 = 0, s5 = 0;
    // The differences are not held at 0: a low above the previous close makes t5 negative. Leaving
    // bars are recomputed here too, so bar 0 goes out with the same substitute it came in with.
    auto terms = [&](int i, int64_t& t0, int64_t& t4, int64_t& t1, int64_t& t5) {
        const UNIKDATA& d = pData[i];
        // the first bar has no close before it: its own open stands in
        const int64_t prevClose = i == 0 ? d.open : pData[i - 1].close;
        t0 = (int64_t)d.high - d.open;
        t4 = (int64_t)d.open - d.low;
        t1 = d.high - prevClose;
        t5 = prevClose - d.low;
    };
    ForRows(pRows, n, [&](int i, double* l) {
        int64_t t0, t4, t1, t5;
        // The leaving bar is handled first because both calls share t0 to t5, and the rows written
        // below need the entering bar's values.
        if (i >= p1) {
            terms(i - p1, t0, t4, t1, t5);
            s0 -= t0, s4 -= t4, s1 -= t1, s5 -= t5;
        }
        terms(i, t0, t4, t1, t5);
        s0 += t0, s4 += t4, s1 += t1, s5 += t5;
        l[0] = (double)t0;
        l[4] = (double)t4;
        l[1] = (double)t1;
        l[5] = (double)t5;
        const double d0 = (double)s0, d4 = (double)s4, d1 = (double)s1, d5 = (double)s5;
        l[2] = d0;
        l[6] = d4;
        l[3] = d1;
        l[7] = d5;
        double q9, q8;
        Div2(d0, d4, d1, d5, q9, q8);
        // a window without spread on one side: 0 rather than a division by 0
        l[9] = s4 == 0 ? 0.0 : q9 * 100;
        l[8] = s5 == 0 ? 0.0 : q8 * 100;
    });
    SetLine(pProp, 8, 0, n, 3);
    SetLine(pProp, 9, 0, n, 3);
    Common(pProp, 1, "%.2f");
}

// Compares how far highs rise above, and lows fall below, the previous bar's mean of high, low and
// close. The ratio of the two p1-bar sums times 100 is averaged over four periods; sums of 300 and
// 240 give 125.
void CTechAnalysis::GenerateCR(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, int a, int b, int c, int d,
                               FENXIDATA_PROPERTY* pProp)
{
    if (!pData || n < 1 || !pProp || !PeriodOk(p1) || !PeriodOk(a) || !PeriodOk(b) || !PeriodOk(c) || !PeriodOk(d) ||
        !(pRows = RawRows(n)))
        return;
    m_Buffer.ZeroBeyond(n);
    double* m = Col(0, n);
    double* t1 = Col(1, n);
    double* t2 = Col(2, n);
    double* s1 = Col(3, n);
    double* s2 = Col(4, n);
    double* cr = Col(5, n);
    // Bar 0 has no bar before it and the loop starts at 1. The loop also stops short of the last
    // bar's mean, so that entry is set to 0; with n = 1 these lines alone fill the columns.
    t1[0] = t2[0] = 0;
    m[n - 1] = 0;
    for (int i = 1; i < n; ++i) {
        const UNIKDATA& q = pData[i - 1];
        const double mm = (double)((int64_t)q.high + q.low + q.close) / 3;
        m[i - 1] = mm;
        // not bounded below by 0
        t1[i] = pData[i].high - mm;
        t2[i] = mm - pData[i].low;
    }
    WinSumDirect(t1, n, p1, s1);
    WinSumDirect(t2, n, p1, s2);
    for (int i = 0; i < n; ++i)
        cr[i] = s2[i] == 0 ? 0.0 : s1[i] / s2[i] * 100;
    RunMa maA(a), maB(b), maC(c), maD(d);
    ForRows(pRows, n, [&](int i, double* l) {
        const double x = cr[i];
        // The mean is stored under its own bar, while t2 on the same row was measured against the
        // mean of the bar before.
        l[0] = m[i];
        l[2] = t2[i];
        l[3] = s1[i];
        l[4] = s2[i];
        l[5] = x;
        l[6] = maA.Step(i, x, cr);
        l[7] = maB.Step(i, x, cr);
        l[8] = maC.Step(i, x, cr);
        l[9] = maD.Step(i, x, cr);
        l[1] = maD.s;
    });
    SetLine(pProp, 5, p1, n, 3);
    const int p[4] = {a, b, c, d};
    // The start is added in 64 bits and held to the int range, so large periods cannot overflow.
    // With p1 = 26 and a = 10 the line starts at 36.
    for (int k = 0; k < 4; ++k)
        SetLine(pProp, 6 + k, qv::SaturateCast<int>((int64_t)p1 + p[k]), n, 3);
    Common(pProp, 1, "%.2f");
}

// Adds up a signed swing per bar and averages the total over p1 bars. The total starts at 0, as
// bar 0 has nothing to be compared with.
void CTechAnalysis::GenerateASI(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, FENXIDATA_PROPERTY* pProp)
{
    if (!pData || n < 1 || !pProp || !PeriodOk(p1) || !(pRows = RawRows(n)))
        return;
    m_Buffer.ZeroBeyond(n);
    double* asi = Col(0, n);
    RunMa ma(p1);
    double acc = 0;
    ForRows(pRows, n, [&](int i, double* l) {
        if (i > 0) {
            const UNIKDATA& b = pData[i];
            const UNIKDATA& q = pData[i - 1];
            const double A = std::fabs((double)b.high - q.close);
            const double B = std::fabs((double)b.low - q.close);
            const double D = std::fabs((double)b.high - q.low);
            const double E = std::fabs((double)q.close - q.open);
            double R;
            // The largest of the three distances selects the formula. A = 8, B = 2, D = 11 and E =
            // 2 take the last branch: R = 11 + 0.5 = 11.5. With K = 8 and X = 9.5 the swing is 16
            // * 9.5 / 11.5 * 8 / 10000, about 0.0106.
            if (A >= B && A >= D)
                R = A + B / 2 + E / 4;
            else if (B >= A && B >= D)
                R = B + A / 2 + E / 4;
            else
                R = D + E / 4;
            const double K = std::max(A, B);
            const double X = ((double)b.close - q.close) + ((double)b.close - b.open) / 2 + ((double)q.close - q.open);
            // a bar that does not move against the one before swings nothing
            const double si = R == 0 ? 0.0 : 16 * X / R * K / 10000;
            acc = acc + si;
            l[0] = (double)b.close - q.close;
            l[1] = (double)b.close - b.open;
            l[2] = (double)q.close - q.open;
            l[3] = R;
            l[4] = K;
            l[5] = X;
        }
        asi[i] = acc;
        l[7] = ma.Step(i, acc, asi);
        l[6] = acc;
        l[8] = ma.s;
    });
    Publish(pProp, 6, n);
    Publish(pProp, 7, n);
    Common(pProp, 1, "%.02f");
}

// Smooths the spread exponentially, smooths the result again, and sums the ratio of the two times
// 100 over p1 bars. While both smoothings agree each bar contributes 100, so 25 bars give 2500.
void CTechAnalysis::GenerateMASS(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, int p2, FENXIDATA_PROPERTY* pProp)
{
    if (!pData || n < 1 || !pProp || !PeriodOk(p1) || !PeriodOk(p2) || !(pRows = RawRows(n)))
        return;
    double* range = Col(0, n);
    double* e1 = Col(1, n);
    double* e2 = Col(2, n);
    double* ratio = Col(3, n);
    double* mass = Col(4, n);
    for (int i = 0; i < n; ++i)
        range[i] = (double)((int64_t)pData[i].high - pData[i].low);
    // both smoothings in one pass: their divisions overlap
    {
        const double div = (double)p2 + 1;
        // Both smoothings start from the first spread, so the ratio begins at 100 unless that
        // spread is 0.
        double a = range[0], b = range[0];
        e1[0] = a;
        e2[0] = b;
        for (int i = 1; i < n; ++i) {
            // With p2 = 9 the new spread weighs 2 / 10: a previous 10 and a spread of 20 give (40
            // + 80) / 10 = 12. The next line smooths this new a, so the two must stay in order.
            a = (2 * range[i] + a * (p2 - 1)) / div;
            b = (2 * a + b * (p2 - 1)) / div;
            e1[i] = a;
            e2[i] = b;
        }
    }
    for (int i = 0; i < n; ++i)
        ratio[i] = e2[i] == 0 ? 0.0 : e1[i] / e2[i] * 100;
    WinSumDirect(ratio, n, p1, mass);
    WriteLines(pRows, n, {{0, mass}, {1, range}, {2, e1}, {3, e2}, {4, ratio}});
    SetLine(pProp, 0, p1 + p2, n, 3);
    Common(pProp, 100, "%.2f");
}

namespace indicalc {

// Sums true range and directional movement over p1 bars in exact integers, turns them into two
// percentages, and averages their relative distance over p2 bars. With dmi set, column 11 also
// gets the mean of the current average and the one p2 bars earlier.
void AdxRows(const UNIKDATA* pData, FENXIDATA* rows, int n, int p1, int p2, bool dmi, const ArrowRule* arrow)
{
    int64_t* tr = Int64Col(0, n);
    int64_t* pdm = Int64Col(1, n);
    int64_t* mdm = Int64Col(2, n);
    double* dx = Col(3, n);
    double* adx = Col(4, n);
    // Bar 0 is skipped by the loop's calculation but leaves the window at bar p1, where these
    // zeros are subtracted.
    tr[0] = pdm[0] = mdm[0] = 0;
    int64_t str = 0, spd = 0, smd = 0;
    RunMa ma(p2);
    ForRowsArrow(rows, n, pData, arrow, [&](int i, double* l) {
        double x = 0;
        if (i > 0) {
            const UNIKDATA& b = pData[i];
            const UNIKDATA& q = pData[i - 1];
            const int64_t up = std::max<int64_t>((int64_t)b.high - q.high, 0);
            const int64_t down = std::max<int64_t>((int64_t)q.low - b.low, 0);
            // Only the larger move counts. A high up 5 with a low down 3 gives 5 and 0; equal
            // moves give 0 on both sides.
            pdm[i] = up > down ? up : 0;
            mdm[i] = down > up ? down : 0;
            const int64_t hl = (int64_t)b.high - b.low;
            const int64_t hc = (int64_t)b.high - q.close;
            const int64_t lc = (int64_t)b.low - q.close;
            tr[i] = std::max({hl < 0 ? -hl : hl, hc < 0 ? -hc : hc, lc < 0 ? -lc : lc});
            str += tr[i], spd += pdm[i], smd += mdm[i];
            if (i >= p1)
                str -= tr[i - p1], spd -= pdm[i - p1], smd -= mdm[i - p1];
            const double dtr = (double)str, dpd = (double)spd, dmd = (double)smd;
            l[0] = (double)tr[i];
            l[1] = (double)pdm[i];
            l[2] = (double)mdm[i];
            l[3] = dtr;
            l[4] = dpd;
            l[5] = dmd;
            double pdi, mdi;
            Div2(dpd * 100, dtr, dmd * 100, dtr, pdi, mdi);
            // Replaces the results of a division by 0 before they reach x, where a NaN would
            // spread into the averages.
            if (str == 0)
                pdi = mdi = 0.0;
            l[6] = pdi;
            l[8] = mdi;
            // Percentages of 30 and 10 give 20 * 100 / 40 = 50.
            x = pdi + mdi != 0 ? std::fabs(pdi - mdi) * 100 / (pdi + mdi) : 0.0;
        }
        dx[i] = x;
        const double a = ma.Step(i, x, dx);
        adx[i] = a;
        l[7] = ma.s;
        l[9] = x;
        l[10] = a;
        // Reads a stored average from p2 bars back, so adx must be filled for all bars, early ones
        // included. With p2 = 6, bar 20 uses bars 14 and 20.
        if (dmi && i >= p2)
            l[11] = (adx[i - p2] + a) * 0.5;
    });
}

} // namespace indicalc

void CTechAnalysis::GenerateADX(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, int p2, FENXIDATA_PROPERTY* pProp)
{
    if (!AdxArgsOk(pData, n, p1, p2) || !(pRows = RawRows(n)))
        return;
    m_Buffer.ZeroBeyond(n);
    AdxRows(pData, pRows, n, p1, p2, false, nullptr);
    if (pProp) {
        SetLine(pProp, 6, p1, n, 3);
        SetLine(pProp, 8, p1, n, 3);
        // The average starts p2 bars after the percentages it is built from: 14 and 6 give 20.
        SetLine(pProp, 10, p1 + p2, n, 3);
        Common(pProp, 1, "%.2f");
    }
}

void CTechAnalysis::GenerateDMI(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, int p2, FENXIDATA_PROPERTY* pProp)
{
    if (!AdxArgsOk(pData, n, p1, p2) || !(pRows = RawRows(n)))
        return;
    m_Buffer.ZeroBeyond(n);
    AdxRows(pData, pRows, n, p1, p2, true, nullptr);
    // As in GenerateADX, a null pProp skips only the line descriptions.
    if (pProp) {
        SetLine(pProp, 6, p1, n, 3);
        SetLine(pProp, 8, p1, n, 3);
        SetLine(pProp, 10, p1 + p2, n, 3);
        Common(pProp, 1, "%.2f");
        SetLine(pProp, 11, p1 + p2 + 1, n, 3);
    }
}
