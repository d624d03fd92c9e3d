// The indicators on the price scale: price chart, averages, life lines, channel and bands.
#include <new>

#include "indicalc/RowMath.h"
#include "indicalc/SignalMath.h"
#include "indicalc/TechAnalysis.h"

using namespace indicalc;

namespace {

// Simple averages of the close into lines 1..m, line 0 left with the last average's sums.
void SimpleAverages(const UNIKDATA* d, FENXIDATA* rows, int n, const int* p, int m, FENXIDATA_PROPERTY* pp)
{
    // The columns hold one block and are reused for each, so memory stays small however long the
    // series is. The run objects are declared outside the block loop because a window reaches back
    // across a block's start.
    const int cap = std::min(n, kBlockRows);
    double* sum = Col(0, cap);
    double* avg[5];
    // Unused slots get period 1 just to be constructible; the loops stop at m, so those runs are
    // never started.
    MaCloseRun run[5] = {MaCloseRun(p[0]), MaCloseRun(m > 1 ? p[1] : 1), MaCloseRun(m > 2 ? p[2] : 1),
                         MaCloseRun(m > 3 ? p[3] : 1), MaCloseRun(m > 4 ? p[4] : 1)};
    for (int k = 0; k < m; ++k)
        avg[k] = Col(k + 1, cap);
    // Indexes in the columns count from the block's start, while the runs take absolute bar
    // numbers. Hence the rows pointer is moved to from before the scatter.
    ForBlocks(n, [&](int from, int to) {
        // Only the last period passes the sum column. If the others passed it too, they would
        // write sums that the next run overwrites.
        for (int k = 0; k < m; ++k)
            run[k].Run(d, from, to, k == m - 1 ? sum : nullptr, avg[k]);
        FENXIDATA* r = rows + from;
        const int len = to - from;
        switch (m) {
        case 1: ScatterZeroN(r, len, {{0, sum}, {1, avg[0]}}); break;
        case 2: ScatterZeroN(r, len, {{0, sum}, {1, avg[0]}, {2, avg[1]}}); break;
        case 3: ScatterZeroN(r, len, {{0, sum}, {1, avg[0]}, {2, avg[1]}, {3, avg[2]}}); break;
        // The callers pass 1, 2, 3 or 5 averages, so the default is the five-line case. A new
        // count needs its own case, because this branch reads all five column pointers.
        default:
            ScatterZeroN(r, len, {{0, sum}, {1, avg[0]}, {2, avg[1]}, {3, avg[2]}, {4, avg[3]}, {5, avg[4]}});
            break;
        }
    });
    if (pp) {
        // A window of p closes is first full at row p - 1: with period 5 that is row 4, which
        // covers rows 0 to 4.
        for (int k = 0; k < m; ++k)
            SetLine(pp, k + 1, p[k] - 1, n, 3);
        pp->nScale = 10000;
    }
}

// sw = sv == 0 ? 0 : sw / sv x 10000, two rows at a time.
void WeightedMean(double* sw, const double* sv, int n)
{
    int i = 0;
#ifdef __SSE2__
    const __m128d zero = _mm_setzero_pd();
    const __m128d k = _mm_set1_pd(10000);
    // The bound i + 1 < n keeps the pair load inside the arrays; with n = 5 the pairs start at
    // rows 0 and 2, and row 4 is left to the scalar loop.
    for (; i + 1 < n; i += 2) {
        const __m128d d = _mm_loadu_pd(sv + i);
        const __m128d r = _mm_mul_pd(_mm_div_pd(_mm_loadu_pd(sw + i), d), k);
        // The division has already produced an infinity or a NaN where the divisor is 0. The
        // compare gives all ones in that lane, and and-not turns it into 0 while the other lane
        // keeps its quotient.
        _mm_storeu_pd(sw + i, _mm_andnot_pd(_mm_cmpeq_pd(d, zero), r));
    }
#endif
    // Takes the odd last row, or every row when SSE2 is not available, and must give the same
    // result as the pair loop: sw = 6 and sv = 3 become 20000 in both.
    for (; i < n; ++i)
        sw[i] = sv[i] == 0 ? 0.0 : sw[i] / sv[i] * 10000;
}

// The generators test this before they call RawRows, so a rejected period returns with pRows as
// the caller passed it and nothing allocated.
bool PeriodsOk(const int* p, int m)
{
    for (int k = 0; k < m; ++k)
        if (!PeriodOk(p[k]))
            return false;
    return true;
}

} // namespace

