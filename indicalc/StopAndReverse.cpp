// Stop-and-reverse, the MIKE pressure levels and the bull/bear state of the life lines.
#include "indicalc/RowMath.h"
#include "indicalc/SignalMath.h"
#include "indicalc/TechAnalysis.h"

using namespace indicalc;

namespace {
// The acceleration factor after k new extremes: 0.02, each increase added in double precision
// and rounded back to a 32-bit float, held at 0.2 once reached. As a table the factor no longer
// waits on a branch per bar.
struct FactorTable
{
    double af[64];
    int last;
    FactorTable()
    {
        float f = 0.02f;
        last = 0;
        af[0] = f;
        while (f != 0.2f && last < 63) {
            const double t = (double)f + 0.02;
            f = t >= 0.2 ? 0.2f : (float)t;
            af[++last] = f;
        }
    }
};
const FactorTable kFactors;

// One trend from bar j on, S the value of bar j - 1; returns the bar that reverses it, or n.
template <bool Up> int SarTrend(const UNIKDATA* d, int n, int j, double* val, double* dir)
{
    const double sign = Up ? 1.0 : -1.0;
    const double* af = kFactors.af;
    const int last = kFactors.last;
    int k = 0;
    double S = val[j - 1];
    for (; j < n; ++j) {
        const UNIKDATA& b = d[j - 1];
        if (Up ? b.close < S : b.close > S)
            break;
        const bool extreme = Up ? b.high > d[j - 2].high : b.low < d[j - 2].low;
        k = std::min(k + (int)extreme, last);
        const double v = Up ? b.high : b.low;
        S = S + af[k] * (v - S);
        val[j] = S;
        dir[j] = sign;
    }
    return j;
}
} // namespace

namespace indicalc {
// SAR value and direction into two columns (rows below p untouched). The factor is a 32-bit
// float; each increase is added in double precision and rounded back to it.
void SarColumns(const UNIKDATA* d, int n, int p, double* val, double* dir)
{
    bool up = true;
    int s = 0;
    while (true) {
        int hh = d[s].high, ll = d[s].low;
        for (int k = s + 1; k < s + p; ++k) {
            hh = std::max(hh, d[k].high);
            ll = std::min(ll, d[k].low);
        }
        const int e = s + p;
        const double sign = up ? 1.0 : -1.0;
        val[e] = up ? ll : hh;
        dir[e] = sign;
        if (e + 1 >= n)
            return;
        {
            const double v = up ? d[e].high : d[e].low;
            val[e + 1] = val[e] + 0.02 * (v - val[e]);
            dir[e + 1] = sign;
        }
        const int j = up ? SarTrend<true>(d, n, e + 2, val, dir) : SarTrend<false>(d, n, e + 2, val, dir);
        if (j >= n)
            return;
        // reversal at j: the new trend starts from the extreme of the p bars before it
        up = !up;
        s = j - p;
    }
}
} // namespace indicalc

bool CTechAnalysis::GenerateSAR(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, FENXIDATA_PROPERTY* pProp)
{
    if (!pData || !pProp || !PeriodOk(p1) || n <= p1)
        return false;
    FENXIDATA* rows = RawRows(n);
    pRows = rows;
    if (!rows)
        return false;
    double* val = Col(0, n);
    double* dir = Col(1, n);
    SarColumns(pData, n, p1, val, dir);
    for (int i = 0; i < p1; ++i)
        ZeroRow(rows[i]);
    ScatterZeroN(rows + p1, n - p1, {{4, val + p1}, {5, dir + p1}});
    SetLine(pProp, 4, p1, n, 5);
    pProp->nScale = 10000;
    pProp->bZeroIsValue = true;
    return true;
}

void CTechAnalysis::GenerateMike(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, FENXIDATA_PROPERTY* pProp)
{
    if (!pData || n < 1 || !pProp || !PeriodOk(p1) || !(pRows = RawRows(n)))
        return;
    const int cap = std::min(n, kBlockRows);
    int* hi = IntCol(0, cap);
    int* lo = IntCol(1, cap);
    HighLowRun extremes(p1, n, 2, 3);
    // The four smoothings of period 3 in one pass, their chains overlapping. Their divisor is 4:
    // a product by 0.25 is the same correctly rounded quarter, without a division's latency.
    double h1 = 0, lw1 = 0, lw2 = 0, h2 = 0;
    const double quarter = 1 / ((double)3 + 1);
    ForBlocks(n, [&](int from, int to) {
        extremes.Run(pData, from, to, hi, lo);
        for (int i = from; i < to; ++i) {
            const double h = hi[i - from], l = lo[i - from];
            if (i > 0) {
                h1 = (2 * h + h1 * (3 - 1)) * quarter;
                lw1 = (2 * l + lw1 * (3 - 1)) * quarter;
                lw2 = (2 * lw1 + lw2 * (3 - 1)) * quarter;
                h2 = (2 * h1 + h2 * (3 - 1)) * quarter;
            } else {
                h1 = h2 = h;
                lw1 = lw2 = l;
            }
            const UNIKDATA& b = pData[i];
            const double T = (double)((int64_t)b.high + b.low + b.close) / 3;
            double* r = ZeroRow(pRows[i]);
            r[0] = T;
            r[1] = lw2;
            r[8] = h2;
            r[9] = h;
            r[10] = l;
            r[11] = h1;
            r[12] = lw1;
            r[2] = 2 * T - lw2;
            r[3] = T + h1 - lw2;
            r[4] = 2 * h1 - lw2;
            r[5] = 2 * T - h2;
            r[6] = T - h1 + lw2;
            r[7] = 2 * lw1 - h2;
        }
    });
    // the first valid row is fixed, whatever the period
    for (int k = 2; k <= 7; ++k)
        SetLine(pProp, k, 25, 0, k == 2 ? 9 : 1);
    pProp->nScale = 10000;
    pProp->bZeroIsValue = true;
    SetFormat(pProp, "%.2f");
}

