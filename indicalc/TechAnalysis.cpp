// The calculator object, its buffer, the shared window helpers and the operations kept empty.
#include "indicalc/TechAnalysis.h"

#include "indicalc/RowMath.h"

namespace indicalc {

namespace {
// Double and int slots are numbered separately, so Col(15) and IntCol(15) never collide.
struct ScratchColumns
{
    std::vector<std::vector<double>> cols;
    std::vector<std::vector<int>> intCols;
};
// One set per thread lets calculators on different threads work without locks. Two calculators on
// the same thread share the slots, so a column's contents last just until the next user of that
// slot number.
thread_local ScratchColumns t_scratch;
} // namespace

// A slot keeps its old contents and never shrinks, so a caller must write a row before reading it.
// Asking again for the same slot with a larger n may move its data and leave the earlier pointer
// dangling.
double* Col(int k, int n)
{
    auto& cols = t_scratch.cols;
    // Growing the outer vector moves the inner vectors but not their heap storage, so pointers
    // already taken from other slots stay valid.
    if ((int)cols.size() <= k)
        cols.resize(k + 1);
    if ((int)cols[k].size() < n)
        cols[k].resize((size_t)n);
    return cols[k].data();
}

int* IntCol(int k, int n)
{
    auto& cols = t_scratch.intCols;
    if ((int)cols.size() <= k)
        cols.resize(k + 1);
    if ((int)cols[k].size() < n + 1)
        cols[k].resize((size_t)n + 1);
    return cols[k].data();
}

// For each bar i, hi and lo receive the extremes of bars max(0, i - p + 1) to i; p must be at
// least 1. Highs 5, 9, 7, 4, 6 with p = 3 give 5, 9, 9, 9, 7. The high is floored at 0, the low is
// not.
void WinHighLow(const UNIKDATA* d, int n, int p, int* hi, int* lo)
{
    // These slots hold price copies on the short path and bar indexes on the other, so hi and lo
    // must not come from them.
    int* qh = IntCol(14, n);
    int* ql = IntCol(15, n);
    if (p <= 32) {
        // Short windows (the usual 9 to 14 bars): every row compares its p values, across rows
        // in blocks that stay in cache, so the comparisons vectorise and never branch.
        int* hs = qh;
        int* ls = ql;
        for (int i = 0; i < n; ++i) {
            hs[i] = d[i].high;
            ls[i] = d[i].low;
        }
        // The first p - 1 bars have no full window and take running extremes instead. From here on
        // i - p + 1 is never negative.
        const int head = std::min(n, p - 1);
        int mh = 0, ml = 0;
        for (int i = 0; i < head; ++i) {
            mh = i == 0 ? hs[0] : std::max(mh, hs[i]);
            ml = i == 0 ? ls[0] : std::min(ml, ls[i]);
            hi[i] = std::max(0, mh);
            lo[i] = ml;
        }
        constexpr int kBlock = 2048;
        for (int b = head; b < n; b += kBlock) {
            const int e = std::min(n, b + kBlock);
            for (int i = b; i < e; ++i) {
                hi[i] = hs[i - p + 1];
                lo[i] = ls[i - p + 1];
            }
            // Pass k compares the bar k places after the window's oldest; the last pass, k = p -
            // 1, reaches bar i itself.
            for (int k = 1; k < p; ++k) {
                const int* h = hs + k - p + 1;
                const int* l = ls + k - p + 1;
                for (int i = b; i < e; ++i) {
                    hi[i] = std::max(hi[i], h[i]);
                    lo[i] = std::min(lo[i], l[i]);
                }
            }
            for (int i = b; i < e; ++i)
                hi[i] = std::max(0, hi[i]);
        }
        return;
    }
    // Monotonic queues of bar indexes; the extremes are the same as a walk over the window.
    int hh = 0, ht = 0, lh = 0, lt = 0;
    for (int i = 0; i < n; ++i) {
        // An older bar with an equal or lower high can never be the maximum again. Dropping it
        // keeps the queued highs strictly falling, so the front is the highest.
        while (ht > hh && d[qh[ht - 1]].high <= d[i].high)
            --ht;
        qh[ht++] = i;
        while (lt > lh && d[ql[lt - 1]].low >= d[i].low)
            --lt;
        ql[lt++] = i;
        const int first = i - p + 1;
        // Bar i was just queued and lies inside the window, so this stops before the queue runs
        // empty.
        while (qh[hh] < first)
            ++hh;
        while (ql[lh] < first)
            ++lh;
        hi[i] = std::max(0, d[qh[hh]].high);
        lo[i] = d[ql[lh]].low;
    }
}

} // namespace indicalc

int CTechAnalysis::BS_QSALL = 1;

// The trade-advice floats are set by every run; these are the values a run would set.
CTechAnalysis::CTechAnalysis() : m_fBandStart(3.0f), m_fBandDecay(1.5f), m_fTrend(0.0015f) {}

CTechAnalysis::~CTechAnalysis()
{
    m_arrSysSig.RemoveAll();
    m_Buffer.Free();
}

// ---- the shared helpers, as the other members of the class may call them -----------------

void CTechAnalysis::ma(UNIKDATA* pData, FENXIDATA* pRows, int n, LONG nSumLine, LONG nAvgLine, LONG nPeriod)
{
    if (n < 1)
        return;
    pRows[0].dLine[nSumLine] = pRows[0].dLine[nAvgLine] = pData[0].close;
    for (int i = 1; i < n; ++i) {
        pRows[i].dLine[nSumLine] = pRows[i - 1].dLine[nSumLine] + pData[i].close;
        // Until the window fills, the divisor is the number of bars so far: closes 10, 20, 30, 40
        // with period 3 average 10, 15, 20, 30.
        if (i < nPeriod) {
            pRows[i].dLine[nAvgLine] = pRows[i].dLine[nSumLine] / (i + 1);
        } else {
            pRows[i].dLine[nSumLine] -= pData[i - nPeriod].close;
            pRows[i].dLine[nAvgLine] = pRows[i].dLine[nSumLine] / nPeriod;
        }
    }
}