// Gives the caller two results, a copy of the bars and the rows, and sets pCopy and nCopy only
// once both allocations have succeeded. The copy comes from new[], so whoever takes it over must
// release it with delete[]. Unlike the simple averages, this one refuses to run without pProp.
void CTechAnalysis::GenerateKLINE(UNIKDATA* pData, int n, UNIKDATA*& pCopy, int& nCopy, FENXIDATA*& pRows,
                                  FENXIDATA_PROPERTY* pProp, ATP_KLINE*, const char*, LONG)
{
    if (!pData || n < 1 || !pProp)
        return;
    // The nothrow form reports failure as null, which the next line tests; plain new would throw
    // instead.
    UNIKDATA* copy = new (std::nothrow) UNIKDATA[(size_t)n];
    if (!copy)
        return;
    // If this fails, pRows has become null, and the copy must be deleted here because the caller
    // has not been given it yet.
    FENXIDATA* rows = RawRows(n);
    pRows = rows;
    if (!rows) {
        delete[] copy;
        return;
    }
    pCopy = copy;
    nCopy = n;
    // the copy is taken in the same pass as the rows
    for (int i = 0; i < n; ++i) {
        double* l = ZeroRow(rows[i]);
        const UNIKDATA b = pData[i];
        copy[i] = b;
        l[0] = b.open;
        l[1] = b.high;
        l[2] = b.low;
        l[3] = b.close;
        l[4] = b.date;
        l[5] = b.time;
        l[6] = Vol(b);
    }
    Publish(pProp, 0, n, 2);
    for (int k = 1; k <= 3; ++k)
        Publish(pProp, k, n, 1);
    pProp->nScale = 10000;
    SetFormat(pProp, "%.2f");
    pProp->bPriceValue = true;
    // Cleared explicitly, so a property block that was used for another indicator does not carry
    // these flags over.
    pProp->bOverlay = pProp->bVolume = pProp->bHidden = pProp->bZeroIsValue = false;
    pProp->bHollowRise = 1;
}

// The conditions run from left to right and RawRows comes last, so memory is requested only for
// valid arguments; if it fails, pRows is null. pProp may be null, in which case the rows are still
// filled.
void CTechAnalysis::GenerateMA1(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, FENXIDATA_PROPERTY* pProp, LONG)
{
    const int p[1] = {p1};
    if (!pData || n < 1 || !PeriodsOk(p, 1) || !(pRows = RawRows(n)))
        return;
    SimpleAverages(pData, pRows, n, p, 1, pProp);
}

void CTechAnalysis::GenerateMA2(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, int p2, FENXIDATA_PROPERTY* pProp,
                                LONG)
{
    const int p[2] = {p1, p2};
    if (!pData || n < 1 || !PeriodsOk(p, 2) || !(pRows = RawRows(n)))
        return;
    SimpleAverages(pData, pRows, n, p, 2, pProp);
}

void CTechAnalysis::GenerateMA3(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, int p2, int p3,
                                FENXIDATA_PROPERTY* pProp, LONG)
{
    const int p[3] = {p1, p2, p3};
    if (!pData || n < 1 || !PeriodsOk(p, 3) || !(pRows = RawRows(n)))
        return;
    SimpleAverages(pData, pRows, n, p, 3, pProp);
}

void CTechAnalysis::GenerateMA5(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, int p2, int p3, int p4, int p5,
                                FENXIDATA_PROPERTY* pProp, LONG)
{
    const int p[5] = {p1, p2, p3, p4, p5};
    if (!pData || n < 1 || !PeriodsOk(p, 5) || !(pRows = RawRows(n)))
        return;
    SimpleAverages(pData, pRows, n, p, 5, pProp);
}

// Each average is recursive, L = close / p + L' x (p - 1) / p, and needs only its previous value.
// That is why prev replaces the window sums used by SimpleAverages. pProp is required here.
void CTechAnalysis::GenerateSMA(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, int p2, int p3, int p4, int p5,
                                FENXIDATA_PROPERTY* pProp, LONG)
{
    const int p[5] = {p1, p2, p3, p4, p5};
    if (!pData || n < 1 || !pProp || !PeriodsOk(p, 5) || !(pRows = RawRows(n)))
        return;
    // The five averages run in one pass so that their divisions, each waiting on the bar
    // before, overlap.
    double prev[5];
    {
        double* l = ZeroRow(pRows[0]);
        // The first close seeds all five averages, so row 0 already has values and there is no
        // warm-up stretch of zeros.
        for (int k = 0; k < 5; ++k)
            l[k + 1] = prev[k] = pData[0].close;
    }
    for (int i = 1; i < n; ++i) {
        double* l = ZeroRow(pRows[i]);
        const int c = pData[i].close;
        for (int k = 0; k < 5; ++k) {
            // Both operands of the division below are int, so it truncates before the cast. With
            // period 5 and a constant close of 10007 the quotient is 2001, the next average is
            // 2001 + 10007 x 4 / 5 = 10006.6, and the line settles towards 10005. Dividing as
            // double would change every later row.
            const int pk = p[k];
            // the new-value term is an integer quotient
            const double q = (double)(c / pk);
            l[k + 1] = prev[k] = q + prev[k] * (pk - 1) / pk;
        }
    }
    for (int k = 1; k <= 5; ++k)
        Publish(pProp, k, n);
    pProp->nScale = 10000;
    pProp->bOverlay = true;
}

