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
    double* sum = Col(0, n);
    double* avg[5];
    for (int k = 0; k < m; ++k) {
        avg[k] = Col(k + 1, n);
        MaClosePaired(d, n, p[k], k == m - 1 ? sum : nullptr, avg[k]);
    }
    switch (m) {
    case 1: ScatterZeroN(rows, n, {{0, sum}, {1, avg[0]}}); break;
    case 2: ScatterZeroN(rows, n, {{0, sum}, {1, avg[0]}, {2, avg[1]}}); break;
    case 3: ScatterZeroN(rows, n, {{0, sum}, {1, avg[0]}, {2, avg[1]}, {3, avg[2]}}); break;
    default: ScatterZeroN(rows, n, {{0, sum}, {1, avg[0]}, {2, avg[1]}, {3, avg[2]}, {4, avg[3]}, {5, avg[4]}}); break;
    }
    if (pp) {
        for (int k = 0; k < m; ++k)
            SetLine(pp, k + 1, p[k] - 1, n, 3);
        pp->nScale = 10000;
    }
}

bool PeriodsOk(const int* p, int m)
{
    for (int k = 0; k < m; ++k)
        if (!PeriodOk(p[k]))
            return false;
    return true;
}

}  // namespace

void CTechAnalysis::GenerateKLINE(UNIKDATA* pData, int n, UNIKDATA*& pCopy, int& nCopy, FENXIDATA*& pRows,
                                  FENXIDATA_PROPERTY* pProp, ATP_KLINE*, const char*, LONG)
{
    if (!pData || n < 1 || !pProp)
        return;
    UNIKDATA* copy = new (std::nothrow) UNIKDATA[(size_t)n];
    if (!copy)
        return;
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
    pProp->bOverlay = pProp->bVolume = pProp->bHidden = pProp->bZeroIsValue = false;
    pProp->bHollowRise = 1;
}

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
        for (int k = 0; k < 5; ++k)
            l[k + 1] = prev[k] = pData[0].close;
    }
    for (int i = 1; i < n; ++i) {
        double* l = ZeroRow(pRows[i]);
        const int c = pData[i].close;
        for (int k = 0; k < 5; ++k) {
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
    double prev = dst[0] = d[0].close;
    for (int i = 1; i < n; ++i)
        dst[i] = prev = (prev * (p - 1) + (double)(2 * (int64_t)d[i].close)) / ((double)p + 1);
}
}  // namespace

void CTechAnalysis::GenerateEMA(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, FENXIDATA_PROPERTY* pProp, LONG)
{
    if (!pData || n < 1 || !pProp || !PeriodOk(p1) || !(pRows = RawRows(n)))
        return;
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
    double* a1 = Col(0, n);
    double* a2 = Col(1, n);
    double* s = Col(2, n);
    double* dif = Col(3, n);
    double* ama = Col(4, n);
    MaClosePaired(pData, n, p1, nullptr, a1);
    MaClosePaired(pData, n, p2, s, a2);
    for (int i = 0; i < n; ++i)
        dif[i] = a1[i] - a2[i];
    // smoothed with the first period, not a period of its own
    Mva(dif, n, p1, ama);
    ScatterZeroN(pRows, n, {{0, a1}, {1, a2}, {2, dif}, {3, ama}, {4, s}});
    Publish(pProp, 2, n);
    Publish(pProp, 3, n);
    pProp->nScale = 10000;
    SetFormat(pProp, "%.2f");
}

void CTechAnalysis::GenerateMAW(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, FENXIDATA_PROPERTY* pProp)
{
    if (!pData || n < 1 || !PeriodOk(p1) || !(pRows = RawRows(n)))
        return;
    double* w = Col(0, n);
    double* v = Col(1, n);
    double* sw = Col(2, n);
    double* sv = Col(3, n);
    for (int i = 0; i < n; ++i) {
        const UNIKDATA& b = pData[i];
        const int64_t typ = 3 * (int64_t)b.close + b.open + b.high + b.low;
        v[i] = Vol(b) / 1000;
        w[i] = (typ / 60000.0) * v[i];
    }
    WinSumDirect(v, n, p1, sv);
    WinSumDirect(w, n, p1, sw);
    for (int i = 0; i < n; ++i)
        // a window without volume has no weighted mean: 0
        sw[i] = sv[i] == 0 ? 0.0 : sw[i] / sv[i] * 10000;
    ScatterZeroN(pRows, n, {{0, sw}, {1, w}, {2, sv}, {3, v}});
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
    double* s = Col(0, n);
    double* a64 = Col(1, n);
    double* a128 = Col(2, n);
    MaClosePaired(pData, n, 64, nullptr, a64);
    MaClosePaired(pData, n, 128, s, a128);
    ScatterZeroN(pRows, n, {{0, s}, {1, a64}, {2, a128}});
    if (pProp)
        LifeLineProperty(pProp, n);
}