namespace {
// 1 when no change falls below -t (and the first does not), -1 when the first falls below -t
// (or there is none) and no change rises above t, else 0.
template <typename Line> int Verdict(const Line& change, int first, int end, double t)
{
    int k = first;
    while (k < end && !(change(k) < -t))
        ++k;
    if (k != first)
        return k == end ? 1 : 0;
    for (k = first; k < end; ++k)
        if (change(k) > t)
            return 0;
    return -1;
}

// c64, c128: the relative changes of the averages (lines 3, 4); m64, m128: the averages.
template <typename Line>
int TrendState(const Line& c64, const Line& c128, const Line& m64, const Line& m128, int first, int end, int prevState)
{
    const double t = prevState == 0 ? 10 : 0;
    const int v1 = Verdict(c64, first, end, t);
    const int v2 = Verdict(c128, first, end, t);
    if (v1 != v2 || v1 == 0)
        return 0;
    for (int i = first; i < end; ++i) {
        const double a = m64(i), b = m128(i);
        if (v1 == 1 ? a < b : b < a)
            return 0;
    }
    return v1;
}

// (now - before) x 10000 / before for [0, n), a[-1] being the row before the first unless the
// first is row 0, which is left 0; a zero average (bars without a close) has no relative change: 0.
void RelativeChange(const double* a, int n, bool fromRowZero, double* out)
{
    int i = 0;
    if (fromRowZero) {
        out[0] = 0.0;
        i = 1;
    }
#ifdef __SSE2__
    const __m128d zero = _mm_setzero_pd();
    const __m128d k = _mm_set1_pd(10000);
    for (; i + 1 < n; i += 2) {
        const __m128d q = _mm_loadu_pd(a + i - 1);
        const __m128d l = _mm_loadu_pd(a + i);
        const __m128d r = _mm_div_pd(_mm_mul_pd(_mm_sub_pd(l, q), k), q);
        _mm_storeu_pd(out + i, _mm_andnot_pd(_mm_cmpeq_pd(q, zero), r));
    }
#endif
    for (; i < n; ++i)
        out[i] = a[i - 1] == 0 ? 0.0 : (a[i] - a[i - 1]) * 10000 / a[i - 1];
}
} // namespace

void CTechAnalysis::GenerateLifeLineQS(UNIKDATA* pData, FENXIDATA*& pRows, int n, FENXIDATA_PROPERTY* pProp, LONG)
{
    if (!pData || n < 1)
        return;
    // the life lines and their trend state in columns, written to the rows in one pass, a block
    // of rows at a time; the state looks back two rows, so the columns keep two rows of the
    // block before in front
    if (!(pRows = RawRows(n)))
        return;
    const int cap = std::min(n, kBlockRows);
    double* s = Col(0, cap);
    double* a64 = Col(1, cap + 2) + 2;
    double* a128 = Col(2, cap + 2) + 2;
    double* c64 = Col(3, cap + 2) + 2;
    double* c128 = Col(4, cap + 2) + 2;
    double* st1000 = Col(5, cap);
    double* st = Col(6, cap);
    MaCloseRun run64(64), run128(128);
    auto col = [](const double* v) { return [v](int k) { return v[k]; }; };
    const auto g64 = col(c64), g128 = col(c128), m64 = col(a64), m128 = col(a128);
    int state = 1;
    ForBlocks(n, [&](int from, int to) {
        const int len = to - from;
        if (from > 0)
            for (double* v : {a64, a128, c64, c128}) {
                v[-2] = v[kBlockRows - 2];
                v[-1] = v[kBlockRows - 1];
            }
        run64.Run(pData, from, to, nullptr, a64);
        run128.Run(pData, from, to, s, a128);
        // the base line drawn from row 0 stands at zero, not at the first closes
        if (from == 0)
            for (int k = 0; k < std::min(len, 2); ++k)
                s[k] = 0.0;
        RelativeChange(a64, len, from == 0, c64);
        RelativeChange(a128, len, from == 0, c128);
        for (int k = 0; k < len; ++k) {
            const bool defined = from + k >= 2;
            if (defined)
                state = TrendState(g64, g128, m64, m128, k - 2, k, state);
            st[k] = defined ? state : 0.0;
            st1000[k] = defined ? state * 1000 : 0.0;
        }
        ScatterZeroN(pRows + from, len, {{0, s}, {1, a64}, {2, a128}, {3, c64}, {4, c128}, {5, st1000}, {6, st}});
    });
    if (pProp) {
        // the life lines' own description first, as the life-line generator gives it
        LifeLineProperty(pProp, n);
        SetLine(pProp, 0, 0, n, 4);
        pProp->nEnd[1] = pProp->nEnd[2] = 0;
        SetLine(pProp, 5, 1, n, 12);
        pProp->nScale = 1;
        SetFormat(pProp, "%.2f");
        pProp->bOverlay = pProp->bPriceValue = pProp->bVolume = pProp->bHidden = false;
        pProp->bZeroIsValue = true;
        pProp->bHollowRise = 0;
    }
}

int CTechAnalysis::GetLifeLineQSState(FENXIDATA*& pRows, int nFirst, int nEnd, int nPrevState)
{
    FENXIDATA* rows = pRows;
    if (!rows)
        return 0;
    auto line = [rows](int k) { return [rows, k](int i) { return rows[i].dLine[k]; }; };
    return TrendState(line(3), line(4), line(1), line(2), nFirst, nEnd, nPrevState);
}