namespace {
// (L' x (p - 1) + 2 x close) / (p + 1), all in doubles.
void ExpAverage(const UNIKDATA* d, int n, int p, double* dst)
{
    // Seeding with the first close gives row 0 a value of its own and needs n to be at least 1,
    // which the caller checks.
    double prev = dst[0] = d[0].close;
    // The close is widened before it is doubled, since twice a large int could overflow. With p =
    // 3, a previous value of 100 and a close of 200, the result is (100 x 2 + 400) / 4 = 150; with
    // p = 1 it is the close itself.
    for (int i = 1; i < n; ++i)
        dst[i] = prev = (prev * (p - 1) + (double)(2 * (int64_t)d[i].close)) / ((double)p + 1);
}
} // namespace

void CTechAnalysis::GenerateEMA(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, FENXIDATA_PROPERTY* pProp, LONG)
{
    if (!pData || n < 1 || !pProp || !PeriodOk(p1) || !(pRows = RawRows(n)))
        return;
    // Sized for the whole series, not for a block, because ExpAverage fills the column in one go.
    double* c = Col(0, n);
    ExpAverage(pData, n, p1, c);
    ScatterZeroN(pRows, n, {{1, c}});
    Publish(pProp, 1, n);
    pProp->nScale = 10000;
    pProp->bOverlay = true;
}

void CTechAnalysis::GenerateEXPMA(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, int p2, int p3, int p4,
                                  FENXIDATA_PROPERTY* pProp, LONG)
{
    // A period of 0 is still a defined weight here: the figure lets its second parameter be 0.
    const int p[4] = {p1, p2, p3, p4};
    // With a period of 0 the step becomes (2 x close - L') / 1: a previous value of 100 and a
    // close of 110 give 120. The divisor p + 1 stays nonzero, so no special case is needed.
    for (int k = 0; k < 4; ++k)
        if (!PeriodOk0(p[k]))
            return;
    if (!pData || n < 1 || !pProp || !(pRows = RawRows(n)))
        return;
    // one pass for the four averages: their divisions overlap
    double prev[4];
    {
        double* l = ZeroRow(pRows[0]);
        for (int k = 0; k < 4; ++k)
            l[k] = prev[k] = pData[0].close;
    }
    for (int i = 1; i < n; ++i) {
        double* l = ZeroRow(pRows[i]);
        // Doubled in 64 bits and as a double, so unlike in GenerateSMA no fraction is lost to an
        // integer quotient.
        const double c2 = (double)(2 * (int64_t)pData[i].close);
        for (int k = 0; k < 4; ++k)
            l[k] = prev[k] = (prev[k] * (p[k] - 1) + c2) / ((double)p[k] + 1);
    }
    for (int k = 0; k < 4; ++k)
        Publish(pProp, k, n);
    pProp->nScale = 10000;
}

void CTechAnalysis::GenerateDMA(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, int p2, FENXIDATA_PROPERTY* pProp)
{
    if (!pData || n < 1 || !pProp || !PeriodOk(p1) || !PeriodOk(p2) || !(pRows = RawRows(n)))
        return;
    const int cap = std::min(n, kBlockRows);
    double* a1 = Col(0, cap);
    double* a2 = Col(1, cap);
    double* s = Col(2, cap);
    double* dif = Col(3, cap);
    double* ama = Col(4, cap);
    MaCloseRun run1(p1), run2(p2);
    // smoothed with the first period, not a period of its own
    MvaRun smooth(p1);
    // The order within a block is fixed: both averages must be there before dif, and dif before
    // the smoothing. All three runs live outside the lambda so that they continue from one block
    // to the next.
    ForBlocks(n, [&](int from, int to) {
        const int len = to - from;
        run1.Run(pData, from, to, nullptr, a1);
        run2.Run(pData, from, to, s, a2);
        for (int i = 0; i < len; ++i)
            dif[i] = a1[i] - a2[i];
        smooth.Run(dif, from, to, ama);
        ScatterZeroN(pRows + from, len, {{0, a1}, {1, a2}, {2, dif}, {3, ama}, {4, s}});
    });
    Publish(pProp, 2, n);
    Publish(pProp, 3, n);
    pProp->nScale = 10000;
    SetFormat(pProp, "%.2f");
}