void indicalc::LifeLineProperty(FENXIDATA_PROPERTY* pProp, int n)
{
    for (int k = 1; k <= 2; ++k) {
        Publish(pProp, k, n);
        pProp->byPenStyle[k] = 4;
    }
    Publish(pProp, 3, n, 14);
    pProp->byWidth[3] = 1;
    pProp->byPenStyle[3] = 0;
    pProp->nScale = 10000;
    pProp->bOverlay = true;
    pProp->bZeroIsValue = true;
}

void CTechAnalysis::GenerateMAChanel(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, int p2,
                                     FENXIDATA_PROPERTY* pProp, LONG)
{
    if (!pData || n < 1 || !pProp || !PeriodOk(p1) || !PeriodOk(p2) || !(pRows = RawRows(n)))
        return;
    double* hi = Col(0, n);
    double* lo = Col(1, n);
    double* up = Col(2, n);
    double* dn = Col(3, n);
    double* s = Col(4, n);
    for (int i = 0; i < n; ++i) {
        hi[i] = pData[i].high;
        lo[i] = pData[i].low;
    }
    MaPaired(hi, n, p1, nullptr, up);
    MaPaired(lo, n, p2, s, dn);
    for (int i = 0; i < n; ++i) {
        up[i] = up[i] * 1.05;
        dn[i] = dn[i] * 0.95;
    }
    for (int i = 0; i < n; ++i) {
        double* l = ZeroRow(pRows[i]);
        l[0] = pData[i].open;
        l[1] = hi[i];
        l[2] = lo[i];
        l[3] = pData[i].close;
        l[5] = up[i];
        l[6] = dn[i];
        l[8] = s[i];
    }
    SetLine(pProp, 5, p1, n, 3);
    SetLine(pProp, 6, p2, n, 3);
    pProp->nScale = 10000;
    pProp->bZeroIsValue = true;
}

void CTechAnalysis::GenerateBOLLIN(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, int, int, int,
                                   FENXIDATA_PROPERTY* pProp, LONG)
{
    if (!pData || n < 1 || !PeriodOk(p1) || !(pRows = RawRows(n)))
        return;
    double* mid = Col(0, n);
    double* csum = Col(1, n);
    double* dev = Col(2, n);
    double* msq = Col(3, n);
    double* dsum = Col(4, n);
    MaClosePaired(pData, n, p1, csum, mid);
    for (int i = 0; i < n; ++i) {
        const double d = pData[i].close - mid[i];
        dev[i] = d * d;
    }
    MaPaired(dev, n, p1, dsum, msq);
    for (int i = 0; i < n; ++i)
        // a running sum of squares can end a hair below 0 where the true value is 0
        dev[i] = msq[i] > 0 ? std::sqrt(msq[i]) : 0.0;
    for (int i = 0; i < n; ++i) {
        double* l = ZeroRow(pRows[i]);
        l[0] = pData[i].open;
        l[1] = pData[i].high;
        l[2] = pData[i].low;
        l[3] = msq[i];
        l[4] = mid[i];
        l[5] = dev[i];
        l[9] = csum[i];
        if (i == 0) {
            l[6] = dsum[0];
        } else {
            // the middle band is the previous bar's average
            const double m = mid[i - 1];
            l[6] = m;
            l[7] = m + 2 * dev[i];
            l[8] = m - 2 * dev[i];
        }
    }
    if (pProp) {
        for (int k = 6; k <= 8; ++k)
            SetLine(pProp, k, p1, n, 3);
        pProp->nScale = 10000;
        pProp->bOverlay = true;
        pProp->bZeroIsValue = true;
        SetFormat(pProp, "%.2f");
    }
}