void CTechAnalysis::ma(int nSrcLine, FENXIDATA* pRows, int n, int nSumLine, int nAvgLine, int nPeriod)
{
    if (n < 1)
        return;
    pRows[0].dLine[nSumLine] = pRows[0].dLine[nAvgLine] = pRows[0].dLine[nSrcLine];
    for (int i = 1; i < n; ++i) {
        pRows[i].dLine[nSumLine] = pRows[i - 1].dLine[nSumLine] + pRows[i].dLine[nSrcLine];
        if (i < nPeriod) {
            pRows[i].dLine[nAvgLine] = pRows[i].dLine[nSumLine] / (i + 1);
        } else {
            pRows[i].dLine[nSumLine] -= pRows[i - nPeriod].dLine[nSrcLine];
            pRows[i].dLine[nAvgLine] = pRows[i].dLine[nSumLine] / nPeriod;
        }
    }
}

void CTechAnalysis::ema(UNIKDATA* pData, FENXIDATA* pRows, int n, int nDstLine, int nPeriod)
{
    if (n < 1)
        return;
    pRows[0].dLine[nDstLine] = pData[0].close;
    for (int i = 1; i < n; ++i) {
        // This term is an integer division, widened to 64 bits so that doubling the close cannot
        // overflow. Close 101 with period 3 gives 202 / 4 = 50, not 50.5, so a constant 101 drifts
        // down towards 100.
        double q = (double)((2 * (int64_t)pData[i].close) / ((int64_t)nPeriod + 1));
        pRows[i].dLine[nDstLine] = q + pRows[i - 1].dLine[nDstLine] * (nPeriod - 1) / ((double)nPeriod + 1);
    }
}

void CTechAnalysis::ema(int nSrcLine, FENXIDATA* pRows, int n, int nDstLine, int nPeriod)
{
    if (n < 1)
        return;
    pRows[0].dLine[nDstLine] = pRows[0].dLine[nSrcLine];
    for (int i = 1; i < n; ++i)
        pRows[i].dLine[nDstLine] =
            (2 * pRows[i].dLine[nSrcLine] + pRows[i - 1].dLine[nDstLine] * (nPeriod - 1)) / ((double)nPeriod + 1);
}

void CTechAnalysis::rsi(FENXIDATA* pRows, int n, int nDstLine, int nPeriod)
{
    if (n < 1)
        return;
    pRows[0].dLine[5] = pRows[0].dLine[3];
    pRows[0].dLine[6] = pRows[0].dLine[4];
    for (int i = 1; i < n; ++i) {
        double* l = pRows[i].dLine;
        const double* p = pRows[i - 1].dLine;
        l[5] = l[3] / nPeriod + p[5] * (nPeriod - 1) / nPeriod;
        l[6] = l[4] / nPeriod + p[6] * (nPeriod - 1) / nPeriod;
        // flat closes leave nothing to compare: 0 rather than 0 / 0
        l[nDstLine] = l[6] == 0 ? 0.0 : l[5] / l[6] * 100;
    }
}

void CTechAnalysis::GetHL(int& nHigh, int& nLow, UNIKDATA* pData, int i, int nPeriod)
{
    nHigh = 0;
    nLow = 0x7FFFFFFF;
    for (int j = std::max(0, i - nPeriod + 1); j <= i; ++j) {
        nHigh = std::max(nHigh, pData[j].high);
        nLow = std::min(nLow, pData[j].low);
    }
}

double CTechAnalysis::GetVolMA(FENXIDATA* pRows, int /*n*/, int i, int nPeriod, int nLine)
{
    double s = 0;
    for (int j = i, k = 0; j >= 0 && k < nPeriod; --j, ++k)
        s += pRows[j].dLine[nLine];
    // At i = nPeriod - 1 the window is already full, and i + 1 equals nPeriod, so both branches
    // agree there.
    return nPeriod <= i ? s / nPeriod : s / (i + 1);
}

void CTechAnalysis::sum(FENXIDATA* pRows, int nPeriod, int nSrcLine, int nDstLine, int i)
{
    // This adds to what the line already holds: the destination must be zero beforehand, and a
    // second call for the same bar would count the window twice.
    for (int j = std::max(0, i - nPeriod + 1); j <= i; ++j)
        pRows[i].dLine[nDstLine] += pRows[j].dLine[nSrcLine];
}

// ---- operations kept for callers that compute nothing ---------------------------------------

void CTechAnalysis::GenerateMAE(UNIKDATA*, FENXIDATA*&, int, int, int, int, FENXIDATA_PROPERTY*) {}
void CTechAnalysis::GenerateTSF(UNIKDATA*, FENXIDATA*&, int, int, int, FENXIDATA_PROPERTY*) {}
void CTechAnalysis::GeneratePC(UNIKDATA*, FENXIDATA*&, int, int, FENXIDATA_PROPERTY*) {}
void CTechAnalysis::GenerateChg(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, FENXIDATA_PROPERTY* pProp)
{
    // GeneratePC has an empty body, so pRows comes back unchanged.
    GeneratePC(pData, pRows, n, p1, pProp);
}
void CTechAnalysis::GenerateCMFB(UNIKDATA*, FENXIDATA*&, int, FENXIDATA_PROPERTY*) {}
void CTechAnalysis::GenerateCWKZ(unsigned short, CString, UNIKDATA*, UNIKDATA*, FENXIDATA*, int, int) {}