void CTechAnalysis::GenerateMAW(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, FENXIDATA_PROPERTY* pProp)
{
    if (!pData || n < 1 || !PeriodOk(p1) || !(pRows = RawRows(n)))
        return;
    // Blocks of rows, each with the p - 1 rows before it computed again: the window sums are
    // taken term by term in the documented order, so a block needs its window's terms.
    const int block = std::max(kBlockRows, p1);
    // A block spans at most block + p1 - 1 rows with its halo, which fits; a series shorter than
    // that needs only n.
    const int cap = std::min(n, block + p1);
    double* w = Col(0, cap);
    double* v = Col(1, cap);
    double* sw = Col(2, cap);
    double* sv = Col(3, cap);
    for (int from = 0; from < n; from += block) {
        const int to = std::min(n, from + block);
        // from >= p - 1 or the halo starts at row 0: either way the block's rows see their whole
        // window as the documented sum does
        const int h0 = std::max(0, from - (p1 - 1));
        const int m = to - h0;
        for (int i = 0; i < m; ++i) {
            const UNIKDATA& b = pData[h0 + i];
            // The close counts three times and open, high and low once each, six parts in all.
            // Dividing by 60000 thus averages them and also takes out the price scale of 10000:
            // four prices of 100000 give 600000 / 60000 = 10. The sum is 64-bit because six int
            // prices may not fit in an int.
            const int64_t typ = 3 * (int64_t)b.close + b.open + b.high + b.low;
            v[i] = Vol(b) / 1000;
            w[i] = (typ / 60000.0) * v[i];
        }
        // These sums cover the halo rows too, whose own windows are cut short at h0. They are only
        // input here; the offset below leaves them out.
        WinSumDirect(v, m, p1, sv);
        WinSumDirect(w, m, p1, sw);
        const int off = from - h0;
        // a window without volume has no weighted mean: 0
        WeightedMean(sw + off, sv + off, to - from);
        ScatterZeroN(pRows + from, to - from, {{0, sw + off}, {1, w + off}, {2, sv + off}, {3, v + off}});
    }
    if (pProp) {
        SetLine(pProp, 0, p1, n, 3);
        pProp->nScale = 10000;
        pProp->bOverlay = true;
        pProp->bZeroIsValue = true;
    }
}

void CTechAnalysis::GenerateLifeLine(UNIKDATA* pData, FENXIDATA*& pRows, int n, FENXIDATA_PROPERTY* pProp, LONG)
{
    if (!pData || n < 1 || !(pRows = RawRows(n)))
        return;
    const int cap = std::min(n, kBlockRows);
    double* s = Col(0, cap);
    double* a64 = Col(1, cap);
    double* a128 = Col(2, cap);
    MaCloseRun run64(64), run128(128);
    ForBlocks(n, [&](int from, int to) {
        run64.Run(pData, from, to, nullptr, a64);
        run128.Run(pData, from, to, s, a128);
        ScatterZeroN(pRows + from, to - from, {{0, s}, {1, a64}, {2, a128}});
    });
    if (pProp)
        LifeLineProperty(pProp, n);
}

// Kept apart from the row computation and outside the unnamed namespace, so other code can apply
// the same look to rows it fills itself. pProp must not be null; GenerateLifeLine tests it before
// the call.
void indicalc::LifeLineProperty(FENXIDATA_PROPERTY* pProp, int n)
{
    for (int k = 1; k <= 2; ++k) {
        Publish(pProp, k, n);
        // Set after Publish, so the pen style chosen here has the last word whatever Publish
        // writes.
        pProp->byPenStyle[k] = 4;
    }
    Publish(pProp, 3, n, 14);
    pProp->byWidth[3] = 1;
    pProp->byPenStyle[3] = 0;
    pProp->nScale = 10000;
    pProp->bOverlay = true;
    pProp->bZeroIsValue = true;
}

