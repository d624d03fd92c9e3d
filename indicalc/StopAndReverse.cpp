// Stop-and-reverse, the MIKE pressure levels and the bull/bear state of the life lines.
#include "indicalc/RowMath.h"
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
template <bool Up>
int SarTrend(const UNIKDATA* d, int n, int j, double* val, double* dir)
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
}  // namespace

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
}  // namespace indicalc

bool CTechAnalysis::GenerateSAR(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, FENXIDATA_PROPERTY* pProp)
{
    if (!pData || !pProp || !PeriodOk(p1) || n <= p1)
        return false;
    FENXIDATA* rows = Rows(n);
    pRows = rows;
    if (!rows)
        return false;
    double* val = Col(0, n);
    double* dir = Col(1, n);
    SarColumns(pData, n, p1, val, dir);
    Scatter(rows, n, {{4, val}, {5, dir}}, p1);
    SetLine(pProp, 4, p1, n, 5);
    pProp->nScale = 10000;
    pProp->bZeroIsValue = true;
    return true;
}

void CTechAnalysis::GenerateMike(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, FENXIDATA_PROPERTY* pProp)
{
    if (!pData || n < 1 || !pProp || !PeriodOk(p1) || !(pRows = Rows(n)))
        return;
    int* hi = IntCol(0, n);
    int* lo = IntCol(1, n);
    WinHighLow(pData, n, p1, hi, lo);
    double* h = Col(0, n);
    double* l = Col(1, n);
    double* h1 = Col(2, n);
    double* lw1 = Col(3, n);
    double* lw2 = Col(4, n);
    double* h2 = Col(5, n);
    for (int i = 0; i < n; ++i) {
        h[i] = hi[i];
        l[i] = lo[i];
    }
    Ema(h, n, 3, h1);
    Ema(l, n, 3, lw1);
    Ema(lw1, n, 3, lw2);
    Ema(h1, n, 3, h2);
    for (int i = 0; i < n; ++i) {
        const UNIKDATA& b = pData[i];
        const double T = (double)((int64_t)b.high + b.low + b.close) / 3;
        double* r = pRows[i].dLine;
        r[0] = T;
        r[1] = lw2[i];
        r[8] = h2[i];
        r[9] = h[i];
        r[10] = l[i];
        r[11] = h1[i];
        r[12] = lw1[i];
        r[2] = 2 * T - lw2[i];
        r[3] = T + h1[i] - lw2[i];
        r[4] = 2 * h1[i] - lw2[i];
        r[5] = 2 * T - h2[i];
        r[6] = T - h1[i] + lw2[i];
        r[7] = 2 * lw1[i] - h2[i];
    }
    // the first valid row is fixed, whatever the period
    for (int k = 2; k <= 7; ++k)
        SetLine(pProp, k, 25, 0, k == 2 ? 9 : 1);
    pProp->nScale = 10000;
    pProp->bZeroIsValue = true;
    SetFormat(pProp, "%.2f");
}

void CTechAnalysis::GenerateLifeLineQS(UNIKDATA* pData, FENXIDATA*& pRows, int n, FENXIDATA_PROPERTY* pProp,
                                       LONG lMarket)
{
    if (!pData || n < 1)
        return;
    GenerateLifeLine(pData, pRows, n, pProp, lMarket);
    if (!pRows)
        return;
    FENXIDATA* rows = pRows;
    for (int i = 1; i < n; ++i) {
        double* l = rows[i].dLine;
        const double* q = rows[i - 1].dLine;
        // a zero average (bars without a close) has no relative change: 0
        l[3] = q[1] == 0 ? 0.0 : (l[1] - q[1]) * 10000 / q[1];
        l[4] = q[2] == 0 ? 0.0 : (l[2] - q[2]) * 10000 / q[2];
    }
    int s = 1;
    for (int i = 2; i < n; ++i) {
        s = GetLifeLineQSState(rows, i - 2, i, s);
        rows[i].dLine[6] = s;
        rows[i].dLine[5] = s * 1000;
    }
    if (pProp) {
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

namespace {
// 1 when no change falls below -t (and the first does not), -1 when the first falls below -t
// (or there is none) and no change rises above t, else 0.
int Verdict(FENXIDATA* rows, int first, int end, int line, double t)
{
    int k = first;
    while (k < end && !(rows[k].dLine[line] < -t))
        ++k;
    if (k != first)
        return k == end ? 1 : 0;
    for (k = first; k < end; ++k)
        if (rows[k].dLine[line] > t)
            return 0;
    return -1;
}
}  // namespace

int CTechAnalysis::GetLifeLineQSState(FENXIDATA*& pRows, int nFirst, int nEnd, int nPrevState)
{
    FENXIDATA* rows = pRows;
    if (!rows)
        return 0;
    const double t = nPrevState == 0 ? 10 : 0;
    const int v1 = Verdict(rows, nFirst, nEnd, 3, t);
    const int v2 = Verdict(rows, nFirst, nEnd, 4, t);
    if (v1 != v2 || v1 == 0)
        return 0;
    for (int i = nFirst; i < nEnd; ++i) {
        const double m64 = rows[i].dLine[1], m128 = rows[i].dLine[2];
        if (v1 == 1 ? m64 < m128 : m128 < m64)
            return 0;
    }
    return v1;
}