// The upper line is the average of the highs raised by 5 percent, the lower one the average of the
// lows reduced by 5 percent, each with its own period. An average high of 100000 gives 105000, an
// average low of 90000 gives 85500.
void CTechAnalysis::GenerateMAChanel(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, int p2,
                                     FENXIDATA_PROPERTY* pProp, LONG)
{
    if (!pData || n < 1 || !pProp || !PeriodOk(p1) || !PeriodOk(p2) || !(pRows = RawRows(n)))
        return;
    const int cap = std::min(n, kBlockRows);
    double* up = Col(0, cap);
    double* dn = Col(1, cap);
    double* s = Col(2, cap);
    MaRun upper(p1), lower(p2);
    const UNIKDATA* d = pData;
    ForBlocks(n, [&](int from, int to) {
        const int len = to - from;
        // The lambdas take absolute bar numbers, because a window may begin in an earlier block,
        // while up and dn are filled from the block's start.
        upper.Run([d](int i) { return (double)d[i].high; }, from, to, nullptr, up);
        lower.Run([d](int i) { return (double)d[i].low; }, from, to, s, dn);
        for (int i = 0; i < len; ++i) {
            up[i] = up[i] * 1.05;
            dn[i] = dn[i] * 0.95;
        }
        for (int i = 0; i < len; ++i) {
            const UNIKDATA& b = d[from + i];
            double* l = ZeroRow(pRows[from + i]);
            l[0] = b.open;
            l[1] = b.high;
            l[2] = b.low;
            l[3] = b.close;
            l[5] = up[i];
            l[6] = dn[i];
            l[8] = s[i];
        }
    });
    SetLine(pProp, 5, p1, n, 3);
    SetLine(pProp, 6, p2, n, 3);
    pProp->nScale = 10000;
    pProp->bZeroIsValue = true;
}

// Only the first period is used; the three unnamed ones are ignored. The band width is a fixed two
// deviations.
void CTechAnalysis::GenerateBOLLIN(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, int, int, int,
                                   FENXIDATA_PROPERTY* pProp, LONG)
{
    if (!pData || n < 1 || !PeriodOk(p1) || !(pRows = RawRows(n)))
        return;
    const int cap = std::min(n, kBlockRows);
    double* mid = Col(0, cap);
    double* csum = Col(1, cap);
    // whole: the window of squares reaches back a period into earlier blocks
    double* dev = Col(2, n);
    double* msq = Col(3, cap);
    double* dsum = Col(4, cap);
    double* sd = Col(5, cap);
    MaCloseRun mean(p1);
    MaRun square(p1);
    // Holds the last average of the block before. The column mid is reused, so at the first row of
    // a block the previous bar's average is no longer in it.
    double prevMid = 0;
    ForBlocks(n, [&](int from, int to) {
        const int len = to - from;
        // The three steps depend on each other: the averages must exist before the squared
        // distances, and the block's part of dev must be filled before square reads it.
        mean.Run(pData, from, to, csum, mid);
        for (int i = 0; i < len; ++i) {
            // Each close is measured against the average at its own bar, not against the average
            // at the end of the window. The deviation therefore differs from the plain standard
            // deviation of the window's closes.
            const double d = pData[from + i].close - mid[i];
            dev[from + i] = d * d;
        }
        square.Run([dev](int i) { return dev[i]; }, from, to, dsum, msq);
        SqrtOrZero(msq, len, sd);
        for (int i = 0; i < len; ++i) {
            const int row = from + i;
            const UNIKDATA& b = pData[row];
            double* l = ZeroRow(pRows[row]);
            l[0] = b.open;
            l[1] = b.high;
            l[2] = b.low;
            l[3] = msq[i];
            l[4] = mid[i];
            l[5] = sd[i];
            l[9] = csum[i];
            if (row == 0) {
                l[6] = dsum[0];
            } else {
                // the middle band is the previous bar's average
                const double m = i == 0 ? prevMid : mid[i - 1];
                l[6] = m;
                // The centre is yesterday's average but the width is today's deviation: a centre
                // of 100000 and a deviation of 1500 give bands at 103000 and 97000.
                l[7] = m + 2 * sd[i];
                l[8] = m - 2 * sd[i];
            }
        }
        // Must come after the row loop; set earlier, it would give the first row of this block the
        // average of the block's last bar.
        prevMid = mid[len - 1];
    });
    if (pProp) {
        for (int k = 6; k <= 8; ++k)
            SetLine(pProp, k, p1, n, 3);
        pProp->nScale = 10000;
        pProp->bOverlay = true;
        pProp->bZeroIsValue = true;
        SetFormat(pProp, "%.2f");
    }
}
